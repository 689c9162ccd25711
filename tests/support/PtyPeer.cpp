/*
 * Moves bytes through the master side of a pseudo-terminal, looping because one write or read may
 * carry only part of them. When a call moves nothing, both loops wait in poll for up to 10 ms and
 * try again, and both end once the master descriptor is negative.
 */
#include "PtyPeer.h"

#include <poll.h>
#include <unistd.h>

#include <array>

namespace kestrin::testing {

void PtyPeer::Send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (terminal_.Master() >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(terminal_.Master(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            pollfd p{.fd = terminal_.Master(), .events = POLLOUT, .revents = 0};
            ::poll(&p, 1, 10);
        }
    }
}

std::vector<std::uint8_t> PtyPeer::Receive(std::size_t count, std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (terminal_.Master() >= 0 && bytes.size() < count &&
           std::chrono::steady_clock::now() < deadline) {
        std::array<std::uint8_t, 512> buffer{};
        // Asks for no more than is still missing, so bytes beyond count stay queued for the next
        // call.
        const ssize_t n = ::read(terminal_.Master(), buffer.data(),
                                 std::min(buffer.size(), count - bytes.size()));
        if (n > 0) {
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
            continue;
        }
        pollfd p{.fd = terminal_.Master(), .events = POLLIN, .revents = 0};
        ::poll(&p, 1, 10);
    }
    return bytes;
}

} // namespace kestrin::testing
