// When bytes cross the serial line between the host and the bridge.
//
// Unmodelled, a byte counts as received when it was read and a reply is sent at once. Modelled,
// each byte takes ByteTime on the wire in each direction (115200 baud, 8 data bits, no parity,
// 2 stop bits), bytes queue behind one another, and a reply is delivered only when its last bit
// has arrived.
//
// A pseudo-terminal has no wire, so the host's output "drains" at once and a pause it takes after
// a write may start while, on a real line, its bytes would still be on the wire. The modelled
// line therefore replays each idle gap of the host (a gap of at least one byte time between two
// pieces of input, or between a reply and the next input) after the bytes before it have left
// the wire, as they would on a real port that the host drains before it pauses. Input that was
// already waiting when the previous piece was read continues it without a gap: the simulator
// reads no faster than the wire carries, so the host's bytes queue in the terminal meanwhile.
// A gap shorter than ShortestHostPause is no pause but the time the host takes to answer what it
// received: a host with commands still on the wire (reading ahead) does not drain first, so on
// a real port its next bytes follow the queued ones without a gap.
//
// A host that learns from the simulator when its bytes have crossed (WireDrainedPort) drains as
// on a real port: its gaps are taken as they come, with nothing replayed.
#pragma once

#include <chrono>
#include <cstddef>

#include "ChipModel.h"

namespace kestrin::sim {

// 11 bits (start, 8 data, 2 stop) at 115200 baud.
inline constexpr SimTime ByteTime{95486};
// The host's pauses on the line last a millisecond or more.
inline constexpr SimTime ShortestHostPause{500'000};

class LineClock {
public:
    explicit LineClock(bool modelled, bool hostDrains = false)
        : modelled_(modelled), hostDrains_(hostDrains) {}

    bool Modelled() const { return modelled_; }
    // A piece of input was read at time arrival; continuing: it was waiting already when the
    // piece before it was read.
    void ChunkArrived(SimTime arrival, bool continuing = false);
    // When the wire from the host has carried every byte taken so far.
    SimTime InputDone() const { return txFree_; }
    // Input that a host left behind when it closed the port has crossed the wire by time t: a
    // real port's close waits until it has.
    void InputFlushedBy(SimTime t);
    // The time at which the next byte of the current piece has been received completely.
    SimTime NextByte();
    // The time at which count reply bytes, sent after the command received at commandTime, have
    // arrived at the host.
    SimTime Reply(SimTime commandTime, std::size_t count);
    // From when the bridge can hand the next reply to its transmitter: once the last byte of
    // the previous reply has started on the wire. Unmodelled: at any time.
    SimTime TransmitterFree() const { return modelled_ ? rxFree_ - ByteTime : SimTime::min(); }
    // A reply was handed to the line at time t.
    void ReplyWritten(SimTime t);

private:
    bool modelled_;
    bool hostDrains_;
    SimTime chunkStart_{};
    SimTime txFree_{};    // host to bridge: the wire is free from here on
    SimTime rxFree_{};    // bridge to host
    SimTime lastEvent_{}; // last input read or reply written
};

} // namespace kestrin::sim
