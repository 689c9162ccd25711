// Intel HEX records as read and written here.
//
// A record is one line: start code ":", byte count N, load offset (high byte first), record
// type, N data bytes and a checksum, each field written as pairs of hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrin {

enum class HexRecordType : std::uint8_t {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02,
    StartSegmentAddress = 0x03,
    ExtendedLinearAddress = 0x04,
    StartLinearAddress = 0x05,
};

inline constexpr char HexStartCode = ':';

// Zero-based character positions within a line.
inline constexpr std::size_t HexCountColumn = 1;
inline constexpr std::size_t HexOffsetColumn = 3;
inline constexpr std::size_t HexTypeColumn = 7;
inline constexpr std::size_t HexDataColumn = 9;
inline constexpr std::size_t HexHeaderLength = HexDataColumn; // start code, count, offset, type
inline constexpr std::size_t HexAddressValueLength = 4;       // 16-bit value of types 02 and 04

inline constexpr std::uint64_t SegmentBaseScale = 16;   // type 02: base = value x 16
inline constexpr std::uint64_t LinearBaseScale = 65536; // type 04: base = value x 65536

// The form written here: records of 16 data bytes, CR LF after each, and the end record with no
// line break after it.
inline constexpr std::int32_t HexRecordBytes = 16;
inline constexpr std::string_view HexLineEnd = "\r\n";
inline constexpr std::string_view HexEndRecord = ":00000001FF";
inline constexpr std::size_t HexDataLineLength = 1 + 2 + 4 + 2 + 2 * HexRecordBytes + 2;

// Beyond 64 KiB a type-04 record ":02000004" with the base, its checksum and CR LF opens each
// further 64 KiB.
inline constexpr std::int32_t HexLinearSpan = 65536;
inline constexpr std::size_t HexLinearLineLength = 1 + 2 + 4 + 2 + HexAddressValueLength + 2;

// Length of an Intel HEX file written for a chip of chipSize bytes.
constexpr std::size_t HexImageLength(std::int32_t chipSize) {
    const auto linearRecords =
        static_cast<std::size_t>(chipSize > 0 ? (chipSize - 1) / HexLinearSpan : 0);
    return static_cast<std::size_t>(chipSize / HexRecordBytes) *
               (HexDataLineLength + HexLineEnd.size()) +
           linearRecords * (HexLinearLineLength + HexLineEnd.size()) + HexEndRecord.size();
}
static_assert(HexImageLength(128) == 371);

} // namespace kestrin
