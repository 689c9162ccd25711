// Why a port could not be used, as the window and kestrin-cli report it, on real devices: a
// missing path, a pseudo-terminal another process holds, one the user may not open, a plain
// file; and a line that hangs up under an idle link.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>

#include "PtyPeer.h"
#include "bridge/BridgeLink.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

using testing::PtyPeer;

// The link owns its port and starts closed. It runs on the system clock, as the peers here are
// real terminals and processes.
std::unique_ptr<BridgeLink> PosixLink() {
    return std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), TheSystemClock());
}

// A pipe whose write end the child closes (or writes to) to tell the parent something.
struct Pipe {
    // A failed pipe is recorded but does not stop the test; the ends then stay at -1 and later
    // reads on them fail.
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // 0 is the read end, 1 the write end. After a fork both processes hold both ends, and a reader
    // sees end of file only when every copy of the write end is closed, so each side must close
    // the end it does not use. The -1 keeps the destructor from closing a number that may have
    // been reused.
    void CloseEnd(int end) {
        ::close(fds[end]);
        fds[end] = -1;
    }
    int fds[2] = {-1, -1};
};

class PortProblems : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep runs going on at the same time out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("kestrin-ports-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
};

TEST_F(PortProblems, MissingDeviceAndPlainFile) {
    const std::filesystem::path plain = dir / "image.bin";
    std::ofstream(plain) << "not a terminal";
    struct Case {
        std::string port;
        ConnectResult result;
        PortFailureKind kind;
        int error;
    };
    // The three attempts fail at different stages. The missing path fails on opening, the plain
    // file opens but has no terminal settings to read, and the empty name is refused with error 0,
    // so no system error is behind it.
    const Case cases[] = {
        {(dir / "ttyUSB7").string(), ConnectResult::OpenFailed, PortFailureKind::NoSuchDevice,
         ENOENT},
        {plain.string(), ConnectResult::GetSettingsFailed, PortFailureKind::NotSerial, ENOTTY},
        {"", ConnectResult::OpenFailed, PortFailureKind::BadName, 0},
    };
    // One link serves all the cases, so each failure has to replace the one before.
    const auto link = PosixLink();
    for (const Case& c : cases) {
        EXPECT_EQ(link->ConnectBridge(c.port), c.result) << c.port;
        EXPECT_EQ(link->LastFailure().Kind, c.kind) << c.port;
        EXPECT_EQ(link->LastFailure().Error, c.error) << c.port;
        EXPECT_FALSE(link->IsOpen());
    }
}

TEST_F(PortProblems, BusyPortNamesTheProcessHoldingIt) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    Pipe ready;
    Pipe release;
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child drops its own copy of the write end; otherwise its read below would wait for
        // itself for ever.
        release.CloseEnd(1);
        PosixSerialPort port;
        const char opened = port.Open(peer.Path()) ? '1' : '0';
        (void)!::write(ready.fds[1], &opened, 1);
        char done = 0;
        (void)!::read(release.fds[0], &done, 1); // until the parent closes its end
        ::_exit(0);
    }
    // Without this, a child that died before reporting would leave the parent's read blocked
    // instead of returning 0.
    ready.CloseEnd(1);
    release.CloseEnd(0);
    char opened = 0;
    // Waits until the child really has the port, so the attempt below cannot get there first.
    ASSERT_EQ(::read(ready.fds[0], &opened, 1), 1);
    ASSERT_EQ(opened, '1');

    const auto link = PosixLink();
    EXPECT_EQ(link->ConnectBridge(peer.Path()), ConnectResult::OpenFailed);
    // Copied while the holder is still alive, because the second connect below works on the same
    // link.
    const PortFailure failure = link->LastFailure();
    // Closing the last write end ends the child's read and so the child. Waiting for it makes sure
    // its lock is gone before the port is tried again.
    release.CloseEnd(1);
    int status = 0;
    ::waitpid(holder, &status, 0);

    EXPECT_EQ(failure.Kind, PortFailureKind::InUse);
    EXPECT_EQ(failure.HolderPid, holder);
    // Once the holder is gone, the port is free again.
    EXPECT_EQ(link->ConnectBridge(peer.Path()), ConnectResult::Connected);
}

TEST_F(PortProblems, PortTheUserMayNotOpen) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    if (::chmod(peer.Path().c_str(), 0) != 0) {
        GTEST_SKIP() << "cannot take the permissions of " << peer.Path() << " away";
    }
    // The administrator passes every permission check: the attempt is made as another user.
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t Nobody = 65534;
    // The change of user cannot be taken back, so it happens in a child. The child answers through
    // its exit status: 100 if the user could not be changed, 101 if the connection did not fail on
    // opening, otherwise the failure kind as a number.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first and the user last: once the user id is given up, the process has no
        // right left to change its groups.
        if (asRoot &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            ::_exit(100);
        }
        const auto link = PosixLink();
        const ConnectResult result = link->ConnectBridge(peer.Path());
        ::_exit(result == ConnectResult::OpenFailed ? static_cast<int>(link->LastFailure().Kind)
                                                    : 101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "cannot change to another user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(PortFailureKind::PermissionDenied));
}

TEST_F(PortProblems, IdleLinkNoticesTheLineHangingUp) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    const auto link = PosixLink();
    EXPECT_FALSE(link->LinkHungUp()) << "closed";
    ASSERT_EQ(link->ConnectBridge(peer.Path()), ConnectResult::Connected);
    // Connecting has put three bytes on the line. The peer takes them first, so the link is idle
    // when it is checked.
    EXPECT_EQ(peer.Receive(3).size(), 3u);
    EXPECT_FALSE(link->LinkHungUp());
    peer.HangUp();
    EXPECT_TRUE(link->LinkHungUp());
    link->DisconnectBridge();
    // A closed link reports no hang-up, even when the line it last used did hang up.
    EXPECT_FALSE(link->LinkHungUp());
}

TEST(PortFailure, ErrorNumbersByKind) {
    struct Case {
        int error;
        PortFailureKind kind;
    };
    // ENODEV and ENXIO can come from a node that exists with no device behind it, hence the same
    // kind as a missing path. EWOULDBLOCK is what a non-blocking lock attempt gives when another
    // holds the lock, hence InUse.
    const Case cases[] = {
        {0, PortFailureKind::None},
        {ENOENT, PortFailureKind::NoSuchDevice},
        {ENODEV, PortFailureKind::NoSuchDevice},
        {ENXIO, PortFailureKind::NoSuchDevice},
        {EBUSY, PortFailureKind::InUse},
        {EWOULDBLOCK, PortFailureKind::InUse},
        {EACCES, PortFailureKind::PermissionDenied},
        {EPERM, PortFailureKind::PermissionDenied},
        {ENOTTY, PortFailureKind::NotSerial},
        {EISDIR, PortFailureKind::NotSerial},
        {EIO, PortFailureKind::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyPortError(c.error), c.kind) << c.error;
    }
    // Nobody can hold a path that does not exist, so there is no process id, but the system's text
    // for the error is still filled in.
    const PortFailure other = DescribePortFailure(EIO, "/nonexistent");
    EXPECT_FALSE(other.SystemText.empty());
    EXPECT_EQ(other.HolderPid, std::nullopt);
}

// A child process that does something with the terminal at path, reports whether it managed, and
// keeps whatever it opened until the parent lets it go (or goes itself).
class Holder {
public:
    // Open only opens the terminal, Lock opens it through PosixSerialPort as the bridge does, and
    // Control makes it the controlling terminal of a new session.
    enum class Way { Open, Lock, Control };

    // Only the parent returns from this constructor. The child stays inside it until released and
    // leaves by _exit, so it never runs the rest of the test or any destructors.
    Holder(const std::string& path, Way way) {
        pid_ = ::fork();
        if (pid_ != 0) {
            ready_.CloseEnd(1);
            release_.CloseEnd(0);
            char done = '0';
            // A failed fork also lands here with pid_ at -1 and is not read from. A child that
            // died early gives a read of 0 bytes, so ok_ is false in both cases.
            ok_ = pid_ > 0 && ::read(ready_.fds[0], &done, 1) == 1 && done == '1';
            return;
        }
        release_.CloseEnd(1);
        bool done = false;
        // Declared outside the switch so that the port stays open until the child exits.
        PosixSerialPort port;
        switch (way) {
        case Way::Open:
            // The descriptor is not kept in a variable; it stays open because the process does.
            done = ::open(path.c_str(), O_RDWR | O_NOCTTY) >= 0;
            break;
        case Way::Lock:
            done = port.Open(path);
            break;
        case Way::Control:
            // A new session whose first terminal opened becomes its controlling terminal.
            done = ::setsid() >= 0 && ::open(path.c_str(), O_RDWR) >= 0;
            break;
        }
        (void)!::write(ready_.fds[1], done ? "1" : "0", 1);
        char wait = 0;
        (void)!::read(release_.fds[0], &wait, 1);
        ::_exit(0);
    }
    ~Holder() {
        // Has to come before the wait: the pipes' own destructors run only after this body, and
        // the child would never be let go.
        release_.CloseEnd(1);
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would close the same descriptors and wait for the same child a second time.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Ok() const { return ok_; }
    pid_t Pid() const { return pid_; }

private:
    Pipe ready_;
    Pipe release_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

TEST_F(PortProblems, BusyPortNamesTheLockHolderNotAnotherOpener) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    const Holder opener(peer.Path(), Holder::Way::Open); // as a simulator holds its terminal
    ASSERT_TRUE(opener.Ok());
    // This child inherits the write end of opener's release pipe, so opener's child cannot finish
    // before this one has. Locals are destroyed in reverse order, which lets locker go first;
    // swapping that order would hang.
    const Holder locker(peer.Path(), Holder::Way::Lock);
    ASSERT_TRUE(locker.Ok());
    const auto link = PosixLink();
    EXPECT_EQ(link->ConnectBridge(peer.Path()), ConnectResult::OpenFailed);
    EXPECT_EQ(link->LastFailure().Kind, PortFailureKind::InUse);
    // Both processes have the terminal open, but only the one with the lock is in the way.
    EXPECT_EQ(link->LastFailure().HolderPid, locker.Pid());
}

// A terminal's settings as its own program sees them.
std::optional<termios> SettingsOf(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        return std::nullopt;
    }
    return t;
}

// Compared field by field, as a comparison of raw memory could also trip over padding bytes.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(PortProblems, TerminalIsLeftAsFoundAndAnotherProgramsTerminalIsRefused) {
    struct Case {
        const char* Name;
        bool Controlled; // some process's controlling terminal
        ConnectResult Expected;
    };
    // In the first case connecting changes the settings and disconnecting must put them back; in
    // the second they must not be touched at all.
    for (const Case& c : {Case{"closed", false, ConnectResult::Connected},
                          Case{"refused", true, ConnectResult::OpenFailed}}) {
        SCOPED_TRACE(c.Name);
        // A fresh pseudo-terminal in its cooked state, as a shell's terminal is.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const std::string path = ::ptsname(master);
        std::optional<Holder> owner;
        if (c.Controlled) {
            owner.emplace(path, Holder::Way::Control);
            ASSERT_TRUE(owner->Ok());
        }
        // A separate descriptor reads the settings before and after, since the link's own is
        // closed by then. O_NOCTTY keeps the terminal from becoming the test's own.
        const int watcher = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(watcher, 0);
        const std::optional<termios> before = SettingsOf(watcher);
        ASSERT_TRUE(before);

        const auto link = PosixLink();
        EXPECT_EQ(link->ConnectBridge(path), c.Expected);
        if (c.Controlled) {
            EXPECT_EQ(link->LastFailure().Kind, PortFailureKind::Terminal);
            EXPECT_EQ(link->LastFailure().HolderPid, owner->Pid());
        }
        link->DisconnectBridge();
        const std::optional<termios> after = SettingsOf(watcher);
        ASSERT_TRUE(after);
        EXPECT_TRUE(SameSettings(*before, *after));
        ::close(watcher);
        // The child is released and waited for while the master is open; closing the master first
        // would hang up the child's controlling terminal.
        owner.reset();
        ::close(master);
    }
}

TEST_F(PortProblems, ConsolesAreNoPorts) {
    const std::filesystem::path proc = dir / "proc";
    // The process name holds a space and brackets, so the fields after it can be found only from
    // the last closing bracket. Its tty_nr is 1090 = 4 * 256 + 66, which is device 4:66.
    std::filesystem::create_directories(proc / "4321");
    std::ofstream(proc / "consoles") << "ttyS1                -W- (EC p a)    4:65\n";
    // pid (name) state ppid pgrp session tty_nr: ttyS2, major 4 minor 66.
    std::ofstream(proc / "4321" / "stat") << "4321 (a (shell)) S 1 4321 4321 1090 4321 4194560\n";
    struct Case {
        dev_t Device;
        bool Refused;
        std::optional<int> Pid;
    };
    // 5:1, 5:0 and 4:1 are the system console, the current terminal and a virtual console, refused
    // with no process named. 4:65 is refused through the consoles list and 4:66 through process
    // 4321. 4:64, the first serial port, and 188:0, a USB adapter, appear in neither and stay
    // free.
    for (const Case& c : {Case{makedev(5, 1), true, {}}, Case{makedev(5, 0), true, {}},
                          Case{makedev(4, 1), true, {}}, Case{makedev(4, 65), true, {}},
                          Case{makedev(4, 66), true, 4321}, Case{makedev(4, 64), false, {}},
                          Case{makedev(188, 0), false, {}}}) {
        const std::optional<TerminalUse> use = FindTerminalUse(c.Device, proc);
        EXPECT_EQ(use.has_value(), c.Refused) << major(c.Device) << ':' << minor(c.Device);
        if (use) {
            EXPECT_EQ(use->Pid, c.Pid) << major(c.Device) << ':' << minor(c.Device);
        }
    }
}

} // namespace
} // namespace kestrin
