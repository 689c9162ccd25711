/*
 * Builds the contents of an image file in memory from the hex cells of the page, then passes the
 * finished string to ReplaceFile. The builders walk the addresses upwards and read one byte at a
 * time with ReadPageByte; the HEX builders also write record headers and keep a running sum for
 * the checksum. The whole-image functions work in full 16-byte records and report progress, while
 * the range functions cut their records to the span and report none. No state is kept between
 * calls.
 */
#include "files/ImageExport.h"

#include <algorithm>

#include "files/FileIo.h"
#include "files/IntelHex.h"

namespace kestrin {

namespace {

constexpr std::int32_t ProgressStride = 16;

void ReportProgress(const FileProgress& progress, std::int32_t i, std::int32_t chipSize) {
    if (progress && i % ProgressStride == 0) {
        // The product is taken in 64 bits because i * 100 overflows 32 bits from i = 21474837 on.
        // For a chip of 65536 bytes, i = 32768 reports 50 and the last report, at i = 65520, is
        // 99. The callers report from inside their loops, so chipSize is not 0 here.
        progress(static_cast<int>(static_cast<std::int64_t>(i) * 100 / chipSize));
    }
}

void AppendPair(std::string& text, std::uint8_t value) {
    const std::array<char, 2> pair = HexPair(value);
    text.append(pair.data(), pair.size());
}

// The extended linear address record that makes the following data addresses start at
// base x 64 KiB.
void AppendLinearBase(std::string& text, std::int32_t base) {
    const auto high = static_cast<std::uint8_t>(base >> 8);
    const auto low = static_cast<std::uint8_t>(base & 0xFF);
    // The two address bytes of this record are 0 and add nothing. For base 1 the sum is 2 + 4 + 0
    // + 1 = 7 and the checksum F9, which gives :020000040001F9.
    const unsigned sum = HexAddressValueLength / 2 +
                         static_cast<unsigned>(HexRecordType::ExtendedLinearAddress) + high + low;
    text.push_back(HexStartCode);
    AppendPair(text, static_cast<std::uint8_t>(HexAddressValueLength / 2));
    AppendPair(text, 0);
    AppendPair(text, 0);
    AppendPair(text, static_cast<std::uint8_t>(HexRecordType::ExtendedLinearAddress));
    AppendPair(text, high);
    AppendPair(text, low);
    // The outer % 256 turns the 256 that comes from a sum divisible by 256 into 0, which fits the
    // one checksum byte.
    AppendPair(text, static_cast<std::uint8_t>((256 - sum % 256) % 256));
    text.append(HexLineEnd);
}

} // namespace

std::string BinaryImageBytes(const PageText& page, std::int32_t chipSize,
                             const FileProgress& progress) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(chipSize));
    for (std::int32_t i = 0; i < chipSize; ++i) {
        bytes.push_back(static_cast<char>(ReadPageByte(page, i).Value));
        ReportProgress(progress, i, chipSize);
    }
    return bytes;
}

std::string HexImageText(const PageText& page, std::int32_t chipSize,
                         const FileProgress& progress) {
    std::string text;
    text.reserve(HexImageLength(chipSize));
    unsigned sum = 0;
    for (std::int32_t j = 0; j < chipSize; ++j) {
        // This has to come before the header of the data record at the same address, which already
        // counts from the new base. At j = 65536 the base is 1; the first 64 KiB needs no record
        // because a reader starts at base 0.
        if (j > 0 && j % HexLinearSpan == 0) {
            AppendLinearBase(text, j / HexLinearSpan);
        }
        if (j % HexRecordBytes == 0) {
            // A data record carries only the low 16 bits of its address: j = 0x12340 is written as
            // 23 40 under base 1.
            const auto high = static_cast<std::uint8_t>(j / 256 % 256);
            const auto low = static_cast<std::uint8_t>(j % 256);
            text.push_back(HexStartCode);
            AppendPair(text, static_cast<std::uint8_t>(HexRecordBytes));
            AppendPair(text, high);
            AppendPair(text, low);
            AppendPair(text, static_cast<std::uint8_t>(HexRecordType::Data));
            sum = HexRecordBytes + high + low;
        }
        const PageByte cell = ReadPageByte(page, j);
        // Copying the pair keeps the case of its digits. The sum below takes the value, so the
        // checksum is the same whichever branch wrote the pair.
        if (cell.Valid) {
            text.append(cell.Pair.data(), cell.Pair.size());
        } else {
            AppendPair(text, cell.Value);
        }
        sum += cell.Value;
        // The checksum and line end are written only after a 16th byte, so chipSize must be a
        // multiple of 16 for the last record to be complete.
        if ((j + 1) % HexRecordBytes == 0) {
            AppendPair(text, static_cast<std::uint8_t>((256 - sum % 256) % 256));
            text.append(HexLineEnd);
        }
        ReportProgress(progress, j, chipSize);
    }
    text.append(HexEndRecord);
    return text;
}

std::string BinaryRangeBytes(const PageText& page, ImageSpan span) {
    std::string bytes;
    for (std::int32_t i = span.First; i < span.End; ++i) {
        bytes.push_back(static_cast<char>(ReadPageByte(page, i).Value));
    }
    return bytes;
}

std::string HexRangeText(const PageText& page, ImageSpan span) {
    std::string text;
    for (std::int32_t first = span.First; first < span.End;) {
        // The data addresses of the first record, or of a record that starts the next 64 KiB.
        const bool newBase =
            first == span.First ? first >= HexLinearSpan : first % HexLinearSpan == 0;
        // A span that starts beyond the first 64 KiB needs its base at once, even in the middle of
        // a 64 KiB block: from 0x18000 the base is 1 and the first record's address 8000.
        if (newBase) {
            AppendLinearBase(text, first / HexLinearSpan);
        }
        // Ends the record at the next 16-byte boundary or at the end of the span. A span from 0x0A
        // to 0x25 gives records of 6, 16 and 5 bytes, at 0x0A, 0x10 and 0x20.
        const std::int32_t end = std::min(span.End, (first / HexRecordBytes + 1) * HexRecordBytes);
        const auto count = static_cast<std::uint8_t>(end - first);
        const auto high = static_cast<std::uint8_t>(first / 256 % 256);
        const auto low = static_cast<std::uint8_t>(first % 256);
        text.push_back(HexStartCode);
        AppendPair(text, count);
        AppendPair(text, high);
        AppendPair(text, low);
        AppendPair(text, static_cast<std::uint8_t>(HexRecordType::Data));
        unsigned sum = count + high + low;
        for (std::int32_t j = first; j < end; ++j) {
            const std::uint8_t v = ReadPageByte(page, j).Value;
            AppendPair(text, v);
            sum += v;
        }
        AppendPair(text, static_cast<std::uint8_t>((256 - sum % 256) % 256));
        text.append(HexLineEnd);
        first = end;
    }
    text.append(HexEndRecord);
    return text;
}

FileStatus WriteBinaryImage(const PageText& page, std::int32_t chipSize,
                            const std::string& fileName, const FileProgress& progress) {
    // The image is complete before ReplaceFile is called, so running out of memory while building
    // it leaves the file alone.
    return ReplaceFile(fileName, BinaryImageBytes(page, chipSize, progress));
}

FileStatus WriteHexImage(const PageText& page, std::int32_t chipSize, const std::string& fileName,
                         const FileProgress& progress) {
    return ReplaceFile(fileName, HexImageText(page, chipSize, progress));
}

} // namespace kestrin
