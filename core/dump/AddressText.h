// How messages and the status line write an address of the chip: uppercase hexadecimal digits
// without a prefix, four for chips up to 64 KiB (0000 to FFFF), as many as a larger chip's last
// address needs.
#pragma once

#include <cstdint>
#include <string>

namespace kestrin {

// Digits of the addresses of a chip of chipSize bytes: at least 4.
int AddressDigits(std::int32_t chipSize);

// address in AddressDigits(chipSize) uppercase hexadecimal digits.
std::string AddressText(std::int32_t address, std::int32_t chipSize);

} // namespace kestrin
