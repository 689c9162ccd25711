// The simulator's bridge and chip behind a fake serial port, on the virtual clock: transfers
// run single-threaded, in virtual time, with the chip's write cycle timed on that clock.
#pragma once

#include <optional>

#include "BridgeProtocol.h"
#include "ChipModel.h"
#include "FakeSerialPort.h"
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

private:
    FakeLine& line_;
    sim::ChipModel chip_;
    sim::BridgeProtocol protocol_;
};

} // namespace kestrin::testing
