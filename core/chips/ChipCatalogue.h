// The built-in I2C EEPROM kinds, in the order of the "Chip Select" menu: the twenty of old and,
// after a separator, the parts beyond 64 KiB.
#pragma once

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrin {

// How the transfer engines treat a kind.
enum class KindGroup {
    X24C01,     // word address in the first byte, no device address
    OneByte24C, // one word-address byte, blocks in the device address
    Sda,        // block in bits 2-3 of the device address, bit 1 set; byte writes only
    TwoByte,    // two word-address bytes (and, beyond 64 KiB, blocks in the device address)
    Pcf,        // one word-address byte, longer write cycle
};

// The write-cycle pause after each page of a page-mode write, and after each byte of a
// byte-mode write: the PCF chips need longer pages.
inline constexpr std::chrono::milliseconds StandardPageDelay{11};
inline constexpr std::chrono::milliseconds PcfPageDelay{32};
inline constexpr std::chrono::milliseconds StandardByteDelay{11};

// Device-address bits 1 to 3: what is left of them after the block number are the chip-select
// pins.
inline constexpr std::uint8_t DeviceAddressBits = 0x0E;

// Parameters of one chip kind; the selected one is held as `CurrentChip`.
struct ChipParams {
    std::string_view ChipName;         // menu caption, shown in the chip box
    std::int32_t ChipKind = 0;         // 0 to 22 built in, UserKindBase and up from a chip file
    std::int32_t ChipSize = 0;         // capacity in bytes, 128 to 262144
    std::uint16_t PageSize = 1;        // data bytes of one page-write transaction
    std::uint8_t PageWriteAllowed = 1; // 1: "Enable Page Write" offered and checked
    KindGroup Group = KindGroup::OneByte24C;
    std::uint8_t BlockBits = 0; // device-address bits that carry the block number
    std::uint8_t BusPins = 0;   // device-address bits set by the chip-select pins
    std::chrono::milliseconds PageCycle = StandardPageDelay; // pause after a page write
    std::chrono::milliseconds ByteCycle = StandardByteDelay; // pause after a byte write
};

enum class LineKind { Chip, Separator };

enum class WiringPicture { Standard, Sda };

// One line of the "Chip Select" menu: a chip entry or a separator. What the window names its
// menu items is the window's business (app/ChipMenu.h); a row holds only what the chip is.
struct CatalogueLine {
    LineKind Kind = LineKind::Chip;
    ChipParams Chip;
    WiringPicture Picture = WiringPicture::Standard;
};

inline constexpr int ChipCount = 23;
inline constexpr int CatalogueLineCount = 28;
// The kind number of the first kind read from a chip file.
inline constexpr std::int32_t UserKindBase = 100;

// The menu, line by line: twenty chips in five groups with a separator line between groups, then
// a separator and the three parts beyond 64 KiB.
extern const std::array<CatalogueLine, CatalogueLineCount>& ChipCatalogue;

// The chip lines of `ChipCatalogue`, in menu order (separators left out).
std::span<const CatalogueLine* const> CatalogueChips();

// The chip line with this menu caption, or nullptr.
const CatalogueLine* FindChip(std::string_view chipName);

// The entry selected at start-up.
inline constexpr std::string_view DefaultChipName = "AT24C02";

// The group the chip's row gives it.
constexpr KindGroup KindGroupOf(const ChipParams& chip) {
    return chip.Group;
}

// Word-address bytes after the device address: two in the TwoByte group, one in the others.
constexpr std::uint8_t AddrBytes(const ChipParams& chip) {
    return KindGroupOf(chip) == KindGroup::TwoByte ? 2 : 1;
}

// Device-address blocks (1, 2, 4 or 8): each bit of the block number doubles them.
constexpr std::uint8_t BlockCount(const ChipParams& chip) {
    return static_cast<std::uint8_t>(1u << std::popcount(chip.BlockBits));
}

// Bytes per device-address block: read per block and written per block in byte mode.
std::int32_t BlockLength(const ChipParams& chip);

// The write-cycle pause after each page of a page-mode write.
constexpr std::chrono::milliseconds PageDelay(const ChipParams& chip) {
    return chip.PageCycle;
}

// File name of a wiring picture, looked up in the current directory.
std::string_view PictureFileName(WiringPicture picture);

} // namespace kestrin
