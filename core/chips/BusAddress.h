// Where a chip sits on the bus: the device-address bits its chip-select pins set.
//
// Bits 1 to 3 of the device-address byte carry a kind's block number (its `BlockBits`); the
// rest of them are wired by the chip's pins, so a kind can sit at as many bus addresses as its
// free bits allow. Bus addresses are written as i2c tools write them: the 7-bit address, the
// device-address byte shifted right by one (0x50 for 0xA0).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "chips/ChipCatalogue.h"

namespace kestrin {

// The bus address of most chips as they come: a 24C kind with its pins low (0xA0).
inline constexpr std::uint8_t UsualBusAddress = 0x50;

// The device-address byte of block 0 with all pins low and the direction bit clear: 0xA0, and
// 0xA2 for the SDA kinds, whose bit 1 is always set.
std::uint8_t BaseDeviceAddress(const ChipParams& chip);

// The device-address bits the kind leaves to its chip-select pins. The X24C01 has no device
// address and the SDA kinds none of their bits free: none.
std::uint8_t PinBitsOf(const ChipParams& chip);

// Block number b spread over the device-address bits given, lowest bit first.
constexpr std::uint8_t DepositBlock(std::uint32_t b, std::uint8_t bits) {
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((bits >> bit & 1) != 0) {
            out = static_cast<std::uint8_t>(out | ((b & 1) << bit));
            b >>= 1;
        }
    }
    return out;
}

// The 7-bit bus addresses the kind can have, ascending; the first is its default. None for the
// X24C01, which has no device address.
std::vector<std::uint8_t> BusAddresses(const ChipParams& chip);

// The 7-bit bus address of block 0 as the chip stands (its pins included); nothing for the
// X24C01.
std::optional<std::uint8_t> BusAddressOf(const ChipParams& chip);

// Puts the chip at the 7-bit bus address: false, and the chip unchanged, when its kind cannot
// sit there.
[[nodiscard]] bool SetBusAddress(ChipParams& chip, std::uint8_t address);

} // namespace kestrin
