#include "bridge/PortFailure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <vector>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kestrin {

namespace {

// The same file: a character device by its device number, anything else by its inode.
bool SameFile(const struct stat& a, const struct stat& b) {
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) {
        return a.st_rdev == b.st_rdev;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<int> PidOf(std::string_view name) {
    int pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// A device number from its major and minor parts as text, in base 10 or 16; nothing when the
// text is not "major:minor".
std::optional<dev_t> DeviceOf(std::string_view major, std::string_view minor, int base) {
    unsigned int ma = 0;
    unsigned int mi = 0;
    const auto [endMajor, errorMajor] =
        std::from_chars(major.data(), major.data() + major.size(), ma, base);
    const auto [endMinor, errorMinor] =
        std::from_chars(minor.data(), minor.data() + minor.size(), mi, base);
    if (errorMajor != std::errc{} || errorMinor != std::errc{} ||
        endMajor != major.data() + major.size() || endMinor != minor.data() + minor.size()) {
        return std::nullopt;
    }
    return makedev(ma, mi);
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// The devices of the system consoles: "ttyS0 -W- (EC p a) 4:64", the number last.
bool ListedAsConsole(dev_t rdev, const std::filesystem::path& procRoot) {
    std::ifstream consoles(procRoot / "consoles");
    std::string line;
    while (std::getline(consoles, line)) {
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) {
            continue;
        }
        const std::string_view number = words.back();
        const std::size_t colon = number.find(':');
        if (colon != std::string_view::npos &&
            DeviceOf(number.substr(0, colon), number.substr(colon + 1), 10) == rdev) {
            return true;
        }
    }
    return false;
}

// The controlling terminal of a process from procRoot/<pid>/stat ("pid (name) state ppid pgrp
// session tty_nr ..."); nothing when it has none or the file cannot be read.
// The file is read with plain system calls into a buffer on the stack: this runs for every
// process at every port open. The fields up to tty_nr come within the first bytes (the name is at
// most 15 characters), and no later field holds a ')'.
std::optional<dev_t> ControllingTerminalOf(int procFd, const char* pid) {
    char path[32];
    const int pathLength = std::snprintf(path, sizeof path, "%s/stat", pid);
    if (pathLength <= 0 || static_cast<std::size_t>(pathLength) >= sizeof path) {
        return std::nullopt;
    }
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) {
        return std::nullopt;
    }
    const std::string_view stat(buffer, static_cast<std::size_t>(got));
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::string_view> words = Words(stat.substr(nameEnd + 1));
    constexpr std::size_t TtyField = 4; // after state, ppid, pgrp and session
    unsigned int tty = 0;
    if (words.size() <= TtyField ||
        std::from_chars(words[TtyField].data(), words[TtyField].data() + words[TtyField].size(),
                        tty)
                .ec != std::errc{} ||
        tty == 0) {
        return std::nullopt;
    }
    // The kernel's encoding: minor bits 0-7, major bits 8-19, the minor's higher bits above.
    return makedev((tty >> 8) & 0xfff, (tty & 0xff) | ((tty >> 12) & 0xfff00));
}

constexpr unsigned int TtyMajor = 4;         // virtual consoles below minor 64, then ttyS
constexpr unsigned int VirtualConsoles = 64; // tty0 to tty63
constexpr unsigned int TtyAuxMajor = 5;      // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned int CurrentTtyMinor = 0;  // /dev/tty
constexpr unsigned int ConsoleMinor = 1;     // /dev/console

bool IsConsoleDevice(dev_t rdev) {
    const unsigned int ma = major(rdev);
    const unsigned int mi = minor(rdev);
    return (ma == TtyMajor && mi < VirtualConsoles) ||
           (ma == TtyAuxMajor && (mi == CurrentTtyMinor || mi == ConsoleMinor));
}

} // namespace

PortFailureKind ClassifyPortError(int error) {
    switch (error) {
    case 0:
        return PortFailureKind::None;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortFailureKind::NoSuchDevice;
    case EBUSY:
    case EWOULDBLOCK: // flock held by another opener
        return PortFailureKind::InUse;
    case EACCES:
    case EPERM:
        return PortFailureKind::PermissionDenied;
    case ENOTTY:
    case EISDIR:
        return PortFailureKind::NotSerial;
    case ENAMETOOLONG:
        return PortFailureKind::BadName;
    default:
        return PortFailureKind::Other;
    }
}

std::optional<int> FindPortHolder(const std::filesystem::path& devicePath,
                                  const std::filesystem::path& procRoot) {
    struct stat device {};
    if (::stat(devicePath.c_str(), &device) != 0) {
        return std::nullopt;
    }
    const int self = static_cast<int>(::getpid());
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator(procRoot, error)) {
        const std::optional<int> pid = PidOf(process.path().filename().string());
        if (!pid || *pid == self) {
            continue;
        }
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            struct stat open {};
            if (::stat(fd.path().c_str(), &open) == 0 && SameFile(open, device)) {
                return pid;
            }
        }
    }
    return std::nullopt;
}

std::optional<int> FindLockHolder(const std::filesystem::path& devicePath,
                                  const std::filesystem::path& procRoot) {
    struct stat device {};
    if (::stat(devicePath.c_str(), &device) != 0) {
        return std::nullopt;
    }
    // "1: FLOCK  ADVISORY  WRITE 1234 00:19:5 0 EOF": the holder's pid, then the file as the
    // major and minor number of its file system (in hex) and its inode; "1: -> FLOCK ..." is a
    // process waiting for the lock.
    constexpr std::size_t PidField = 4;
    constexpr std::size_t FileField = 5;
    std::ifstream locks(procRoot / "locks");
    std::string line;
    while (std::getline(locks, line)) {
        const std::vector<std::string_view> words = Words(line);
        if (words.size() <= FileField || words[1] != "FLOCK") {
            continue;
        }
        const std::string_view file = words[FileField];
        const std::size_t first = file.find(':');
        const std::size_t second = file.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) {
            continue;
        }
        std::uint64_t inode = 0;
        const std::string_view inodeText = file.substr(second + 1);
        if (std::from_chars(inodeText.data(), inodeText.data() + inodeText.size(), inode).ec !=
                std::errc{} ||
            inode != device.st_ino ||
            DeviceOf(file.substr(0, first), file.substr(first + 1, second - first - 1), 16) !=
                device.st_dev) {
            continue;
        }
        if (const std::optional<int> pid = PidOf(words[PidField]);
            pid && *pid != static_cast<int>(::getpid())) {
            return pid;
        }
    }
    return std::nullopt;
}

std::optional<TerminalUse> FindTerminalUse(dev_t rdev, const std::filesystem::path& procRoot) {
    if (IsConsoleDevice(rdev) || ListedAsConsole(rdev, procRoot)) {
        return TerminalUse{};
    }
    // Every process is looked at, with plain system calls (see ControllingTerminalOf).
    DIR* const dir = ::opendir(procRoot.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::optional<TerminalUse> use;
    const int procFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<int> pid = PidOf(entry->d_name);
        if (pid && ControllingTerminalOf(procFd, entry->d_name) == rdev) {
            use = TerminalUse{pid};
            break;
        }
    }
    ::closedir(dir);
    return use;
}

PortFailure DescribePortFailure(int error, const std::filesystem::path& devicePath,
                                const std::filesystem::path& procRoot) {
    PortFailure failure;
    failure.Kind = ClassifyPortError(error);
    failure.Error = error;
    if (error != 0) {
        failure.SystemText = std::strerror(error);
    }
    if (failure.Kind == PortFailureKind::InUse) {
        struct stat device {};
        if (::stat(devicePath.c_str(), &device) == 0 && S_ISCHR(device.st_mode)) {
            if (const std::optional<TerminalUse> use = FindTerminalUse(device.st_rdev, procRoot)) {
                failure.Kind = PortFailureKind::Terminal;
                failure.HolderPid = use->Pid;
                return failure;
            }
        }
        // The lock's holder first: others may have the device open too (a simulator holds
        // both sides of its pseudo-terminal).
        failure.HolderPid = FindLockHolder(devicePath, procRoot);
        if (!failure.HolderPid) {
            failure.HolderPid = FindPortHolder(devicePath, procRoot);
        }
    }
    return failure;
}

} // namespace kestrin
