// The simulator's bridge and chip behind a fake serial port, on the virtual clock: transfers
// run single-threaded, in virtual time, with the chip's write cycle timed on that clock.
#pragma once

#include <optional>

#include "BridgeProtocol.h"
#include "ChipModel.h"
#include "FakeSerialPort.h"
#include "VirtualClock.h"
#include "bridge/BridgeLink.h"
#include "chips/ChipCatalogue.h"

namespace kestrin::testing {

class InMemoryBridge {
public:
    // Registers path as a serial device on line and answers every frame written to it.
    InMemoryBridge(FakeLine& line, const ChipParams& chip, sim::Faults faults = {},
                   std::optional<std::chrono::microseconds> writeCycle = std::nullopt,
                   const std::string& path = "/dev/ttyS0");
    InMemoryBridge(const InMemoryBridge&) = delete;
    InMemoryBridge& operator=(const InMemoryBridge&) = delete;

    sim::ChipModel& Chip() { return chip_; }
    sim::BridgeProtocol& Protocol() { return protocol_; }
    // Each byte reaches the chip once it has crossed a 115200 8N2 wire behind the bytes before
    // it, rather than when it was written: a host whose writes and drains take no time (a
    // pseudo-terminal, a buffering USB adapter) meets the chip as on a real line.
    void TimeBytesOnWire() { wireTimed_ = true; }

private:
    FakeLine& line_;
    bool wireTimed_ = false;
    sim::SimTime wireFree_{};
    sim::ChipModel chip_;
    sim::BridgeProtocol protocol_;
};

// A chip on the in-memory bridge and a link to it, connected; the line records every event after
// the set-up frame, on the virtual clock.
class ConnectedBridge {
public:
    explicit ConnectedBridge(const ChipParams& busChip, sim::Faults faults = {});
    ConnectedBridge(const ConnectedBridge&) = delete;
    ConnectedBridge& operator=(const ConnectedBridge&) = delete;

    VirtualClock clock;
    FakeLine line{clock, RecordSleeps{}};
    InMemoryBridge bridge;
    BridgeLink link{std::make_unique<FakeSerialPort>(line), clock};
};

} // namespace kestrin::testing
