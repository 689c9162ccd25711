// The Tolvane bridge as an I2C bus: each transaction as the bridge's frames on its link.
//
// The bridge never tells whether a device acknowledged, so every transaction ends `Sent` or with
// how the serial line failed; it cannot probe an address, and after a write it pauses for the
// chip's write cycle. A read keeps read commands in flight as its read-ahead says.
#pragma once

#include <chrono>
#include <cstdint>

#include "bridge/BridgeLink.h"
#include "i2c/I2cBus.h"

namespace kestrin {

// Between the two word-address bytes of a two-address-byte chip.
inline constexpr std::chrono::milliseconds WordAddressPause{1};

class BridgeBus final : public I2cBus {
public:
    // readAhead: the read commands a read keeps in flight, 1 (StrictReadAhead) to MaxReadAhead,
    // or AutomaticReadAhead: as many as the link has learned the bridge holds (ReadAheadDepth).
    BridgeBus(BridgeLink& link, std::int32_t readAhead) : link_(link), readAhead_(readAhead) {}

    BusAbilities Abilities() const override;
    // Start, the device's write address, the word address (two bytes with WordAddressPause
    // between them), the data, stop. The watch's progress comes before each data byte.
    [[nodiscard]] BusResult Write(std::uint8_t device, WordAddress word,
                                  std::span<const std::uint8_t> data,
                                  const BusWatch& watch = {}) override;
    // The watch's progress comes as each byte is handed over; a stop it asks for ends the bus
    // transaction with every reply in flight taken first. Done counts the bytes handed over,
    // each one confirmed (the automatic read-ahead holds replies back until the count of the
    // replies shows that none was lost).
    [[nodiscard]] BusResult Read(std::uint8_t device, WordAddress word,
                                 std::span<std::uint8_t> into, const BusWatch& watch = {}) override;
    // The bridge cannot address a device without data: Refused.
    [[nodiscard]] BusResult Probe(std::uint8_t device) override;
    // Waits until the stop has left the wire, then cycle.
    [[nodiscard]] BusResult AwaitWriteCycle(std::uint8_t device, Clock::Duration cycle) override;
    // Drops what the bridge still sends for an earlier run and waits for the line to be quiet.
    void BeginRun() override { link_.DiscardStaleInput(); }
    // The line must stay quiet for the adapter's latency: a byte arriving then answers no read
    // command of this run, and the bytes taken may have been shifted by it (TrailingReply).
    [[nodiscard]] BusResult EndReads() override;

private:
    BridgeLink& link_;
    std::int32_t readAhead_;
};

} // namespace kestrin
