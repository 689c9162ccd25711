// The chips the simulator can put on its bus, with the facts of their data sheets: memory
// size, page buffer, word-address bytes, device-address bits that select a block, the address
// scheme and the self-timed write cycle. Kept apart from the host program's catalogue, so that
// a wrong value there shows up against the chip instead of being mirrored by it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "ChipModel.h"
#include "chips/ChipCatalogue.h"

namespace kestrin::sim {

struct DataSheet {
    std::string_view Name; // as Kestrin's Chip Select menu names the chip
    ChipModelParams Chip;
};

inline constexpr std::size_t DataSheetCount = 23;
extern const std::array<DataSheet, DataSheetCount> DataSheets;

inline constexpr std::string_view DefaultSimChip = "AT24C02";

// The chip of this name, or nothing.
std::optional<ChipModelParams> FindDataSheet(std::string_view name);

// The chip that the host program's catalogue entry names; only the name is taken from it. An
// entry the simulator does not know is a fault of the caller (std::bad_optional_access).
ChipModelParams DataSheetOf(const ChipParams& hostChip);

} // namespace kestrin::sim
