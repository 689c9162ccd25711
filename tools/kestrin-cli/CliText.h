// Filling the message patterns of CliMessages.h, and the few number forms they use.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrin::cli {

// Replaces each "{}" of pattern by the next of parts; a "{}" without a part stays as it is.
std::string FillParts(std::string_view pattern, std::span<const std::string> parts);

inline std::string Text(std::string_view s) {
    return std::string(s);
}
inline std::string Text(const char* s) {
    return s;
}
template <std::integral T> std::string Text(T value) {
    return std::to_string(value);
}

template <typename... Parts> std::string Fill(std::string_view pattern, const Parts&... parts) {
    const std::array<std::string, sizeof...(Parts)> texts{Text(parts)...};
    return FillParts(pattern, texts);
}

// "0x" and the value as uppercase hexadecimal digits, at least digits of them.
std::string HexNumber(std::uint64_t value, int digits);

// s padded with spaces on the left or on the right to width characters.
std::string PadLeft(std::string s, std::size_t width);
std::string PadRight(std::string s, std::size_t width);

} // namespace kestrin::cli
