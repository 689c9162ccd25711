// How a file operation of the image files ended.
#pragma once

#include <string>

namespace kestrin {

enum class [[nodiscard]] FileResult{
    Done,         // the whole operation succeeded
    CannotOpen,   // the file could not be opened for reading
    ReadError,    // reading failed before the end of the file
    TooLarge,     // the file is far larger than any image of a chip; nothing was read
    CannotCreate, // the file (or its temporary sibling) could not be created or put in place
    WriteError,   // writing, flushing or closing failed part-way; the old file is untouched
};

struct [[nodiscard]] FileStatus {
    FileResult Result = FileResult::Done;
    std::string ErrorText; // the system's description of the failure; empty on success

    bool Ok() const { return Result == FileResult::Done; }
};

} // namespace kestrin
