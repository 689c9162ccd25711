/*
 * Makes fixed-width digits and columns for messages; text already at the asked width or beyond
 * comes back whole, never cut.
 */
#include "CliText.h"

#include "dump/DumpPages.h"

namespace kestrin::cli {

std::string HexNumber(std::uint64_t value, int digits) {
    std::string hex;
    // Runs at least once, so 0 with digits 0 still gives "0x0"; 0x1F with digits 4 gives "0x001F".
    do {
        hex.insert(hex.begin(), HexPair(static_cast<std::uint8_t>(value & 0xFF))[1]);
        value >>= 4;
        --digits;
    } while (value != 0 || digits > 0);
    return "0x" + hex;
}

std::string PadLeft(std::string s, std::size_t width) {
    if (s.size() < width) {
        s.insert(0, width - s.size(), ' ');
    }
    return s;
}

std::string PadRight(std::string s, std::size_t width) {
    if (s.size() < width) {
        s.append(width - s.size(), ' ');
    }
    return s;
}

} // namespace kestrin::cli
