// Loading an image file into the page: raw binary or Intel HEX lines.
//
// Both imports write into the cells of the page and never clear it first: a cell that the file
// does not address keeps what it held. Only addresses 0 to chipSize - 1 are placed; the rest of a
// file is passed over, and counted in the import's findings so that each program can say so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dump/DumpPages.h"
#include "files/FileStatus.h"
#include "files/LineStore.h"

namespace kestrin {

// Receives the progress position, 0 to 100.
using FileProgress = std::function<void(int)>;

// What an import found in the file besides the bytes it placed.
struct ImportFindings {
    // Bytes placed at addresses 0 to chipSize - 1 (an address given twice counts twice); 0: the
    // file put nothing into the chip's image.
    std::uint64_t PlacedBytes = 0;
    // Bytes the file holds for addresses of chipSize or more, passed over, and the lowest of
    // those addresses.
    std::uint64_t DroppedBytes = 0;
    std::uint64_t FirstDroppedAddress = 0;
    // Intel HEX: records whose checksum is wrong or missing, and the line (from 1) of the first.
    std::size_t BadChecksums = 0;
    std::size_t FirstBadChecksumLine = 0;
    // Raw binary: the file's whole content is valid Intel HEX text (IsIntelHexText), so its
    // bytes are most likely a text image taken under a name that does not say so.
    bool IntelHexText = false;
};

// How a binary import ended, and the size of the file (all the bytes it held, also those past
// the chip).
struct [[nodiscard]] BinaryImportStatus : FileStatus {
    std::uint64_t FileSize = 0;
    ImportFindings Found;
};

// Which files an import takes: any file (a pipe, a device, standard input), or regular files
// only, so that the open can never wait for a writer.
enum class FileSource : std::uint8_t { AnyFile, RegularOnly };

// Reads the file, then puts byte k of it into byte k of the page for k < chipSize, setting the
// progress to i * 100 / chipSize after every byte i that is a multiple of 16, and to 100 when the
// file ends early. The rest of a longer regular file is never read, unless its first byte is an
// Intel HEX start code (then it is read whole, to tell IntelHexText); any other kind of file (a
// pipe, a device) is read to its end, so that its size is known. Gives CannotOpen or ReadError
// with the reason, NotRegular for a file that source does not take, and TooLarge for a file of
// more than MaxImageFileSize bytes (a regular one is refused before it is read). The page is
// written only once the file has been read whole: a failure leaves it untouched.
BinaryImportStatus ImportBinaryFile(PageText& page, std::int32_t chipSize,
                                    const std::string& fileName, const FileProgress& progress,
                                    FileSource source = FileSource::AnyFile);

// A binary file read, not yet placed: its first bytes up to the chip's size, with its status,
// size and findings as ImportBinaryFile gives them (PlacedBytes: the bytes kept).
struct [[nodiscard]] BinaryFileBytes : BinaryImportStatus {
    std::string Bytes;
};
BinaryFileBytes ReadBinaryFile(std::int32_t chipSize, const std::string& fileName,
                               FileSource source = FileSource::AnyFile);

// Writes bytes into the page from address first on, setting the progress to i * 100 / total
// after every byte i that is a multiple of 16, and to 100 when there are fewer than total.
void PlaceBinaryBytes(PageText& page, std::int32_t first, std::string_view bytes,
                      std::int32_t total, const FileProgress& progress);

// True when the whole text is valid Intel HEX: at least one line, every line that is not blank
// a well-formed record (start code, digit pairs, as many data bytes as its count says, a record
// type 00 to 05) whose checksum is right, and the last of them an end record. White space at a
// line's end and blank lines are passed over, as the import passes them over.
[[nodiscard]] bool IsIntelHexText(std::string_view text);

enum class HexImportResult {
    EndRecord,           // an end record (type 01) was met: success
    StartSegmentAddress, // a type-03 record: a file for the 8086/80186
    StartLinearAddress,  // a type-05 record: a file for the 80386
    UnknownFormat,       // a record type above 05, or a malformed line
    NoEndRecord,         // the lines ran out before an end record
};

struct [[nodiscard]] HexImportOutcome {
    HexImportResult Result = HexImportResult::NoEndRecord;
    // The number, counted from 1, of the line that ended the import (the end record on success);
    // the number of lines when they ran out.
    std::size_t Line = 0;
    ImportFindings Found; // of the records up to the one that ended the import
};

// Places the data records of Intel HEX lines into the page, record by record, until an
// end record or a record that ends the import; no line after that is looked at. Data addresses
// are the load offset plus the bases of the last type-04 (x 65536) and type-02 (x 16) records,
// added without wrap-around. A data pair is copied into its hex cell as written, lowercase
// digits included. After each data, segment or linear base record of line n the progress is set
// to n * 100 / line count.
//
// The start code is not checked. A record whose checksum is wrong or missing is placed all the
// same, and counted in the findings (the records of types 00, 01, 02 and 04). A blank line (empty
// or only white space) is passed over and white space at the end of a line is ignored. A line too
// short for the fields its type and byte count call for, or a non-hexadecimal character where a
// digit pair is expected, ends the import with UnknownFormat; the records before it stay placed.
//
// With placed, each address of the chip that a record gave is set in it (chipSize entries).
HexImportOutcome ImportHexLines(PageText& page, std::int32_t chipSize, const LineRange& lines,
                                const FileProgress& progress, std::vector<bool>* placed = nullptr);

} // namespace kestrin
