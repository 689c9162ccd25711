// A read that looks like a smaller chip: a chip's address counter rolls over at the end of its
// own memory, so a read of a larger kind with the same word-address bytes gives copies of it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chips/ChipCatalogue.h"

namespace kestrin {

struct SmallerChipGuess {
    std::int32_t Period = 0;              // the image repeats every Period bytes
    std::vector<const ChipParams*> Kinds; // the kinds of that size, in menu order
};

// When image, a whole read of chip, is not one repeated byte value and repeats exactly with the
// size of a smaller kind with the same number of word-address bytes: the smallest such size and
// its kinds. Nothing otherwise (a blank chip among them).
std::optional<SmallerChipGuess> GuessSmallerChip(const ChipParams& chip,
                                                 std::span<const std::uint8_t> image);

} // namespace kestrin
