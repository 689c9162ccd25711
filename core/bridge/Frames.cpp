/*
 * Builds the byte that follows a start condition, choosing by chip kind between a device address
 * and the X24C01's word address.
 */
#include "bridge/Frames.h"

#include "chips/BusAddress.h"

namespace kestrin {

std::uint8_t DeviceWriteAddress(const ChipParams& chip, std::uint8_t b) {
    switch (KindGroupOf(chip)) {
    case KindGroup::X24C01:
        // Block b is ignored here: word address 0 gives 0x00 for writing and 0x01 for reading.
        return X24C01AddressByte(0, false);
    case KindGroup::Sda:
    case KindGroup::OneByte24C:
    case KindGroup::TwoByte:
    case KindGroup::Pcf:
        return static_cast<std::uint8_t>(BaseDeviceAddress(chip) | chip.BusPins |
                                         DepositBlock(b, chip.BlockBits));
    }
    return DeviceAddressWrite;
}

std::uint8_t DeviceReadAddress(const ChipParams& chip, std::uint8_t b) {
    switch (KindGroupOf(chip)) {
    case KindGroup::X24C01:
        return X24C01AddressByte(0, true);
    case KindGroup::Sda:
    case KindGroup::OneByte24C:
    case KindGroup::TwoByte:
    case KindGroup::Pcf:
        // Setting only bit 0 keeps block and pins as in the write address, so 0xA0 becomes 0xA1.
        return static_cast<std::uint8_t>(DeviceWriteAddress(chip, b) | ReadBit);
    }
    return DeviceAddressWrite | ReadBit;
}

} // namespace kestrin
