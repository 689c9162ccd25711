// Byte-range commands on a page and the undo journal, on real page texts; checksums judged by
// Python's zlib.
#include "dump/PageEdit.h"
#include "dump/PageKeys.h"
#include "dump/UndoJournal.h"

#include <gtest/gtest.h>

#include "PageImages.h"
#include "TestFiles.h"

namespace kestrin {
namespace {

using testing::BlankPages;
using testing::RandomBytes;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::TempFolder;
using testing::WriteFileBytes;

// The last address is 0x7F; the cases that end at or run past the page end count on it.
constexpr std::int32_t SmallChip = 128;

// Takes int so that hex literals and characters can stand in one list without narrowing errors;
// each value is cut to its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// Writes straight to the page with no undo step recorded. There is no range check here, so the
// caller keeps first + bytes.size() within the chip.
void WriteAll(PageText& page, std::int32_t first, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        WritePageByte(page, first + static_cast<std::int32_t>(k), bytes[k]);
    }
}

TEST(PageEdit, ParseHexTextAndAddresses) {
    struct HexCase {
        std::string Text;
        HexTextStatus Status;
        std::vector<std::uint8_t> Bytes;
    };
    // White space is dropped before digits are paired, so "A B" is the one byte AB and "12 3"
    // counts as three digits. A character that is no hex digit outweighs an odd count: "Hello" has
    // five characters and is NotHex. The 0x prefix is refused here, though addresses may carry it.
    const HexCase hexCases[] = {
        {"DE AD be ef", HexTextStatus::Ok, Bytes({0xDE, 0xAD, 0xBE, 0xEF})},
        {"DEADBEEF", HexTextStatus::Ok, Bytes({0xDE, 0xAD, 0xBE, 0xEF})},
        {"0A 1B\n2c\t3D\r\n", HexTextStatus::Ok, Bytes({0x0A, 0x1B, 0x2C, 0x3D})},
        {"A B", HexTextStatus::Ok, Bytes({0xAB})},
        {"", HexTextStatus::Empty, {}},
        {" \n ", HexTextStatus::Empty, {}},
        {"ABC", HexTextStatus::OddDigits, {}},
        {"12 3", HexTextStatus::OddDigits, {}},
        {"Hello", HexTextStatus::NotHex, {}},
        {"0x12", HexTextStatus::NotHex, {}},
    };
    for (const HexCase& c : hexCases) {
        const HexText parsed = ParseHexText(c.Text);
        EXPECT_EQ(parsed.Status, c.Status) << c.Text;
        EXPECT_EQ(parsed.Bytes, c.Bytes) << c.Text;
    }
    // Addresses are hex with or without 0x, and spaces around them are ignored. A bare prefix, a
    // sign and nine digits, more than 32 bits can hold, give no address.
    const std::pair<std::string, std::optional<std::int32_t>> addressCases[] = {
        {"1F0", 0x1F0},
        {"0x1f0", 0x1F0},
        {" FFFF ", 0xFFFF},
        {"0", 0},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"12G", std::nullopt},
        {"-1", std::nullopt},
        {"123456789", std::nullopt},
    };
    for (const auto& [text, address] : addressCases) {
        EXPECT_EQ(ParseAddress(text), address) << text;
    }
}

TEST(PageEdit, FindFromTheCaretWrappingOnce) {
    DumpPages pages = BlankPages(SmallChip);
    PageText& page = pages.Page(0);
    WriteAll(page, 0x10, Bytes({0xDE, 0xAD, 0xBE, 0xEF}));
    WriteAll(page, 0x40, Bytes({0xDE, 0xAD, 0xBE, 0xEF}));
    WriteAll(page, 0x7E, Bytes({0x12, 0x34}));
    WriteAll(page, 0x20, Bytes({'S', 'N', ':', '4', '2'}));
    const std::string before = page.Text();
    struct Case {
        std::string Name;
        std::vector<std::uint8_t> Needle;
        std::int32_t From;
        std::optional<std::int32_t> Found;
    };
    // A match at From itself counts. From 0x41 the match at 0x40 has been passed, so the search
    // goes round to 0x10; a From equal to the chip size does the same. The last needle consists of
    // the blank value FF and is one byte too long, so it must not match by running round the page
    // end.
    const Case cases[] = {
        {"at the caret", Bytes({0xDE, 0xAD}), 0x10, 0x10},
        {"after the caret", Bytes({0xDE, 0xAD, 0xBE, 0xEF}), 0x11, 0x40},
        {"wraps to the start", Bytes({0xDE, 0xAD}), 0x41, 0x10},
        {"ending at the last byte", Bytes({0x12, 0x34}), 0, 0x7E},
        {"from past the end", Bytes({0x12, 0x34}), SmallChip, 0x7E},
        {"not found", Bytes({0xDE, 0xAF}), 0, std::nullopt},
        {"longer than the page", std::vector<std::uint8_t>(SmallChip + 1, 0xFF), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindBytes(page, SmallChip, c.Needle, c.From), c.Found) << c.Name;
    }
    // Text is matched against the character cells: case counts, and the placeholder of 0x12
    // is not the byte.
    EXPECT_EQ(FindText(page, SmallChip, "SN:42", 0x30), 0x20);
    EXPECT_EQ(FindText(page, SmallChip, "sn:42", 0), std::nullopt);
    // The byte 0x12 at 0x7E is shown as the placeholder 0x1F and 0x34 as the character 4, so this
    // needle matches what the cells show, not the bytes.
    EXPECT_EQ(FindText(page, SmallChip, "\x1F\x34", 0), 0x7E);
    EXPECT_EQ(FindText(page, SmallChip, "\x12", 0), std::nullopt);
    EXPECT_EQ(page.Text(), before); // searching writes nothing
}

TEST(PageEdit, FillPasteAndCopyText) {
    DumpPages pages = BlankPages(SmallChip);
    PageText& page = pages.Page(0);
    // Both ends of the range belong to it: 5 to 9 is five bytes, with one entry in the step for
    // each.
    const UndoStep fill = FillBytes(page, 5, 9, 0x00);
    EXPECT_EQ(fill.size(), 5u);
    // A row holds eight bytes: the pairs of bytes 4 to 7, the separator, then the character cells
    // of bytes 0 to 4, which the fill has not touched.
    EXPECT_EQ(page.Text().substr(HexCellPos(4), 23), "FF 00 00 00   |   \xFF\xFF\xFF\xFF\xFF");
    EXPECT_EQ(page.Text().substr(HexCellPos(8), 8), "00 00 FF");
    EXPECT_EQ(page.Text().substr(CharCellPos(5), 3), "\x1F\x1F\x1F");

    // Pasted pairs are written uppercase; a paste past the end is cut there.
    PasteResult pasted = PasteBytes(page, SmallChip, 0x7D, ParseHexText("ab cd ef 01 02").Bytes);
    EXPECT_TRUE(pasted.Cut);
    EXPECT_EQ(pasted.Written, 3);
    EXPECT_EQ(page.Text().substr(HexCellPos(0x7D), 8), "AB CD EF");
    pasted = PasteBytes(page, SmallChip, 0, Bytes({1, 2}));
    EXPECT_FALSE(pasted.Cut);
    EXPECT_EQ(pasted.Written, 2);

    const std::vector<std::uint8_t> bytes = PageBytes(page, SmallChip);
    // Sixteen pairs to a line, with a line break between lines and none at the end. A count that
    // reaches past the page is cut, so 5 bytes from 0x7E give two pairs, and a count of 0 gives an
    // empty text.
    EXPECT_EQ(HexLines(bytes, 0, 18), "01 02 FF FF FF 00 00 00 00 00 FF FF FF FF FF FF\n"
                                      "FF FF");
    EXPECT_EQ(HexLines(bytes, 0x7E, 5), "CD EF");
    EXPECT_EQ(HexLines(bytes, 3, 0), "");
}

// The page text after a sequence of typing, paste, fill, undo and redo, byte for byte.
TEST(UndoJournal, UndoAndRedoRestoreThePageTextExactly) {
    DumpPages pages = BlankPages(SmallChip);
    PageText& page = pages.Page(0);
    // A lowercase pair as an Intel HEX import leaves it, and a typed control code.
    page.SetSelStart(HexCellPos(3));
    page.SetSelLength(2);
    page.SetSelText("a5");
    CellEditor editor;
    page.SetSelStart(CharCellPos(9));
    (void)ApplyKeystroke(editor, page, SmallChip, {KeyUnmapped, 0x1B});

    // The journal starts after the preparations above, so undo can go back to the lowercase pair
    // and the control code but not beyond them.
    UndoJournal journal;
    std::vector<std::string> texts{page.Text()};
    const auto record = [&](auto&& edit) {
        // The revision has to be read before the edit runs. Reading it inside the call to Record
        // would not do, as C++ leaves the order in which arguments are evaluated open.
        const std::uint64_t revision = page.Revision();
        journal.Record(page, revision, edit(), EditKind::Fill);
        texts.push_back(page.Text());
    };
    record([&] { // typing over the lowercase pair
        page.SetSelStart(HexCellPos(3));
        // Write is optional and is dereferenced unchecked, so the keystroke has to be one that
        // changes a cell, as a digit on a hex pair does.
        return UndoStep{*ApplyKeystroke(editor, page, SmallChip, {KeyUnmapped, '7'}).Write};
    });
    record([&] { return PasteBytes(page, SmallChip, 8, Bytes({0x41, 0x42})).Step; });
    record([&] { return FillBytes(page, 0, SmallChip - 1, 0x00); });
    record([&] { // typing in the character area
        page.SetSelStart(CharCellPos(20));
        return UndoStep{*ApplyKeystroke(editor, page, SmallChip, {KeyUnmapped, 'z'}).Write};
    });
    // Each record call is one step, however many bytes it writes; the fill of all 128 bytes counts
    // once.
    ASSERT_EQ(journal.UndoSteps(), 4u);

    // texts holds the starting text and one after each of the four edits, so undoing from state n
    // must give texts[n - 1], down to texts[0].
    for (std::size_t n = texts.size() - 1; n > 0; --n) {
        ASSERT_TRUE(journal.Undo(page));
        EXPECT_EQ(page.Text(), texts[n - 1]) << "undo to " << n - 1;
    }
    EXPECT_FALSE(journal.Undo(page));
    // Byte values alone could not bring these back: the pair returns in lowercase and the cell
    // holds the typed control code itself, so undo has to restore the characters of the cells.
    EXPECT_EQ(page.Text().substr(HexCellPos(3), 2), "a5");
    EXPECT_EQ(page.Text()[static_cast<std::size_t>(CharCellPos(9))], '\x1B');
    for (std::size_t n = 1; n < texts.size(); ++n) {
        ASSERT_TRUE(journal.Redo(page));
        EXPECT_EQ(page.Text(), texts[n]) << "redo to " << n;
    }
    EXPECT_FALSE(journal.Redo(page));

    // A new edit after an undo drops what could be redone.
    ASSERT_TRUE(journal.Undo(page));
    // The fill of zeros is still in place after the undo, so 0x11 changes byte 0 and makes a real
    // step.
    record([&] { return FillBytes(page, 0, 0, 0x11); });
    EXPECT_FALSE(journal.CanRedo(page));
    // A fill that changes nothing is no step.
    const std::size_t steps = journal.UndoSteps();
    record([&] { return FillBytes(page, 0, 0, 0x11); });
    EXPECT_EQ(journal.UndoSteps(), steps);
}

// A chip read, an open or a chip choice writes the page outside the journal, which then forgets.
TEST(UndoJournal, ForgetsWhenThePageIsReplaced) {
    DumpPages pages = BlankPages(SmallChip);
    PageText& page = pages.Page(0);
    UndoJournal journal;
    const auto fill = [&](std::uint8_t value) {
        // Read before FillBytes, as the journal is to be given the revision the page had ahead of
        // the edit.
        const std::uint64_t revision = page.Revision();
        journal.Record(page, revision, FillBytes(page, 0, 7, value), EditKind::Fill);
    };
    fill(0x55);
    ASSERT_TRUE(journal.CanUndo(page));
    WritePageByte(page, 100, 0x12); // as a read or an open does
    EXPECT_FALSE(journal.CanUndo(page));
    // Nothing told the journal of the write at 100; it has to notice from the page it is handed.
    // Undo then refuses and leaves the page alone, so the 55 stays.
    EXPECT_FALSE(journal.Undo(page));
    EXPECT_EQ(page.Text().substr(HexCellPos(0), 2), "55");

    // Forgetting does not disable the journal: a new edit starts a fresh history. Its undo leaves
    // a step to redo, which the rebuilt page must then refuse.
    fill(0x66);
    ASSERT_TRUE(journal.Undo(page));
    // The reference page is used again after the rebuild, so clearing and building have to keep
    // the page object itself.
    ClearPages(pages); // a chip choice rebuilds the pages
    BuildBlankPages(pages, SmallChip, {});
    const std::string blank = page.Text();
    EXPECT_FALSE(journal.Redo(page));
    EXPECT_EQ(page.Text(), blank);
}

TEST(UndoJournal, KeepsAThousandSteps) {
    // The chip has to be larger than MaxSteps + 5, since each step below fills a byte of its own.
    constexpr std::int32_t Chip = 2048;
    DumpPages pages = BlankPages(Chip);
    PageText& page = pages.Page(0);
    const std::string blank = page.Text();
    UndoJournal journal;
    const std::int32_t steps = static_cast<std::int32_t>(UndoJournal::MaxSteps) + 5;
    for (std::int32_t n = 0; n < steps; ++n) {
        const std::uint64_t revision = page.Revision();
        // The letters run from 0x61 to 0x7A and are never FF, so counting FF later tells exactly
        // which bytes were undone.
        journal.Record(page, revision,
                       FillBytes(page, n, n, static_cast<std::uint8_t>('a' + n % 26)),
                       EditKind::Fill);
    }
    EXPECT_EQ(journal.UndoSteps(), UndoJournal::MaxSteps);
    // Runs until Undo returns false, which happens once the kept steps are used up.
    while (journal.Undo(page)) {
    }
    // The five oldest steps stay; every later byte is back to FF.
    const std::vector<std::uint8_t> bytes = PageBytes(page, Chip);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "abcde\xFF");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xFF), Chip - 5);
}

TEST(PageEdit, ComparePagesAndStepThroughDifferences) {
    DumpPages pages = BlankPages(SmallChip);
    EXPECT_TRUE(ComparePages(pages.Page(0), pages.Page(1), SmallChip).empty());
    EXPECT_EQ(NextDifference({}, 0, true), std::nullopt);
    WritePageByte(pages.Page(0), 3, 0x00);
    WritePageByte(pages.Page(0), 0x40, 0x00);
    WritePageByte(pages.Page(1), 0x7F, 0x00);
    // The same byte as a lowercase pair is no difference.
    WritePageByte(pages.Page(0), 9, 0xAB);
    // Putting the pair in through the selection keeps its lowercase spelling, while WritePageByte
    // on the other page stores the value.
    pages.Page(1).SetSelStart(HexCellPos(9));
    pages.Page(1).SetSelLength(2);
    pages.Page(1).SetSelText("ab");
    const std::vector<std::int32_t> differences =
        ComparePages(pages.Page(0), pages.Page(1), SmallChip);
    // A difference counts whichever page was changed, and the addresses come in ascending order.
    EXPECT_EQ(differences, std::vector<std::int32_t>({3, 0x40, 0x7F}));
    // Each entry is start, forward, expected. The start itself is never the answer unless nothing
    // else is left, and it need not be a difference: 0x50 goes forward to 0x7F. Past either end
    // the step goes round, so 0x7F forward gives 3 and 3 backward gives 0x7F.
    const std::tuple<std::int32_t, bool, std::int32_t> steps[] = {
        {0, true, 3},     {3, true, 0x40},  {0x7F, true, 3},     {0x50, true, 0x7F},
        {0x40, false, 3}, {3, false, 0x7F}, {0x7F, false, 0x40}, {0, false, 0x7F},
    };
    for (const auto& [from, forward, next] : steps) {
        EXPECT_EQ(NextDifference(differences, from, forward), next) << from << " " << forward;
    }
}

// CRC-32 and the sums against Python's zlib and sum().
TEST(PageEdit, ChecksumsAgreeWithPython) {
    ASSERT_EQ(RunCommand("command -v python3 >/dev/null"), 0) << "python3 is missing";
    TempFolder folder;
    const std::string image = folder.File("image.bin");
    const std::string judged = folder.File("judged.txt");
    // With 128 bytes the sum is at most 128 * 255 = 32640, so the 16-bit sum cannot wrap; random
    // data of 65536 bytes makes it wrap in practice.
    for (const std::int32_t size : {128, 65536}) {
        DumpPages pages = BlankPages(size);
        const PageChecksums blank = Checksums(PageBytes(pages.Page(0), size));
        EXPECT_TRUE(blank.AllFF);
        const std::string bytes = RandomBytes(static_cast<std::size_t>(size), 11);
        WriteAll(pages.Page(0), 0, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        const PageChecksums sums = Checksums(PageBytes(pages.Page(0), size));
        WriteFileBytes(image, bytes);
        ASSERT_EQ(RunCommand("python3 -c \"import sys, zlib; d = open(sys.argv[1], 'rb').read(); "
                             "print(len(d), zlib.crc32(d), sum(d) % 256, sum(d) % 65536)\" " +
                             image + " > " + judged),
                  0);
        // The figures of the page are laid out the way Python's print writes them, with single
        // spaces and a line break, so one text comparison covers the size and the three sums.
        const std::string expected = std::to_string(size) + " " + std::to_string(sums.Crc32) + " " +
                                     std::to_string(sums.Sum8) + " " + std::to_string(sums.Sum16) +
                                     "\n";
        EXPECT_EQ(ReadFileBytes(judged), expected) << size;
        EXPECT_EQ(sums.Size, size);
        EXPECT_FALSE(sums.AllFF);
        // Python's figures for the blank page too.
        WriteFileBytes(image, std::string(static_cast<std::size_t>(size), '\xFF'));
        ASSERT_EQ(RunCommand("python3 -c \"import sys, zlib; "
                             "print(zlib.crc32(open(sys.argv[1], 'rb').read()))\" " +
                             image + " > " + judged),
                  0);
        EXPECT_EQ(ReadFileBytes(judged), std::to_string(blank.Crc32) + "\n");
    }
}

} // namespace
} // namespace kestrin

namespace kestrin {
namespace {

// The plain model of a search: every match start, in order; forward takes the first at or after
// `from`, else the first; backward the last before `from`, else the last.
std::optional<std::int32_t> ModelFind(std::string_view haystack, std::string_view needle,
                                      std::int32_t from, SearchDirection direction) {
    std::vector<std::int32_t> starts;
    // Moving on by one position also collects overlapping matches: "aa" in "aaaaaa" starts at 0 to
    // 4. The bound is written as a sum because haystack.size() - needle.size() would wrap round,
    // being unsigned, for a needle longer than the haystack. An empty needle finds nothing.
    for (std::size_t p = 0; !needle.empty() && p + needle.size() <= haystack.size(); ++p) {
        if (haystack.substr(p, needle.size()) == needle) {
            starts.push_back(static_cast<std::int32_t>(p));
        }
    }
    if (starts.empty()) {
        return std::nullopt;
    }
    if (direction == SearchDirection::Forward) {
        for (const std::int32_t s : starts) {
            if (s >= from) {
                return s;
            }
        }
        return starts.front();
    }
    // Strictly before from, unlike the forward search. With "ab" in "abcabcab" the starts are 0, 3
    // and 6: backward from 3 gives 0, and from 0 it goes round to 6.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        if (*it < from) {
            return *it;
        }
    }
    return starts.back();
}

TEST(PageEdit, FindBothWaysAgreesWithAPlainModel) {
    // Overlapping matches, matches at both ends, none; every starting point, past the ends too.
    const std::string haystacks[] = {"abcabcab", "aaaaaa", "xyz", "ab", "zzabzzzab", ""};
    const std::string needles[] = {"ab", "a", "aa", "abc", "b", "xyzw", "q"};
    for (const std::string& haystack : haystacks) {
        for (const std::string& needle : needles) {
            // The cast keeps the comparison signed; against an unsigned size the starting value -1
            // would become huge and the loop would not run at all.
            for (std::int32_t from = -1; from <= static_cast<std::int32_t>(haystack.size()) + 1;
                 ++from) {
                for (const SearchDirection direction :
                     {SearchDirection::Forward, SearchDirection::Backward}) {
                    // For a backward search from below 0 the model is asked from 0. No match lies
                    // before either point, so the answer is the last match.
                    EXPECT_EQ(FindFrom(haystack, needle, from, direction),
                              from < 0 && direction == SearchDirection::Backward
                                  ? ModelFind(haystack, needle, 0, direction)
                                  : ModelFind(haystack, needle, from, direction))
                        << haystack << " / " << needle << " from " << from
                        << (direction == SearchDirection::Forward ? " forward" : " backward");
                }
            }
        }
    }
    // On a page: bytes and text, backwards, case folded.
    DumpPages pages = BlankPages(SmallChip);
    PageText& page = pages.Page(0);
    WriteAll(page, 0x10, Bytes({0xDE, 0xAD}));
    WriteAll(page, 0x40, Bytes({0xDE, 0xAD}));
    WriteAll(page, 0x60, Bytes({'S', 'n'}));
    // The match at the starting point itself is left out when searching backward, so the answer is
    // 0x10 and not 0x40.
    EXPECT_EQ(FindBytes(page, SmallChip, Bytes({0xDE, 0xAD}), 0x40, SearchDirection::Backward),
              0x10);
    EXPECT_EQ(FindBytes(page, SmallChip, Bytes({0xDE, 0xAD}), 0x10, SearchDirection::Backward),
              0x40); // once round from the end
    EXPECT_EQ(FindText(page, SmallChip, "sN", 0x10, TextCase::Ignore, SearchDirection::Backward),
              0x60);
}

TEST(PageEdit, FillPatternsAgreeWithAPlainModel) {
    struct Case {
        const char* Text;
        std::optional<std::vector<std::uint8_t>> FirstBytes; // none: refused
    };
    // The range filled below has five bytes, so a four-byte pattern shows its first byte again. In
    // start and step patterns both numbers are hex, so a step of 10 adds sixteen. A start or step
    // above FF, an odd digit count in a plain pattern, a part left out or a second step is
    // refused.
    const Case cases[] = {
        {"A5", Bytes({0xA5, 0xA5, 0xA5, 0xA5, 0xA5})},
        {"de ad be ef", Bytes({0xDE, 0xAD, 0xBE, 0xEF, 0xDE})},
        {"00+1", Bytes({0x00, 0x01, 0x02, 0x03, 0x04})},
        {" 0 + 10 ", Bytes({0x00, 0x10, 0x20, 0x30, 0x40})},
        {"FE+1", Bytes({0xFE, 0xFF, 0x00, 0x01, 0x02})}, // modulo 256
        {"02-1", Bytes({0x02, 0x01, 0x00, 0xFF, 0xFE})},
        {"10-0", Bytes({0x10, 0x10, 0x10, 0x10, 0x10})},
        {"123", std::nullopt},
        {"", std::nullopt},
        {"GG", std::nullopt},
        {"00+", std::nullopt},
        {"+1", std::nullopt},
        {"100+1", std::nullopt},
        {"00+1+1", std::nullopt},
        {"00+1FF", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<FillPattern> pattern = ParseFillPattern(c.Text);
        // ASSERT stops the test on a mismatch, so past this point pattern and FirstBytes are
        // either both set or both empty and can be dereferenced together.
        ASSERT_EQ(pattern.has_value(), c.FirstBytes.has_value()) << c.Text;
        if (!pattern) {
            continue;
        }
        DumpPages pages = BlankPages(SmallChip);
        PageText& page = pages.Page(0);
        const UndoStep step = FillBytes(page, 0x7B, SmallChip - 1, *pattern);
        // One entry per byte of the range, even where the value stays the same: FE+1 writes FF
        // over the blank FF at 0x7C and still gives five.
        EXPECT_EQ(step.size(), 5u) << c.Text;
        const std::vector<std::uint8_t> bytes = PageBytes(page, SmallChip);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 0x7B, bytes.end()), *c.FirstBytes)
            << c.Text;
        EXPECT_EQ(bytes[0x7A], 0xFF) << c.Text; // nothing before the range
    }
    // A long count against the model: byte k is start + k * step, modulo 256.
    DumpPages pages = BlankPages(SmallChip);
    FillBytes(pages.Page(0), 0, SmallChip - 1, *ParseFillPattern("07+3"));
    const std::vector<std::uint8_t> bytes = PageBytes(pages.Page(0), SmallChip);
    for (std::int32_t k = 0; k < SmallChip; ++k) {
        // The cast does the modulo: at k = 83 the sum is 7 + 249 = 256 and the byte is 00.
        EXPECT_EQ(bytes[static_cast<std::size_t>(k)], static_cast<std::uint8_t>(7 + 3 * k)) << k;
    }
}

TEST(PageEdit, ChecksumsOfASelectionAreThoseOfItsBytes) {
    const std::string random = RandomBytes(300, 5);
    const std::vector<std::uint8_t> bytes(random.begin(), random.end());
    // The pairs are first and count: the whole, single bytes inside and at the very end, a middle
    // part and an empty selection, which must give the same figures as an empty vector.
    for (const auto& [first, count] : {std::pair{0, 300}, std::pair{17, 1}, std::pair{100, 150},
                                       std::pair{299, 1}, std::pair{5, 0}}) {
        const std::vector<std::uint8_t> slice(bytes.begin() + first, bytes.begin() + first + count);
        const PageChecksums model = Checksums(slice);
        const PageChecksums sums = Checksums(bytes, first, count);
        EXPECT_EQ(sums.Size, count);
        EXPECT_EQ(sums.Crc32, model.Crc32) << first << "+" << count;
        EXPECT_EQ(sums.Sum8, model.Sum8);
        EXPECT_EQ(sums.Sum16, model.Sum16);
        EXPECT_EQ(sums.AllFF, model.AllFF);
    }
    // Past the end: cut to the bytes there.
    EXPECT_EQ(Checksums(bytes, 290, 50).Size, 10);
}

} // namespace
} // namespace kestrin
