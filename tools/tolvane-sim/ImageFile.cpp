/*
 * Checks that a path can hold a chip's contents, loads it, and later writes the memory back.
 * OpenImage resolves links first, then tests existence, kind, size and write permission, and only
 * then reads; the first refusal fills Error and returns with File unset. The target and tail it
 * hands back are what SaveImage needs to put the whole file together again. Until SaveImage runs,
 * nothing on disk changes, not even for a file yet to be made.
 */
#include "ImageFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/FileIo.h"

namespace kestrin::sim {

namespace {

std::string SystemError(const std::string& what, const std::string& reason) {
    return what + ": " + reason;
}

std::string SystemError(const std::string& what, int error) {
    return SystemError(what, std::strerror(error));
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

} // namespace

OpenedImage OpenImage(const std::string& path, std::int32_t chipSize, bool resize) {
    OpenedImage opened;
    std::string name = ResolveTarget(path);
    if (name.empty()) {
        opened.Error = path + ": the symbolic links lead nowhere (a loop)";
        return opened;
    }
    if (name == StandardStreamName) { // a file of that name, not standard input or output
        name = "./" + name;
    }
    // Taken from the resolved name, so the permission checks below look at the folder of a link's
    // target, where the save makes its temporary file, not at the folder of the link.
    const std::string folder = FolderOf(name);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            opened.Error = SystemError("cannot use " + path, errno);
            return opened;
        }
        // ENOENT comes for a missing folder on the way as well as for a missing file, so the
        // folder is looked up on its own before the file counts as one that can be made.
        struct stat folderStat {};
        if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
            opened.Error = "cannot make " + path + ": the folder " + folder + " does not exist";
            return opened;
        }
        if (::access(folder.c_str(), W_OK) != 0) {
            opened.Error = SystemError("cannot make " + path + " in " + folder, errno);
            return opened;
        }
        opened.Note = path + " does not exist yet: the chip starts all FF";
        opened.File = ImageFile{name, {}};
        return opened;
    }
    if (!S_ISREG(st.st_mode)) {
        opened.Error = path + " is " + KindOf(st.st_mode) + ", not an image file";
        return opened;
    }
    // Tested before the read, so an oversized file is never loaded into memory.
    if (static_cast<std::uint64_t>(st.st_size) > MaxImageFileSize) {
        opened.Error = path + " holds " + std::to_string(st.st_size) +
                       " bytes: too large for an image of a chip";
        return opened;
    }
    if (st.st_size != chipSize && !resize) {
        opened.Error = path + " holds " + std::to_string(st.st_size) + " bytes, the chip " +
                       std::to_string(chipSize) + ": give a file of the chip's size, or " +
                       "--resize-image to use this one anyway";
        return opened;
    }
    // Replacing a file by a rename needs write permission only on the folder. The file's own
    // permission is tested too, so that a read-only image is refused here and not replaced at
    // exit.
    if (::access(name.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0) {
        opened.Error = SystemError("cannot write " + path + " back", errno);
        return opened;
    }
    std::string text;
    // The file can grow between stat and the read, so the size limit can still be hit here.
    if (const FileStatus read = ReadWholeFile(name, text); !read.Ok()) {
        opened.Error = read.Result == FileResult::TooLarge
                           ? path + " has grown too large for an image of a chip"
                           : SystemError("cannot read " + path, read.ErrorText);
        return opened;
    }
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const auto chip = static_cast<std::size_t>(chipSize);
    ImageFile file{name, {}};
    // With a chip of 256 bytes and a file of 300, Tail takes the last 44 before resize drops them,
    // and the save writes 256 + 44 = 300 bytes again.
    if (bytes.size() > chip) {
        file.Tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(chip), bytes.end());
        bytes.resize(chip);
        opened.Note = path + " is larger than the chip: the bytes beyond it are kept as they are";
    } else if (bytes.size() < chip) {
        opened.Note = path + " is smaller than the chip: the missing bytes are FF, and the " +
                      "file grows to the chip's size";
    }
    // A short file stays short here: ChipModel::Load fills the cells after it with FF.
    opened.Contents = std::move(bytes);
    opened.File = std::move(file);
    return opened;
}

SavedImage SaveImage(const ImageFile& file, std::span<const std::uint8_t> memory) {
    std::string contents;
    contents.reserve(memory.size() + file.Tail.size());
    contents.append(memory.begin(), memory.end());
    contents.append(file.Tail.begin(), file.Tail.end());
    const FileStatus saved = ReplaceFile(file.Target, contents);
    switch (saved.Result) {
    case FileResult::Done:
        return {true, {}};
    // Reported against the folder, since the new contents go into a temporary file there before
    // the target is touched.
    case FileResult::CannotCreate:
        return {false,
                SystemError("cannot write into the folder of " + file.Target, saved.ErrorText)};
    default:
        return {false, SystemError("cannot write " + file.Target, saved.ErrorText)};
    }
}

} // namespace kestrin::sim
