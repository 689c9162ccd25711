// A whole read made of copies of a smaller chip's size is recognised; anything else is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageImages.h"
#include "chips/SmallerChip.h"

namespace kestrin {
namespace {

// Builds chip images from repeated random parts and checks which smaller chip kinds
// GuessSmallerChip names for them. Copies makes the repeats, WithByteChanged spoils one, and the
// table pairs each image with the expected period and kinds, a period of 0 meaning no guess.
std::vector<std::uint8_t> Copies(const std::vector<std::uint8_t>& part, int count) {
    std::vector<std::uint8_t> image;
    for (int k = 0; k < count; ++k) {
        image.insert(image.end(), part.begin(), part.end());
    }
    return image;
}

std::vector<std::uint8_t> WithByteChanged(std::vector<std::uint8_t> image, std::size_t at) {
    // Flipping one bit guarantees a different value whatever was there; at must lie inside the
    // image.
    image[at] ^= 0x01;
    return image;
}

TEST(SmallerChip, CopiesOfASmallerKindAreNamed) {
    using testing::RandomImage;
    struct Case {
        const char* Name;
        std::string_view Chip;
        std::vector<std::uint8_t> Image;
        std::int32_t Period; // 0: no guess
        std::vector<std::string_view> Kinds;
    };
    // Sixteen copies of 4 KiB also repeat every 8 KiB, and the smallest period, 4096, wins. A
    // single repeated value fits any period and so gives no guess. Changing byte 65535, the very
    // last, must be enough to reject the image.
    const Case cases[] = {
        {"eight copies of 8 KiB", "AT24C512", Copies(RandomImage(1, 8192), 8), 8192, {"AT24C64"}},
        {"two copies of 16 KiB", "AT24C256", Copies(RandomImage(2, 16384), 2), 16384, {"AT24C128"}},
        {"one-byte kinds of 128 bytes",
         "AT24C02",
         Copies(RandomImage(3, 128), 2),
         128,
         {"X24C01", "AT24C01A", "SDA2516"}},
        {"copies of 4 KiB are copies of 8 KiB too",
         "AT24C512",
         Copies(RandomImage(4, 4096), 16),
         4096,
         {"AT24C32"}},
        {"blank", "AT24C512", std::vector<std::uint8_t>(65536, 0xFF), 0, {}},
        {"one repeated value", "AT24C512", std::vector<std::uint8_t>(65536, 0x00), 0, {}},
        {"copies differing in one byte",
         "AT24C512",
         WithByteChanged(Copies(RandomImage(5, 8192), 8), 65535),
         0,
         {}},
        {"a whole chip", "AT24C512", RandomImage(6, 65536), 0, {}},
        {"the smallest kind", "X24C01", Copies(RandomImage(7, 64), 2), 0, {}},
    };
    for (const Case& c : cases) {
        // FindChip is dereferenced unchecked, so each name in the table has to be a known chip.
        const ChipParams& chip = FindChip(c.Chip)->Chip;
        const std::optional<SmallerChipGuess> guess = GuessSmallerChip(chip, c.Image);
        ASSERT_EQ(guess.has_value(), c.Period != 0) << c.Name;
        if (!guess) {
            continue;
        }
        EXPECT_EQ(guess->Period, c.Period) << c.Name;
        std::vector<std::string_view> kinds;
        for (const ChipParams* kind : guess->Kinds) {
            kinds.push_back(kind->ChipName);
        }
        // The vectors are compared in order, so the kinds must come in the table's sequence.
        EXPECT_EQ(kinds, c.Kinds) << c.Name;
    }
}

} // namespace
} // namespace kestrin
