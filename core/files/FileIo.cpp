#include "files/FileIo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kestrin {

namespace {

constexpr int TemporaryNameAttempts = 100;
constexpr std::size_t TemporaryBaseLength = 200; // keeps the temporary name below NAME_MAX
constexpr mode_t NewFileMode = 0666;             // narrowed by the process's umask
constexpr std::size_t ReadChunk = 64 * 1024;

std::string ErrorText(int error) {
    return std::system_category().message(error);
}

FileStatus Failed(FileResult result, int error) {
    return {result, ErrorText(error)};
}

// Closes a descriptor when it goes out of scope unless released.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int Get() const { return fd_; }
    // Closes now; gives the error of close(), or 0.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Writes all of contents; gives 0 or the error.
int WriteAll(int fd, std::string_view contents) {
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name stands for: a symbolic link is followed to the file it names.
std::string ResolveTarget(const std::string& fileName) {
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return fileName;
}

// Writes contents straight into an existing file that cannot be replaced by renaming (a device).
FileStatus WriteInPlace(const std::string& target, std::string_view contents) {
    FdGuard fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        return Failed(FileResult::CannotCreate, errno);
    }
    if (const int error = WriteAll(fd.Get(), contents); error != 0) {
        return Failed(FileResult::WriteError, error);
    }
    if (const int error = fd.Close(); error != 0) {
        return Failed(FileResult::WriteError, error);
    }
    return {};
}

// Creates a new, empty temporary file beside target; gives its descriptor or -1 with errno set.
int CreateTemporary(const std::string& target, std::string& name) {
    static std::mt19937 rng{std::random_device{}()};
    const std::string prefix =
        FolderOf(target) + "/." + BaseOf(target).substr(0, TemporaryBaseLength) + ".";
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        name = prefix + std::to_string(rng() % 1000000) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& fileName) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        status_ = Failed(FileResult::CannotOpen, errno);
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileStatus ReadOnlyFile::Read(char* buffer, std::size_t size, std::size_t& count) {
    count = 0;
    if (fd_ < 0) {
        return status_;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            count = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) {
            return Failed(FileResult::ReadError, errno);
        }
    }
}

FileStatus ReadWholeFile(const std::string& fileName, std::string& text) {
    text.clear();
    ReadOnlyFile file(fileName);
    if (!file.OpenStatus().Ok()) {
        return file.OpenStatus();
    }
    for (;;) {
        const std::size_t old = text.size();
        if (old > MaxTextFileSize) {
            text.clear();
            return Failed(FileResult::ReadError, EFBIG);
        }
        text.resize(old + ReadChunk);
        std::size_t count = 0;
        FileStatus status = file.Read(text.data() + old, ReadChunk, count);
        text.resize(old + count);
        if (!status.Ok()) {
            text.clear();
            return status;
        }
        if (count == 0) {
            return {};
        }
    }
}

FileStatus ReplaceFile(const std::string& fileName, std::string_view contents) {
    const std::string target = ResolveTarget(fileName);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        return Failed(FileResult::CannotCreate, errno);
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            return Failed(FileResult::CannotCreate, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) {
            return WriteInPlace(target, contents);
        }
        // A file that may not be written is not replaced behind its back.
        if (::access(target.c_str(), W_OK) != 0) {
            return Failed(FileResult::CannotCreate, errno);
        }
    }

    std::string temporary;
    FdGuard fd(CreateTemporary(target, temporary));
    if (fd.Get() < 0) {
        return Failed(FileResult::CannotCreate, errno);
    }
    const auto fail = [&](FileResult result, int error) {
        ::unlink(temporary.c_str());
        return Failed(result, error);
    };
    if (exists) {
        // Best effort: the replacement keeps the old file's owner and permissions where allowed.
        [[maybe_unused]] const int owned = ::fchown(fd.Get(), st.st_uid, st.st_gid);
        [[maybe_unused]] const int moded = ::fchmod(fd.Get(), st.st_mode & 07777);
    }
    if (const int error = WriteAll(fd.Get(), contents); error != 0) {
        return fail(FileResult::WriteError, error);
    }
    if (::fsync(fd.Get()) != 0) {
        return fail(FileResult::WriteError, errno);
    }
    if (const int error = fd.Close(); error != 0) {
        return fail(FileResult::WriteError, error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail(FileResult::CannotCreate, errno);
    }
    // The new name is made durable too; the file is in place whatever this gives.
    FdGuard folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) {
        ::fsync(folder.Get());
    }
    return {};
}

} // namespace kestrin
