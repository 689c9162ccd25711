// A 3 x 5 pixel font for labels that stay sharp at the pictures' own tiny size.
#pragma once

#include <QColor>
#include <QPainter>
#include <string_view>

namespace kestrin {

inline constexpr int PixelFontHeight = 5;

// Width in pixels of a text drawn with DrawPixelText (one blank column between glyphs).
int PixelTextWidth(std::string_view text);

// Draws upper-case letters, digits and "+-/ " with the top-left corner at (x, y).
// Characters outside the font are drawn as a hollow box, so a gap shows at once.
void DrawPixelText(QPainter& painter, int x, int y, std::string_view text, const QColor& color);

} // namespace kestrin
