/*
 * Clamps and centres the window with its frame, then takes the frame off.
 */
#include "WindowPlacement.h"

namespace kestrin {

QRect FittedWindowGeometry(const QRect& available, const QSize& size, const QMargins& frame) {
    // Width 1000 with 5 a side, 1000 available: outer 1000, inner 990.
    const QSize outer = size.grownBy(frame).boundedTo(available.size());
    QRect placed(QPoint(0, 0), outer);
    placed.moveCenter(available.center());
    return placed.marginsRemoved(frame);
}

} // namespace kestrin
