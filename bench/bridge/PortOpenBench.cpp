// The fixed cost of opening a port, which every kestrin-cli run pays: the terminal check on a
// pseudo-terminal that is nobody's controlling terminal (the whole process table looked at),
// and the whole open of that port. Prints, asserts nothing.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "bridge/PortFailure.h"
#include "bridge/PosixSerialPort.h"

namespace {

constexpr int Rounds = 200;

template <typename F> double MicrosecondsEach(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i) {
        f();
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / Rounds;
}

} // namespace

int main() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    const char* slave = ::ptsname(master);
    struct stat device {};
    if (slave == nullptr || ::stat(slave, &device) != 0) {
        std::perror("ptsname");
        return 1;
    }
    bool refused = false;
    const double check = MicrosecondsEach(
        [&] { refused = refused || kestrin::FindTerminalUse(device.st_rdev).has_value(); });
    const double open = MicrosecondsEach([&] {
        kestrin::PosixSerialPort port;
        refused = refused || !port.Open(slave);
    });
    std::printf("terminal check  %8.1f us%s\n", check, refused ? "  (refused!)" : "");
    std::printf("port open       %8.1f us\n", open);
    ::close(master);
    return 0;
}
