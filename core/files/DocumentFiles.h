// Image files and the page documents: opening a file into a page or saving a page whole makes
// that file the page's own and moves the page's saved point; a failed one changes neither.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dump/PageDocument.h"
#include "files/ImageFiles.h"

namespace kestrin {

// OpenImageFile into the document's page.
ImageFileStatus OpenDocumentFile(PageDocument& document, std::int32_t chipSize,
                                 const std::string& fileName, const FileProgress& progress,
                                 FileSource source = FileSource::AnyFile);

// SaveImageFile of the document's page.
ImageFileStatus SaveDocumentFile(PageDocument& document, std::int32_t chipSize,
                                 const std::string& fileName, std::optional<FileKind> kind,
                                 const FileProgress& progress);

// A regular file that a save would replace by fewer bytes: its size and the size of what the
// save writes in its place.
struct LongerFile {
    std::uint64_t FileBytes = 0;
    std::uint64_t ImageBytes = 0;
};

// Whether saving the page as fileName (in kind, or the kind its name gives) would replace a
// regular file longer than what is written. The page's caret and selection stay as they were.
std::optional<LongerFile> ReplacesLongerFile(PageText& page, std::int32_t chipSize,
                                             const std::string& fileName,
                                             std::optional<FileKind> kind);

} // namespace kestrin
