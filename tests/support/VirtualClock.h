// A clock whose time moves only when the program sleeps or waits; sleeps are recorded.
#pragma once

#include "LinkEvent.h"
#include "bridge/Clock.h"

namespace kestrin::testing {

class VirtualClock final : public Clock {
public:
    // Sleeps are appended to events when given.
    explicit VirtualClock(LinkEvents* events = nullptr) : events_(events) {}

    Duration Now() override { return now_; }
    void Sleep(Duration d) override;
    // Time passing without a pause of the program (a wait for input, say): not recorded.
    void Advance(Duration d) { now_ += d; }
    Duration Slept() const { return slept_; }
    // Sleeps from now on are appended to events.
    void RecordOn(LinkEvents* events) { events_ = events; }

private:
    LinkEvents* events_;
    Duration now_{};
    Duration slept_{};
};

} // namespace kestrin::testing
