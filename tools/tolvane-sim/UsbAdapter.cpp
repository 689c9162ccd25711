/*
 * Queues bytes from the bridge in packets stamped with a release time, which Add sets, NextRelease
 * reports and TakeDue compares with the caller's clock.
 */
#include "UsbAdapter.h"

#include <algorithm>

namespace kestrin::sim {

void UsbAdapter::Add(std::uint8_t byte, SimTime arrival) {
    arrival = std::max(arrival, lastArrival_);
    lastArrival_ = arrival;
    // A byte that arrives when the timer has expired starts the next packet.
    if (packets_.empty() || packets_.back().Bytes.size() == PacketSize ||
        arrival >= packets_.back().Release) {
        // With latency 0 the release equals the arrival, so the next byte opens another packet.
        packets_.push_back(Packet{{}, arrival + latency_});
    }
    Packet& packet = packets_.back();
    packet.Bytes.push_back(byte);
    if (packet.Bytes.size() == PacketSize) {
        // At 16 ms latency, a packet begun at 0 and filled at 5 ms leaves at 5.
        packet.Release = std::min(packet.Release, arrival);
    }
}

std::optional<SimTime> UsbAdapter::NextRelease() const {
    if (packets_.empty()) {
        return std::nullopt;
    }
    return packets_.front().Release;
}

std::vector<std::uint8_t> UsbAdapter::TakeDue(SimTime now) {
    std::vector<std::uint8_t> due;
    // Release times never fall along the queue, so the first packet not due ends the search.
    while (!packets_.empty() && packets_.front().Release <= now) {
        due.insert(due.end(), packets_.front().Bytes.begin(), packets_.front().Bytes.end());
        packets_.pop_front();
    }
    return due;
}

} // namespace kestrin::sim
