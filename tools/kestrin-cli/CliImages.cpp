#include "CliImages.h"

#include <filesystem>

#include "CliMessages.h"
#include "CliText.h"
#include "files/ImageExport.h"
#include "files/ImageImport.h"
#include "files/LineStore.h"

namespace kestrin::cli {

namespace {

std::string_view FileFailureText(FileResult result) {
    switch (result) {
    case FileResult::Done:
        return {};
    case FileResult::CannotOpen:
        return msg::FileCannotOpen;
    case FileResult::ReadError:
        return msg::FileReadError;
    case FileResult::CannotCreate:
        return msg::FileCannotCreate;
    case FileResult::WriteError:
        return msg::FileWriteError;
    }
    return msg::FileWriteError;
}

std::string HexFailureMessage(const std::string& fileName, HexImportResult result,
                              std::optional<std::size_t> line, std::size_t lineCount) {
    const std::size_t number = line.value_or(lineCount);
    switch (result) {
    case HexImportResult::EndRecord:
        return {};
    case HexImportResult::StartSegmentAddress:
        return Fill(msg::HexStartSegment, fileName, number);
    case HexImportResult::StartLinearAddress:
        return Fill(msg::HexStartLinear, fileName, number);
    case HexImportResult::UnknownFormat:
        return Fill(msg::HexMalformed, fileName, number);
    case HexImportResult::NoEndRecord:
        return Fill(msg::HexNoEndRecord, fileName, lineCount);
    }
    return Fill(msg::HexMalformed, fileName, number);
}

// A note when a raw binary file is not as long as the chip: the window takes such files
// without a word, but on the command line a wrong file should not pass unnoticed.
std::optional<std::string> SizeNote(const std::string& fileName, const ChipParams& chip) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    const auto chipSize = static_cast<std::uintmax_t>(chip.ChipSize);
    if (error || size == chipSize) {
        return std::nullopt;
    }
    if (size < chipSize) {
        return Fill(msg::NoteShortFile, fileName, size, chip.ChipName, chip.ChipSize);
    }
    return Fill(msg::NoteLongFile, fileName, size, chip.ChipName, chip.ChipSize, chip.ChipSize);
}

} // namespace

std::string FileFailureMessage(const std::string& fileName, const FileStatus& status) {
    std::string text = fileName + ": " + std::string(FileFailureText(status.Result));
    if (!status.ErrorText.empty()) {
        text += ": " + status.ErrorText;
    }
    return text;
}

std::string_view KindName(FileKind kind) {
    switch (kind) {
    case FileKind::Binary:
        return msg::BinaryKind;
    case FileKind::IntelHex:
        return msg::HexKind;
    }
    return msg::HexKind;
}

std::optional<std::size_t> FailingHexLine(PageText& page, std::int32_t chipSize,
                                          std::span<const std::string_view> lines) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (ImportHexLines(page, chipSize, lines.subspan(n, 1), {}) !=
            HexImportResult::NoEndRecord) {
            return n + 1;
        }
    }
    return std::nullopt;
}

OpenOutcome OpenImage(PageText& page, const ChipParams& chip, const std::string& fileName) {
    OpenOutcome outcome;
    switch (OpenKindForName(fileName)) {
    case FileKind::IntelHex: {
        LineStore lines;
        if (const FileStatus loaded = lines.LoadFromFile(fileName); !loaded.Ok()) {
            outcome.Message = FileFailureMessage(fileName, loaded);
            return outcome;
        }
        const HexImportResult result = ImportHexLines(page, chip.ChipSize, lines.Lines(), {});
        if (result != HexImportResult::EndRecord) {
            // The import has stopped; the page is of no use any more, so it may be written
            // again while the line is looked for.
            outcome.Message = HexFailureMessage(fileName, result,
                                                FailingHexLine(page, chip.ChipSize, lines.Lines()),
                                                lines.Count());
            return outcome;
        }
        break;
    }
    case FileKind::Binary:
        if (const FileStatus read = ImportBinaryFile(page, chip.ChipSize, fileName, {});
            !read.Ok()) {
            outcome.Message = FileFailureMessage(fileName, read);
            return outcome;
        }
        if (std::optional<std::string> note = SizeNote(fileName, chip)) {
            outcome.Notes.push_back(std::move(*note));
        }
        break;
    }
    outcome.Ok = true;
    return outcome;
}

std::string SaveImage(PageText& page, const ChipParams& chip, const std::string& fileName,
                      FileKind kind) {
    FileStatus written;
    switch (kind) {
    case FileKind::Binary:
        written = WriteBinaryImage(page, chip.ChipSize, fileName, {});
        break;
    case FileKind::IntelHex:
        written = WriteHexImage(page, chip.ChipSize, fileName, {});
        break;
    }
    return written.Ok() ? std::string() : FileFailureMessage(fileName, written);
}

} // namespace kestrin::cli
