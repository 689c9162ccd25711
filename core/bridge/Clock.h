// Time and pauses, behind an interface so that tests run on a recorded virtual clock.
#pragma once

#include <chrono>

namespace kestrin {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    // Time since an arbitrary start, never going backwards.
    virtual Duration Now() = 0;
    // Blocks the calling thread for d.
    virtual void Sleep(Duration d) = 0;
};

// The steady clock of the machine and real sleeps, each to an absolute deadline with no timer
// slack, so that a pause ends on time.
class SystemClock final : public Clock {
public:
    Duration Now() override;
    void Sleep(Duration d) override;
};

// One system clock for the whole program; it holds no state.
Clock& TheSystemClock();

} // namespace kestrin
