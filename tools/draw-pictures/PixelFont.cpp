/*
 * Draws labels pixel by pixel from a constant table of glyphs whose rows are strings of ink and
 * blank cells. Measuring and drawing look characters up through the same function and advance by
 * the same glyph width plus one blank column, so a label centred or boxed by its measured width
 * fits what is later drawn. The lookup cannot fail, because a character without an entry gets a
 * substitute glyph with a width of its own. Nothing is stored between calls.
 */
#include "PixelFont.h"

#include <algorithm>
#include <array>

namespace kestrin {
namespace {

struct Glyph {
    char Character;
    std::array<std::string_view, PixelFontHeight> Rows; // '#' = ink; all rows equally wide
};

// clang-format off
constexpr std::array Glyphs{
    Glyph{'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    Glyph{'B', {"##.", "#.#", "##.", "#.#", "##."}},
    Glyph{'C', {".##", "#..", "#..", "#..", ".##"}},
    Glyph{'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    Glyph{'E', {"###", "#..", "##.", "#..", "###"}},
    Glyph{'F', {"###", "#..", "##.", "#..", "#.."}},
    Glyph{'G', {".##", "#..", "#.#", "#.#", ".##"}},
    Glyph{'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    Glyph{'I', {"###", ".#.", ".#.", ".#.", "###"}},
    Glyph{'J', {"..#", "..#", "..#", "#.#", ".#."}},
    Glyph{'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    Glyph{'L', {"#..", "#..", "#..", "#..", "###"}},
    Glyph{'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    Glyph{'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    Glyph{'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    Glyph{'P', {"##.", "#.#", "##.", "#..", "#.."}},
    Glyph{'Q', {".#.", "#.#", "#.#", "##.", ".##"}},
    Glyph{'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    Glyph{'S', {".##", "#..", ".#.", "..#", "##."}},
    Glyph{'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    Glyph{'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    Glyph{'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    Glyph{'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    Glyph{'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    Glyph{'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    Glyph{'Z', {"###", "..#", ".#.", "#..", "###"}},
    Glyph{'0', {"###", "#.#", "#.#", "#.#", "###"}},
    Glyph{'1', {".#.", "##.", ".#.", ".#.", "###"}},
    Glyph{'2', {"##.", "..#", ".#.", "#..", "###"}},
    Glyph{'3', {"##.", "..#", ".#.", "..#", "##."}},
    Glyph{'4', {"#.#", "#.#", "###", "..#", "..#"}},
    Glyph{'5', {"###", "#..", "##.", "..#", "##."}},
    Glyph{'6', {".##", "#..", "###", "#.#", "###"}},
    Glyph{'7', {"###", "..#", ".#.", ".#.", ".#."}},
    Glyph{'8', {"###", "#.#", "###", "#.#", "###"}},
    Glyph{'9', {"###", "#.#", "###", "..#", "##."}},
    Glyph{'+', {"...", ".#.", "###", ".#.", "..."}},
    Glyph{'-', {"...", "...", "###", "...", "..."}},
    Glyph{'/', {"..#", "..#", ".#.", "#..", "#.."}},
    Glyph{' ', {"..", "..", "..", "..", ".."}},
};
// Kept outside Glyphs so that no search finds it by its character; '?' has no entry there and so
// ends up here as well.
constexpr Glyph UnknownGlyph{'?', {"###", "#.#", "#.#", "#.#", "###"}};
// clang-format on

const Glyph& GlyphFor(char character) {
    const auto* found = std::find_if(Glyphs.begin(), Glyphs.end(), [character](const Glyph& g) {
        return g.Character == character;
    });
    // The reference points at constant data that lives as long as the program, so callers may keep
    // it. The match is exact: 'a' does not find 'A' and gets the box.
    return found == Glyphs.end() ? UnknownGlyph : *found;
}

int GlyphWidth(const Glyph& glyph) {
    // The first row speaks for all five. DrawPixelText indexes every row up to this width, so a
    // shorter row further down would be read past its end.
    return static_cast<int>(glyph.Rows[0].size());
}

} // namespace

int PixelTextWidth(std::string_view text) {
    int width = 0;
    for (char character : text) {
        width += GlyphWidth(GlyphFor(character)) + 1;
    }
    // The loop counts a blank column after each glyph, and the last one is taken off here: "AB"
    // gives 3+1+3+1 = 8, less 1 = 7. Without the test an empty text would give -1.
    return text.empty() ? 0 : width - 1;
}

void DrawPixelText(QPainter& painter, int x, int y, std::string_view text, const QColor& color) {
    for (char character : text) {
        const Glyph& glyph = GlyphFor(character);
        for (int row = 0; row < PixelFontHeight; ++row) {
            for (int column = 0; column < GlyphWidth(glyph); ++column) {
                if (glyph.Rows[row][column] == '#') {
                    painter.fillRect(x + column, y + row, 1, 1, color);
                }
            }
        }
        // x is this function's own copy and serves as the pen position. It moves on for a space
        // too, whose two blank columns paint nothing.
        x += GlyphWidth(glyph) + 1;
    }
}

} // namespace kestrin
