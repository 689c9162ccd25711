/*
 * Reads raw binary and Intel HEX files and writes their bytes into the cells of the page. Binary
 * import has two steps: ReadBinaryFile collects and checks the bytes without touching the page,
 * then PlaceBinaryBytes writes them. HEX import goes line by line, keeps the current base
 * addresses and writes each data record as it is met, so an error later on does not undo earlier
 * records. IsIntelHexText is a stricter test that recognises HEX text in a file opened as binary.
 * Odd input that does not stop an import, such as bytes beyond the chip or wrong checksums, is
 * counted in ImportFindings.
 */
#include "files/ImageImport.h"

#include <array>
#include <optional>

#include "files/FileIo.h"
#include "files/IntelHex.h"

namespace kestrin {

namespace {

constexpr std::int32_t ProgressStride = 16; // the bar moves once every 16 bytes
constexpr std::size_t ReadChunk = 4096;
constexpr std::string_view WhiteSpace = " \t\v\f";

// total must not be 0. The 64-bit arguments keep done * 100 from overflowing.
void ReportProgress(const FileProgress& progress, std::int64_t done, std::int64_t total) {
    if (progress) {
        progress(static_cast<int>(done * 100 / total));
    }
}

// The byte of the digit pair at column, if both characters are hexadecimal digits.
std::optional<std::uint8_t> PairAt(std::string_view line, std::size_t column) {
    // Adding to column, rather than subtracting from the size, avoids unsigned wrap-around when
    // the line is shorter than column.
    if (column + 2 > line.size()) {
        return std::nullopt;
    }
    const int high = HexDigitValue(line[column]);
    const int low = HexDigitValue(line[column + 1]);
    if (high < 0 || low < 0) {
        return std::nullopt;
    }
    // The first digit is the high half: "3A" gives 3 * 16 + 10 = 58.
    return static_cast<std::uint8_t>(high << 4 | low);
}

// True when every character of the run is part of a hexadecimal digit pair.
bool DigitPairsAt(std::string_view line, std::size_t column, std::size_t pairs) {
    // With no pairs to check the answer is true, so a data record with a byte count of 0 is
    // accepted.
    for (std::size_t k = 0; k < pairs; ++k) {
        if (!PairAt(line, column + 2 * k)) {
            return false;
        }
    }
    return true;
}

// The 16-bit value of the two digit pairs at column (high byte first), both checked before.
std::uint64_t WordAt(std::string_view line, std::size_t column) {
    // Dereferencing an empty result would be undefined, hence the need for the earlier check.
    // "1234" gives 0x12 * 256 + 0x34 = 0x1234.
    return *PairAt(line, column) * 256u + *PairAt(line, column + 2);
}

// Writes a pair exactly as given into the cells of address a of the page, the display
// character first; leaves the caret at the first hex digit of the page.
void PlaceHexPair(PageText& page, std::int32_t a, std::string_view pair, std::uint8_t value) {
    const char display = DisplayChar(value);
    page.SetSelStart(CharCellPos(a));
    // One selected character is replaced by one, and below two by two, so the page keeps its
    // length and the positions of the other cells stay valid.
    page.SetSelLength(1);
    page.SetSelText(std::string_view(&display, 1));
    page.SetSelLength(0);
    page.SetSelStart(HexCellPos(a));
    page.SetSelLength(2);
    page.SetSelText(pair);
    page.SetSelStart(HexCellPos(0));
}

// True when the record's bytes, from the byte count through the checksum after N data bytes,
// add up to 0 modulo 256, as the record's writer made them.
bool ChecksumRight(std::string_view line, std::size_t dataBytes) {
    // The pairs are the count, two address bytes and the type, then the data and the checksum.
    // :00000001FF has 4 + 0 + 1 = 5 pairs, and 1 + 255 = 256 leaves 0.
    const std::size_t pairs = (HexDataColumn - HexCountColumn) / 2 + dataBytes + 1;
    // A missing or unreadable checksum counts as a wrong one.
    if (!DigitPairsAt(line, HexCountColumn, pairs)) {
        return false;
    }
    unsigned sum = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        sum += *PairAt(line, HexCountColumn + 2 * k);
    }
    return sum % 256 == 0;
}

} // namespace

BinaryFileBytes ReadBinaryFile(std::int32_t chipSize, const std::string& fileName,
                               FileSource source) {
    BinaryFileBytes status;
    ReadOnlyFile file(fileName, source == FileSource::RegularOnly);
    if (!file.OpenStatus().Ok()) {
        static_cast<FileStatus&>(status) = file.OpenStatus();
        return status;
    }
    // The size of a regular file is known up front, so one that is too large is refused before any
    // read. Other sources are measured as they are read, by the check in the loop.
    if (file.Regular() && file.Size() > MaxImageFileSize) {
        status.Result = FileResult::TooLarge;
        return status;
    }
    // The bytes for the chip are kept; the rest of a pipe or device is only counted, unless the
    // file may be Intel HEX text (its first byte a start code): that is kept to be looked at.
    const auto chipBytes = static_cast<std::size_t>(chipSize);
    // A reference into the result: clearing image on a failure path also empties the bytes the
    // caller gets.
    std::string& image = status.Bytes;
    std::string rest;
    image.reserve(chipBytes);
    std::array<char, ReadChunk> buffer{};
    std::uint64_t total = 0;
    const auto mayBeText = [&image] { return !image.empty() && image.front() == HexStartCode; };
    for (;;) {
        // A regular file is never read past the chip, but for a look at text.
        if (image.size() == chipBytes && file.Regular() && !mayBeText()) {
            // The rest is not read, so the size comes from the file. For a chip of 32768 bytes and
            // a file of 40000, 32768 bytes are kept, 7232 are reported as dropped, and the first
            // dropped address is 32768.
            total = file.Size();
            break;
        }
        // While the image is short, no more than its missing bytes are asked for, so a read never
        // straddles the end of the chip. After that whole chunks are read, just to be counted or
        // kept in rest.
        const std::size_t wanted = image.size() < chipBytes
                                       ? std::min(buffer.size(), chipBytes - image.size())
                                       : buffer.size();
        std::size_t count = 0;
        if (FileStatus read = file.Read(buffer.data(), wanted, count); !read.Ok()) {
            static_cast<FileStatus&>(status) = read;
            image.clear();
            return status;
        }
        // A successful read of no bytes is the end of the file.
        if (count == 0) {
            break;
        }
        total += count;
        // Bounds a pipe or device that may never end, and with it the memory that rest can take.
        if (total > MaxImageFileSize) {
            status.Result = FileResult::TooLarge;
            image.clear();
            return status;
        }
        const std::size_t kept = std::min(count, chipBytes - image.size());
        image.append(buffer.data(), kept);
        if (kept < count && mayBeText()) {
            rest.append(buffer.data() + kept, count - kept);
        }
    }
    status.FileSize = total;
    // Counts the bytes ready for the page; nothing has been written to it yet.
    status.Found.PlacedBytes = image.size();
    if (total > chipBytes) {
        status.Found.DroppedBytes = total - chipBytes;
        status.Found.FirstDroppedAddress = chipBytes;
    }
    if (mayBeText()) {
        // The test needs the text beyond the chip too, because the end record that it requires
        // comes last.
        status.Found.IntelHexText = IsIntelHexText(image + rest);
    }
    return status;
}

// Writes bytes from address first upwards; the range must fit the page. The total is used for the
// progress alone.
void PlaceBinaryBytes(PageText& page, std::int32_t first, std::string_view bytes,
                      std::int32_t total, const FileProgress& progress) {
    const auto count = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < count; ++i) {
        WritePageByte(page, first + i,
                      static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]));
        if (i % ProgressStride == 0) {
            ReportProgress(progress, i, total);
        }
    }
    // Brings the bar to 100 when there are fewer bytes than total: 100 bytes of 256 report 0, 6,
    // 12 and so on to 37, then 100. With a full image the last stride is the last report.
    if (count < total) {
        ReportProgress(progress, total, total);
    }
}

BinaryImportStatus ImportBinaryFile(PageText& page, std::int32_t chipSize,
                                    const std::string& fileName, const FileProgress& progress,
                                    FileSource source) {
    BinaryFileBytes read = ReadBinaryFile(chipSize, fileName, source);
    if (read.Ok()) {
        PlaceBinaryBytes(page, 0, read.Bytes, chipSize, progress);
    }
    // Moves out the base part of the result and leaves the bytes behind, as they are already on
    // the page.
    return static_cast<BinaryImportStatus&&>(read);
}

bool IsIntelHexText(std::string_view text) {
    bool ended = false; // the last record was an end record
    bool any = false;
    for (std::string_view line : LineRange(text)) {
        const std::size_t end = line.find_last_not_of(WhiteSpace);
        if (end == std::string_view::npos) {
            continue;
        }
        line = line.substr(0, end + 1);
        // A line with text after an end record makes the whole text fail; blank lines there have
        // been skipped above. The header digits are checked first because the count and type below
        // are read without a test.
        if (ended || line.front() != HexStartCode ||
            !DigitPairsAt(line, HexCountColumn, (HexHeaderLength - HexCountColumn) / 2)) {
            return false;
        }
        const std::size_t dataBytes = *PairAt(line, HexCountColumn);
        const std::uint8_t type = *PairAt(line, HexTypeColumn);
        // The length must match the byte count exactly, with nothing after the checksum: a record
        // without data has 9 + 2 = 11 characters. ImportHexLines has no such test.
        if (line.size() != HexDataColumn + 2 * (dataBytes + 1) ||
            type > static_cast<std::uint8_t>(HexRecordType::StartLinearAddress) ||
            !ChecksumRight(line, dataBytes)) {
            return false;
        }
        any = true;
        ended = type == static_cast<std::uint8_t>(HexRecordType::EndOfFile);
    }
    // Text without records is not Intel HEX, nor is text whose last record is not an end record.
    return any && ended;
}

// When placed is given it needs at least chipSize elements. If two records give the same address,
// the later one wins and both count in PlacedBytes.
HexImportOutcome ImportHexLines(PageText& page, std::int32_t chipSize, const LineRange& lines,
                                const FileProgress& progress, std::vector<bool>* placed) {
    // The two bases are added together. A segment or linear address record replaces its own base
    // and leaves the other as it was.
    std::uint64_t linearBase = 0;
    std::uint64_t segmentBase = 0;
    const auto count = static_cast<std::int64_t>(lines.Count());
    std::int64_t n = 0;
    ImportFindings found;
    // n counts lines from 0, while the reported line counts from 1.
    const auto stop = [&n, &found](HexImportResult result) {
        return HexImportOutcome{result, static_cast<std::size_t>(n) + 1, found};
    };
    const auto checkSum = [&n, &found](std::string_view line, std::size_t dataBytes) {
        // A wrong checksum is only recorded and the record is still used. The counter is raised
        // only when the test fails, and its old value of 0 marks the first such line.
        if (!ChecksumRight(line, dataBytes) && found.BadChecksums++ == 0) {
            found.FirstBadChecksumLine = static_cast<std::size_t>(n) + 1;
        }
    };
    // n advances in the loop header so that blank lines, which continue early, are counted and
    // line numbers match the file.
    for (auto it = lines.begin(); it != lines.end(); ++it, ++n) {
        std::string_view line = *it;
        const std::size_t end = line.find_last_not_of(WhiteSpace);
        if (end == std::string_view::npos) {
            continue; // blank line
        }
        line = line.substr(0, end + 1);

        if (!DigitPairsAt(line, HexCountColumn, (HexHeaderLength - HexCountColumn) / 2)) {
            return stop(HexImportResult::UnknownFormat);
        }
        const std::uint8_t byteCount = *PairAt(line, HexCountColumn);
        const std::uint64_t offset = WordAt(line, HexOffsetColumn);
        const std::uint8_t type = *PairAt(line, HexTypeColumn);

        switch (static_cast<HexRecordType>(type)) {
        case HexRecordType::Data: {
            // All data digits are checked before the first byte is placed, so a malformed record
            // places nothing.
            if (!DigitPairsAt(line, HexDataColumn, byteCount)) {
                return stop(HexImportResult::UnknownFormat);
            }
            checkSum(line, byteCount);
            for (std::size_t k = 0; k < byteCount; ++k) {
                // 64 bits hold the largest sum of bases and offset without wrapping, so an address
                // far beyond the chip cannot turn into a low one. With a linear base of 0x10000
                // and offset 0x0020, the byte at k = 3 goes to 0x10023.
                const std::uint64_t a = linearBase + segmentBase + offset + k;
                if (a >= static_cast<std::uint64_t>(chipSize)) {
                    // Every dropped byte is counted here. Records may come in any order, so the
                    // lowest address is kept rather than the one met first.
                    if (found.DroppedBytes++ == 0 || a < found.FirstDroppedAddress) {
                        found.FirstDroppedAddress = a;
                    }
                    continue;
                }
                ++found.PlacedBytes;
                if (placed != nullptr) {
                    (*placed)[static_cast<std::size_t>(a)] = true;
                }
                const std::size_t column = HexDataColumn + 2 * k;
                // Passes the digits as the file has them, so lowercase stays lowercase on the
                // page.
                PlaceHexPair(page, static_cast<std::int32_t>(a), line.substr(column, 2),
                             *PairAt(line, column));
            }
            break;
        }
        case HexRecordType::EndOfFile:
            checkSum(line, byteCount);
            // Lines after the end record are not looked at.
            return stop(HexImportResult::EndRecord);
        case HexRecordType::ExtendedSegmentAddress:
        case HexRecordType::ExtendedLinearAddress: {
            if (!DigitPairsAt(line, HexDataColumn, HexAddressValueLength / 2)) {
                return stop(HexImportResult::UnknownFormat);
            }
            checkSum(line, byteCount);
            const std::uint64_t value = WordAt(line, HexDataColumn);
            if (static_cast<HexRecordType>(type) == HexRecordType::ExtendedSegmentAddress) {
                segmentBase = value * SegmentBaseScale;
            } else {
                linearBase = value * LinearBaseScale;
            }
            break;
        }
        case HexRecordType::StartSegmentAddress:
            return stop(HexImportResult::StartSegmentAddress);
        case HexRecordType::StartLinearAddress:
            return stop(HexImportResult::StartLinearAddress);
        default:
            return stop(HexImportResult::UnknownFormat);
        }
        // Reached only after a data or address record. In a file of four lines the first three
        // report 0, 25 and 50, and the end record returns before reporting.
        ReportProgress(progress, n, count);
    }
    // No single line ended the import, so the number of lines is given instead.
    return {HexImportResult::NoEndRecord, lines.Count(), found};
}

} // namespace kestrin
