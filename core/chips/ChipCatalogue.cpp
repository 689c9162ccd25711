#include "chips/ChipCatalogue.h"

#include <algorithm>

namespace kestrin {

namespace {

constexpr CatalogueLine Chip(std::string_view menuItem, std::string_view handler, ChipParams chip,
                             WiringPicture picture = WiringPicture::Standard) {
    return {.Kind = LineKind::Chip,
            .MenuItem = menuItem,
            .Handler = handler,
            .Chip = chip,
            .Picture = picture};
}

constexpr CatalogueLine Separator(std::string_view menuItem) {
    return {.Kind = LineKind::Separator, .MenuItem = menuItem, .Handler = {}, .Chip = {}};
}

} // namespace

// The X24C01 takes 4-byte pages: its address counter rolls over inside four bytes, so a longer
// page write would overwrite the start of the page with its end.
constexpr std::array<CatalogueLine, CatalogueLineCount> ChipCatalogueTable = {
    Chip("X24C011", "X24C011Click",
         {.ChipName = "X24C01",
          .ChipKind = 0,
          .ChipSize = 128,
          .AddrBytes = 1,
          .PageSize = 4,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Separator("N3"),
    Chip("N24C011", "N24C011Click",
         {.ChipName = "AT24C01A",
          .ChipKind = 1,
          .ChipSize = 128,
          .AddrBytes = 1,
          .PageSize = 8,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("N24C021", "N24C021Click",
         {.ChipName = "AT24C02",
          .ChipKind = 2,
          .ChipSize = 256,
          .AddrBytes = 1,
          .PageSize = 8,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("N24C041", "N24C041Click",
         {.ChipName = "AT24C04",
          .ChipKind = 3,
          .ChipSize = 512,
          .AddrBytes = 1,
          .PageSize = 16,
          .BlockCount = 2,
          .PageWriteAllowed = 1}),
    Chip("N24C081", "N24C081Click",
         {.ChipName = "AT24C08A",
          .ChipKind = 4,
          .ChipSize = 1024,
          .AddrBytes = 1,
          .PageSize = 16,
          .BlockCount = 4,
          .PageWriteAllowed = 1}),
    Chip("N24C161", "N24C161Click",
         {.ChipName = "AT24C16A",
          .ChipKind = 5,
          .ChipSize = 2048,
          .AddrBytes = 1,
          .PageSize = 16,
          .BlockCount = 8,
          .PageWriteAllowed = 1}),
    Separator("N2"),
    Chip("SDA25161", "SDA25161Click",
         {.ChipName = "SDA2516",
          .ChipKind = 6,
          .ChipSize = 128,
          .AddrBytes = 1,
          .PageSize = 1,
          .BlockCount = 1,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Chip("SDA25261", "SDA25261Click",
         {.ChipName = "SDA2526",
          .ChipKind = 7,
          .ChipSize = 256,
          .AddrBytes = 1,
          .PageSize = 1,
          .BlockCount = 1,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Chip("SDA25461", "SDA25461Click",
         {.ChipName = "SDA2546",
          .ChipKind = 8,
          .ChipSize = 512,
          .AddrBytes = 1,
          .PageSize = 1,
          .BlockCount = 2,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Chip("SDA25861", "SDA25861Click",
         {.ChipName = "SDA2586",
          .ChipKind = 9,
          .ChipSize = 1024,
          .AddrBytes = 1,
          .PageSize = 1,
          .BlockCount = 4,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Chip("SDA35261", "SDA35261Click",
         {.ChipName = "SDA3526",
          .ChipKind = 10,
          .ChipSize = 256,
          .AddrBytes = 1,
          .PageSize = 1,
          .BlockCount = 1,
          .PageWriteAllowed = 0},
         WiringPicture::Sda),
    Separator("N1"),
    Chip("N2425E161", "N2425E161Click",
         {.ChipName = "24E16/25E16",
          .ChipKind = 19,
          .ChipSize = 2048,
          .AddrBytes = 2,
          .PageSize = 8,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("N24C321", "N24C321Click",
         {.ChipName = "AT24C32",
          .ChipKind = 11,
          .ChipSize = 4096,
          .AddrBytes = 2,
          .PageSize = 32,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("N24C641", "N24C641Click",
         {.ChipName = "AT24C64",
          .ChipKind = 12,
          .ChipSize = 8192,
          .AddrBytes = 2,
          .PageSize = 32,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("AT24C1281", "AT24C1281Click",
         {.ChipName = "AT24C128",
          .ChipKind = 13,
          .ChipSize = 16384,
          .AddrBytes = 2,
          .PageSize = 64,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("AT24C2561", "AT24C2561Click",
         {.ChipName = "AT24C256",
          .ChipKind = 14,
          .ChipSize = 32768,
          .AddrBytes = 2,
          .PageSize = 64,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("AT24C5121", "AT24C5121Click",
         {.ChipName = "AT24C512",
          .ChipKind = 15,
          .ChipSize = 65536,
          .AddrBytes = 2,
          .PageSize = 128,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Separator("N4"),
    Chip("PCF8582C21", "PCF8582C21Click",
         {.ChipName = "PCF8582-C2",
          .ChipKind = 16,
          .ChipSize = 256,
          .AddrBytes = 1,
          .PageSize = 8,
          .BlockCount = 1,
          .PageWriteAllowed = 1}),
    Chip("PCF8594C21", "PCF8594C21Click",
         {.ChipName = "PCF8594-C2",
          .ChipKind = 17,
          .ChipSize = 512,
          .AddrBytes = 1,
          .PageSize = 8,
          .BlockCount = 2,
          .PageWriteAllowed = 1}),
    Chip("PCF8598C21", "PCF8598C21Click",
         {.ChipName = "PCF8598-C2",
          .ChipKind = 18,
          .ChipSize = 1024,
          .AddrBytes = 1,
          .PageSize = 8,
          .BlockCount = 4,
          .PageWriteAllowed = 1}),
};

const std::array<CatalogueLine, CatalogueLineCount> ChipCatalogue = ChipCatalogueTable;

namespace {

constexpr std::array<const CatalogueLine*, ChipCount> CollectChips() {
    std::array<const CatalogueLine*, ChipCount> chips{};
    std::size_t n = 0;
    for (const CatalogueLine& line : ChipCatalogueTable) {
        if (line.Kind == LineKind::Chip) {
            chips[n++] = &line;
        }
    }
    return chips;
}

constexpr std::array<const CatalogueLine*, ChipCount> ChipLines = CollectChips();

} // namespace

std::span<const CatalogueLine* const> CatalogueChips() {
    return ChipLines;
}

const CatalogueLine* FindChip(std::string_view chipName) {
    const auto it = std::find_if(ChipLines.begin(), ChipLines.end(), [&](const CatalogueLine* l) {
        return l->Chip.ChipName == chipName;
    });
    return it == ChipLines.end() ? nullptr : *it;
}

KindGroup KindGroupOf(std::int32_t chipKind) {
    if (chipKind == 0) {
        return KindGroup::X24C01;
    }
    if (chipKind <= 5) {
        return KindGroup::OneByte24C;
    }
    if (chipKind <= 10) {
        return KindGroup::Sda;
    }
    if (chipKind <= 15 || chipKind == 19) {
        return KindGroup::TwoByte;
    }
    return KindGroup::Pcf;
}

std::int32_t BlockLength(const ChipParams& chip) {
    return chip.ChipSize / chip.BlockCount;
}

std::chrono::milliseconds PageDelay(const ChipParams& chip) {
    switch (KindGroupOf(chip)) {
    case KindGroup::Pcf:
        return PcfPageDelay;
    case KindGroup::X24C01:
    case KindGroup::OneByte24C:
    case KindGroup::Sda:
    case KindGroup::TwoByte:
        return StandardPageDelay;
    }
    return StandardPageDelay;
}

std::string_view PictureFileName(WiringPicture picture) {
    switch (picture) {
    case WiringPicture::Standard:
        return "kestrin_1.jpg";
    case WiringPicture::Sda:
        return "kestrin_2.jpg";
    }
    return {};
}

} // namespace kestrin
