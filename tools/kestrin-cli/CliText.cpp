/*
 * Fills message patterns in one pass from left to right, and widens numbers and columns to a
 * minimum without ever cutting them.
 */
#include "CliText.h"

#include "dump/DumpPages.h"

namespace kestrin::cli {

namespace {
constexpr std::string_view Placeholder = "{}";
} // namespace

std::string FillParts(std::string_view pattern, std::span<const std::string> parts) {
    std::string text;
    std::size_t next = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = pattern.find(Placeholder, from);
        if (at == std::string_view::npos || next == parts.size()) {
            text += pattern.substr(from);
            return text;
        }
        text += pattern.substr(from, at - from);
        text += parts[next++];
        // Only pattern is searched, so a "{}" inside an inserted part stays as text.
        from = at + Placeholder.size();
    }
}

std::string HexNumber(std::uint64_t value, int digits) {
    std::string hex;
    do {
        // The pair's second character stands for the low four bits: 0x1F with digits 4 gives F, 1,
        // 0, 0, hence 0x001F.
        hex.insert(hex.begin(), HexPair(static_cast<std::uint8_t>(value & 0xFF))[1]);
        value >>= 4;
        --digits;
    } while (value != 0 || digits > 0);
    return "0x" + hex;
}

std::string PadLeft(std::string s, std::size_t width) {
    // Without this test the unsigned difference would wrap for a longer s.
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
