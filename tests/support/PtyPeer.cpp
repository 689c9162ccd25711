#include "PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>

namespace kestrin::testing {

PtyPeer::PtyPeer() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 128> name{};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name.data(), name.size()) != 0) {
        HangUp();
        return;
    }
    path_ = name.data();
    heldSlave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer() {
    HangUp();
}

void PtyPeer::Send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            pollfd p{.fd = master_, .events = POLLOUT, .revents = 0};
            ::poll(&p, 1, 10);
        }
    }
}

std::vector<std::uint8_t> PtyPeer::Receive(std::size_t count, std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (master_ >= 0 && bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::array<std::uint8_t, 512> buffer{};
        const ssize_t n =
            ::read(master_, buffer.data(), std::min(buffer.size(), count - bytes.size()));
        if (n > 0) {
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
            continue;
        }
        pollfd p{.fd = master_, .events = POLLIN, .revents = 0};
        ::poll(&p, 1, 10);
    }
    return bytes;
}

void PtyPeer::HangUp() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (heldSlave_ >= 0) {
        ::close(heldSlave_);
        heldSlave_ = -1;
    }
}

std::optional<termios> PtyPeer::Settings() const {
    termios t{};
    if (heldSlave_ < 0 || ::tcgetattr(heldSlave_, &t) != 0) {
        return std::nullopt;
    }
    return t;
}

} // namespace kestrin::testing
