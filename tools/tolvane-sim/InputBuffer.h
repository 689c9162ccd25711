// The bridge's small input buffer, in model time.
//
// The bridge holds at most capacity received bytes that it has not yet worked through; a byte
// that arrives while that many wait is lost (an overrun). It works through the bytes in order:
// a byte without a reply at once, a read command once it can hand its reply to its transmitter,
// that is once the previous reply has gone from the transmitter onto the wire
// (LineClock::TransmitterFree). Bytes that arrive at the same time (one piece without line
// timing) arrive one after the other: a byte without a reply with nothing ahead of it is worked
// through before the next arrives and takes no room, a read command stays until after that
// time, and so does every byte behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "ChipModel.h"

namespace kestrin::sim {

class InputBuffer {
public:
    explicit InputBuffer(std::size_t capacity) : capacity_(capacity) {}

    // A byte arrived at time t. True: it is held; false: the buffer was full and the byte is
    // lost. Bytes arrive in order of time.
    [[nodiscard]] bool Arrive(SimTime t);
    // The byte held last may be worked through from time t on, not at its arrival (a read
    // command waiting for the transmitter). It waits for the bytes ahead of it all the same.
    void Ready(SimTime t);
    std::uint64_t Overruns() const { return overruns_; }

private:
    std::size_t capacity_;
    struct Held {
        SimTime Worked; // when it is worked through
        bool Read;      // a read command: still held at that time
    };
    std::deque<Held> waiting_; // the bytes held, in order
    SimTime lastWorked_{};
    bool readyDue_ = false; // the byte held last has no time of its own yet
    std::uint64_t overruns_ = 0;
};

} // namespace kestrin::sim
