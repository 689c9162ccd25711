/*
 * Runs raw binary files and Intel HEX text through the two importers and compares the page they
 * fill with the expected one, cell by cell, as a digit pair and as the character shown beside it.
 * Each run goes through a small helper that imports into whichever page is active at that moment
 * and collects the outcome and the progress percentages, so a test that wants another page has to
 * switch tabs before it imports. The tables cover sizes around the chip's end, malformed records
 * and the places where an import stops early. Failed imports are checked against the page as well,
 * since the importers differ in what they leave there.
 */
#include "files/ImageImport.h"

#include <gtest/gtest.h>

#include <map>

#include "PageImages.h"
#include "files/LineStore.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

// ---- Raw binary files ----

struct BinaryRun {
    FileStatus status;
    // Percentages in the order they were reported, so a test can check the number of calls as well
    // as their values.
    std::vector<int> progress;
};

// The callback holds run by reference, so the importer must make its last progress call before it
// returns. Any number of calls is fine, none included.
BinaryRun ImportBinary(DumpPages& pages, std::int32_t chipSize, const std::string& fileName) {
    BinaryRun run;
    run.status = ImportBinaryFile(pages.ActivePage(), chipSize, fileName,
                                  [&](int p) { run.progress.push_back(p); });
    return run;
}

// Sizes 255 and 256 sit on either side of the boundary: one byte short still leaves a cell
// untouched and sends the bar to 100, while an exact fit ends without that extra call. With 300
// bytes the last 44 are passed over and the status is still Ok.
TEST(ImportBinaryFile, FileShorterEqualOrLongerThanTheChip) {
    struct Case {
        std::size_t fileSize;
        std::int32_t placed;
        bool endsEarly; // the bar ends at 100
    };
    const Case cases[] = {
        {0, 0, true}, {100, 100, true}, {255, 255, true}, {256, 256, false}, {300, 256, false}};
    constexpr std::int32_t chipSize = 256;
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string bytes = kestrin::testing::RandomBytes(c.fileSize, 1);
        const std::string name = folder.File("image.bin");
        WriteFileBytes(name, bytes);
        DumpPages pages = BlankPages(chipSize);
        // An earlier content that cells behind the file keep.
        for (std::int32_t i = 0; i < chipSize; ++i) {
            // 5A differs from the FF of a blank page, so an importer that cleared the cells behind
            // a short file would be caught here.
            WritePageByte(pages.ActivePage(), i, 0x5A);
        }
        const BinaryRun run = ImportBinary(pages, chipSize, name);
        ASSERT_TRUE(run.status.Ok()) << c.fileSize;
        const PageText& page = pages.Page(0);
        for (std::int32_t i = 0; i < chipSize; ++i) {
            // The step through unsigned char keeps bytes from 80 up positive where char is signed.
            const auto expected = static_cast<std::uint8_t>(
                i < c.placed ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)])
                             : 0x5A);
            const std::array<char, 2> pair = HexPair(expected);
            ASSERT_EQ(PairOf(page, i), std::string(pair.data(), 2)) << c.fileSize << " @" << i;
            ASSERT_EQ(CharOf(page, i), DisplayChar(expected)) << c.fileSize << " @" << i;
        }
        std::vector<int> expectedProgress;
        // One report is due for each started row of 16 bytes, measured against the chip and not
        // the file. A file of 100 bytes gives 0, 6, 12, 18, 25, 31, 37 and then the closing 100. A
        // full chip ends at 240 * 100 / 256 = 93, and an empty file reports 100 alone.
        for (std::int32_t i = 0; i < c.placed; i += 16) {
            expectedProgress.push_back(i * 100 / chipSize);
        }
        if (c.endsEarly) {
            expectedProgress.push_back(100);
        }
        EXPECT_EQ(run.progress, expectedProgress) << c.fileSize;
    }
}

TEST(ImportBinaryFile, ShowsPlaceholderAndUppercaseDigits) {
    TempFolder folder;
    const std::string name = folder.File("x.bin");
    // The length is passed because the first byte is zero and would otherwise end the string at
    // once.
    WriteFileBytes(name, std::string("\x00\x41\x1E\x1F\x20\xAB", 6));
    DumpPages pages = BlankPages(128);
    ASSERT_TRUE(ImportBinary(pages, 128, name).status.Ok());
    const PageText& page = pages.Page(0);
    const char* pairs[] = {"00", "41", "1E", "1F", "20", "AB"};
    // 00, 1E and 1F all show the placeholder 1F, and 20 is shown as itself. AB is kept as the raw
    // byte, not turned into a multibyte character.
    const char chars[] = {'\x1F', 'A', '\x1F', '\x1F', ' ', '\xAB'};
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(PairOf(page, i), pairs[i]);
        EXPECT_EQ(CharOf(page, i), chars[i]);
    }
}

TEST(ImportBinaryFile, GoesToTheActivePageOnly) {
    TempFolder folder;
    const std::string name = folder.File("x.bin");
    WriteFileBytes(name, "\x12\x34");
    DumpPages pages = BlankPages(128);
    const std::string blank = pages.Page(0).Text();
    // Has to come before the import, because ImportBinary asks for the active page when it is
    // called.
    pages.SetTabIndex(2);
    ASSERT_TRUE(ImportBinary(pages, 128, name).status.Ok());
    EXPECT_EQ(pages.Page(0).Text(), blank);
    EXPECT_EQ(pages.Page(1).Text(), blank);
    // Address 1 holds the second byte, which shows that the file starts at address 0 of the chosen
    // page.
    EXPECT_EQ(PairOf(pages.Page(2), 1), "34");
}

TEST(ImportBinaryFile, ReportsFilesThatCannotBeOpenedOrRead) {
    TempFolder folder;
    DumpPages pages = BlankPages(128);
    const std::string blank = pages.Page(0).Text();

    const BinaryRun missing = ImportBinary(pages, 128, folder.File("none.bin"));
    EXPECT_EQ(missing.status.Result, FileResult::CannotOpen);
    // This is the C library's English text for ENOENT, and the folder case below expects the one
    // for EISDIR. Both depend on the platform's wording.
    EXPECT_EQ(missing.status.ErrorText, "No such file or directory");
    EXPECT_TRUE(missing.progress.empty());

    // A folder opens for reading, but every read fails: not an empty file.
    const BinaryRun unreadable = ImportBinary(pages, 128, folder.Path().string());
    EXPECT_EQ(unreadable.status.Result, FileResult::ReadError);
    EXPECT_EQ(unreadable.status.ErrorText, "Is a directory");
    EXPECT_TRUE(unreadable.progress.empty());
    // Neither failure may touch the page, so one comparison after both covers them.
    EXPECT_EQ(pages.Page(0).Text(), blank);
}

// ---- Intel HEX lines ----

struct HexRun {
    HexImportResult result = HexImportResult::NoEndRecord;
    // Counted from 1, with blank lines included; 0 when the text has no lines at all.
    std::size_t line = 0;
    std::vector<int> progress;
};

// The text is split by LineStore first, so these tests also rely on its handling of CR, LF and CR
// LF. The store stays alive until the import has returned.
HexRun ImportHex(DumpPages& pages, std::int32_t chipSize, const std::string& text) {
    LineStore lines;
    lines.SetText(text);
    HexRun run;
    const HexImportOutcome outcome = ImportHexLines(pages.ActivePage(), chipSize, lines.Lines(),
                                                    [&](int p) { run.progress.push_back(p); });
    run.result = outcome.Result;
    run.line = outcome.Line;
    return run;
}

// Addresses and the pairs expected there; every other cell keeps FF.
using Placed = std::map<std::int32_t, std::string>;

// Pairs are compared as text, so "ab" and "AB" count as different. An ASSERT that fails here
// leaves only this helper, and the calling test goes on with its next case.
void ExpectPage(const PageText& page, std::int32_t chipSize, const Placed& placed,
                const std::string& what) {
    for (std::int32_t i = 0; i < chipSize; ++i) {
        const auto found = placed.find(i);
        const std::string pair = found == placed.end() ? "FF" : found->second;
        ASSERT_EQ(PairOf(page, i), pair) << what << " @" << i;
        // The expected character follows from the pair's value whatever the case of its digits:
        // "ab" gives 10 << 4 | 11 = AB.
        const auto value =
            static_cast<std::uint8_t>(HexDigitValue(pair[0]) << 4 | HexDigitValue(pair[1]));
        ASSERT_EQ(CharOf(page, i), DisplayChar(value)) << what << " @" << i;
    }
}

// PairsFrom(0x7E, "A1A2") gives A1 at 7E and A2 at 7F. Testing k + 1 against the size keeps an
// empty string from underflowing and leaves out an odd last digit.
Placed PairsFrom(std::int32_t first, const std::string& pairs) {
    Placed placed;
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        placed[first + static_cast<std::int32_t>(k / 2)] = pairs.substr(k, 2);
    }
    return placed;
}

// The page is checked after failed imports too. Records before the one that stops the import stay
// placed, and a malformed record places nothing, not even the valid pairs in front of its fault: a
// count of 4 followed by only 2233 leaves address 1 at FF.
TEST(ImportHexLines, RecordTable) {
    struct Case {
        const char* what;
        std::int32_t chipSize;
        std::string text;
        HexImportResult result;
        // What the page must hold when the import ends, whether or not it reached an end record.
        Placed placed;
    };
    const std::string end = ":00000001FF\r\n";
    // A segment base counts times 16, so base 0100 and offset 0010 give 1010. Both kinds of base
    // add up: after segment 0100, linear 0000 leaves 1000 in force and offset 5 lands at 1005,
    // while linear 0001 moves offset 6 to 11006, past the 8192-byte chip. Sixteen bytes from FFF8
    // fill the cells up to FFFF and the other eight are dropped instead of going to address 0. The
    // first character of a line is skipped unread, so # passes, but a leading space pushes the
    // colon into the count.
    const Case cases[] = {
        {"data and end record", 128, ":0400100001020304E2\r\n" + end, HexImportResult::EndRecord,
         PairsFrom(0x10, "01020304")},
        {"lowercase pairs kept", 128, ":02000000abCd84\r\n" + end, HexImportResult::EndRecord,
         PairsFrom(0, "abCd")},
        {"leading linear base 0000", 128, ":020000040000FA\r\n:0100050042B8\r\n" + end,
         HexImportResult::EndRecord, PairsFrom(5, "42")},
        {"segment base x 16", 8192, ":020000020100FB\r\n:0100100011DE\r\n" + end,
         HexImportResult::EndRecord, PairsFrom(0x1010, "11")},
        {"bases do not reset each other", 8192,
         ":020000020100FB\n:020000040000FA\n:0100050022D8\n:020000040001F9\n:0100060033C6\n" + end,
         HexImportResult::EndRecord, PairsFrom(0x1005, "22")},
        {"segment 1000 moves data past the chip",
         65536,
         ":020000021000EC\r\n:0100000055AA\r\n" + end,
         HexImportResult::EndRecord,
         {}},
        {"record running past FFFF is not wrapped", 65536,
         ":10FFF800000102030405060708090A0B0C0D0E0F6D\r\n" + end, HexImportResult::EndRecord,
         PairsFrom(0xFFF8, "0001020304050607")},
        {"record past FFFF on a small chip",
         256,
         ":10FFF800000102030405060708090A0B0C0D0E0F6D\n" + end,
         HexImportResult::EndRecord,
         {}},
        {"data past the chip passed over", 128, ":04007E00A1A2A3A4F4\n" + end,
         HexImportResult::EndRecord, PairsFrom(0x7E, "A1A2")},
        {"type 03 keeps earlier data and stops", 128,
         ":0100000011EE\n:0400000300001234B3\n:0100010022DC\n" + end,
         HexImportResult::StartSegmentAddress, PairsFrom(0, "11")},
        {"type 05 before the end record", 128, ":0100000011EE\n:04000005000000FFF8\n" + end,
         HexImportResult::StartLinearAddress, PairsFrom(0, "11")},
        {"type 06 is unknown", 128, ":0100000011EE\n:00000006FA\n" + end,
         HexImportResult::UnknownFormat, PairsFrom(0, "11")},
        {"type FF is unknown", 128, ":000000FF01\n" + end, HexImportResult::UnknownFormat, {}},
        {"no end record", 128, ":0100000011EE\n:0100010022DC\n", HexImportResult::NoEndRecord,
         PairsFrom(0, "1122")},
        {"empty file", 128, "", HexImportResult::NoEndRecord, {}},
        {"lines after the end record never read", 128,
         ":0100000011EE\n" + end + ":0100010022DC\nrubbish\n:00000003FD\n",
         HexImportResult::EndRecord, PairsFrom(0, "11")},
        {"wrong checksum and missing colon accepted", 128, ":0100000011FF\n#0100010022DC\n" + end,
         HexImportResult::EndRecord, PairsFrom(0, "1122")},
        {"missing checksum accepted", 128, ":0100000011\n" + end, HexImportResult::EndRecord,
         PairsFrom(0, "11")},
        {"blank lines and trailing white space", 128, "\n   \n:0100000011EE \t\r\n\t\n" + end,
         HexImportResult::EndRecord, PairsFrom(0, "11")},
        {"lone CR line breaks", 128, ":0100000011EE\r:00000001FF\r", HexImportResult::EndRecord,
         PairsFrom(0, "11")},
        {"end record without line break", 128, ":0100000011EE\n:00000001FF",
         HexImportResult::EndRecord, PairsFrom(0, "11")},
        {"header too short", 128, ":0100000011EE\n:010000\n" + end, HexImportResult::UnknownFormat,
         PairsFrom(0, "11")},
        {"data shorter than its count", 128, ":0100000011EE\n:040001002233\n" + end,
         HexImportResult::UnknownFormat, PairsFrom(0, "11")},
        {"non-digit in the data", 128, ":0100000011EE\n:020001002G33A9\n" + end,
         HexImportResult::UnknownFormat, PairsFrom(0, "11")},
        {"white space inside the data", 128, ":0100000011EE\n:02000100 233A9\n" + end,
         HexImportResult::UnknownFormat, PairsFrom(0, "11")},
        {"non-digit in the offset",
         128,
         ":01 0000011EE\n" + end,
         HexImportResult::UnknownFormat,
         {}},
        {"non-digit in the type", 128, ":010000x011EE\n" + end, HexImportResult::UnknownFormat, {}},
        {"linear base too short", 128, ":02000004000\n" + end, HexImportResult::UnknownFormat, {}},
        {"leading white space is a start code",
         128,
         " :0100000011EE\n" + end,
         HexImportResult::UnknownFormat,
         {}},
    };
    for (const Case& c : cases) {
        DumpPages pages = BlankPages(c.chipSize);
        const HexRun run = ImportHex(pages, c.chipSize, c.text);
        // EXPECT lets the page comparison below run even when the result is wrong, which shows
        // what was placed.
        EXPECT_EQ(run.result, c.result) << c.what;
        ExpectPage(pages.Page(0), c.chipSize, c.placed, c.what);
    }
}

TEST(ImportHexLines, NamesTheLineThatEndedTheImport) {
    struct Case {
        const char* text;
        HexImportResult result;
        std::size_t line;
    };
    const Case cases[] = {
        {":0100000011EE\r\n:00000001FF\r\n", HexImportResult::EndRecord, 2},
        {"\n\n:0400000041\n:00000001FF", HexImportResult::UnknownFormat, 3},
        {"\r\n:0100000011EE\r:0400000300001234B3\n", HexImportResult::StartSegmentAddress, 3},
        {":04000005000000FFF8", HexImportResult::StartLinearAddress, 1},
        {":0100000011EE\n\n:0100010022DC\n", HexImportResult::NoEndRecord, 3},
        {"", HexImportResult::NoEndRecord, 0},
    };
    for (const Case& c : cases) {
        DumpPages pages = BlankPages(128);
        const HexRun run = ImportHex(pages, 128, c.text);
        EXPECT_EQ(run.result, c.result) << c.text;
        EXPECT_EQ(run.line, c.line) << c.text;
    }
}

// The digits stay as they were written in the file, while the character comes from the byte's
// value.
TEST(ImportHexLines, LowercasePairShowsItsCharacter) {
    DumpPages pages = BlankPages(128);
    EXPECT_EQ(ImportHex(pages, 128, ":01000300ab51\n:00000001FF").result,
              HexImportResult::EndRecord);
    EXPECT_EQ(PairOf(pages.Page(0), 3), "ab");
    EXPECT_EQ(CharOf(pages.Page(0), 3), '\xAB');
}

TEST(ImportHexLines, FillsTheChipAndPassesOverTheRest) {
    // Records for 0x0000 to 0x01FF on a 256-byte chip.
    std::string text;
    // Makes 32 records of 16 bytes, twice what the chip holds. The upper half must be passed over
    // without ending the import, or the end record would not be reached.
    for (int a = 0; a < 0x200; a += 16) {
        char line[64];
        std::snprintf(line, sizeof line, ":10%04X00", a);
        text += line;
        for (int k = 0; k < 16; ++k) {
            // Each byte equals the low byte of its own address, so the check below can expect i at
            // address i.
            std::snprintf(line, sizeof line, "%02X", (a + k) & 0xFF);
            text += line;
        }
        // The checksum is a fixed 00 and not calculated, which works because the importer accepts
        // wrong checksums.
        text += "00\r\n";
    }
    text += ":00000001FF\r\n";
    DumpPages pages = BlankPages(256);
    EXPECT_EQ(ImportHex(pages, 256, text).result, HexImportResult::EndRecord);
    for (std::int32_t i = 0; i < 256; ++i) {
        const std::array<char, 2> pair = HexPair(static_cast<std::uint8_t>(i));
        ASSERT_EQ(PairOf(pages.Page(0), i), std::string(pair.data(), 2));
    }
}

TEST(ImportHexLines, ProgressAfterDataAndBaseRecords) {
    DumpPages pages = BlankPages(128);
    // The percentage is the line's index from 0 times 100 over all lines, rounded down: 2 of 8
    // gives 25, 3 gives 37 and 4 gives 50. The two lines behind the first end record count in the
    // total although they are not read, so the bar stops at 50.
    const HexRun run = ImportHex(pages, 128,
                                 ":020000040000FA\n\n:0100000011EE\n:020000020000FC\n"
                                 ":0100010022DC\n:00000001FF\n:0100020033CA\n:00000001FF\n");
    EXPECT_EQ(run.result, HexImportResult::EndRecord);
    // Eight lines; lines 0, 2, 3 and 4 move the bar, the blank line and the end record do not.
    EXPECT_EQ(run.progress, (std::vector<int>{0, 25, 37, 50}));
}

TEST(ImportHexLines, CaretRestsAtTheFirstHexDigit) {
    DumpPages pages = BlankPages(128);
    // Any place other than the first digit will do, so that a caret that moved can be told from
    // one that stayed.
    pages.Page(0).SetSelStart(100);
    EXPECT_EQ(ImportHex(pages, 128, ":00000001FF").result, HexImportResult::EndRecord);
    EXPECT_EQ(pages.Page(0).SelStart(), 100); // nothing placed, caret untouched

    EXPECT_EQ(ImportHex(pages, 128, ":0100400011AE\n:00000001FF").result,
              HexImportResult::EndRecord);
    // The byte went to address 40, so the caret goes to the start of the page and not to the cell
    // that was written.
    EXPECT_EQ(pages.Page(0).SelStart(), 6);
    EXPECT_EQ(pages.Page(0).SelLength(), 0);
}

TEST(ImportHexLines, GoesToTheActivePageOnly) {
    DumpPages pages = BlankPages(128);
    // All pages start out alike, so the text of page 0 serves for page 2 as well.
    const std::string blank = pages.Page(0).Text();
    pages.SetTabIndex(1);
    EXPECT_EQ(ImportHex(pages, 128, ":0100000011EE\n:00000001FF").result,
              HexImportResult::EndRecord);
    EXPECT_EQ(pages.Page(0).Text(), blank);
    EXPECT_EQ(pages.Page(2).Text(), blank);
    EXPECT_EQ(PairOf(pages.Page(1), 0), "11");
}

} // namespace
} // namespace kestrin
