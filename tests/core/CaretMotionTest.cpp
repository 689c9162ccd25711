/*
 * Checks caret steps and line and column lookups as plain functions from a text and a position to
 * a new position, with no state kept between calls. A small text with uneven and empty lines
 * covers the edges, another mixes in a lone line feed and a NUL, and a blank page of 256 bytes is
 * walked position by position. Positions count characters, CR LF is one break, and input outside
 * the text is clamped.
 */
#include "dump/CaretMotion.h"
#include "dump/DumpPages.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

// Lines of 2, 4, 0 and 1 positions:
// a0 b1 CR2 LF3 | c4 d5 e6 f7 CR8 LF9 | CR10 LF11 | g12, end 13.
const std::string Ragged = "ab\r\ncdef\r\n\r\ng";

struct StepCase {
    std::int32_t from;
    CaretStep step;
    std::int32_t to;
};

// From 3, between CR and LF, a step acts as if from 2, the line end: Left gives 1, Right 4 and
// Down 6. Up from 7 starts at column 3, but the line above has only two characters, so it lands on
// 2.
TEST(CaretMotion, StepsOnRaggedLines) {
    const StepCase cases[] = {
        {0, CaretStep::Left, 0},   {1, CaretStep::Left, 0},    {4, CaretStep::Left, 2},
        {10, CaretStep::Left, 8},  {12, CaretStep::Left, 10},  {13, CaretStep::Left, 12},
        {3, CaretStep::Left, 1},   {0, CaretStep::Right, 1},   {2, CaretStep::Right, 4},
        {8, CaretStep::Right, 10}, {10, CaretStep::Right, 12}, {13, CaretStep::Right, 13},
        {3, CaretStep::Right, 4},  {-5, CaretStep::Right, 1},  {99, CaretStep::Right, 13},
        {1, CaretStep::Up, 1},     {0, CaretStep::Up, 0},      {5, CaretStep::Up, 1},
        {7, CaretStep::Up, 2},     {10, CaretStep::Up, 4},     {12, CaretStep::Up, 10},
        {13, CaretStep::Up, 10},   {1, CaretStep::Down, 5},    {2, CaretStep::Down, 6},
        {8, CaretStep::Down, 10},  {10, CaretStep::Down, 12},  {12, CaretStep::Down, 12},
        {13, CaretStep::Down, 13}, {3, CaretStep::Down, 6},    {99, CaretStep::Up, 10},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(MoveCaret(Ragged, c.from, c.step), c.to)
            << "from " << c.from << " step " << static_cast<int>(c.step);
    }
}

TEST(CaretMotion, LoneLineFeedAndNulAreOrdinaryPositions) {
    // a0 LF1 b2 CR3 LF4 | c5 NUL6 d7, end 8.
    const std::string text("a\nb\r\nc\0d", 8);
    EXPECT_EQ(MoveCaret(text, 1, CaretStep::Right), 2);
    EXPECT_EQ(MoveCaret(text, 2, CaretStep::Left), 1);
    EXPECT_EQ(MoveCaret(text, 3, CaretStep::Right), 5);
    EXPECT_EQ(MoveCaret(text, 6, CaretStep::Right), 7);
    EXPECT_EQ(MoveCaret(text, 2, CaretStep::Down), 7);
    EXPECT_EQ(MoveCaret(text, 7, CaretStep::Up), 2);
    EXPECT_EQ(MoveCaret(text, 1, CaretStep::Up), 1);
    EXPECT_EQ(CaretAtLineColumn(text, 1, 3), 8);
}

TEST(CaretMotion, EmptyText) {
    for (CaretStep step : {CaretStep::Left, CaretStep::Right, CaretStep::Up, CaretStep::Down}) {
        EXPECT_EQ(MoveCaret("", 0, step), 0);
    }
    EXPECT_EQ(CaretAtLineColumn("", 3, 3), 0);
}

TEST(CaretMotion, LineColumnIsClampedToTheText) {
    struct Case {
        std::int32_t line;
        std::int32_t column;
        std::int32_t pos;
    };
    const Case cases[] = {{0, 0, 0},  {0, 1, 1},  {0, 9, 2},  {1, 2, 6},  {1, 99, 8}, {2, 5, 10},
                          {3, 0, 12}, {3, 1, 13}, {9, 0, 12}, {-1, 1, 1}, {0, -3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CaretAtLineColumn(Ragged, c.line, c.column), c.pos)
            << "line " << c.line << " column " << c.column;
    }
}

// On a page every line has the same width: the steps are plain arithmetic on the stride.
TEST(CaretMotion, PageStepsFollowTheStride) {
    DumpPages pages;
    BuildBlankPages(pages, 256, {});
    const std::string& text = pages.Page(0).Text();
    const std::int32_t lines = 256 / BytesPerLine;
    for (std::int32_t line = 0; line < lines; ++line) {
        // LineWidth itself is included, because the caret can stand before the line break.
        for (std::int32_t col = 0; col <= LineWidth; ++col) {
            const std::int32_t p = line * LineStride + col;
            const bool first = line == 0;
            const bool last = line == lines - 1;
            // From column 0 the step is 2, over CR and LF: 46 goes to 44.
            ASSERT_EQ(MoveCaret(text, p, CaretStep::Left), col > 0 ? p - 1 : (first ? 0 : p - 2))
                << p;
            ASSERT_EQ(MoveCaret(text, p, CaretStep::Right),
                      col < LineWidth ? p + 1 : (last ? p : p + 2))
                << p;
            ASSERT_EQ(MoveCaret(text, p, CaretStep::Up), first ? p : p - LineStride) << p;
            ASSERT_EQ(MoveCaret(text, p, CaretStep::Down), last ? p : p + LineStride) << p;
            ASSERT_EQ(CaretAtLineColumn(text, line, col), p);
        }
    }
}

} // namespace
} // namespace kestrin
