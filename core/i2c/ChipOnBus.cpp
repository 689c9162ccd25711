#include "i2c/ChipOnBus.h"

#include <algorithm>

#include "bridge/Frames.h"

namespace kestrin {

namespace {

std::size_t WordBytesOf(const ChipParams& chip) {
    return KindGroupOf(chip) == KindGroup::X24C01 ? 0 : std::min<std::size_t>(AddrBytes(chip), 2);
}

// Cuts the range at every multiple of unit (0: none) and into pieces of at most most bytes.
std::vector<BusPiece> Cut(const ChipParams& chip, ByteRange range, std::int32_t unit,
                          std::int32_t most) {
    std::vector<BusPiece> pieces;
    for (std::int32_t first = range.First; first <= range.Last;) {
        std::int32_t end = std::min(range.End(), first + std::max(most, 1));
        if (unit > 0) {
            end = std::min(end, (first / unit + 1) * unit);
        }
        pieces.push_back({TargetOf(chip, first), first, end - first});
        first = end;
    }
    return pieces;
}

} // namespace

ChipTarget TargetOf(const ChipParams& chip, std::int32_t i) {
    if (KindGroupOf(chip) == KindGroup::X24C01) {
        return {static_cast<std::uint8_t>(i & 0x7F), {}};
    }
    const std::int32_t unit = BlockLength(chip);
    const auto b = static_cast<std::uint8_t>(i / unit);
    return {
        static_cast<std::uint8_t>(DeviceWriteAddress(chip, b) >> 1),
        {static_cast<std::uint8_t>(WordBytesOf(chip)), static_cast<std::uint16_t>(i - unit * b)}};
}

std::vector<BusPiece> ReadPieces(const ChipParams& chip, ByteRange range, const BusAbilities& bus) {
    return Cut(chip, range, BlockLength(chip), bus.MaxRead[WordBytesOf(chip)]);
}

std::vector<BusPiece> WritePieces(const ChipParams& chip, ByteRange range, WriteMode mode,
                                  const BusAbilities& bus) {
    const std::int32_t page =
        mode == WriteMode::Page ? std::max<std::int32_t>(chip.PageSize, 1) : 1;
    return Cut(chip, range, page, std::min(page, bus.MaxWrite[WordBytesOf(chip)]));
}

std::optional<BusRefusal> ChipRefusal(const ChipParams& chip, const BusAbilities& bus,
                                      bool writing) {
    const std::size_t w = WordBytesOf(chip);
    if (bus.MaxRead[w] == 0) {
        return bus.ReadRefusal[w];
    }
    if (writing && bus.MaxWrite[w] == 0) {
        return bus.WriteRefusal[w];
    }
    return std::nullopt;
}

Clock::Duration WriteCycleOf(const ChipParams& chip, WriteMode mode) {
    return mode == WriteMode::Page ? Clock::Duration(PageDelay(chip))
                                   : Clock::Duration(chip.ByteCycle);
}

} // namespace kestrin
