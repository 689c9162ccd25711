// Image files by name: the one way the window and kestrin-cli open a file into a page and save a
// page into a file. The result says what failed and where; each program words it its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dump/DumpPages.h"
#include "files/FileNames.h"
#include "files/ImageExport.h"
#include "files/ImageImport.h"

namespace kestrin {

enum class ImageFailure : std::uint8_t {
    None,
    CannotOpen,          // the file could not be opened for reading
    ReadError,           // reading failed part-way
    TooLarge,            // the file is far larger than any image of a chip; nothing was read
    NotRegular,          // not a regular file (Type says what it is), where only one is taken
    StartSegmentAddress, // Intel HEX: a type-03 record, a file for the 8086/80186
    StartLinearAddress,  // Intel HEX: a type-05 record, a file for the 80386
    UnknownFormat,       // Intel HEX: a record type above 05, or a malformed line
    NoEndRecord,         // Intel HEX: the lines ran out before an end record
    CannotCreate,        // the file could not be created or put in place
    WriteError,          // writing failed part-way; an old file of the name is untouched
};

struct [[nodiscard]] ImageFileStatus {
    ImageFailure Failure = ImageFailure::None;
    FileKind Kind = FileKind::Binary; // the kind the file was taken as
    std::string FileName;
    std::string Reason;         // the system's description of a file failure; empty otherwise
    std::size_t Line = 0;       // Intel HEX: the line (from 1) that ended the import, or the count
                                // of lines when no end record came
    std::uint64_t FileSize = 0; // an opened binary file: the bytes it held
    FileType Type = FileType::Regular; // NotRegular: what the file is instead
    ImportFindings Found;              // an opened file: what it held besides the image

    bool Ok() const { return Failure == ImageFailure::None; }
};

// Opens fileName into the page as "Open..." does: in the given kind or, without one, a name whose
// suffix is "HEX" as Intel HEX lines, any other as a raw binary image (see ImageImport.h). The
// file is read whole before the page is touched, so a file that cannot be opened or read leaves
// the page as it was; records of an Intel HEX file placed before a record that ends the import
// stay.
ImageFileStatus OpenImageFile(PageText& page, std::int32_t chipSize, const std::string& fileName,
                              const FileProgress& progress, FileSource source = FileSource::AnyFile,
                              std::optional<FileKind> kind = std::nullopt);

// How a file opened for a range of the chip ended: besides OpenImageFile's status, whether a
// binary file's length fits the range, and the first byte of the range an Intel HEX file does
// not give.
struct [[nodiscard]] RangeOpenStatus : ImageFileStatus {
    bool WrongLength = false; // binary: neither the range's length nor the chip's (FileSize)
    std::optional<std::int32_t> FirstMissing; // Intel HEX: the lowest address of the range no
                                              // record gives
};

// Opens fileName for the span's bytes alone, the inverse of SaveImageRange: a raw binary file
// as long as the span is the span's bytes, first byte first; one as long as the chip is taken at
// the same offsets, as a whole image; any other length is refused (WrongLength, the page
// untouched), but an empty file, which places nothing. An Intel HEX file gives its bytes at
// their own addresses, as OpenImageFile does.
RangeOpenStatus OpenImageRange(PageText& page, std::int32_t chipSize, ImageSpan span,
                               const std::string& fileName, std::optional<FileKind> kind,
                               FileSource source = FileSource::AnyFile);

// Saves the page as fileName, in the given kind or, without one, in the kind its name gives
// (KindForName, as Open reads it back).
ImageFileStatus SaveImageFile(PageText& page, std::int32_t chipSize, const std::string& fileName,
                              std::optional<FileKind> kind, const FileProgress& progress);

// Saves the span's bytes alone as fileName (see BinaryRangeBytes and HexRangeText).
ImageFileStatus SaveImageRange(PageText& page, ImageSpan span, const std::string& fileName,
                               std::optional<FileKind> kind);

} // namespace kestrin
