/*
 * Times one-byte exchanges over a pseudo-terminal, with the calling thread on the terminal's path
 * and a second thread answering on the master side. Both ends run in this process, so the mean
 * includes the thread switches. An eventfd ends the answering thread, which is joined before the
 * descriptors close.
 */
#include "RawRoundTrip.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <thread>

#include "PseudoTerminal.h"

namespace kestrin::bench {

std::chrono::duration<double, std::micro> RawRoundTrip(int count) {
    sim::PseudoTerminal terminal;
    if (!terminal.Ok()) {
        // A zero duration stands for "no terminal could be made".
        return {};
    }
    const int master = terminal.Master();
    const int host = ::open(terminal.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode matters here: with line buffering a lone reply byte would wait for a newline, and
    // with echo the answerer would receive its own replies.
    termios t{};
    ::tcgetattr(host, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(host, TCSANOW, &t);
    const int stop = ::eventfd(0, EFD_CLOEXEC);

    std::thread answerer([&] {
        std::array<unsigned char, 64> buffer{};
        while (true) {
            std::array<pollfd, 2> fds{pollfd{master, POLLIN, 0}, pollfd{stop, POLLIN, 0}};
            ::poll(fds.data(), fds.size(), -1);
            // The stop event is never read, so it stays ready once signalled; it is tested first,
            // before any pending bytes.
            if (fds[1].revents != 0) {
                return;
            }
            const ssize_t n = ::read(master, buffer.data(), buffer.size());
            for (ssize_t k = 0; k < n; ++k) {
                // Command 0x23 comes back as 0xDC.
                const unsigned char reply = buffer[static_cast<std::size_t>(k)] ^ 0xFF;
                [[maybe_unused]] const ssize_t w = ::write(master, &reply, 1);
            }
        }
    });

    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) {
        const unsigned char command = 0x23;
        [[maybe_unused]] const ssize_t w = ::write(host, &command, 1);
        pollfd p{host, POLLIN, 0};
        ::poll(&p, 1, 1000);
        unsigned char reply = 0;
        [[maybe_unused]] const ssize_t r = ::read(host, &reply, 1);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // An eventfd takes an 8-byte count.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(stop, &one, sizeof one);
    answerer.join();
    ::close(stop);
    ::close(host);
    return std::chrono::duration<double, std::micro>(elapsed) / count;
}

} // namespace kestrin::bench
