// The far side of a pseudo-terminal, driven by the test itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "PseudoTerminal.h"

namespace kestrin::testing {

class PtyPeer {
public:
    bool Ok() const { return terminal_.Ok(); }
    const std::string& Path() const { return terminal_.Path(); }

    void Send(std::span<const std::uint8_t> bytes);
    // The next count bytes from the port, or fewer when they do not come within limit.
    std::vector<std::uint8_t> Receive(std::size_t count,
                                      std::chrono::milliseconds limit = std::chrono::seconds(2));
    // Drops the line: the port's writes and reads fail from now on.
    void HangUp() { terminal_.Close(); }

private:
    sim::PseudoTerminal terminal_;
};

} // namespace kestrin::testing
