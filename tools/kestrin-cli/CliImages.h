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
    std::vector<std::string> Notes; // remarks on a success (a binary file of another size)
    bool Empty = false;             // a binary file without a single byte
};

// Opens fileName onto the page as "Open..." does: a name whose suffix is "HEX" as Intel HEX
// lines, any other as a raw binary image ("-": standard input). Only an Intel HEX import that
// reaches its end record succeeds; a failure names the line that ended the import.
OpenOutcome OpenImage(PageText& page, const ChipParams& chip, const std::string& fileName);

// Saves the page as fileName ("-": standard output) in the given kind, or the one its name
// gives; empty on success, else the message.
std::string SaveImage(PageText& page, const ChipParams& chip, const std::string& fileName,
                      std::optional<FileKind> kind);

// The one-line message of a failed open or save.
std::string FailureMessage(const ImageFileStatus& status);

std::string_view KindName(FileKind kind);

} // namespace kestrin::cli
