// The names of the "Chip Select" menu's items and of their click handlers, line by line in the
// order of ChipCatalogue (separators have a component name and no handler).
#pragma once

#include <array>
#include <string_view>

#include "chips/ChipCatalogue.h"

namespace kestrin {

struct ChipMenuNames {
    std::string_view MenuItem; // component name of the menu item or separator
    std::string_view Handler;  // name of its click handler (empty for a separator)
};

inline constexpr std::array<ChipMenuNames, CatalogueLineCount> ChipMenuLines = {{
    {"X24C011", "X24C011Click"},
    {"N3", {}},
    {"N24C011", "N24C011Click"},
    {"N24C021", "N24C021Click"},
    {"N24C041", "N24C041Click"},
    {"N24C081", "N24C081Click"},
    {"N24C161", "N24C161Click"},
    {"N2", {}},
    {"SDA25161", "SDA25161Click"},
    {"SDA25261", "SDA25261Click"},
    {"SDA25461", "SDA25461Click"},
    {"SDA25861", "SDA25861Click"},
    {"SDA35261", "SDA35261Click"},
    {"N1", {}},
    {"N2425E161", "N2425E161Click"},
    {"N24C321", "N24C321Click"},
    {"N24C641", "N24C641Click"},
    {"AT24C1281", "AT24C1281Click"},
    {"AT24C2561", "AT24C2561Click"},
    {"AT24C5121", "AT24C5121Click"},
    {"N4", {}},
    {"PCF8582C21", "PCF8582C21Click"},
    {"PCF8594C21", "PCF8594C21Click"},
    {"PCF8598C21", "PCF8598C21Click"},
    {"N6", {}},
    {"AT24CM011", "AT24CM011Click"},
    {"N24xx10251", "N24xx10251Click"},
    {"AT24CM021", "AT24CM021Click"},
}};

// The names of one line of ChipCatalogue.
inline const ChipMenuNames& ChipMenuNamesOf(const CatalogueLine& line) {
    return ChipMenuLines[static_cast<std::size_t>(&line - ChipCatalogue.data())];
}

} // namespace kestrin
