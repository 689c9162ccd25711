// Filling the message patterns of CliMessages.h (PatternFill.h, shared with tolvane-sim), and
// the few number forms they use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PatternFill.h"

namespace kestrin::cli {

using texts::Fill;
using texts::FillParts;
using texts::Text;

// "0x" and the value as uppercase hexadecimal digits, at least digits of them.
std::string HexNumber(std::uint64_t value, int digits);

// s padded with spaces on the left or on the right to width characters.
std::string PadLeft(std::string s, std::size_t width);
std::string PadRight(std::string s, std::size_t width);

} // namespace kestrin::cli
