// Caret motion of a page's text control: the arrow keys and placing the caret at a click.
//
// A line ends at a CR LF pair, which the caret steps over as a whole; any other byte, a lone
// LF or a NUL included, is one position of its line. At the ends of the text the caret stays.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrin {

enum class CaretStep {
    Left,  // one position back; from the start of a line to the end of the previous one
    Right, // one position on; from the end of a line to the start of the next one
    Up,    // to the same column of the previous line, or that line's end if it is shorter
    Down,  // to the same column of the next line, or that line's end if it is shorter
};

// The caret position after one step from pos (clamped to the text first; a caret between the
// CR and the LF of a line break counts as standing at its CR).
[[nodiscard]] std::int32_t MoveCaret(std::string_view text, std::int32_t pos, CaretStep step);

// The position of column `column` of line `line`, both clamped to the text: a line past the
// last gives the last line, a column past a line's end gives that end.
[[nodiscard]] std::int32_t CaretAtLineColumn(std::string_view text, std::int32_t line,
                                             std::int32_t column);

} // namespace kestrin
