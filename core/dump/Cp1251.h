// Windows-1251, the single-byte code page of page texts and of the messages.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrin {

// The Unicode character of a Windows-1251 code (0x98, unassigned, maps to U+0098).
char16_t Cp1251ToUnicode(std::uint8_t code);

// The Windows-1251 code of a Unicode character, if it has one.
std::optional<std::uint8_t> UnicodeToCp1251(char32_t ch);

} // namespace kestrin
