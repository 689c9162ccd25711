// A host that dies while it holds the simulator's terminal in exclusive mode does not lock out
// the next one. Tried as a user without root rights, whom exclusive mode does stop.
#include "PtySimulator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace kestrin::sim {
namespace {

constexpr uid_t Nobody = 65534;
constexpr int CannotDropRights = 90;
constexpr int Busy = 91;
constexpr int OtherError = 92;

// In a child: become a user without root rights (when root), open the terminal in exclusive
// mode, say so on ready, and wait to be killed; or, without ready, open it and exit.
pid_t Host(const std::string& path, int ready) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0 ||
         ::setresuid(Nobody, Nobody, Nobody) != 0)) {
        ::_exit(CannotDropRights);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        ::_exit(errno == EBUSY ? Busy : OtherError);
    }
    if (ready < 0) {
        ::_exit(0);
    }
    ::ioctl(fd, TIOCEXCL);
    const char c = 'x';
    [[maybe_unused]] const ssize_t n = ::write(ready, &c, 1);
    while (true) {
        ::pause();
    }
}

int ExitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExclusiveMode, AKilledHostLeavesThePortUsable) {
    PtySimulator sim(FindChip("AT24C02")->Chip, {});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    if (::geteuid() == 0) {
        ::chmod(sim.PortPath().c_str(), 0666); // the user must be allowed to open it at all
    }

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t first = Host(sim.PortPath(), pipeFds[1]);
    ::close(pipeFds[1]);
    char c = 0;
    if (::read(pipeFds[0], &c, 1) != 1) {
        ::close(pipeFds[0]);
        const int status = ExitStatus(first);
        if (status == CannotDropRights) {
            GTEST_SKIP() << "cannot run a process as a user without root rights here";
        }
        FAIL() << "the first host could not open the port: " << status;
    }
    ::close(pipeFds[0]);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    // The simulator sees the close a moment later; until then the port may still be busy.
    int status = Busy;
    for (int attempt = 0; attempt < 200 && status == Busy; ++attempt) {
        status = ExitStatus(Host(sim.PortPath(), -1));
        if (status == Busy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(status, 0) << (status == Busy ? "still in exclusive mode" : "cannot open");
    sim.Stop();
}

} // namespace
} // namespace kestrin::sim
