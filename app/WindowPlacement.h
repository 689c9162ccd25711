// Where a window goes on a screen: within the screen's available area (without the panels of
// the desktop), its frame included.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace kestrin {

// The geometry (without the frame) of a window of the given size whose window manager adds
// frame around it: centred in available, and where it does not fit, as large as available
// lets it be, so that its title bar and its bottom edge are both on the screen.
QRect FittedWindowGeometry(const QRect& available, const QSize& size, const QMargins& frame);

} // namespace kestrin
