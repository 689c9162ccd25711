// The file given with --image: the chip's contents, loaded at start and written back at exit.
//
// It is the user's file, so it is taken only when it is what it claims to be: a regular file of
// the chip's size (any size with --resize-image, which keeps bytes beyond the chip as they
// were), and no larger than any image file (MaxImageFileSize). A symbolic link is followed and
// its target written; the link stays. The file is read and replaced with the image files' own
// functions (files/FileIo.h): replaced at once, by a temporary file in the same folder renamed
// over it, so a crash or a failure during the save never leaves half an image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrin::sim {

struct ImageFile {
    std::string Target;             // the file written at exit: the path, or its link's target
    std::vector<std::uint8_t> Tail; // bytes beyond the chip, written back after it
};

struct OpenedImage {
    std::optional<ImageFile> File;      // nothing when refused (Error says why)
    std::vector<std::uint8_t> Contents; // the chip's bytes; empty for a file yet to be made
    std::string Note;                   // something worth saying, though not a refusal
    std::string Error;
};

OpenedImage OpenImage(const std::string& path, std::int32_t chipSize, bool resize);

struct SavedImage {
    bool Ok = false;
    std::string Error;
};

// Writes memory and then the file's tail into the file, atomically.
[[nodiscard]] SavedImage SaveImage(const ImageFile& file, std::span<const std::uint8_t> memory);

} // namespace kestrin::sim
