// What a link did, in order: frames written, drains, pauses.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "bridge/Clock.h"

namespace kestrin::testing {

// Bytes is filled only for a Frame and Pause only for a Sleep. The factories leave the other
// empty, so the defaulted equality can compare whole logs.
struct LinkEvent {
    enum class Kind { Frame, Drain, Sleep };
    Kind What = Kind::Frame;
    std::vector<std::uint8_t> Bytes; // Frame
    Clock::Duration Pause{};         // Sleep

    static LinkEvent Frame(std::vector<std::uint8_t> bytes) {
        return {Kind::Frame, std::move(bytes), {}};
    }
    static LinkEvent Drain() { return {Kind::Drain, {}, {}}; }
    static LinkEvent Sleep(Clock::Duration d) { return {Kind::Sleep, {}, d}; }

    friend bool operator==(const LinkEvent&, const LinkEvent&) = default;
};

// GoogleTest uses this to print events when a comparison fails.
std::ostream& operator<<(std::ostream& out, const LinkEvent& e);

using LinkEvents = std::vector<LinkEvent>;

} // namespace kestrin::testing
