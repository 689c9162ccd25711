/*
 * Opens and saves a page through the image file functions, moving its saved point only on success;
 * the length check reads the disk, so it tells something only before the save.
 */
#include "files/DocumentFiles.h"

#include <filesystem>
#include <system_error>

#include "files/ImageExport.h"

namespace kestrin {

ImageFileStatus OpenDocumentFile(PageDocument& document, std::int32_t chipSize,
                                 const std::string& fileName, const FileProgress& progress,
                                 FileSource source) {
    ImageFileStatus status = OpenImageFile(document.Text, chipSize, fileName, progress, source);
    if (status.Ok()) {
        document.MarkSavedAs(fileName);
    }
    return status;
}

ImageFileStatus SaveDocumentFile(PageDocument& document, std::int32_t chipSize,
                                 const std::string& fileName, std::optional<FileKind> kind,
                                 const FileProgress& progress) {
    ImageFileStatus status = SaveImageFile(document.Text, chipSize, fileName, kind, progress);
    if (status.Ok()) {
        document.MarkSavedAs(fileName);
    }
    return status;
}

std::optional<LongerFile> ReplacesLongerFile(PageText& page, std::int32_t chipSize,
                                             const std::string& fileName,
                                             std::optional<FileKind> kind) {
    std::error_code error;
    const std::filesystem::path path(fileName);
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    // On failure file_size gives the largest uintmax_t, which would pass for a longer file, so
    // error is tested before the size is used.
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    auto imageBytes = static_cast<std::uint64_t>(chipSize);
    // A given kind wins over the name: IntelHex with "a.bin" is measured as HEX text, built whole
    // just for its length.
    if (kind.value_or(KindForName(fileName)) == FileKind::IntelHex) {
        imageBytes = HexImageText(page, chipSize, {}).size();
    }
    // Equal sizes give none: with chipSize 65536 in binary, a 65536-byte file passes and a
    // 65537-byte one is reported.
    if (fileBytes <= imageBytes) {
        return std::nullopt;
    }
    return LongerFile{fileBytes, imageBytes};
}

} // namespace kestrin
