// Filling English message patterns: each "{}" takes the next part, in order.
#pragma once

#include <array>
#include <concepts>
#include <span>
#include <string>
#include <string_view>

namespace kestrin::texts {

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

} // namespace kestrin::texts
