// What a Copy puts beside the bytes, what a Paste writes, letter case in a text search, and how
// addresses are written.
#include "dump/AddressText.h"
#include "dump/Cp1251.h"
#include "dump/PageEdit.h"

#include <gtest/gtest.h>

#include "PageImages.h"

namespace kestrin {
namespace {

// Each byte equals its own index, so an offset in the tests below is also the value found there.
// The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
std::vector<std::uint8_t> EveryValue() {
    std::vector<std::uint8_t> bytes(256);
    for (int v = 0; v < 256; ++v) {
        bytes[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
    }
    return bytes;
}

// The text of a Copy alone pastes back every byte value on the side it was copied from.
TEST(Clipboard, CopiedTextPastesBackEveryValueOnItsSide) {
    const std::vector<std::uint8_t> all = EveryValue();
    for (const PageSide side : {PageSide::Hex, PageSide::Characters}) {
        // Passing nullopt for the copied bytes forces the paste to rebuild them from the text
        // alone; with bytes present the text would not be put to the test.
        const PasteSource pasted = BytesToPaste(std::nullopt, CopiedText(all, 0, 256, side), side);
        EXPECT_EQ(pasted.Status, PasteStatus::Ok);
        EXPECT_EQ(pasted.Bytes, all) << (side == PageSide::Hex ? "hex" : "characters");
    }
    // Offset 0x41 and length 3 cover the bytes 41, 42 and 43.
    EXPECT_EQ(CopiedText(all, 0x41, 3, PageSide::Characters), U"ABC");
    EXPECT_EQ(CopiedText(all, 0x05, 1, PageSide::Characters), U"\x05"); // the byte, not its glyph
    EXPECT_EQ(CopiedText(all, 0xDE, 2, PageSide::Hex), U"DE DF");
}

TEST(Clipboard, PasteTakesOurBytesFirstThenTheTextAsItsSideReadsIt) {
    struct Case {
        const char* Name;
        // Absent when the clipboard holds only text. The {} in the cases below is such an absent
        // value, not an empty list of bytes.
        std::optional<std::vector<std::uint8_t>> Copied;
        std::u32string Text;
        PageSide Side;
        PasteStatus Status;
        std::vector<std::uint8_t> Bytes;
    };
    const std::vector<std::uint8_t> dead = {'D', 'E', 'A', 'D'};
    // In the first case the text read as hex would give the two bytes DE AD, so the four expected
    // bytes prove that the copied ones win. On the hex side white space is dropped before digits
    // are paired: "Add 1" becomes ADD1, then AD and D1. Three digits leave one over and the whole
    // paste is refused.
    const Case cases[] = {
        {"our bytes on the hex side", dead, U"DEAD", PageSide::Hex, PasteStatus::Ok, dead},
        {"our bytes on the character side",
         std::vector<std::uint8_t>{0xDE, 0xAD},
         U"DE AD",
         PageSide::Characters,
         PasteStatus::Ok,
         {0xDE, 0xAD}},
        {"hex-looking text as characters",
         {},
         U"CAFE",
         PageSide::Characters,
         PasteStatus::Ok,
         {'C', 'A', 'F', 'E'}},
        {"spaces are characters",
         {},
         U"12 34",
         PageSide::Characters,
         PasteStatus::Ok,
         {'1', '2', ' ', '3', '4'}},
        {"Cyrillic", {}, U"\u0416\u0451", PageSide::Characters, PasteStatus::Ok, {0xC6, 0xB8}},
        {"outside Windows-1251", {}, U"\u00E4", PageSide::Characters, PasteStatus::NotCp1251, {}},
        {"pairs on the hex side",
         {},
         U"ca fe\n12",
         PageSide::Hex,
         PasteStatus::Ok,
         {0xCA, 0xFE, 0x12}},
        {"odd digits", {}, U"ABC", PageSide::Hex, PasteStatus::OddDigits, {}},
        {"digits apart on the hex side",
         {},
         U"Add 1",
         PageSide::Hex,
         PasteStatus::Ok,
         {0xAD, 0xD1}},
        {"words on the hex side", {}, U"Hello", PageSide::Hex, PasteStatus::NotHex, {}},
        {"a wide digit is no digit", {}, U"\uFF11\uFF12", PageSide::Hex, PasteStatus::NotHex, {}},
        {"nothing", {}, U"", PageSide::Characters, PasteStatus::Empty, {}},
        {"white space on the hex side", {}, U" \n", PageSide::Hex, PasteStatus::Empty, {}},
    };
    for (const Case& c : cases) {
        const PasteSource pasted = BytesToPaste(c.Copied, c.Text, c.Side);
        EXPECT_EQ(pasted.Status, c.Status) << c.Name;
        // For a refused or empty paste the expected list is empty, so no part of the text read
        // before the fault may be handed back.
        EXPECT_EQ(pasted.Bytes, c.Bytes) << c.Name;
    }
}

TEST(Clipboard, TextSearchIgnoresCaseOfLatinAndCyrillicLetters) {
    // Every code's small letter is a code whose Unicode character is the lowercase of the code's.
    for (int v = 0; v < 256; ++v) {
        const auto code = static_cast<std::uint8_t>(v);
        // Lowering twice must equal lowering once, otherwise two codes for the same letter could
        // fail to meet in a search.
        EXPECT_EQ(Cp1251Lower(Cp1251Lower(code)), Cp1251Lower(code)) << v;
    }
    // No single offset fits: 0xC0 to 0xE0 is 0x20 as in Latin, 0xA8 to 0xB8 is 0x10, 0xA5 to 0xB4
    // is 0x0F and 0xB2 to 0xB3 is 1. The last three pairs are codes that must stay as they are.
    const std::pair<std::uint8_t, std::uint8_t> pairs[] = {
        {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDF, 0xFF}, {0xA8, 0xB8}, {0x80, 0x90},
        {0xA5, 0xB4}, {0xB2, 0xB3}, {0xAF, 0xBF}, {'1', '1'},   {0xE0, 0xE0}, {0xB5, 0xB5}};
    for (const auto& [upper, lower] : pairs) {
        EXPECT_EQ(Cp1251Lower(upper), lower) << int(upper);
    }
    DumpPages pages = testing::BlankPages(128);
    PageText& page = pages.Page(0);
    // The first pair sets the type to int and char, so 0xC6 may be held as a negative char; the
    // cast to an unsigned byte restores 0xC6.
    for (const auto& [i, v] : {std::pair{0x20, 'S'}, {0x21, 'n'}, {0x40, 0xC6}, {0x41, 0xF3}}) {
        WritePageByte(page, i, static_cast<std::uint8_t>(v));
    }
    // Both letters differ in case from the stored "Sn", so the exact search that follows finds
    // nothing.
    EXPECT_EQ(FindText(page, 128, "sN", 0, TextCase::Ignore), 0x20);
    EXPECT_EQ(FindText(page, 128, "sN", 0, TextCase::Match), std::nullopt);
    // The page holds C6 F3 and the search asks for E6 D3. Both lower to E6 F3, so case is ignored
    // on the page and in the searched text alike.
    EXPECT_EQ(FindText(page, 128, "\xE6\xD3", 0, TextCase::Ignore), 0x40); // жУ
}

TEST(AddressText, FourDigitsUpTo64KiBThenAsManyAsTheLastAddressNeeds) {
    struct Case {
        std::int32_t Address;
        std::int32_t ChipSize;
        const char* Text;
    };
    // The width comes from the chip's last address, with four digits as the least. For 131072
    // bytes that address is 0x1FFFF, five digits, so address 0 is written 00000; for 65536 it is
    // FFFF and four are enough.
    const Case cases[] = {
        {0, 128, "0000"},          {0x7F, 128, "007F"},  {0x1F0, 2048, "01F0"},
        {0xFFFF, 65536, "FFFF"},   {0, 131072, "00000"}, {0x1FFFF, 131072, "1FFFF"},
        {0x10000, 65536, "10000"}, // past the chip: all its digits still shown
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressText(c.Address, c.ChipSize), c.Text) << c.Text;
    }
}

} // namespace
} // namespace kestrin
