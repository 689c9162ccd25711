/*
 * Opens and saves image files for the command line and turns the status of each attempt into text
 * for the user. OpenImage loads a file into the page, whole or for a range, and fills an
 * OpenOutcome with either a failure message or the notes and facts by which a command can decide
 * whether to go on. The save functions hand their status straight to FailureMessage, so an empty
 * text from them means success.
 */
#include "CliImages.h"

#include "CliMessages.h"
#include "CliText.h"

namespace kestrin::cli {

namespace {

constexpr int AddressDigits = 4; // at least

// The reason after "<file>: " of a failure that is the file's as a whole.
std::string_view FileFailureText(ImageFailure failure) {
    // FailureMessage has already dealt with success and with the failures tied to a line of an
    // Intel HEX file, so the default stands for a failed write.
    switch (failure) {
    case ImageFailure::CannotOpen:
        return msg::FileCannotOpen;
    case ImageFailure::ReadError:
        return msg::FileReadError;
    case ImageFailure::TooLarge:
        return msg::FileTooLarge;
    case ImageFailure::NotRegular:
        return msg::FileNotRegular;
    case ImageFailure::CannotCreate:
        return msg::FileCannotCreate;
    default:
        return msg::FileWriteError;
    }
}

// A note when a raw binary file is not as long as the chip: the window takes such files
// without a word, but on the command line a wrong file should not pass unnoticed.
std::optional<std::string> SizeNote(const ImageFileStatus& opened, const ChipParams& chip) {
    const auto chipSize = static_cast<std::uint64_t>(chip.ChipSize);
    // Only a raw binary file can be measured this way: the length of an Intel HEX file includes
    // its record text and does not tell how much data it holds.
    if (opened.Kind != FileKind::Binary || opened.FileSize == chipSize) {
        return std::nullopt;
    }
    // For a chip of 256 bytes, a file of 200 bytes gets the note on short files and one of 300 the
    // note on long files.
    if (opened.FileSize < chipSize) {
        return Fill(msg::NoteShortFile, opened.FileName, opened.FileSize, chip.ChipName,
                    chip.ChipSize);
    }
    return Fill(msg::NoteLongFile, opened.FileName, opened.FileSize, chip.ChipName, chip.ChipSize,
                chip.ChipSize);
}

// The notes on what an opened file held besides the image.
std::vector<std::string> FindingNotes(const ImageFileStatus& opened, const ChipParams& chip,
                                      bool sizeNote) {
    std::vector<std::string> notes;
    const ImportFindings& found = opened.Found;
    if (found.BadChecksums > 0) {
        notes.push_back(Fill(msg::NoteBadChecksums, opened.FileName, found.BadChecksums,
                             found.FirstBadChecksumLine));
    }
    // Limited to Intel HEX because a binary file that runs past the chip is covered by the size
    // note below.
    if (opened.Kind == FileKind::IntelHex && found.DroppedBytes > 0) {
        notes.push_back(Fill(msg::NoteDataOutside, opened.FileName, found.DroppedBytes,
                             chip.ChipName, chip.ChipSize,
                             HexNumber(found.FirstDroppedAddress, AddressDigits)));
    }
    // With sizeNote false, SizeNote is not called and the optional is empty, so nothing is added.
    if (std::optional<std::string> note = sizeNote ? SizeNote(opened, chip) : std::nullopt) {
        notes.push_back(std::move(*note));
    }
    return notes;
}

} // namespace

std::string FailureMessage(const ImageFileStatus& status) {
    const std::string& name = status.FileName;
    switch (status.Failure) {
    case ImageFailure::None:
        return {};
    case ImageFailure::StartSegmentAddress:
        return Fill(msg::HexStartSegment, name, status.Line);
    case ImageFailure::StartLinearAddress:
        return Fill(msg::HexStartLinear, name, status.Line);
    case ImageFailure::UnknownFormat:
        return Fill(msg::HexMalformed, name, status.Line);
    case ImageFailure::NoEndRecord:
        return Fill(msg::HexNoEndRecord, name, status.Line);
    default:
        break;
    }
    std::string text = name + ": " + std::string(FileFailureText(status.Failure));
    if (!status.Reason.empty()) {
        text += ": " + status.Reason;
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

OpenOutcome OpenImage(PageText& page, const ChipParams& chip, const std::string& fileName,
                      std::optional<FileKind> kind, std::optional<ImageSpan> range) {
    OpenOutcome outcome;
    // Both branches must have one type, so the status of a whole file is wrapped as a
    // RangeOpenStatus with no wrong length and no missing address. The code below can then treat
    // both cases alike.
    const RangeOpenStatus opened =
        range ? OpenImageRange(page, chip.ChipSize, *range, fileName, kind)
              : RangeOpenStatus{OpenImageFile(page, chip.ChipSize, fileName, {}, {}, kind), false,
                                std::nullopt};
    if (!opened.Ok()) {
        outcome.Message = FailureMessage(opened);
        return outcome;
    }
    // Holds the file's actual size, not just a flag, and stays untouched when the length was
    // right.
    if (opened.WrongLength) {
        outcome.WrongLength = opened.FileSize;
    }
    outcome.FirstMissing = opened.FirstMissing;
    outcome.IntelHexText = opened.Found.IntelHexText;
    // A binary file of the range's length is that range's bytes: no size to remark on.
    const bool rangeBytes =
        range && opened.Kind == FileKind::Binary &&
        opened.FileSize == static_cast<std::uint64_t>(range->End - range->First);
    // End is one past the last byte: for a range with First 16 and End 32, a binary file of 16
    // bytes gets no size note, however large the chip is.
    outcome.Notes = FindingNotes(opened, chip, !rangeBytes);
    // Empty means that no byte reached the image, EmptyFile that the binary file itself has no
    // bytes. An Intel HEX file with nothing but its end record is Empty but not an EmptyFile.
    outcome.Empty = opened.Found.PlacedBytes == 0;
    outcome.EmptyFile = opened.Kind == FileKind::Binary && opened.FileSize == 0;
    outcome.BadChecksums = opened.Found.BadChecksums;
    outcome.FirstBadChecksumLine = opened.Found.FirstBadChecksumLine;
    outcome.Ok = true;
    return outcome;
}

std::string SaveImageRange(PageText& page, std::int32_t first, std::int32_t last,
                           const std::string& fileName, std::optional<FileKind> kind) {
    // last is included but the end of an ImageSpan is not, hence the 1: bytes 16 to 31 become {16,
    // 32}. The ImageSpan argument also selects the other overload, so this is not a call to
    // itself.
    return FailureMessage(SaveImageRange(page, ImageSpan{first, last + 1}, fileName, kind));
}

std::string SaveImage(PageText& page, const ChipParams& chip, const std::string& fileName,
                      std::optional<FileKind> kind) {
    return FailureMessage(SaveImageFile(page, chip.ChipSize, fileName, kind, {}));
}

} // namespace kestrin::cli
