// How a file operation of the image files ended.
#pragma once

#include <cstdint>
#include <string>

namespace kestrin {

enum class [[nodiscard]] FileResult{
    Done,         // the whole operation succeeded
    CannotOpen,   // the file could not be opened for reading
    ReadError,    // reading failed before the end of the file
    TooLarge,     // the file is far larger than any image of a chip; nothing was read
    NotRegular,   // not a regular file (a folder, FIFO, device or socket), where only one is taken
    CannotCreate, // the file (or its temporary sibling) could not be created or put in place
    WriteError,   // writing, flushing or closing failed part-way; the old file is untouched
};

// What a file name stands for, as far as the image files care.
enum class FileType : std::uint8_t { Regular, Folder, Fifo, Device, Socket };

struct [[nodiscard]] FileStatus {
    FileResult Result = FileResult::Done;
    std::string ErrorText;             // the system's description of the failure; empty on success
    FileType Type = FileType::Regular; // NotRegular: what the file is instead

    bool Ok() const { return Result == FileResult::Done; }
};

} // namespace kestrin
