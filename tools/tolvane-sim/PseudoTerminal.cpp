/*
 * Opens both ends of a pseudo-terminal and keeps them until Close. The order matters: the second
 * end can be opened only once the master is granted and unlocked, and raw mode is set through it.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace kestrin::sim {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        Fail("no pseudo-terminal");
        return;
    }
    std::array<char, 128> name{};
    if (::ptsname_r(master_, name.data(), name.size()) != 0) {
        Fail("no pseudo-terminal name");
        return;
    }
    path_ = name.data();
    // While this end stays open, a client that closes its own does not make reads on the master
    // fail with EIO.
    heldSide_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldSide_ < 0) {
        Fail("cannot hold the pseudo-terminal");
        return;
    }
    // Raw from the start, so that a terminal program connecting to it sees every byte too.
    termios t{};
    if (::tcgetattr(heldSide_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(heldSide_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// Exclusive mode belongs to the terminal and outlasts the client that set it while heldSide_ is
// open; left set, it would refuse the next open with EBUSY.
void PseudoTerminal::ClearExclusive() const {
    if (heldSide_ >= 0) {
        ::ioctl(heldSide_, TIOCNXCL);
    }
}

void PseudoTerminal::Fail(const char* what) {
    // errno is read before Close, whose calls may change it.
    error_ = std::string(what) + ": " + std::strerror(errno);
    Close();
}

void PseudoTerminal::Close() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (heldSide_ >= 0) {
        ::close(heldSide_);
        heldSide_ = -1;
    }
}

} // namespace kestrin::sim
