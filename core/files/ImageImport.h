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
// file ends early. The rest of a longer regular file is never read; any other kind of file (a
// pipe, a device) is read to its end, so that its size is known. Gives CannotOpen or ReadError
// with the reason, NotRegular for a file that source does not take, and TooLarge for a file of
// more than MaxImageFileSize bytes (a regular one is refused before it is read). The page is
// written only once the file has been read whole: a failure leaves it untouched.
BinaryImportStatus ImportBinaryFile(PageText& page, std::int32_t chipSize,
                                    const std::string& fileName, const FileProgress& progress,
                                    FileSource source = FileSource::AnyFile);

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
HexImportOutcome ImportHexLines(PageText& page, std::int32_t chipSize, const LineRange& lines,
                                const FileProgress& progress);

} // namespace kestrin
