/*
 * Prints link events as text for test messages, and lets a sleep pass at once by moving the
 * virtual time on.
 */
#include "VirtualClock.h"

#include <iomanip>

namespace kestrin::testing {

std::ostream& operator<<(std::ostream& out, const LinkEvent& e) {
    switch (e.What) {
    case LinkEvent::Kind::Frame:
        out << "frame";
        for (const std::uint8_t b : e.Bytes) {
            // The width holds for one output only, so it is set again for each byte.
            out << ' ' << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
                << static_cast<int>(b) << std::dec;
        }
        return out;
    case LinkEvent::Kind::Drain:
        return out << "drain";
    case LinkEvent::Kind::Sleep:
        return out << "sleep "
                   << std::chrono::duration_cast<std::chrono::microseconds>(e.Pause).count()
                   << " us";
    }
    return out;
}

void VirtualClock::Sleep(Duration d) {
    if (events_ != nullptr) {
        events_->push_back(LinkEvent::Sleep(d));
    }
    // Advance moves now_ alone, so slept_ counts just the recorded pauses.
    now_ += d;
    slept_ += d;
}

} // namespace kestrin::testing
