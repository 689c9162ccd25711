// The stamps of a production run: each chip's own serial number, and a checksum, put into a copy
// of the image just before the chip is written.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "transfer/ChipTransfer.h"

namespace kestrin {

enum class SerialFormat : std::uint8_t {
    LittleEndian, // "le": binary, least significant byte first
    BigEndian,    // "be": binary, most significant byte first
    Ascii,        // "ascii": decimal digits, zero-padded to the field's length
    Bcd,          // "bcd": two decimal digits a byte, most significant first, zero-padded
};

// Where each chip's number goes: Length bytes from Address.
struct SerialStamp {
    std::int32_t Address = 0;
    std::int32_t Length = 1;
    SerialFormat Format = SerialFormat::LittleEndian;
    friend bool operator==(const SerialStamp&, const SerialStamp&) = default;
};

enum class ChecksumKind : std::uint8_t {
    Crc32, // "crc32": the CRC-32 of zlib (and of Ethernet, PNG, ZIP), 4 bytes
    Crc16, // "crc16": CRC-16/CCITT, polynomial 0x1021, initial value 0xFFFF, not reflected, 2 bytes
    Sum8,  // "sum8": the bytes added, modulo 256
    Twos8, // "twos8": the 8-bit two's complement of that sum: the bytes and it add up to 0
};

// A checksum over the bytes Over, stored at Address (little endian unless BigEndian).
struct ChecksumStamp {
    std::int32_t Address = 0;
    ChecksumKind Kind = ChecksumKind::Crc32;
    ByteRange Over;
    bool BigEndian = false;
    friend bool operator==(const ChecksumStamp&, const ChecksumStamp&) = default;
};

struct Stamps {
    std::optional<SerialStamp> Serial;
    std::optional<ChecksumStamp> Checksum;
    bool Any() const { return Serial || Checksum; }
};

// A number of the stamps and of a run's settings: the whole text, hexadecimal after 0x (or 0X),
// decimal otherwise; none when it is not one or does not fit Number.
template <typename Number> std::optional<Number> NumberOf(std::string_view text) {
    constexpr std::string_view hexPrefix = "0x";
    const bool hex =
        text.size() > hexPrefix.size() && (text.starts_with(hexPrefix) || text.starts_with("0X"));
    if (hex) {
        text.remove_prefix(hexPrefix.size());
    }
    Number v = 0;
    const auto [end, failure] =
        std::from_chars(text.data(), text.data() + text.size(), v, hex ? 16 : 10);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() || v < 0) {
        return std::nullopt;
    }
    return v;
}

// "ADDR:LEN:FORMAT", numbers in decimal or in hexadecimal after 0x; none when it cannot be read.
[[nodiscard]] std::optional<SerialStamp> ParseSerialStamp(std::string_view text);
// "ADDR:KIND:START:END", optionally followed by ":be" or ":le"; none when it cannot be read.
[[nodiscard]] std::optional<ChecksumStamp> ParseChecksumStamp(std::string_view text);

// The names the stamps are written with, as the two parsers take them.
[[nodiscard]] std::string_view SerialFormatName(SerialFormat format);
[[nodiscard]] std::string_view ChecksumKindName(ChecksumKind kind);

// The longest serial field of the format: 8 bytes binary, 20 digits ASCII, 10 bytes BCD.
[[nodiscard]] std::int32_t MaxSerialLength(SerialFormat format);
// The bytes a checksum of the kind takes up.
[[nodiscard]] std::int32_t ChecksumWidth(ChecksumKind kind);
[[nodiscard]] std::uint32_t ChecksumOf(ChecksumKind kind, std::span<const std::uint8_t> bytes);
// zlib's CRC-32 of the bytes.
[[nodiscard]] std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes);

enum class StampFault : std::uint8_t {
    None,
    SerialLength,          // the field is empty or longer than its format allows
    SerialPastChip,        // the serial field does not fit in the chip
    ChecksumPastChip,      // the checksum's own bytes do not fit in the chip
    ChecksumRangeReversed, // START is after END
    ChecksumRangePastChip, // END is past the chip's last byte
    ChecksumInsideRange,   // the checksum would be stored among the bytes it covers
    ChecksumOverSerial,    // the checksum and the serial field share bytes
    OutsideWrite,          // a stamp lies (partly) outside the bytes the write takes up
    ChecksumOverUnwritten, // the checksum covers bytes the write does not take up, whose values
                           // on the chip the image cannot know
};

// The first fault of the stamps on a chip of chipSize bytes whose write takes up the bytes
// written; None when they can be applied.
[[nodiscard]] StampFault CheckStamps(const Stamps& stamps, std::int32_t chipSize,
                                     ByteRange written);

// The serial field's bytes for the number; none when the number does not fit in the field.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> SerialBytes(const SerialStamp& stamp,
                                                                   std::uint64_t number);

// Puts the serial number (when the stamps have a serial field) and then the checksum into the
// image. The stamps passed CheckStamps for the image's size and the number fits its field.
void ApplyStamps(const Stamps& stamps, std::optional<std::uint64_t> serial,
                 std::span<std::uint8_t> image);

} // namespace kestrin
