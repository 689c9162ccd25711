// Why a serial port could not be opened or configured, in terms a user can act on: the system's
// error number of the failed call, classified, and for a busy port the process that holds it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kestrin {

enum class PortFailureKind {
    None,             // nothing failed, or the port gave no reason
    BadName,          // empty, or longer than MaxPortNameLength
    NoSuchDevice,     // nothing at that path, or a device whose driver is gone
    InUse,            // another program has it open
    PermissionDenied, // the user may not open it (not in the dialout group)
    NotSerial,        // a file or device without serial line settings
    Terminal,         // a console, or a process's controlling terminal: never a bridge's line
    Other,            // any other error: SystemText says what
};

struct PortFailure {
    PortFailureKind Kind = PortFailureKind::None;
    int Error = 0;                // the errno of the failed call, 0 when there was none
    std::optional<int> HolderPid; // InUse: the process that holds the device, when one is seen;
                                  // Terminal: the process whose terminal it is
    std::string SystemText;       // the system's text of Error

    friend bool operator==(const PortFailure&, const PortFailure&) = default;
};

// The kind of failure an errno of open, flock, ioctl or tcgetattr on a port stands for.
PortFailureKind ClassifyPortError(int error);

// A process other than this one with devicePath open, found through procRoot/<pid>/fd; nothing
// when none is visible (another user's processes are hidden from an unprivileged user).
std::optional<int> FindPortHolder(const std::filesystem::path& devicePath,
                                  const std::filesystem::path& procRoot = "/proc");

// The process holding an flock on devicePath, as procRoot/locks lists it; nothing when none is
// listed.
std::optional<int> FindLockHolder(const std::filesystem::path& devicePath,
                                  const std::filesystem::path& procRoot = "/proc");

// Whether the terminal device rdev (st_rdev) must not be taken as a port: a console (/dev/tty,
// /dev/console, a virtual console, or a device procRoot/consoles lists) or the controlling
// terminal of a process, this one included. Pid: that process, when one is seen.
struct TerminalUse {
    std::optional<int> Pid;
};
std::optional<TerminalUse> FindTerminalUse(dev_t rdev,
                                           const std::filesystem::path& procRoot = "/proc");

// The whole reason for error on devicePath: its kind, its text, and the holder of a busy port.
PortFailure DescribePortFailure(int error, const std::filesystem::path& devicePath,
                                const std::filesystem::path& procRoot = "/proc");

} // namespace kestrin
