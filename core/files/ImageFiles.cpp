/*
 * Joins the file routines and the page routines into single calls that open or save an image by
 * name, and folds their different results into one status. Each call settles the kind first, since
 * that picks the importer or exporter, then copies the outcome into the status. Running out of
 * memory is caught here and reported as a read or write failure, so callers need not handle that
 * exception themselves.
 */
#include "files/ImageFiles.h"

#include <cerrno>
#include <new>
#include <system_error>

#include "files/FileIo.h"
#include "files/ImageExport.h"
#include "files/LineStore.h"

namespace kestrin {

namespace {

// The overloads are chosen by the enum type of the argument. The return after the switch is
// reached only by a value that matches no enumerator, so such a value still counts as a failure.
ImageFailure FailureOf(FileResult result) {
    switch (result) {
    case FileResult::Done:
        return ImageFailure::None;
    case FileResult::CannotOpen:
        return ImageFailure::CannotOpen;
    case FileResult::ReadError:
        return ImageFailure::ReadError;
    case FileResult::TooLarge:
        return ImageFailure::TooLarge;
    case FileResult::NotRegular:
        return ImageFailure::NotRegular;
    case FileResult::CannotCreate:
        return ImageFailure::CannotCreate;
    case FileResult::WriteError:
        return ImageFailure::WriteError;
    }
    return ImageFailure::ReadError;
}

ImageFailure FailureOf(HexImportResult result) {
    switch (result) {
    case HexImportResult::EndRecord:
        return ImageFailure::None;
    case HexImportResult::StartSegmentAddress:
        return ImageFailure::StartSegmentAddress;
    case HexImportResult::StartLinearAddress:
        return ImageFailure::StartLinearAddress;
    case HexImportResult::UnknownFormat:
        return ImageFailure::UnknownFormat;
    case HexImportResult::NoEndRecord:
        return ImageFailure::NoEndRecord;
    }
    return ImageFailure::UnknownFormat;
}

// Overwrites just these three fields; the name, kind, line and findings stay as the caller set
// them. A successful file status sets Failure to None and clears Reason.
void Take(ImageFileStatus& status, const FileStatus& file) {
    status.Failure = FailureOf(file.Result);
    status.Reason = file.ErrorText;
    status.Type = file.Type;
}

// Gives the system's own wording, so that this failure reads like those reported by file calls.
std::string OutOfMemory() {
    return std::system_category().message(ENOMEM);
}

} // namespace

ImageFileStatus OpenImageFile(PageText& page, std::int32_t chipSize, const std::string& fileName,
                              const FileProgress& progress, FileSource source) {
    ImageFileStatus status;
    status.FileName = fileName;
    status.Kind = KindForName(fileName);
    try {
        switch (status.Kind) {
        case FileKind::IntelHex: {
            // Declared in this scope so that the store outlives the import that walks its lines.
            LineStore lines;
            if (const FileStatus loaded =
                    lines.LoadFromFile(fileName, source == FileSource::RegularOnly);
                !loaded.Ok()) {
                // Returns before the import starts, so the page has not been changed yet.
                Take(status, loaded);
                return status;
            }
            const HexImportOutcome outcome =
                ImportHexLines(page, chipSize, lines.Lines(), progress);
            // Line is filled in on success too: it is then the line of the end record.
            status.Failure = FailureOf(outcome.Result);
            status.Line = outcome.Line;
            status.Found = outcome.Found;
            break;
        }
        case FileKind::Binary: {
            const BinaryImportStatus read =
                ImportBinaryFile(page, chipSize, fileName, progress, source);
            // Passes only the FileStatus part of the result; the size and findings are copied
            // separately below.
            Take(status, read);
            status.FileSize = read.FileSize;
            status.Found = read.Found;
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        // Fields set before the exception, such as the name and kind, are kept.
        status.Failure = ImageFailure::ReadError;
        status.Reason = OutOfMemory();
    }
    return status;
}

ImageFileStatus SaveImageFile(PageText& page, std::int32_t chipSize, const std::string& fileName,
                              std::optional<FileKind> kind, const FileProgress& progress) {
    ImageFileStatus status;
    status.FileName = fileName;
    // A kind that was passed in wins over the name; without one, "a.hex" is saved as Intel HEX and
    // "a.rom" as binary.
    status.Kind = kind.value_or(KindForName(fileName));
    try {
        switch (status.Kind) {
        case FileKind::Binary:
            // The writer returns before Take runs, so an exception while the image is built leaves
            // the status to the handler below.
            Take(status, WriteBinaryImage(page, chipSize, fileName, progress));
            break;
        case FileKind::IntelHex:
            Take(status, WriteHexImage(page, chipSize, fileName, progress));
            break;
        }
    } catch (const std::bad_alloc&) {
        status.Failure = ImageFailure::WriteError;
        status.Reason = OutOfMemory();
    }
    return status;
}

// Takes no chip size and no progress callback: the span is passed on as given, so the caller has
// to keep it within the page.
ImageFileStatus SaveImageRange(PageText& page, ImageSpan span, const std::string& fileName,
                               std::optional<FileKind> kind) {
    ImageFileStatus status;
    status.FileName = fileName;
    status.Kind = kind.value_or(KindForName(fileName));
    try {
        switch (status.Kind) {
        case FileKind::Binary:
            // The range is complete in memory before ReplaceFile is entered, so running out of
            // memory while building it leaves the target alone.
            Take(status, ReplaceFile(fileName, BinaryRangeBytes(page, span)));
            break;
        case FileKind::IntelHex:
            Take(status, ReplaceFile(fileName, HexRangeText(page, span)));
            break;
        }
    } catch (const std::bad_alloc&) {
        status.Failure = ImageFailure::WriteError;
        status.Reason = OutOfMemory();
    }
    return status;
}

} // namespace kestrin
