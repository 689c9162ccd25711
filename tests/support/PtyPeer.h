// The far side of a pseudo-terminal, driven by the test itself.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrin::testing {

class PtyPeer {
public:
    PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;
    ~PtyPeer();

    bool Ok() const { return master_ >= 0; }
    const std::string& Path() const { return path_; }

    void Send(std::span<const std::uint8_t> bytes);
    // The next count bytes from the port, or fewer when they do not come within limit.
    std::vector<std::uint8_t> Receive(std::size_t count,
                                      std::chrono::milliseconds limit = std::chrono::seconds(2));
    // Drops the line: the port's writes and reads fail from now on.
    void HangUp();
    // The terminal's settings, as the port left them.
    std::optional<termios> Settings() const;

private:
    int master_ = -1;
    int heldSlave_ = -1;
    std::string path_;
};

} // namespace kestrin::testing
