#include "WireDrainedPort.h"

#include <thread>

#include "bridge/Clock.h"

namespace kestrin::sim {

namespace {

// How often Drain looks whether the simulator has taken the bytes; it reads a few bytes ahead
// of the wire, so this is well inside the time the last of them needs to cross.
constexpr std::chrono::microseconds DrainPoll{20};

} // namespace

void WireDrainedPort::Purge() {
    port_->Purge();
    written_ = sim_.InputCrossed().Bytes;
}

bool WireDrainedPort::Write(std::span<const std::uint8_t> bytes) {
    const bool written = port_->Write(bytes);
    written_ += bytes.size();
    return written;
}

void WireDrainedPort::Drain() {
    port_->Drain();
    Clock& clock = TheSystemClock();
    PtySimulator::InputCrossing crossed = sim_.InputCrossed();
    Clock::Duration progress = clock.Now();
    while (crossed.Bytes < written_ && clock.Now() - progress < DrainLimit) {
        std::this_thread::sleep_for(DrainPoll);
        const PtySimulator::InputCrossing now = sim_.InputCrossed();
        if (now.Bytes != crossed.Bytes) {
            progress = clock.Now();
        }
        crossed = now;
    }
    clock.Sleep(crossed.LastAt - clock.Now());
}

} // namespace kestrin::sim
