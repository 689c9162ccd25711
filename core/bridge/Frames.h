// The bridge's byte protocol: the frames the host sends and the chips' address bytes.
//
// One frame is one write to the port. The bridge tells frames apart by their first byte and
// answers only the two read commands, with the one byte read from the bus.
#pragma once

#include <array>
#include <cstdint>

#include "chips/ChipCatalogue.h"

namespace kestrin {

// Sent once after the port is configured; the bridge answers nothing.
inline constexpr std::array<std::uint8_t, 3> SetupFrame = {0x0A, 0x08, 0x01};

inline constexpr std::uint8_t CMD_START = 0x20;     // start, or repeated start, condition
inline constexpr std::uint8_t CMD_STOP = 0x21;      // stop condition
inline constexpr std::uint8_t CMD_WRITE = 0x22;     // followed by the byte to transmit
inline constexpr std::uint8_t CMD_READ_ACK = 0x23;  // read a byte and acknowledge it
inline constexpr std::uint8_t CMD_READ_NACK = 0x24; // read the last byte, no acknowledge

inline constexpr std::array<std::uint8_t, 2> WriteFrame(std::uint8_t b) {
    return {CMD_WRITE, b};
}

// Device-address bytes: bit 0 is the direction. The block number goes into the kind's
// `BlockBits` and the chip-select pins into its `BusPins` (chips/BusAddress.h).
inline constexpr std::uint8_t DeviceAddressWrite = 0xA0; // block 0, all pins low
inline constexpr std::uint8_t ReadBit = 0x01;

// The X24C01 has no device address: the first byte after a start is its word address shifted
// left by one, with the direction in bit 0.
constexpr std::uint8_t X24C01AddressByte(std::int32_t wordAddress, bool read) {
    return static_cast<std::uint8_t>(((wordAddress << 1) & 0xFE) | (read ? ReadBit : 0));
}

// The byte after a start that addresses block b of the chip, at its bus address, for writing. For
// the X24C01 it is the word address 0 of its single block.
std::uint8_t DeviceWriteAddress(const ChipParams& chip, std::uint8_t b);
// The byte after a (repeated) start that begins reading block b. For the X24C01 it is the word
// address 0 with the read bit.
std::uint8_t DeviceReadAddress(const ChipParams& chip, std::uint8_t b);

// Word-address bytes: two-address-byte chips take the high byte, a pause, then the low byte.
inline constexpr std::uint8_t WordAddressHigh(std::int32_t w) {
    return static_cast<std::uint8_t>((w >> 8) & 0xFF);
}
inline constexpr std::uint8_t WordAddressLow(std::int32_t w) {
    return static_cast<std::uint8_t>(w & 0xFF);
}

} // namespace kestrin
