// Plain file access for the image files: a whole-file read and a replacement that never loses
// the old file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/FileStatus.h"

namespace kestrin {

// Largest file that is loaded as text lines; far above any Intel HEX file of a 64 KiB chip.
inline constexpr std::size_t MaxTextFileSize = std::size_t{256} << 20;

// A file opened for reading only; closed when it goes out of scope. Opening never blocks
// (a FIFO without writer reads as empty).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& fileName);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // CannotOpen with the reason when the file could not be opened.
    const FileStatus& OpenStatus() const { return status_; }

    // Reads up to size bytes; sets count to the number read (0 at the end of the file).
    // Gives ReadError with the reason when reading fails.
    FileStatus Read(char* buffer, std::size_t size, std::size_t& count);

private:
    int fd_ = -1;
    FileStatus status_;
};

// Reads the whole file into text (at most MaxTextFileSize bytes).
FileStatus ReadWholeFile(const std::string& fileName, std::string& text);

// Puts contents in place of the file fileName: writes a temporary file in the same folder,
// flushes it to the disk and renames it over the target, so that on any failure the old file
// stays as it was and no temporary file is left behind. A new file gets the usual permissions,
// a replaced one keeps its own; a symbolic link is followed, and a target that is neither a
// regular file nor a folder (a device) is written in place.
FileStatus ReplaceFile(const std::string& fileName, std::string_view contents);

} // namespace kestrin
