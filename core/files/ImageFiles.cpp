/*
 * Connects file names and kinds to the import and export functions and folds their different
 * results into one ImageFileStatus. Both open functions go through OpenAs, which loads the file,
 * then lets the HEX import or the caller's place function write to the page. The save functions
 * choose between binary and HEX contents and take over the status of the write. Without a given
 * kind, the name decides it. Running out of memory inside these steps is caught and reported as a
 * read or write failure with the system's text.
 */
#include "files/ImageFiles.h"

#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

#include "files/FileIo.h"
#include "files/ImageExport.h"
#include "files/LineStore.h"

namespace kestrin {

namespace {

// The switch names every enumerator and has no default, so a compiler can warn when one is added.
// The return after it only serves values outside the enumeration.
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

// Reaching the end record is the one result that counts as success; running out of lines is a
// failure even though the bytes read so far are on the page.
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

// Also takes types derived from FileStatus, such as the result of ReadBinaryFile, and copies just
// the three fields of that base. Found, FileSize and Line stay as they were.
void Take(ImageFileStatus& status, const FileStatus& file) {
    status.Failure = FailureOf(file.Result);
    status.Reason = file.ErrorText;
    status.Type = file.Type;
}

std::string OutOfMemory() {
    return std::system_category().message(ENOMEM);
}

// Opens fileName in kind; a binary file's bytes go through place (its status, the bytes read),
// an Intel HEX file's records mark each address they give in placed when it is not null.
template <typename Place>
ImageFileStatus OpenAs(PageText& page, std::int32_t chipSize, const std::string& fileName,
                       const FileProgress& progress, FileSource source, FileKind kind,
                       const Place& place, std::vector<bool>* placed) {
    ImageFileStatus status;
    status.FileName = fileName;
    status.Kind = kind;
    try {
        switch (status.Kind) {
        case FileKind::IntelHex: {
            LineStore lines;
            // The whole file is loaded before the import starts, so returning here leaves the page
            // untouched.
            if (const FileStatus loaded =
                    lines.LoadFromFile(fileName, source == FileSource::RegularOnly);
                !loaded.Ok()) {
                Take(status, loaded);
                return status;
            }
            const HexImportOutcome outcome =
                ImportHexLines(page, chipSize, lines.Lines(), progress, placed);
            // Line and Found are filled in on failure too, since records before the one that ended
            // the import have already been placed.
            status.Failure = FailureOf(outcome.Result);
            status.Line = outcome.Line;
            status.Found = outcome.Found;
            break;
        }
        case FileKind::Binary: {
            BinaryFileBytes read = ReadBinaryFile(chipSize, fileName, source);
            Take(status, read);
            status.FileSize = read.FileSize;
            status.Found = read.Found;
            // The size and findings are set before place runs, because it may decide by FileSize
            // and correct Found, as OpenImageRange does.
            if (read.Ok()) {
                place(status, read.Bytes);
            }
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        // Memory can also run out after the import has begun to write; the bytes placed until then
        // stay on the page.
        status.Failure = ImageFailure::ReadError;
        status.Reason = OutOfMemory();
    }
    return status;
}

} // namespace

ImageFileStatus OpenImageFile(PageText& page, std::int32_t chipSize, const std::string& fileName,
                              const FileProgress& progress, FileSource source,
                              std::optional<FileKind> kind) {
    return OpenAs(
        page, chipSize, fileName, progress, source, kind.value_or(KindForName(fileName)),
        [&](ImageFileStatus&, const std::string& bytes) {
            PlaceBinaryBytes(page, 0, bytes, chipSize, progress);
        },
        nullptr);
}

RangeOpenStatus OpenImageRange(PageText& page, std::int32_t chipSize, ImageSpan span,
                               const std::string& fileName, std::optional<FileKind> kind,
                               FileSource source) {
    RangeOpenStatus status;
    const std::int32_t length = span.End - span.First;
    // OpenAs returns the base ImageFileStatus, which has no room for this flag, so the lambda sets
    // a local that is copied into the result afterwards.
    bool wrongLength = false;
    std::vector<bool> placed;
    const FileKind taken = kind.value_or(KindForName(fileName));
    if (taken == FileKind::IntelHex) {
        // One flag for each address of the chip, not of the span, because ImportHexLines indexes
        // it by chip address.
        placed.assign(static_cast<std::size_t>(chipSize), false);
    }
    // Assigns the base part alone; WrongLength and FirstMissing keep their defaults until they are
    // set below.
    static_cast<ImageFileStatus&>(status) = OpenAs(
        page, chipSize, fileName, {}, source, taken,
        [&](ImageFileStatus& opened, const std::string& bytes) {
            // A file that would be taken at its own offsets, as a whole image, is read only
            // up to the chip's size: FileSize tells its length.
            if (opened.FileSize == static_cast<std::uint64_t>(length)) {
                // The length is compared by FileSize because bytes is cut at the chip's size. With
                // a chip of 65536 bytes and the span 256 to 512, a file of 256 bytes goes to 256
                // to 511 and one of 65536 to offset 0. One of 200000 is refused, although bytes
                // then holds exactly 65536.
                PlaceBinaryBytes(page, span.First, bytes, length, {});
            } else if (opened.FileSize == static_cast<std::uint64_t>(chipSize) ||
                       opened.FileSize == 0) {
                PlaceBinaryBytes(page, 0, bytes, chipSize, {});
            } else {
                wrongLength = true;
                // ReadBinaryFile has counted the bytes it kept as placed, but none of them reaches
                // the page here.
                opened.Found.PlacedBytes = 0;
            }
        },
        taken == FileKind::IntelHex ? &placed : nullptr);
    // A wrong length does not set Failure, so Ok() is still true; callers have to test WrongLength
    // as well.
    status.WrongLength = wrongLength;
    // The scan runs only after a complete import, so an empty FirstMissing means full coverage
    // only when Ok() is true. The span must lie within the chip, since its addresses index placed
    // directly.
    if (status.Ok() && taken == FileKind::IntelHex) {
        for (std::int32_t a = span.First; a < span.End; ++a) {
            if (!placed[static_cast<std::size_t>(a)]) {
                status.FirstMissing = a;
                break;
            }
        }
    }
    return status;
}

ImageFileStatus SaveImageFile(PageText& page, std::int32_t chipSize, const std::string& fileName,
                              std::optional<FileKind> kind, const FileProgress& progress) {
    ImageFileStatus status;
    status.FileName = fileName;
    status.Kind = kind.value_or(KindForName(fileName));
    try {
        switch (status.Kind) {
        case FileKind::Binary:
            Take(status, WriteBinaryImage(page, chipSize, fileName, progress));
            break;
        case FileKind::IntelHex:
            Take(status, WriteHexImage(page, chipSize, fileName, progress));
            break;
        }
    } catch (const std::bad_alloc&) {
        // The contents are built before the file is replaced, so memory that runs out while
        // building them means that ReplaceFile was not called.
        status.Failure = ImageFailure::WriteError;
        status.Reason = OutOfMemory();
    }
    return status;
}

// Works as SaveImageFile does, but builds the contents from the span and calls ReplaceFile itself.
ImageFileStatus SaveImageRange(PageText& page, ImageSpan span, const std::string& fileName,
                               std::optional<FileKind> kind) {
    ImageFileStatus status;
    status.FileName = fileName;
    status.Kind = kind.value_or(KindForName(fileName));
    try {
        switch (status.Kind) {
        case FileKind::Binary:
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
