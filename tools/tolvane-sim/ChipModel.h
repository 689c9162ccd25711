// A serial EEPROM on the I2C bus, as its data sheet describes it to the bus master.
//
// The chip answers bus events (start, stop, a byte transmitted, a byte read) given with the time
// at which they happen on the bus. It models the device-address and block-select bits, one or
// two word-address bytes, the address counter rolling over at the end of memory, page writes
// that wrap inside the page, the X24C01's address-in-the-first-byte protocol, and the
// self-timed write cycle during which it acknowledges nothing. A lenient chip takes a bus access
// during its write cycle anyway and remembers how early it came.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrin::sim {

using SimTime = std::chrono::nanoseconds;

// Value on the bus when no device drives it: the pull-up gives all ones.
inline constexpr std::uint8_t IdleBusByte = 0xFF;
inline constexpr std::chrono::microseconds DefaultWriteCycle{5000};
inline constexpr std::chrono::microseconds PcfWriteCycle{10000};

enum class AddressScheme {
    WordInFirstByte, // X24C01: no device address, word address << 1 | R/W
    Standard,        // 1010 A2 A1 A0 R/W; block-select bits replace some of the address pins
    Sda,             // 1010 B1 B0 1 R/W: block-select bits in bits 2 and 3, bit 1 set
};

// The data-sheet facts of one chip kind that the model needs.
struct ChipModelParams {
    AddressScheme Scheme = AddressScheme::Standard;
    std::int32_t MemorySize = 0;
    int AddrBytes = 1;
    int PageBuffer = 1;         // bytes latched by one write; the address wraps inside the page
    std::uint8_t BlockMask = 0; // device-address bits that select a block of memory
    std::uint8_t Pins = 0;      // device-address bits the chip's address pins tie high
    // True: a sequential read wraps at the end of its block instead of running into the next.
    bool ReadWrapsInBlock = false;
    std::chrono::microseconds WriteCycle = DefaultWriteCycle;
    // True: the chip ignores the bus during its write cycle, as a real one does. False: it
    // answers, and the access is counted (TakeEarlyAccess).
    bool StrictWriteCycle = true;
};

// The pin bits that put a chip of this kind at the 7-bit bus address (0x50 for 0xA0), or
// nothing when its pins cannot: a bit that carries a block number or is fixed, or an X24C01,
// which has no device address.
std::optional<std::uint8_t> PinsFor(const ChipModelParams& chip, int busAddress);

class ChipModel {
public:
    // A chip with all cells erased (0xFF).
    explicit ChipModel(const ChipModelParams& params);

    // Replaces the contents: bytes beyond the memory are ignored, missing ones are 0xFF.
    void Load(std::span<const std::uint8_t> image);
    const std::vector<std::uint8_t>& Memory() const { return memory_; }
    const ChipModelParams& Params() const { return params_; }
    void SetWriteCycle(std::chrono::microseconds cycle) { params_.WriteCycle = cycle; }
    void SetStrictWriteCycle(bool strict) { params_.StrictWriteCycle = strict; }

    // Bus events. A start ends any transaction in progress (a write not yet stopped is
    // abandoned); a stop after written data starts the self-timed write cycle.
    void Start(SimTime t);
    void Stop(SimTime t);
    // A byte transmitted by the master; true when the chip acknowledges it.
    bool Transmit(std::uint8_t b, SimTime t);
    // A byte read by the master, who then acknowledges it (ack) or not. IdleBusByte when the
    // chip is not sending.
    std::uint8_t Receive(bool ack, SimTime t);

    bool Busy(SimTime t) const { return t < busyUntil_; }

    // Lenient chips: how long after the stop that started the write cycle the last access
    // during it came, once; nothing when there was none since the last call.
    std::optional<SimTime> TakeEarlyAccess();
    // Strict chips: likewise for the last access during the write cycle that was lost.
    std::optional<SimTime> TakeLostAccess();
    // Accesses during the write cycle that a lenient chip took.
    std::uint64_t EarlyAccesses() const { return earlyAccesses_; }
    // Bus events during the write cycle that a strict chip ignored: each one lost.
    std::uint64_t IgnoredAccesses() const { return ignoredAccesses_; }

private:
    enum class Phase { Idle, Address, WordHigh, WordLow, WriteData, ReadData };

    bool SelectedBy(std::uint8_t deviceAddress, int& block) const;
    // False when the chip ignores an access at time t because it is busy.
    bool Available(SimTime t);
    std::int32_t Wrap(std::int32_t address) const { return address & (params_.MemorySize - 1); }
    std::int32_t BlockLength() const;

    ChipModelParams params_;
    std::vector<std::uint8_t> memory_;
    Phase phase_ = Phase::Idle;
    int block_ = 0;
    int wordHigh_ = 0;
    std::int32_t counter_ = 0; // the chip's address counter
    std::int32_t pageStart_ = 0;
    std::int32_t dataBytes_ = 0; // data bytes of the write in progress
    std::vector<std::pair<std::int32_t, std::uint8_t>> latched_; // written, not yet programmed
    SimTime busyUntil_{};
    SimTime cycleStart_{};
    std::optional<SimTime> earlyAccess_;
    std::optional<SimTime> lostAccess_;
    std::uint64_t earlyAccesses_ = 0;
    std::uint64_t ignoredAccesses_ = 0;
};

} // namespace kestrin::sim
