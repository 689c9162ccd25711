// What one write of a byte's cells changed: the cells before and after.
#pragma once

#include <array>
#include <cstdint>

namespace kestrin {

// The two cells of one byte as they stand in a page's text.
struct ByteCells {
    std::array<char, 2> Pair{};
    char Cell = 0;
    bool operator==(const ByteCells&) const = default;
};

// One write of a byte's cells: enough to take it back, or do it again, exactly (a lowercase pair
// from an Intel HEX file, a control code typed in the character area).
struct CellWrite {
    std::int32_t Index = 0;
    ByteCells Before;
    ByteCells After;
    bool Changed() const { return Before != After; }
};

} // namespace kestrin
