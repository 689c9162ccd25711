// The program's icon: an 8-pin EEPROM on a blue tile, as PNG images for the icon theme's fixed
// sizes and as an SVG drawing for its scalable folder.
#pragma once

#include <QDir>

namespace kestrin {

// Writes icons/<n>x<n>/kestrin.png for each fixed size and icons/scalable/kestrin.svg under
// folder, printing each path; false after reporting a file that could not be written.
bool WriteIcons(const QDir& folder);

} // namespace kestrin
