#include "files/FileIo.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kestrin {

namespace {

constexpr int TemporaryNameAttempts = 100;
constexpr std::size_t TemporaryBaseLength = 200; // keeps the temporary name below NAME_MAX
constexpr mode_t NewFileMode = 0666;             // narrowed by the process's umask
constexpr std::size_t ReadChunk = std::size_t{64} * 1024;
constexpr int MaxLinkSteps = 40; // as the system's own limit on nested symbolic links
constexpr int WaitForever = -1;
// The signals that end a program on the user's request; held back while a temporary file exists.
constexpr int InterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// See SetReadStopDescriptor.
std::atomic<int> ReadStopDescriptor{-1};

std::string ErrorText(int error) {
    return std::system_category().message(error);
}

FileStatus Failed(FileResult result, int error) {
    return {result, ErrorText(error)};
}

// The kind of a file that is not regular, from its mode.
FileType TypeOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return FileType::Folder;
    }
    if (S_ISFIFO(mode)) {
        return FileType::Fifo;
    }
    if (S_ISSOCK(mode)) {
        return FileType::Socket;
    }
    return S_ISREG(mode) ? FileType::Regular : FileType::Device;
}

bool IsStandardStream(const std::string& fileName) {
    return fileName == StandardStreamName;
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

// Holds the interrupting signals back for its lifetime; a signal that came meanwhile takes
// effect when it ends.
class SignalHold {
public:
    SignalHold() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : InterruptingSignals) {
            sigaddset(&set, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalHold() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t old_{};
};

// Makes reads and writes on fd wait; opening without waiting is only for the open itself.
void MakeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

// Waits until fd is ready for events (a descriptor shared with another process may have been
// made non-blocking again behind our back).
void WaitReady(int fd, short events) {
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, WaitForever) < 0 && errno == EINTR) {
    }
}

// Waits until fd has data or the stop descriptor is readable; false when the stop came first.
bool WaitForDataOrStop(int fd) {
    const int stop = ReadStopDescriptor.load();
    if (stop < 0) {
        return true;
    }
    std::array<pollfd, 2> p{{{fd, POLLIN, 0}, {stop, POLLIN, 0}}};
    for (;;) {
        const int ready = ::poll(p.data(), p.size(), WaitForever);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A stop wins over data waiting at the same time; a failed poll lets read() tell why.
        return ready < 0 || (p[1].revents & POLLIN) == 0;
    }
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes contents straight into a file that is not replaced by renaming: a pipe, a FIFO, a
// device. Opening never waits (a FIFO without a reader fails), writing waits until all is taken.
FileStatus WriteInPlace(const std::string& fileName, std::string_view contents) {
    FdGuard fd(::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        return Failed(FileResult::CannotCreate, errno);
    }
    MakeBlocking(fd.Get());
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

// Writes contents as a new regular file target (which may exist, as st describes) through a
// temporary file and a rename.
FileStatus ReplaceRegularFile(const std::string& target, const struct stat* existing,
                              std::string_view contents) {
    const SignalHold hold;
    std::string temporary;
    FdGuard fd(CreateTemporary(target, temporary));
    if (fd.Get() < 0) {
        return Failed(FileResult::CannotCreate, errno);
    }
    const auto fail = [&](FileResult result, int error) {
        ::unlink(temporary.c_str());
        return Failed(result, error);
    };
    if (existing != nullptr) {
        // Best effort: the replacement keeps the old file's owner and permissions where allowed.
        [[maybe_unused]] const int owned = ::fchown(fd.Get(), existing->st_uid, existing->st_gid);
        [[maybe_unused]] const int moded = ::fchmod(fd.Get(), existing->st_mode & 07777);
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

} // namespace

int WriteAll(int fd, std::string_view contents) {
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitReady(fd, POLLOUT);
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

std::string ResolveTarget(const std::string& fileName) {
    std::string name = fileName;
    for (int step = 0; step < MaxLinkSteps; ++step) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return name;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
        if (length < 0) {
            return name;
        }
        target.resize(static_cast<std::size_t>(length));
        if (!target.starts_with('/')) {
            target.insert(0, FolderOf(name) + '/');
        }
        name = std::move(target);
    }
    errno = ELOOP;
    return {};
}

ReadOnlyFile::ReadOnlyFile(const std::string& fileName, bool regularOnly) {
    fd_ = IsStandardStream(fileName) && !regularOnly
              ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
              : ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        status_ = Failed(FileResult::CannotOpen, errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        regular_ = true;
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    if (regularOnly && !regular_) {
        status_ = {FileResult::NotRegular, {}, TypeOf(st.st_mode)};
        ::close(fd_);
        fd_ = -1;
        return;
    }
    MakeBlocking(fd_);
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
        if (!regular_ && !WaitForDataOrStop(fd_)) {
            return Failed(FileResult::ReadError, EINTR);
        }
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            count = static_cast<std::size_t>(n);
            return {};
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitReady(fd_, POLLIN);
        } else if (errno != EINTR) {
            return Failed(FileResult::ReadError, errno);
        }
    }
}

FileStatus ReadWholeFile(const std::string& fileName, std::string& text, bool regularOnly) {
    text.clear();
    ReadOnlyFile file(fileName, regularOnly);
    if (!file.OpenStatus().Ok()) {
        return file.OpenStatus();
    }
    if (file.Regular() && file.Size() > MaxImageFileSize) {
        return {FileResult::TooLarge, {}};
    }
    try {
        if (file.Regular()) {
            text.reserve(static_cast<std::size_t>(file.Size()) + 1);
        }
        for (;;) {
            const std::size_t old = text.size();
            text.resize(old + ReadChunk);
            std::size_t count = 0;
            FileStatus status = file.Read(text.data() + old, ReadChunk, count);
            text.resize(old + count);
            if (!status.Ok()) {
                text.clear();
                return status;
            }
            if (text.size() > MaxImageFileSize) {
                text.clear();
                text.shrink_to_fit();
                return {FileResult::TooLarge, {}};
            }
            if (count == 0) {
                return {};
            }
        }
    } catch (const std::bad_alloc&) {
        text.clear();
        text.shrink_to_fit();
        return Failed(FileResult::ReadError, ENOMEM);
    }
}

void SetReadStopDescriptor(int fd) {
    ReadStopDescriptor.store(fd);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

FileStatus ReplaceFile(const std::string& fileName, std::string_view contents) {
    if (IsStandardStream(fileName)) {
        if (const int error = WriteAll(STDOUT_FILENO, contents); error != 0) {
            return Failed(FileResult::WriteError, error);
        }
        return {};
    }
    struct stat st {};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        return Failed(FileResult::CannotCreate, errno);
    }
    if (exists && S_ISDIR(st.st_mode)) {
        return Failed(FileResult::CannotCreate, EISDIR);
    }
    if (exists && !S_ISREG(st.st_mode)) {
        return WriteInPlace(fileName, contents);
    }
    const std::string target = ResolveTarget(fileName);
    if (target.empty()) {
        return Failed(FileResult::CannotCreate, errno);
    }
    // A file that may not be written is not replaced behind its back.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return Failed(FileResult::CannotCreate, errno);
    }
    return ReplaceRegularFile(target, exists ? &st : nullptr, contents);
}

} // namespace kestrin
