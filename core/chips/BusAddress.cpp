/*
 * Computes the bus addresses a chip can take and moves it among them. The chip's group gives a
 * base byte, and the device-address bits not used for the block number become pin bits.
 * BusAddresses runs through every pin setting, and SetBusAddress accepts an address from that list
 * alone, so BusPins never gains a bit that belongs to the block number.
 */
#include "chips/BusAddress.h"

#include <algorithm>
#include <bit>

namespace kestrin {

namespace {
constexpr std::uint8_t DeviceType = 0xA0;  // 1010 in the top four bits
constexpr std::uint8_t SdaFixedBit = 0x02; // the SDA kinds' bit 1, always set
} // namespace

std::uint8_t BaseDeviceAddress(const ChipParams& chip) {
    switch (KindGroupOf(chip)) {
    case KindGroup::Sda:
        return DeviceType | SdaFixedBit;
    case KindGroup::X24C01:
    case KindGroup::OneByte24C:
    case KindGroup::TwoByte:
    case KindGroup::Pcf:
        return DeviceType;
    }
    return DeviceType;
}

std::uint8_t PinBitsOf(const ChipParams& chip) {
    switch (KindGroupOf(chip)) {
    case KindGroup::X24C01:
    case KindGroup::Sda:
        return 0;
    case KindGroup::OneByte24C:
    case KindGroup::TwoByte:
    case KindGroup::Pcf:
        return static_cast<std::uint8_t>(DeviceAddressBits & ~chip.BlockBits);
    }
    return 0;
}

std::vector<std::uint8_t> BusAddresses(const ChipParams& chip) {
    std::vector<std::uint8_t> addresses;
    if (KindGroupOf(chip) == KindGroup::X24C01) {
        return addresses;
    }
    const std::uint8_t pins = PinBitsOf(chip);
    // One address per pin setting. The AT24C04 has BlockBits 0x02, so its pins are 0x0C and count
    // is 4: 0xA0, 0xA4, 0xA8 and 0xAC become 0x50, 0x52, 0x54 and 0x56.
    const int count = 1 << std::popcount(pins);
    for (int n = 0; n < count; ++n) {
        addresses.push_back(
            static_cast<std::uint8_t>((BaseDeviceAddress(chip) | DepositBlock(n, pins)) >> 1));
    }
    return addresses;
}

std::optional<std::uint8_t> BusAddressOf(const ChipParams& chip) {
    if (KindGroupOf(chip) == KindGroup::X24C01) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>((BaseDeviceAddress(chip) | chip.BusPins) >> 1);
}

bool SetBusAddress(ChipParams& chip, std::uint8_t address) {
    const std::vector<std::uint8_t> allowed = BusAddresses(chip);
    if (std::find(allowed.begin(), allowed.end(), address) == allowed.end()) {
        return false;
    }
    // The mask drops the device type and the fixed bits: 0x52 on an AT24C04 gives 0xA4 & 0x0C =
    // 0x04.
    chip.BusPins = static_cast<std::uint8_t>((address << 1) & PinBitsOf(chip));
    return true;
}

} // namespace kestrin
