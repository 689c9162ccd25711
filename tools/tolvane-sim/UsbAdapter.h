// The host's USB serial adapter between the bridge's wire and the host, in model time.
//
// The adapter collects the bytes that arrive from the bridge into a packet of at most
// PacketSize bytes and hands the packet to the host when its latency timer expires (the latency
// after the packet's first byte arrived) or at once when the packet is full, whichever is first.
// Bytes keep their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "ChipModel.h"

namespace kestrin::sim {

class UsbAdapter {
public:
    // A full-speed packet of 64 bytes less the two status bytes the adapter puts in front.
    static constexpr std::size_t PacketSize = 62;

    explicit UsbAdapter(SimTime latency) : latency_(latency) {}

    // A byte arrived from the bridge at time arrival. A byte never arrives before the one
    // ahead of it: an earlier time counts as the time of the byte ahead.
    void Add(std::uint8_t byte, SimTime arrival);
    // When the next packet goes to the host; nothing while no byte is held.
    std::optional<SimTime> NextRelease() const;
    // The bytes of every packet due by time now, in order.
    std::vector<std::uint8_t> TakeDue(SimTime now);

private:
    struct Packet {
        std::vector<std::uint8_t> Bytes;
        SimTime Release{};
    };

    SimTime latency_;
    std::deque<Packet> packets_; // the last one still fills while not full and not yet due
    SimTime lastArrival_{};
};

} // namespace kestrin::sim
