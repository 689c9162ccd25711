/*
 * Turns an address into zero-padded uppercase hexadecimal, as wide as the chip's last address
 * needs.
 */
#include "dump/AddressText.h"

#include <algorithm>

namespace kestrin {

namespace {

constexpr int MinimumDigits = 4;

} // namespace

int AddressDigits(std::int32_t chipSize) {
    int digits = 1;
    // For 131072 bytes last is 1FFFF, which takes four shifts to reach 1: five digits.
    for (auto last = static_cast<std::uint32_t>(std::max(1, chipSize) - 1); last > 0xF;
         last >>= 4) {
        ++digits;
    }
    return std::max(MinimumDigits, digits);
}

std::string AddressText(std::int32_t address, std::int32_t chipSize) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    // An address beyond the chip widens the text rather than losing its high digits.
    const int count = std::max(AddressDigits(chipSize), AddressDigits(address + 1));
    std::string text(static_cast<std::size_t>(count), '0');
    auto value = static_cast<std::uint32_t>(std::max(0, address));
    for (auto p = text.rbegin(); p != text.rend() && value != 0; ++p, value >>= 4) {
        *p = Digits[value & 0xF];
    }
    return text;
}

} // namespace kestrin
