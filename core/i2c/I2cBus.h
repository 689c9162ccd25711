// I2C transactions on a chip's bus, whatever carries them: the bridge's frames or an adapter the
// kernel drives (/dev/i2c-N).
//
// A transaction addresses one device by its 7-bit address, sends the word address the chip
// takes (none, one or two bytes) and then writes or reads data. A bus that hears the
// acknowledges says whether the device answered; the bridge never can, and its transactions end
// `Sent`.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "bridge/Clock.h"

namespace kestrin {

// How a transaction ended.
enum class BusStatus {
    Acknowledged,    // the device answered every byte
    Sent,            // done, on a bus that cannot tell whether anything answered
    NotAcknowledged, // the device did not answer (its address, or a byte after it)
    Held,            // a kernel driver holds the address (BusResult::Holder says who)
    Refused,         // the adapter cannot carry this transaction (BusResult::Why)
    Failed,          // the adapter or its driver reported an error (BusResult::Errno)
    Cancelled,       // the read's watch asked it to stop; the bus transaction was ended
    // The bridge's serial line: a frame was not written, no reply came to a read command, or a
    // byte came that no read command asked for (the replies may be shifted).
    SendFailed,
    ReceiveFailed,
    TrailingReply,
};

// Why an adapter cannot carry a transaction.
enum class BusRefusal {
    None,
    NoPlainI2c,      // the kind's addressing needs combined transfers the adapter lacks
    TwoAddressBytes, // two word-address bytes on an SMBus that has only byte-data calls
    NoWordAddress,   // a chip without a word address (X24C01) on SMBus calls that send one
    TooLong,         // more bytes than one message of the adapter carries
    CannotProbe,     // the bus cannot address a device without transferring data
};

// Who holds an address: the kernel driver's name (at24, ee1004; empty when unknown) and the
// device it is bound to in sysfs ("1-0050": the address's own, or for an address the driver took
// beside its own, as at24 takes the other blocks of a 24c16, the device it took it for).
struct DriverHold {
    std::string Driver;
    std::string Device;
    friend bool operator==(const DriverHold&, const DriverHold&) = default;
};

struct BusResult {
    BusStatus Status = BusStatus::Sent;
    std::int32_t Done = 0; // bytes written or read before it ended
    int Errno = 0;         // Failed, and NotAcknowledged where the driver gave one
    BusRefusal Why = BusRefusal::None;
    DriverHold Holder; // Held: who holds the address
};

// True when the transaction did what it was asked.
constexpr bool Succeeded(const BusResult& r) {
    return r.Status == BusStatus::Acknowledged || r.Status == BusStatus::Sent;
}

// The word address sent after the device address: Bytes of Value, high byte first.
struct WordAddress {
    std::uint8_t Bytes = 0; // 0 (the X24C01), 1 or 2
    std::uint16_t Value = 0;
    friend bool operator==(const WordAddress&, const WordAddress&) = default;
};

// What a bus can do, for the chip side to cut its transfers by.
struct BusAbilities {
    bool HearsAcknowledge = false; // false: every transaction ends Sent (the bridge)
    bool CanProbe = false;         // Probe addresses a device; false: the bridge
    // Most data bytes of one write and one read transaction after a word address of that many
    // bytes (index 0 to 2); 0: the adapter cannot address a chip that way.
    std::int32_t MaxWrite[3] = {0, 0, 0};
    std::int32_t MaxRead[3] = {0, 0, 0};
    // Why a word address of that many bytes cannot be used, where MaxWrite or MaxRead is 0.
    BusRefusal WriteRefusal[3] = {BusRefusal::None, BusRefusal::None, BusRefusal::None};
    BusRefusal ReadRefusal[3] = {BusRefusal::None, BusRefusal::None, BusRefusal::None};
};

// Looked at by a transaction between bytes: how many of its bytes are done, and (by a read)
// whether to stop.
struct BusWatch {
    std::function<void(std::int32_t done)> Progress; // may be empty
    std::function<bool()> StopRequested;             // may be empty
};

class I2cBus {
public:
    virtual ~I2cBus() = default;

    virtual BusAbilities Abilities() const = 0;

    // Start, the device's write address, the word address, the data, stop. Without data (the
    // address alone) only where the bus sends a message of its own for it.
    [[nodiscard]] virtual BusResult Write(std::uint8_t device, WordAddress word,
                                          std::span<const std::uint8_t> data,
                                          const BusWatch& watch = {}) = 0;
    // Without a word address: start, the device's read address, the reads. With one: start, the
    // write address, the word address, a repeated start, the read address, the reads. Every byte
    // read is acknowledged but the last; a stop ends it.
    [[nodiscard]] virtual BusResult Read(std::uint8_t device, WordAddress word,
                                         std::span<std::uint8_t> into,
                                         const BusWatch& watch = {}) = 0;
    // Whether a device answers at the address, with reads only (a one-byte read).
    [[nodiscard]] virtual BusResult Probe(std::uint8_t device) = 0;
    // After a write: waits out the chip's self-timed write cycle. A bus that can probe addresses
    // the device until it answers, at most WriteCycleLimit(cycle); another pauses for cycle and
    // ends Sent.
    [[nodiscard]] virtual BusResult AwaitWriteCycle(std::uint8_t device, Clock::Duration cycle) = 0;

    // Before a run of transactions (a phase of a job): a bus whose line may still carry answers
    // to an earlier run drops them.
    virtual void BeginRun() {}
    // After the last read of a run: whether the line stayed quiet behind it (a bus that carries
    // no stray bytes: always).
    [[nodiscard]] virtual BusResult EndReads() { return {}; }
};

// How long a chip may stay silent after a write before it is taken as gone.
constexpr Clock::Duration WriteCycleLimit(Clock::Duration cycle) {
    return cycle * 3;
}

} // namespace kestrin
