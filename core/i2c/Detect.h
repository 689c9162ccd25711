// Which chip kind sits on a Linux I2C bus, told from reads alone: nothing is ever written.
//
// Three things are seen. The addresses a chip answers on give the blocks its device address
// carries (and an X24C01, which answers on every address). Reads with a one-byte word address
// tell whether the chip takes one word-address byte: a chip that does returns the same bytes for
// the same address every time, one that takes two does not (unless its contents repeat); only
// once that has ruled a one-byte chip out are two-byte reads sent. Reads at the kinds' block
// lengths tell where the address wraps around, i.e. how long a block is, where the contents
// differ from one place to the next. A blank chip (all bytes the same) tells neither: then the
// kinds that remain are all that can be said.
//
// Why those reads can never write: a write is a word address followed by data bytes and a stop.
// A read with a one-byte word address sends one byte and a repeated start; on any kind but the
// X24C01 that byte is all or the first half of a word address, never data. The X24C01 takes the
// first byte after the start as its own word address, so a word-address byte would be data to
// it: it is told apart first, by the addresses alone, and then no word address is sent at all. A
// two-byte read on a one-byte chip would send a data byte (and over SMBus calls a stop after
// it, which programs it), so it is only sent to a chip that has shown it is not a one-byte chip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "chips/ChipCatalogue.h"
#include "i2c/I2cBus.h"

namespace kestrin {

// The addresses probed: the EEPROM range 0x50 to 0x57 and 0x58 to 0x5F, where only an X24C01
// (which answers everywhere) can answer among the kinds.
std::vector<std::uint8_t> DetectAddresses();

// The reads of one word-address width at the examined address: Count bytes from word 0 twice,
// the second half of them on their own, and the same count at each wrap-around offset.
struct WidthReads {
    std::vector<std::uint8_t> First;  // from word 0
    std::vector<std::uint8_t> Again;  // from word 0 once more
    std::vector<std::uint8_t> Second; // from word Count / 2: the second half of First
    struct AtOffset {
        std::int32_t Offset = 0;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<AtOffset> Wraps; // ascending offsets
    bool Done() const { return !First.empty(); }
};

// What the probes saw.
struct DetectSightings {
    std::vector<std::uint8_t> Answering; // of DetectAddresses(), ascending
    // Addresses a kernel driver holds, not probed, ascending, with who holds each: taken as a
    // chip's where its kind needs them (at24 holds every block of the chip it serves).
    std::vector<std::pair<std::uint8_t, DriverHold>> Held;
    std::uint8_t Examined = 0; // the address the reads went to
    WidthReads OneByte;        // empty for an X24C01
    WidthReads TwoByte;        // empty unless OneByte ruled a one-byte chip out
};

// How many word-address bytes the reads showed.
enum class WidthFinding {
    NotRead,      // no reads (an X24C01, or the adapter cannot read that way)
    Unknown,      // the bytes read were all the same
    One,          // the one-byte reads agreed with each other
    Two,          // they did not, and the two-byte reads did
    Inconsistent, // neither agreed: the chip's answers change, or it is no EEPROM of the kinds
};
WidthFinding WidthOf(const DetectSightings& seen);

// Whether the one-byte reads leave a one-byte chip possible (and two-byte reads unsafe).
bool OneByteChipPossible(const WidthReads& oneByte);

// The block length the wrap-around reads of the width showed, or nothing when the bytes at word
// 0 are all the same or no reads were made.
std::optional<std::int32_t> BlockLengthOf(const WidthReads& reads,
                                          std::span<const std::int32_t> lengths);

// The block lengths of the kinds of that many word-address bytes that can wrap (powers of two),
// ascending: the offsets of the wrap-around reads, all but the largest.
std::vector<std::int32_t> BlockLengthsOf(std::span<const ChipParams* const> kinds,
                                         std::uint8_t wordBytes);

// A kind that fits what was seen, with the bus address of its block 0.
struct DetectedKind {
    const ChipParams* Kind = nullptr;
    std::optional<std::uint8_t> Address; // nothing for the X24C01
};

struct DetectProposal {
    std::vector<DetectedKind> Remaining; // in the order of the kinds given
    std::int32_t Blocks = 0;             // addresses the chip answers on
    WidthFinding Width = WidthFinding::NotRead;
    std::optional<std::int32_t> BlockLength; // as the wrap-around showed
    // True when the contents could not tell what the addresses leave open (a blank chip).
    bool ContentsSilent = false;
    // The one kind proposed, or nullptr when several remain or none.
    const DetectedKind* Proposed() const {
        return Remaining.size() == 1 ? &Remaining.front() : nullptr;
    }
};

// The kinds that fit what was seen: the chip at the examined address answers on every address
// of their blocks, takes their word-address width and has their block length, where the
// contents told these. Of the kinds that fit, those that explain the most answering addresses
// are kept: a chip with blocks is taken as one chip rather than as several smaller ones.
DetectProposal ProposeKinds(const DetectSightings& seen, std::span<const ChipParams* const> kinds);

enum class DetectStatus {
    Proposed,    // Proposal holds the kinds that remain
    NoChip,      // nothing answers (at the address asked for)
    Held,        // a kernel driver holds the examined address (Failure.Holder)
    CannotProbe, // the bus cannot tell which addresses answer (the bridge; SMBus without reads)
    Failed,      // the adapter failed (Failure, At)
};

struct DetectResult {
    DetectStatus Status = DetectStatus::Proposed;
    DetectSightings Seen;
    DetectProposal Proposal;
    BusResult Failure;
    std::uint8_t At = 0;
};

// Probes the bus and proposes the kind: the chip at address (0x50 to 0x57), or at the lowest
// address that answers there. Reads only.
[[nodiscard]] DetectResult DetectChip(I2cBus& bus, std::optional<std::uint8_t> address,
                                      std::span<const ChipParams* const> kinds);
// Of the built-in kinds.
[[nodiscard]] DetectResult DetectChip(I2cBus& bus, std::optional<std::uint8_t> address);

// The kinds' names, joined with ", ".
std::string KindNames(const DetectProposal& proposal);

} // namespace kestrin
