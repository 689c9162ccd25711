// Image files for kestrin-cli, through the page model exactly as the window opens and saves
// them: a file is opened onto the active page (blank, all FF, for the chip) and saved from it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chips/ChipCatalogue.h"
#include "dump/DumpPages.h"
#include "files/FileNames.h"
#include "files/FileStatus.h"

namespace kestrin::cli {

// How opening an image file ended; Message is the one-line failure text, empty on success.
struct OpenOutcome {
    bool Ok = false;
    std::string Message;
    std::vector<std::string> Notes; // remarks on a success (a binary file of another size)
};

// Opens fileName onto the active page as "Open..." does: a name whose suffix is "HEX" as
// Intel HEX lines, any other as a raw binary image. Only an Intel HEX import that reaches its
// end record succeeds; a failure names the line that ended the import.
OpenOutcome OpenImage(PageText& page, const ChipParams& chip, const std::string& fileName);

// The number (from 1) of the line that ended a failed Intel HEX import, found by importing the
// lines one at a time: the first that does not leave the import waiting for more.
std::optional<std::size_t> FailingHexLine(PageText& page, std::int32_t chipSize,
                                          std::span<const std::string_view> lines);

// Saves the active page as fileName in the given kind; empty on success, else the message.
std::string SaveImage(PageText& page, const ChipParams& chip, const std::string& fileName,
                      FileKind kind);

// The one-line message of a failed file operation.
std::string FileFailureMessage(const std::string& fileName, const FileStatus& status);

std::string_view KindName(FileKind kind);

} // namespace kestrin::cli
