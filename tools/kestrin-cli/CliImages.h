// Image files for kestrin-cli, through the page model exactly as the window opens and saves
// them (OpenImageFile, SaveImageFile), with kestrin-cli's own wording of the results.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chips/ChipCatalogue.h"
#include "dump/DumpPages.h"
#include "files/FileNames.h"
#include "files/ImageFiles.h"

namespace kestrin::cli {

// How opening an image file ended; Message is the one-line failure text, empty on success.
struct OpenOutcome {
    bool Ok = false;
    std::string Message;
    // Remarks on a success: Intel HEX records with wrong checksums, data for addresses past the
    // chip, a binary file of another size.
    std::vector<std::string> Notes;
    bool Empty = false;                   // the file put no byte into the chip's image
    bool EmptyFile = false;               // and it is a binary file without a single byte
    std::size_t BadChecksums = 0;         // Intel HEX records with a wrong or missing checksum
    std::size_t FirstBadChecksumLine = 0; // the line of the first of them
    // A file taken as raw binary whose whole content is valid Intel HEX text.
    bool IntelHexText = false;
    // With a range: a binary file neither as long as the range nor as the chip (its length),
    // and the first byte of the range an Intel HEX file does not give.
    std::optional<std::uint64_t> WrongLength;
    std::optional<std::int32_t> FirstMissing;
};

// Opens fileName onto the page as "Open..." does: in the kind given or, without one, a name whose
// suffix is "HEX" as Intel HEX lines, any other as a raw binary image ("-": standard input).
// With a range, for that range's bytes alone (OpenImageRange). Only an Intel HEX import that
// reaches its end record succeeds; a failure names the line that ended the import.
OpenOutcome OpenImage(PageText& page, const ChipParams& chip, const std::string& fileName,
                      std::optional<FileKind> kind = std::nullopt,
                      std::optional<ImageSpan> range = std::nullopt);

// Saves the page as fileName ("-": standard output) in the given kind, or the one its name
// gives; empty on success, else the message.
std::string SaveImage(PageText& page, const ChipParams& chip, const std::string& fileName,
                      std::optional<FileKind> kind);

// Saves the bytes first .. last of the page alone; the failure worded, or empty.
std::string SaveImageRange(PageText& page, std::int32_t first, std::int32_t last,
                           const std::string& fileName, std::optional<FileKind> kind);

// The one-line message of a failed open or save.
std::string FailureMessage(const ImageFileStatus& status);

std::string_view KindName(FileKind kind);

} // namespace kestrin::cli
