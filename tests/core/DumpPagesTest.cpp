/*
 * Fixes the text layout in which a chip's bytes are shown, eight to a line, as hex pairs and as
 * characters. The text is itself the store: WritePageByte replaces characters at computed
 * positions and ReadPageByte parses them back, so one shifted column would change the data read.
 * The tests therefore check positions and line ends literally, then write through the active page
 * and compare text, values and caret. BlankPages gives each test its own three pages filled with
 * FF. The last test covers the Windows-1251 table in both directions.
 */
#include "dump/DumpPages.h"
#include "dump/Cp1251.h"

#include <gtest/gtest.h>

#include "PageImages.h"

#include <random>
#include <vector>

namespace kestrin {
namespace {

using testing::BlankPages;

TEST(DumpPages, CellPositions) {
    EXPECT_EQ(HexCellPos(0), 6);
    EXPECT_EQ(CharCellPos(0), 36);
    EXPECT_EQ(HexCellPos(7), 27);
    EXPECT_EQ(CharCellPos(7), 43);
    EXPECT_EQ(HexCellPos(9), 55);
    EXPECT_EQ(CharCellPos(9), 83);
    EXPECT_EQ(HexCellPos(65535), 8191 * 46 + 27);
}

TEST(DumpPages, SmallChipLayout) {
    std::vector<int> progress;
    DumpPages pages = BlankPages(128, [&](int p) { progress.push_back(p); });
    for (const PageText& page : pages.Pages()) {
        // 128 bytes make 16 lines; 16 * 46 - 2 = 734, because the last line has no CR LF.
        EXPECT_EQ(page.Length(), 734);
        EXPECT_EQ(page.Text().substr(0, 44),
                  "0000: FF FF FF FF FF FF FF FF   |   \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
        EXPECT_EQ(page.Text().substr(44, 2), "\r\n");
        EXPECT_EQ(page.Text().substr(15 * 46, 5), "0078:");
        EXPECT_NE(page.Text().back(), '\n');
        EXPECT_EQ(page.SelStart(), HexCellPos(0)); // on the first digit of 0000
        EXPECT_EQ(page.SelLength(), 0);
    }
    EXPECT_EQ(progress,
              (std::vector<int>{0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93}));
}

TEST(DumpPages, LargestChipLayout) {
    DumpPages pages = BlankPages(65536);
    const PageText& page = pages.Page(2);
    // 65536 / 8 = 8192 lines, and 8192 * 46 - 2 = 376830.
    EXPECT_EQ(page.Length(), 376830);
    EXPECT_EQ(page.Text().substr(8191 * 46, 5), "FFF8:");
    EXPECT_EQ(page.Text().substr(8190 * 46 + 44, 2), "\r\n");
}

// Beyond 64 KiB the offsets take five digits in place of the blank after the colon; the cells
// keep their columns, and the lines up to FFF8 are those of the 64 KiB page.
TEST(DumpPages, OffsetsAboveFFFFHaveFiveDigits) {
    const struct {
        std::int32_t line;
        std::string_view text;
    } cases[] = {
        {0, "0000: FF FF FF FF FF FF FF FF   |   \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
        {8191, "FFF8: FF FF FF FF FF FF FF FF   |   \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
        {8192, "10000:FF FF FF FF FF FF FF FF   |   \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
        {16383, "1FFF8:FF FF FF FF FF FF FF FF   |   \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
        {32767, "3FFF8:FF FF FF FF FF FF FF FF   |   \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
    };
    DumpPages pages = BlankPages(262144);
    PageText& page = pages.Page(1);
    EXPECT_EQ(page.Length(), PageLength(262144));
    for (const auto& c : cases) {
        EXPECT_EQ(BuildPageLine(c.line), c.text) << c.line;
        EXPECT_EQ(page.Text().substr(static_cast<std::size_t>(c.line) * LineStride, LineWidth),
                  c.text)
            << c.line;
    }
    // The 2 taken off is the CR LF that follows line FFF8 in the longer page; the 64 KiB page ends
    // without one.
    EXPECT_EQ(BlankPages(65536).Page(0).Text(), page.Text().substr(0, 65536 / 8 * 46 - 2));
    WritePageByte(page, 0x3FFFF, 0x41);
    EXPECT_EQ(page.Text().substr(32767 * 46 + 27, 2), "41");
    EXPECT_EQ(ReadPageByte(page, 0x3FFFF).Value, 0x41);
    EXPECT_EQ(ByteOfPosition(32767 * 46 + 43), 0x3FFFF);
    EXPECT_EQ(ByteOfPosition(8192 * 46 + 5), std::nullopt); // the colon
}

TEST(DumpPages, WriteShowsDisplayCharacterAndPair) {
    struct Case {
        std::uint8_t value;
        const char* pair;
        char display;
    };
    // 00, 1E and 1F share one display character, while 20 and the higher values here show as
    // themselves. The character column thus cannot tell the low codes apart; only the hex pair
    // holds the value.
    const Case cases[] = {{0x00, "00", '\x1F'}, {0x1E, "1E", '\x1F'}, {0x1F, "1F", '\x1F'},
                          {0x20, "20", ' '},    {0xA5, "A5", '\xA5'}, {0xFF, "FF", '\xFF'},
                          {0x41, "41", 'A'}};
    DumpPages pages = BlankPages(256);
    for (const Case& c : cases) {
        WritePageByte(pages.ActivePage(), 9, c.value);
        const std::string& text = pages.Page(0).Text();
        EXPECT_EQ(text.substr(55, 2), c.pair);
        EXPECT_EQ(text[83], c.display);
        // A write leaves the caret just behind the pair: 55 + 2 = 57.
        EXPECT_EQ(pages.Page(0).SelStart(), 57);
        EXPECT_EQ(ReadPageByte(pages.ActivePage(), 9).Value, c.value);
        EXPECT_EQ(pages.Page(0).SelStart(), 57); // the read leaves the caret alone
    }
}

// Reading the bytes, one or all, leaves the caret and the selection as they were; a page
// shorter than the chip reads as blank (FF) past the end of its text.
TEST(DumpPages, ReadingLeavesTheSelectionAndReadsBlankPastTheText) {
    DumpPages pages = BlankPages(256);
    PageText& page = pages.Page(0);
    WritePageByte(page, 1, 0x12);
    WritePageByte(page, 255, 0x34);
    // Set after the writes, since each write moves the caret. The length is 18 - 9 = 9, the pairs
    // of bytes 1 to 3 with the blank behind each.
    page.SetSelStart(HexCellPos(1));
    page.SetSelLength(HexCellPos(4) - HexCellPos(1));
    const std::vector<std::uint8_t> all = PageBytes(page, 256);
    EXPECT_EQ(all[1], 0x12);
    EXPECT_EQ(all[255], 0x34);
    EXPECT_EQ(ReadPageByte(page, 255).Value, 0x34);
    EXPECT_EQ(page.SelStart(), HexCellPos(1));
    EXPECT_EQ(page.SelLength(), HexCellPos(4) - HexCellPos(1));

    // The text cut inside the pair of byte 255, then before the line of bytes 248 to 255.
    for (const std::int32_t length : {HexCellPos(255) + 1, HexCellPos(248) - 6}) {
        PageText shorter;
        shorter.SetSelText(
            std::string_view(page.Text()).substr(0, static_cast<std::size_t>(length)));
        const std::vector<std::uint8_t> bytes = PageBytes(shorter, 256);
        EXPECT_EQ(bytes[1], 0x12) << length;
        EXPECT_EQ(bytes[255], BlankByte) << length;
        EXPECT_EQ(ReadPageByte(shorter, 255).Value, BlankByte) << length;
        // Valid is what separates a missing or half pair from a real FF, since both read as the
        // same value.
        EXPECT_FALSE(ReadPageByte(shorter, 255).Valid) << length;
        EXPECT_EQ(ReadPageByte(shorter, 247).Value, 0xFF) << length;
    }
}

TEST(DumpPages, ReadAcceptsBothCases) {
    DumpPages pages = BlankPages(256);
    for (const char* pair : {"a5", "A5", "a5"}) {
        PageText& page = pages.Page(0);
        page.SetSelStart(HexCellPos(3));
        page.SetSelLength(2);
        // Two characters replace two, as typing over a pair would, so the later positions do not
        // move.
        page.SetSelText(pair);
        const PageByte b = ReadPageByte(pages.ActivePage(), 3);
        EXPECT_EQ(b.Value, 0xA5);
        EXPECT_TRUE(b.Valid);
        // Pair keeps the digits as they stand in the text, while Value is the same for either
        // case. The length is given because the two characters need not be followed by a
        // terminator.
        EXPECT_EQ(std::string(b.Pair.data(), 2), pair);
    }
}

TEST(DumpPages, OnlyTheActivePageChanges) {
    DumpPages pages = BlankPages(256);
    // A copy, not a reference, which would follow later changes and make the comparison pass by
    // itself.
    const std::string blank = pages.Page(0).Text();
    pages.SetTabIndex(1);
    WritePageByte(pages.ActivePage(), 0, 0x12);
    EXPECT_EQ(pages.Page(0).Text(), blank);
    EXPECT_EQ(pages.Page(2).Text(), blank);
    EXPECT_EQ(pages.Page(1).Text().substr(6, 2), "12");
}

// A tab index outside the three pages never leaves the pages without an active one: the
// selection stays where it was, so a transfer or a file always has a real page to work on.
TEST(DumpPages, TabIndexOutsideThePagesKeepsTheSelection) {
    DumpPages pages = BlankPages(256);
    pages.SetTabIndex(1);
    for (const int outside : {-1, 3, 5}) {
        pages.SetTabIndex(outside);
        EXPECT_EQ(pages.TabIndex(), 1) << outside;
        EXPECT_EQ(&pages.ActivePage(), &pages.Page(1)) << outside;
    }
    WritePageByte(pages.ActivePage(), 0, 0x34);
    EXPECT_EQ(pages.Page(1).Text().substr(6, 2), "34");
}

// Random byte writes keep every position of the layout and read back as written.
TEST(DumpPages, RandomWritesKeepLayout) {
    DumpPages pages = BlankPages(2048);
    const std::string blank = pages.Page(0).Text();
    // A fixed seed gives the same writes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // A plain model of the chip, starting at FF like the blank page. Where an offset comes up more
    // than once, the last write counts in both.
    std::vector<int> image(2048, 0xFF);
    for (int n = 0; n < 20000; ++n) {
        const auto i = static_cast<std::int32_t>(rng() % 2048);
        const auto v = static_cast<std::uint8_t>(rng());
        WritePageByte(pages.ActivePage(), i, v);
        image[static_cast<std::size_t>(i)] = v;
    }
    const std::string& text = pages.Page(0).Text();
    ASSERT_EQ(text.size(), blank.size());
    for (std::size_t p = 0; p < text.size(); ++p) {
        const auto col = static_cast<std::int32_t>(p % LineStride);
        // Columns that a write may change: the two digits of each group of three from 6 to 29, and
        // the characters from 36 to 43. Column 8 gives (8 - 6) % 3 = 2, the blank between pairs,
        // and must stay as it was, like the offsets, the bar and the line ends.
        const bool cell = (col >= 6 && col < 30 && (col - 6) % 3 != 2) || (col >= 36 && col < 44);
        if (!cell) {
            ASSERT_EQ(text[p], blank[p]) << "position " << p;
        }
    }
    for (std::int32_t i = 0; i < 2048; ++i) {
        ASSERT_EQ(ReadPageByte(pages.ActivePage(), i).Value, image[static_cast<std::size_t>(i)]);
        ASSERT_EQ(text[static_cast<std::size_t>(CharCellPos(i))],
                  DisplayChar(static_cast<std::uint8_t>(image[static_cast<std::size_t>(i)])));
    }
}

TEST(Cp1251, RoundTripsEveryCode) {
    // An int counter, because an 8-bit one would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        const char16_t u = Cp1251ToUnicode(static_cast<std::uint8_t>(code));
        // Passing for all 256 codes means that no two share a Unicode character, so text can go to
        // the screen and back without loss.
        EXPECT_EQ(UnicodeToCp1251(u), code);
    }
    EXPECT_EQ(Cp1251ToUnicode(0xFF), u'я');
    EXPECT_EQ(Cp1251ToUnicode(0xC0), u'А');
    EXPECT_EQ(Cp1251ToUnicode(0xB9), u'№');
    EXPECT_EQ(UnicodeToCp1251(U'€'), 0x88);
    // A character outside the code page gives no value rather than a substitute byte.
    EXPECT_EQ(UnicodeToCp1251(U'ä'), std::nullopt);
}

} // namespace
} // namespace kestrin
