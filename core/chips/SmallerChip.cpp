#include "chips/SmallerChip.h"

#include <algorithm>

namespace kestrin {

namespace {

// Compares the image with itself shifted by one period: for 8 bytes and period 4, bytes 4 to 7
// against 0 to 3.
bool RepeatsEvery(std::span<const std::uint8_t> image, std::size_t period) {
    return period < image.size() && image.size() % period == 0 &&
           std::equal(image.begin() + static_cast<std::ptrdiff_t>(period), image.end(),
                      image.begin());
}

} // namespace

std::optional<SmallerChipGuess> GuessSmallerChip(const ChipParams& chip,
                                                 std::span<const std::uint8_t> image) {
    if (image.empty() ||
        std::ranges::all_of(image, [&](std::uint8_t v) { return v == image[0]; })) {
        return std::nullopt;
    }
    std::vector<std::int32_t> sizes;
    for (const CatalogueLine* line : CatalogueChips()) {
        if (AddrBytes(line->Chip) == AddrBytes(chip) && line->Chip.ChipSize < chip.ChipSize) {
            sizes.push_back(line->Chip.ChipSize);
        }
    }
    std::ranges::sort(sizes);
    for (const std::int32_t size : sizes) {
        if (!RepeatsEvery(image, static_cast<std::size_t>(size))) {
            continue;
        }
        SmallerChipGuess guess{.Period = size, .Kinds = {}};
        for (const CatalogueLine* line : CatalogueChips()) {
            if (AddrBytes(line->Chip) == AddrBytes(chip) && line->Chip.ChipSize == size) {
                guess.Kinds.push_back(&line->Chip);
            }
        }
        return guess;
    }
    return std::nullopt;
}

} // namespace kestrin
