#include "ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kestrin::sim {

namespace {

namespace fs = std::filesystem;

constexpr int MaxLinks = 40; // as many as the system itself follows

std::string SystemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// The file that a chain of symbolic links ends at; it need not exist. Nothing for a loop.
std::optional<fs::path> Resolve(fs::path path) {
    for (int k = 0; k < MaxLinks; ++k) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            return path;
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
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

std::string FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path().string() : std::string(".");
}

bool ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

OpenedImage OpenImage(const std::string& path, std::int32_t chipSize, bool resize) {
    OpenedImage opened;
    const std::optional<fs::path> target = Resolve(path);
    if (!target) {
        opened.Error = path + ": the symbolic links lead nowhere (a loop)";
        return opened;
    }
    const std::string name = target->string();
    const std::string folder = FolderOf(*target);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            opened.Error = SystemError("cannot use " + path, errno);
            return opened;
        }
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
    if (st.st_size > MaxImageFileSize) {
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
    if (::access(name.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0) {
        opened.Error = SystemError("cannot write " + path + " back", errno);
        return opened;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    const bool read = fd >= 0 && ReadAll(fd, bytes);
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!read) {
        opened.Error = SystemError("cannot read " + path, error);
        return opened;
    }
    const auto chip = static_cast<std::size_t>(chipSize);
    ImageFile file{name, {}};
    if (bytes.size() > chip) {
        file.Tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(chip), bytes.end());
        bytes.resize(chip);
        opened.Note = path + " is larger than the chip: the bytes beyond it are kept as they are";
    } else if (bytes.size() < chip) {
        opened.Note = path + " is smaller than the chip: the missing bytes are FF, and the " +
                      "file grows to the chip's size";
    }
    opened.Contents = std::move(bytes);
    opened.File = std::move(file);
    return opened;
}

SavedImage SaveImage(const ImageFile& file, std::span<const std::uint8_t> memory) {
    const fs::path target(file.Target);
    std::string temporary =
        (fs::path(FolderOf(target)) / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return {false, SystemError("cannot write into the folder of " + file.Target, errno)};
    }
    // The file keeps its permissions; a new one gets those the user's umask gives.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(file.Target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, memory) &&
                         WriteAll(fd, file.Tail) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return {false, SystemError("cannot write " + file.Target, written ? errno : writeError)};
    }
    if (::rename(temporary.c_str(), file.Target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return {false, SystemError("cannot replace " + file.Target, error)};
    }
    return {true, {}};
}

} // namespace kestrin::sim
