// The twenty supported I2C EEPROM kinds, in the order of the "Chip Select" menu.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrin {

// Parameters of one chip kind; the selected one is held as `CurrentChip`.
struct ChipParams {
    std::string_view ChipName;         // menu caption, shown in the chip box
    std::int32_t ChipKind = 0;         // 0 to 19; its catalogue row gives its group
    std::int32_t ChipSize = 0;         // capacity in bytes, 128 to 65536
    std::uint8_t AddrBytes = 1;        // word-address bytes after the device address (1 or 2)
    std::uint8_t PageSize = 1;         // data bytes of one page-write transaction
    std::uint8_t BlockCount = 1;       // device-address blocks (1, 2, 4 or 8)
    std::uint8_t PageWriteAllowed = 1; // 1: "Enable Page Write" offered and checked
};

// How the transfer engines treat a kind.
enum class KindGroup {
    X24C01,     // word address in the first byte, no device address
    OneByte24C, // one word-address byte, blocks in the device address
    Sda,        // block in bits 2-3 of the device address, bit 1 set; byte writes only
    TwoByte,    // two word-address bytes
    Pcf,        // one word-address byte, longer write cycle
};

enum class LineKind { Chip, Separator };

enum class WiringPicture { Standard, Sda };

// One line of the "Chip Select" menu: a chip entry or a separator. What the window names its
// menu items is the window's business (app/ChipMenu.h); a row holds only what the chip is.
struct CatalogueLine {
    LineKind Kind = LineKind::Chip;
    ChipParams Chip;
    KindGroup Group = KindGroup::OneByte24C;
    WiringPicture Picture = WiringPicture::Standard;
};

inline constexpr int ChipCount = 20;
inline constexpr int CatalogueLineCount = 24;

// The menu, line by line: twenty chips in five groups with a separator line between groups.
extern const std::array<CatalogueLine, CatalogueLineCount>& ChipCatalogue;

// The twenty chip lines of `ChipCatalogue`, in menu order (separators left out).
std::span<const CatalogueLine* const> CatalogueChips();

// The chip line with this menu caption, or nullptr.
const CatalogueLine* FindChip(std::string_view chipName);

// The entry selected at start-up.
inline constexpr std::string_view DefaultChipName = "AT24C02";

// The group of the catalogue row whose kind number the chip carries.
KindGroup KindGroupOf(const ChipParams& chip);

// Bytes per device-address block: read per block and written per block in byte mode.
std::int32_t BlockLength(const ChipParams& chip);

// The write-cycle pause after each page of a page-mode write: the PCF chips need longer.
inline constexpr std::chrono::milliseconds StandardPageDelay{11};
inline constexpr std::chrono::milliseconds PcfPageDelay{32};
std::chrono::milliseconds PageDelay(const ChipParams& chip);

// File name of a wiring picture, looked up in the current directory.
std::string_view PictureFileName(WiringPicture picture);

} // namespace kestrin
