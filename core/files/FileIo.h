// Plain file access for the image files: reading with blocking I/O from any kind of file, and a
// replacement that never loses the old file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/FileStatus.h"

namespace kestrin {

// The largest file taken as an image: far above any image file of a 64 KiB chip (an Intel HEX
// image of it is under 200 KB). A larger file is refused before it is read.
inline constexpr std::uint64_t MaxImageFileSize = std::uint64_t{64} << 20;

// The file name that stands for standard input (when read) and standard output (when written).
inline constexpr std::string_view StandardStreamName = "-";

// A file opened for reading only; closed when it goes out of scope. Opening never waits (a FIFO
// without a writer reads as empty); reading waits for data, so slow pipes are read whole. With
// regularOnly, any other kind of file is refused (NotRegular) before a byte is read: nothing can
// make the reader wait.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& fileName, bool regularOnly = false);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // CannotOpen with the reason when the file could not be opened.
    const FileStatus& OpenStatus() const { return status_; }
    // A regular file, whose size is known before it is read.
    bool Regular() const { return regular_; }
    std::uint64_t Size() const { return size_; }

    // Reads up to size bytes; sets count to the number read (0 at the end of the file).
    // Gives ReadError with the reason when reading fails.
    FileStatus Read(char* buffer, std::size_t size, std::size_t& count);

private:
    int fd_ = -1;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    FileStatus status_;
};

// The folder part of a file name: "." for a bare name, "/" for a name in the root folder.
std::string FolderOf(const std::string& path);

// The file a name stands for: symbolic links are followed, also to a target that does not exist
// yet. Gives an empty name, with errno ELOOP, when the links go round in circles.
std::string ResolveTarget(const std::string& fileName);

// A descriptor that becomes readable once the program is asked to stop (its signal handlers write
// into a pipe): from then on a read that would wait for data (from a pipe, a FIFO, a terminal)
// ends with ReadError and the reason EINTR instead. One per process, as signals are; -1, the
// default: such reads wait for data as long as it takes.
void SetReadStopDescriptor(int fd);

// Writes all of contents at the descriptor's position, waiting while a non-blocking one takes
// nothing; gives 0 or the error.
[[nodiscard]] int WriteAll(int fd, std::string_view contents);

// Reads the whole file into text; TooLarge, with text empty, for a file of more than
// MaxImageFileSize bytes. With regularOnly, NotRegular for any other kind of file.
FileStatus ReadWholeFile(const std::string& fileName, std::string& text, bool regularOnly = false);

// Makes a write past the process's file-size limit (ulimit -f) fail with EFBIG, so that it is
// reported like any other write failure, instead of ending the program by SIGXFSZ. Every program
// calls it at start.
void IgnoreFileSizeSignal();

// Puts contents in place of the file fileName. A regular file (or a new one) is written as a
// temporary file in the same folder, flushed to the disk and renamed over the target, so that on
// any failure the old file stays as it was and no temporary file is left behind; interrupting
// signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held back while the temporary file exists and
// take effect once it is gone. A new file gets the usual permissions, a replaced one keeps its
// own. A symbolic link, even a dangling one, stays and its target receives the file. Any other
// kind of file (a pipe, a FIFO, a device) is written directly and fully.
FileStatus ReplaceFile(const std::string& fileName, std::string_view contents);

} // namespace kestrin
