#include "bridge/PortFailure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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

std::optional<int> PidOf(const std::string& name) {
    int pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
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

PortFailure DescribePortFailure(int error, const std::filesystem::path& devicePath,
                                const std::filesystem::path& procRoot) {
    PortFailure failure;
    failure.Kind = ClassifyPortError(error);
    failure.Error = error;
    if (error != 0) {
        failure.SystemText = std::strerror(error);
    }
    if (failure.Kind == PortFailureKind::InUse) {
        failure.HolderPid = FindPortHolder(devicePath, procRoot);
    }
    return failure;
}

} // namespace kestrin
