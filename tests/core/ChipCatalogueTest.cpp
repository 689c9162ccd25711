/*
 * Holds the built-in chip table to its rules from two sides: the raw list of lines, with
 * separators between groups in menu order, and the list of chips alone that CatalogueChips()
 * gives. Size, page, block bits and delays are tied together by arithmetic, so an edited row that
 * breaks one relation fails under its own chip name. FindChip, KindGroupOf and BlockLength are
 * then compared with literal values. The tests change nothing they share, so they need no order
 * among themselves.
 */
#include "chips/ChipCatalogue.h"

#include <gtest/gtest.h>

#include <bit>

#include <string>
#include <vector>

namespace kestrin {
namespace {

TEST(ChipCatalogue, MenuOrderWithSeparators) {
    const std::vector<std::string> expected = {
        "X24C01",      "-",          "AT24C01A",   "AT24C02",  "AT24C04",  "AT24C08A", "AT24C16A",
        "-",           "SDA2516",    "SDA2526",    "SDA2546",  "SDA2586",  "SDA3526",  "-",
        "24E16/25E16", "AT24C32",    "AT24C64",    "AT24C128", "AT24C256", "AT24C512", "-",
        "PCF8582-C2",  "PCF8594-C2", "PCF8598-C2", "-",        "AT24CM01", "24xx1025", "AT24CM02"};
    std::vector<std::string> actual;
    for (const CatalogueLine& line : ChipCatalogue) {
        // A separator becomes a dash whatever its Chip holds, so only real chips are compared by
        // name.
        actual.emplace_back(line.Kind == LineKind::Separator ? "-" : line.Chip.ChipName);
    }
    EXPECT_EQ(actual, expected);
    // ASSERT rather than EXPECT, since front() and back() below are undefined on an empty list.
    ASSERT_EQ(CatalogueChips().size(), static_cast<std::size_t>(ChipCount));
    EXPECT_EQ(CatalogueChips().front()->Chip.ChipName, "X24C01");
    EXPECT_EQ(CatalogueChips().back()->Chip.ChipName, "AT24CM02");
}

// The catalogue's own rules, checked entry by entry.
TEST(ChipCatalogue, EveryEntryKeepsTheRules) {
    // With as many chips as ChipCount, all in range and none repeated, the kinds must fill 0 to
    // ChipCount - 1 without a gap. The range is asserted first because ChipKind indexes this
    // vector.
    std::vector<bool> kindSeen(ChipCount, false);
    for (const CatalogueLine* line : CatalogueChips()) {
        const ChipParams& c = line->Chip;
        SCOPED_TRACE(std::string(c.ChipName));
        ASSERT_GE(c.ChipKind, 0);
        ASSERT_LT(c.ChipKind, ChipCount);
        EXPECT_FALSE(kindSeen[static_cast<std::size_t>(c.ChipKind)]) << "kind used twice";
        kindSeen[static_cast<std::size_t>(c.ChipKind)] = true;
        EXPECT_EQ(BlockCount(c) * BlockLength(c), c.ChipSize);
        EXPECT_EQ(c.ChipSize % c.PageSize, 0);
        EXPECT_EQ(c.ChipSize % 16, 0);
        EXPECT_GE(c.ChipSize, 128);
        EXPECT_LE(c.ChipSize, 262144);
        // One set bit means a power of two, which lets whole address bits select blocks without
        // leaving part of the range empty.
        EXPECT_EQ(std::popcount(static_cast<unsigned>(c.ChipSize)), 1);
        const bool sda = KindGroupOf(c) == KindGroup::Sda;
        EXPECT_EQ(line->Picture, sda ? WiringPicture::Sda : WiringPicture::Standard);
        EXPECT_EQ(c.PageWriteAllowed, sda ? 0 : 1);
        if (sda) {
            EXPECT_EQ(c.PageSize, 1);
        }
        // The word address reaches 256 bytes or 64 KiB; the rest is blocks in the device address,
        // in bits 1 to 3 (the SDA kinds' bit 1 is fixed), one bit for each doubling.
        const std::int32_t reach = AddrBytes(c) == 1 ? 256 : 65536;
        // With one address byte, 1024 bytes give 1024 / 256 = 4 blocks; with two, 262144 / 65536
        // is also 4. A chip within reach counts as one block, even at 128 bytes.
        EXPECT_EQ(BlockCount(c), c.ChipSize > reach ? c.ChipSize / reach : 1);
        // The mask strips the permitted bits and whatever remains is an error: for an SDA kind,
        // 0x02 & ~0x0C leaves 0x02 and fails.
        EXPECT_EQ(c.BlockBits & ~(sda ? 0x0C : DeviceAddressBits), 0);
        EXPECT_EQ(c.BusPins, 0) << "the default bus address is 0xA0";
        EXPECT_LE(c.PageSize, BlockLength(c)) << "a page never spans two blocks";
        EXPECT_EQ(c.PageCycle, KindGroupOf(c) == KindGroup::Pcf ? PcfPageDelay : StandardPageDelay);
        EXPECT_EQ(c.ByteCycle, StandardByteDelay);
    }
}

TEST(ChipCatalogue, BlockLengthByKind) {
    // A chip within its address reach is one block as long as the chip; beyond that the length
    // stops at 256 or 65536. 24E16/25E16 gives 2048 because it takes two address bytes.
    const std::vector<std::pair<std::string, int>> cases = {
        {"X24C01", 128},       {"AT24C01A", 128},   {"SDA2516", 128},    {"AT24C02", 256},
        {"AT24C16A", 256},     {"SDA3526", 256},    {"PCF8598-C2", 256}, {"AT24C32", 4096},
        {"AT24C64", 8192},     {"AT24C128", 16384}, {"AT24C256", 32768}, {"AT24C512", 65536},
        {"24E16/25E16", 2048}, {"AT24CM01", 65536}, {"24xx1025", 65536}, {"AT24CM02", 65536}};
    for (const auto& [name, length] : cases) {
        const CatalogueLine* line = FindChip(name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_EQ(BlockLength(line->Chip), length) << name;
    }
    // An unknown name gives null, not a default chip, so callers have to test the result before
    // using it.
    EXPECT_EQ(FindChip("AT24C03"), nullptr);
}

// The groups by kind number, as the engines and the simulator's address schemes expect them.
TEST(ChipCatalogue, KindGroups) {
    // A group is not one run of kind numbers: TwoByte goes on at 19 after the Pcf kinds, so a
    // plain range test on the number would misplace 19 to 22.
    const std::vector<std::pair<std::vector<int>, KindGroup>> groups = {
        {{0}, KindGroup::X24C01},
        {{1, 2, 3, 4, 5}, KindGroup::OneByte24C},
        {{6, 7, 8, 9, 10}, KindGroup::Sda},
        {{11, 12, 13, 14, 15, 19, 20, 21, 22}, KindGroup::TwoByte},
        {{16, 17, 18}, KindGroup::Pcf}};
    std::size_t checked = 0;
    for (const auto& [kinds, group] : groups) {
        for (const int kind : kinds) {
            for (const CatalogueLine* line : CatalogueChips()) {
                if (line->Chip.ChipKind == kind) {
                    EXPECT_EQ(KindGroupOf(line->Chip), group) << line->Chip.ChipName;
                    ++checked;
                }
            }
        }
    }
    // The table lists 1 + 5 + 5 + 9 + 3 = 23 kinds. A kind absent from the catalogue, or a new one
    // not listed here, makes the totals differ.
    EXPECT_EQ(checked, static_cast<std::size_t>(ChipCount));
    EXPECT_EQ(PageDelay(FindChip("PCF8594-C2")->Chip), PcfPageDelay);
    EXPECT_EQ(PageDelay(FindChip("AT24C512")->Chip), StandardPageDelay);
}

TEST(ChipCatalogue, DefaultAndSpecialEntries) {
    const CatalogueLine* def = FindChip(DefaultChipName);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Chip.ChipSize, 256);
    const ChipParams e16 = FindChip("24E16/25E16")->Chip;
    EXPECT_EQ(e16.ChipKind, 19);
    EXPECT_EQ(AddrBytes(e16), 2);
    EXPECT_EQ(e16.PageSize, 8);
    // The X24C01's page is four bytes (its address counter rolls over inside four).
    EXPECT_EQ(FindChip("X24C01")->Chip.PageSize, 4);
    EXPECT_EQ(PictureFileName(WiringPicture::Standard), "kestrin_1.jpg");
    EXPECT_EQ(PictureFileName(WiringPicture::Sda), "kestrin_2.jpg");
}

} // namespace
} // namespace kestrin
