/*
 * Works out caret positions in a text by searching it for CR LF pairs; no line table or other
 * state is kept. MoveCaret first puts the position on valid ground with Normalised, then finds
 * line starts and ends around it. CaretAtLineColumn walks from the top, one break for each line.
 */
#include "dump/CaretMotion.h"

#include <algorithm>

namespace kestrin {

namespace {

constexpr std::string_view LineBreak = "\r\n";
constexpr auto BreakLength = static_cast<std::int32_t>(LineBreak.size());

std::int32_t Length(std::string_view text) {
    return static_cast<std::int32_t>(text.size());
}

bool BreakAt(std::string_view text, std::int32_t pos) {
    return pos >= 0 && pos + BreakLength <= Length(text) &&
           text.substr(static_cast<std::size_t>(pos), LineBreak.size()) == LineBreak;
}

// Clamps pos to the text and moves a caret from between CR and LF back onto the CR.
std::int32_t Normalised(std::string_view text, std::int32_t pos) {
    pos = std::clamp(pos, 0, Length(text));
    // LineEnd relies on this: searched from the LF, it would miss the break at hand and find the
    // next one.
    return BreakAt(text, pos - 1) ? pos - 1 : pos;
}

// Start of the line holding pos: just after the last break that ends at or before pos.
std::int32_t LineStart(std::string_view text, std::int32_t pos) {
    if (pos < BreakLength) {
        return 0;
    }
    // The search starts two characters back, so that a break beginning at pos itself is not taken
    // for the one before the line.
    const std::size_t found = text.rfind(LineBreak, static_cast<std::size_t>(pos - BreakLength));
    return found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found) + BreakLength;
}

// End of the line starting at or holding pos: its break, or the end of the text.
std::int32_t LineEnd(std::string_view text, std::int32_t pos) {
    const std::size_t found = text.find(LineBreak, static_cast<std::size_t>(pos));
    return found == std::string_view::npos ? Length(text) : static_cast<std::int32_t>(found);
}

} // namespace

std::int32_t MoveCaret(std::string_view text, std::int32_t pos, CaretStep step) {
    pos = Normalised(text, pos);
    switch (step) {
    case CaretStep::Left:
        if (BreakAt(text, pos - BreakLength)) {
            return pos - BreakLength;
        }
        return std::max(pos - 1, 0);
    case CaretStep::Right:
        if (BreakAt(text, pos)) {
            return pos + BreakLength;
        }
        return std::min(pos + 1, Length(text));
    case CaretStep::Up: {
        const std::int32_t start = LineStart(text, pos);
        // The first line has none above it; the caret keeps its column instead of jumping to the
        // start.
        if (start == 0) {
            return pos;
        }
        const std::int32_t previousEnd = start - BreakLength;
        const std::int32_t previousStart = LineStart(text, previousEnd);
        // In "abcd", "xy", "lmnop" position 14 is column 4 of the third line. The line above runs
        // from 6 to 8, so the result is 6 + min(4, 2) = 8. The column is not remembered: another
        // step up gives column 2.
        return previousStart + std::min(pos - start, previousEnd - previousStart);
    }
    case CaretStep::Down: {
        const std::int32_t end = LineEnd(text, pos);
        // A break found starts before the end of the text, so equality means the last line.
        if (end == Length(text)) {
            return pos;
        }
        const std::int32_t nextStart = end + BreakLength;
        const std::int32_t nextEnd = LineEnd(text, nextStart);
        return nextStart + std::min(pos - LineStart(text, pos), nextEnd - nextStart);
    }
    }
    return pos;
}

std::int32_t CaretAtLineColumn(std::string_view text, std::int32_t line, std::int32_t column) {
    std::int32_t start = 0;
    // A negative line runs no step and gives the first line.
    for (std::int32_t n = 0; n < line; ++n) {
        const std::int32_t end = LineEnd(text, start);
        if (end == Length(text)) {
            break;
        }
        start = end + BreakLength;
    }
    return start + std::clamp(column, 0, LineEnd(text, start) - start);
}

} // namespace kestrin
