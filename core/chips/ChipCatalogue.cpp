/*
 * Holds the table of supported EEPROM kinds, one constant row per chip with separator rows between
 * the groups, and answers lookups on it. The table is built at compile time; from it CollectChips
 * derives a second array of pointers to the chip rows alone, and a static assertion checks the
 * kind numbers. CatalogueChips and FindChip work on that pointer array, so callers get addresses
 * inside the one table, not copies. Nothing here changes at run time, so no call order matters and
 * the pointers stay valid for the whole program.
 */
#include "chips/ChipCatalogue.h"

#include <algorithm>

namespace kestrin {

namespace {

// Takes the parameters by value and stamps the group into that copy, so a row names its group
// once, as the first argument, and a Group set inside the braces would be overwritten. Rows that
// pass no picture get the standard one; only the SDA rows name their own.
constexpr CatalogueLine Chip(KindGroup group, ChipParams chip,
                             WiringPicture picture = WiringPicture::Standard) {
    chip.Group = group;
    return {.Kind = LineKind::Chip, .Chip = chip, .Picture = picture};
}

// Its Chip is only an empty placeholder, so code walking the whole table must look at Kind before
// it uses Chip.
constexpr CatalogueLine Separator() {
    return {.Kind = LineKind::Separator, .Chip = {}};
}

} // namespace

// The X24C01 takes 4-byte pages: its address counter rolls over inside four bytes, so a longer
// page write would overwrite the start of the page with its end.
constexpr std::array<CatalogueLine, CatalogueLineCount> ChipCatalogueTable = {
    Chip(KindGroup::X24C01, {.ChipName = "X24C01",
                             .ChipKind = 0,
                             .ChipSize = 128,
                             .PageSize = 4,
                             .PageWriteAllowed = 1}),
    Separator(),
    Chip(KindGroup::OneByte24C, {.ChipName = "AT24C01A",
                                 .ChipKind = 1,
                                 .ChipSize = 128,
                                 .PageSize = 8,
                                 .PageWriteAllowed = 1}),
    Chip(KindGroup::OneByte24C, {.ChipName = "AT24C02",
                                 .ChipKind = 2,
                                 .ChipSize = 256,
                                 .PageSize = 8,
                                 .PageWriteAllowed = 1}),
    Chip(KindGroup::OneByte24C, {.ChipName = "AT24C04",
                                 .ChipKind = 3,
                                 .ChipSize = 512,
                                 .PageSize = 16,
                                 .PageWriteAllowed = 1,
                                 .BlockBits = 0x02}),
    Chip(KindGroup::OneByte24C, {.ChipName = "AT24C08A",
                                 .ChipKind = 4,
                                 .ChipSize = 1024,
                                 .PageSize = 16,
                                 .PageWriteAllowed = 1,
                                 .BlockBits = 0x06}),
    Chip(KindGroup::OneByte24C, {.ChipName = "AT24C16A",
                                 .ChipKind = 5,
                                 .ChipSize = 2048,
                                 .PageSize = 16,
                                 .PageWriteAllowed = 1,
                                 .BlockBits = 0x0E}),
    Separator(),
    Chip(KindGroup::Sda,
         {.ChipName = "SDA2516",
          .ChipKind = 6,
          .ChipSize = 128,
          .PageSize = 1,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Chip(KindGroup::Sda,
         {.ChipName = "SDA2526",
          .ChipKind = 7,
          .ChipSize = 256,
          .PageSize = 1,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Chip(KindGroup::Sda,
         {.ChipName = "SDA2546",
          .ChipKind = 8,
          .ChipSize = 512,
          .PageSize = 1,
          .PageWriteAllowed = 0,
          .BlockBits = 0x04},
         WiringPicture::Sda),
    Chip(KindGroup::Sda,
         {.ChipName = "SDA2586",
          .ChipKind = 9,
          .ChipSize = 1024,
          .PageSize = 1,
          .PageWriteAllowed = 0,
          .BlockBits = 0x0C},
         WiringPicture::Sda),
    Chip(KindGroup::Sda,
         {.ChipName = "SDA3526",
          .ChipKind = 10,
          .ChipSize = 256,
          .PageSize = 1,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Separator(),
    Chip(KindGroup::TwoByte, {.ChipName = "24E16/25E16",
                              .ChipKind = 19,
                              .ChipSize = 2048,
                              .PageSize = 8,
                              .PageWriteAllowed = 1}),
    Chip(KindGroup::TwoByte, {.ChipName = "AT24C32",
                              .ChipKind = 11,
                              .ChipSize = 4096,
                              .PageSize = 32,
                              .PageWriteAllowed = 1}),
    Chip(KindGroup::TwoByte, {.ChipName = "AT24C64",
                              .ChipKind = 12,
                              .ChipSize = 8192,
                              .PageSize = 32,
                              .PageWriteAllowed = 1}),
    Chip(KindGroup::TwoByte, {.ChipName = "AT24C128",
                              .ChipKind = 13,
                              .ChipSize = 16384,
                              .PageSize = 64,
                              .PageWriteAllowed = 1}),
    Chip(KindGroup::TwoByte, {.ChipName = "AT24C256",
                              .ChipKind = 14,
                              .ChipSize = 32768,
                              .PageSize = 64,
                              .PageWriteAllowed = 1}),
    Chip(KindGroup::TwoByte, {.ChipName = "AT24C512",
                              .ChipKind = 15,
                              .ChipSize = 65536,
                              .PageSize = 128,
                              .PageWriteAllowed = 1}),
    Separator(),
    Chip(KindGroup::Pcf, {.ChipName = "PCF8582-C2",
                          .ChipKind = 16,
                          .ChipSize = 256,
                          .PageSize = 8,
                          .PageWriteAllowed = 1,
                          .PageCycle = PcfPageDelay}),
    Chip(KindGroup::Pcf, {.ChipName = "PCF8594-C2",
                          .ChipKind = 17,
                          .ChipSize = 512,
                          .PageSize = 8,
                          .PageWriteAllowed = 1,
                          .BlockBits = 0x02,
                          .PageCycle = PcfPageDelay}),
    Chip(KindGroup::Pcf, {.ChipName = "PCF8598-C2",
                          .ChipKind = 18,
                          .ChipSize = 1024,
                          .PageSize = 8,
                          .PageWriteAllowed = 1,
                          .BlockBits = 0x06,
                          .PageCycle = PcfPageDelay}),
    Separator(),
    // Beyond 64 KiB the high address bits go into the device address, in the bits the data
    // sheets name: A16 in bit 1, A16 in bit 3 (the 1025s), A17 and A16 in bits 2 and 1.
    Chip(KindGroup::TwoByte, {.ChipName = "AT24CM01",
                              .ChipKind = 20,
                              .ChipSize = 131072,
                              .PageSize = 256,
                              .PageWriteAllowed = 1,
                              .BlockBits = 0x02}),
    Chip(KindGroup::TwoByte, {.ChipName = "24xx1025",
                              .ChipKind = 21,
                              .ChipSize = 131072,
                              .PageSize = 128,
                              .PageWriteAllowed = 1,
                              .BlockBits = 0x08}),
    Chip(KindGroup::TwoByte, {.ChipName = "AT24CM02",
                              .ChipKind = 22,
                              .ChipSize = 262144,
                              .PageSize = 256,
                              .PageWriteAllowed = 1,
                              .BlockBits = 0x06}),
};

// One storage: the lines of CatalogueChips() and FindChip() are lines of ChipCatalogue.
const std::array<CatalogueLine, CatalogueLineCount>& ChipCatalogue = ChipCatalogueTable;

namespace {

// Keeps table order, which is not kind order: the 24E16/25E16 has kind 19 but stands before kind
// 11, so AT24C32 (kind 11) lands at index 12. A kind number must therefore not be used as an index
// into the result.
constexpr std::array<const CatalogueLine*, ChipCount> CollectChips() {
    // Starts with null pointers; a table with fewer than ChipCount chip rows would leave some at
    // the end.
    std::array<const CatalogueLine*, ChipCount> chips{};
    std::size_t n = 0;
    for (const CatalogueLine& line : ChipCatalogueTable) {
        if (line.Kind == LineKind::Chip) {
            // Stores the address of the table's own row. With more than ChipCount chip rows this
            // would write past the array, which a constant evaluation rejects, so the build stops.
            chips[n++] = &line;
        }
    }
    return chips;
}

// Being constexpr, the array is ready before any run-time initialisation, so other static objects
// may use the lookups while they are being constructed.
constexpr std::array<const CatalogueLine*, ChipCount> ChipLines = CollectChips();

// Every kind number from 0 to ChipCount - 1 names exactly one row.
constexpr bool EachKindOnce() {
    std::array<int, ChipCount> rows{};
    for (const CatalogueLine& line : ChipCatalogueTable) {
        if (line.Kind == LineKind::Chip) {
            // The range is tested before the number serves as an index, so a negative or too large
            // kind gives a plain false and the assertion's message.
            if (line.Chip.ChipKind < 0 || line.Chip.ChipKind >= ChipCount) {
                return false;
            }
            ++rows[static_cast<std::size_t>(line.Chip.ChipKind)];
        }
    }
    // A count of 0 is a gap in the numbering and 2 a number used twice. When all are 1, the chip
    // rows number exactly ChipCount, which also proves that ChipLines has no null entry left.
    return std::all_of(rows.begin(), rows.end(), [](int n) { return n == 1; });
}
// A new chip needs the next free kind number, with ChipCount and CatalogueLineCount raised to
// match; its row may stand anywhere in the table.
static_assert(EachKindOnce(), "each kind number names exactly one catalogue row");

} // namespace

// The pointers are never null and follow the table's order, without the separators.
std::span<const CatalogueLine* const> CatalogueChips() {
    return ChipLines;
}

// The name must match exactly, case included: "at24c02" finds nothing and gives null, as does an
// empty name. The assertion above covers kind numbers, not names, so a new row needs a name of its
// own; of two equal ones the earlier row would be returned.
const CatalogueLine* FindChip(std::string_view chipName) {
    const auto it = std::find_if(ChipLines.begin(), ChipLines.end(), [&](const CatalogueLine* l) {
        return l->Chip.ChipName == chipName;
    });
    return it == ChipLines.end() ? nullptr : *it;
}

// The block count must not be zero and should divide the size evenly, since the division drops a
// remainder. For the AT24CM02, a count of 4 gives 262144 / 4 = 65536 bytes, one more than 16 bits
// can hold, hence the wider return type.
std::int32_t BlockLength(const ChipParams& chip) {
    return chip.ChipSize / BlockCount(chip);
}

// The names are string literals, so the returned view never dangles.
std::string_view PictureFileName(WiringPicture picture) {
    switch (picture) {
    case WiringPicture::Standard:
        return "kestrin_1.jpg";
    case WiringPicture::Sda:
        return "kestrin_2.jpg";
    }
    // Reached only by a value outside the enumerators handled above. The view is then empty and
    // its data pointer null, so test for empty before passing it on as a C string.
    return {};
}

} // namespace kestrin
