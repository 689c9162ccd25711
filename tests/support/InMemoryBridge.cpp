/*
 * Puts a simulated bridge and chip behind a fake serial line. The constructor installs a callback
 * as the line's Peer, which feeds a written frame to the protocol byte by byte and queues the
 * replies for the host, at once or after the protocol's late delay. The callback captures this, so
 * the object must outlive every write to the line.
 */
#include "InMemoryBridge.h"

#include <gtest/gtest.h>

#include "DataSheets.h"
#include "LineClock.h"

namespace kestrin::testing {

namespace {
sim::ChipModelParams ParamsWith(const ChipParams& chip,
                                std::optional<std::chrono::microseconds> writeCycle) {
    sim::ChipModelParams params = sim::DataSheetOf(chip);
    if (writeCycle) {
        params.WriteCycle = *writeCycle;
    }
    return params;
}
} // namespace

InMemoryBridge::InMemoryBridge(FakeLine& line, const ChipParams& chip, sim::Faults faults,
                               std::optional<std::chrono::microseconds> writeCycle,
                               const std::string& path)
    : line_(line), chip_(ParamsWith(chip, writeCycle)), protocol_(chip_, faults) {
    line_.Devices[path] = FakeDevice{};
    line_.Peer = [this](std::span<const std::uint8_t> frame) {
        for (const std::uint8_t b : frame) {
            sim::SimTime at = line_.Clock.Now();
            if (wireTimed_) {
                // A byte starts when the wire is free or now, whichever is later: two bytes
                // written together at time 0 arrive after one and two byte times.
                wireFree_ = std::max(wireFree_, at) + sim::ByteTime;
                at = wireFree_;
            }
            const sim::Response response = protocol_.Feed(b, at);
            if (response.Late) {
                line_.SendLater(line_.Clock.Now() + protocol_.LateDelay(), response.Reply);
            } else {
                line_.ToHost.insert(line_.ToHost.end(), response.Reply.begin(),
                                    response.Reply.end());
            }
            if (response.HangUp) {
                line_.HungUp = true;
                // The rest of the frame never reaches the protocol.
                return;
            }
        }
    };
}

ConnectedBridge::ConnectedBridge(const ChipParams& busChip, sim::Faults faults)
    : bridge(line, busChip, faults) {
    EXPECT_EQ(link.ConnectBridge("/dev/ttyS0"), ConnectResult::Connected);
    clock.Advance(std::chrono::milliseconds(1)); // the set-up frame has left the wire
    line.Events.clear();
}

} // namespace kestrin::testing
