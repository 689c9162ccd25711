// A chip's bytes as I2C transactions: which device address and word address each byte has, and
// how a range is cut into transactions a bus can carry (the chip job, ChipJob.h, runs them).
//
// A read is cut at the chip's blocks and at the bus's longest read; a write at the chip's pages
// (page mode) or into single bytes, and at the bus's longest write, never across a page. Each
// write transaction is followed by the chip's write cycle, awaited by the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chips/ChipCatalogue.h"
#include "i2c/I2cBus.h"
#include "transfer/ChipTransfer.h"

namespace kestrin {

// Where byte i of the chip is on the bus.
struct ChipTarget {
    std::uint8_t Device = 0; // 7-bit address: the block's, and the X24C01's word address
    WordAddress Word;
    friend bool operator==(const ChipTarget&, const ChipTarget&) = default;
};
ChipTarget TargetOf(const ChipParams& chip, std::int32_t i);

// One transaction: Count bytes of the chip from First, addressed at Target.
struct BusPiece {
    ChipTarget Target;
    std::int32_t First = 0;
    std::int32_t Count = 0;
    friend bool operator==(const BusPiece&, const BusPiece&) = default;
};

std::vector<BusPiece> ReadPieces(const ChipParams& chip, ByteRange range, const BusAbilities& bus);
std::vector<BusPiece> WritePieces(const ChipParams& chip, ByteRange range, WriteMode mode,
                                  const BusAbilities& bus);

// Why the bus cannot read (or, with writing, also write) the kind, or nothing.
std::optional<BusRefusal> ChipRefusal(const ChipParams& chip, const BusAbilities& bus,
                                      bool writing);

// The write cycle a write transaction of the mode is followed by.
Clock::Duration WriteCycleOf(const ChipParams& chip, WriteMode mode);

} // namespace kestrin
