/*
 * Checks how a page of hex cells is saved as Intel HEX text or raw bytes, and what becomes of the
 * target file when saving succeeds or fails. The tests build a blank page for a chip size, put
 * bytes or lowercase pairs into it, and compare the output with literal records or read it back
 * through the importers. The tests of a save that runs out of room work in a forked child, so that
 * the limits and mounts set there end with it, and the verdict comes back as an exit code. The
 * last test does the comparison and the read-back for address ranges.
 */
#include "files/ImageExport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PageImages.h"
#include "files/FileIo.h"
#include "files/IntelHex.h"
#include "files/LineStore.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

// The inner call has to be qualified: this function's own name hides the FillPage that the using
// directive brings in.
void FillPage(DumpPages& pages, const std::string& bytes) {
    kestrin::testing::FillPage(pages.ActivePage(), AsBytes(bytes));
}

TEST(WriteHexImage, AllFfPageOfASmallChip) {
    TempFolder folder;
    const std::string name = folder.File("ff.hex");
    DumpPages pages = BlankPages(128);
    const std::int32_t caret = pages.Page(0).SelStart();
    std::vector<int> progress;
    ASSERT_TRUE(
        WriteHexImage(pages.ActivePage(), 128, name, [&](int p) { progress.push_back(p); }).Ok());
    // A record's checksum is the two's complement of the sum of its bytes. For address 0000 that
    // is 0x10 + 16 * 0xFF = 0x1000, low byte 00, so 00; address 0010 adds 0x10, which gives F0,
    // and each further record gives 0x10 less.
    const std::string ff(32, 'F');
    const std::string expected = ":10000000" + ff + "00\r\n:10001000" + ff + "F0\r\n:10002000" +
                                 ff + "E0\r\n:10003000" + ff + "D0\r\n:10004000" + ff +
                                 "C0\r\n:10005000" + ff + "B0\r\n:10006000" + ff +
                                 "A0\r\n:10007000" + ff + "90\r\n:00000001FF";
    const std::string written = ReadFileBytes(name);
    EXPECT_EQ(written, expected);
    // Eight records of 45 characters, line break included, and the end record of 11, which has no
    // line break after it: 8 * 45 + 11 = 371.
    EXPECT_EQ(written.size(), 371u);
    // One call per 16-byte record with the share done before it, rounded down: 16 * 100 / 128 =
    // 12. The last value is therefore 87, not 100.
    EXPECT_EQ(progress, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87}));
    // The caret stays where it was, the page text unchanged.
    EXPECT_EQ(pages.Page(0).SelStart(), caret);
    EXPECT_EQ(pages.Page(0).Text(), BlankPages(128).Page(0).Text());
}

TEST(WriteHexImage, LargestChipUsesSixteenBitAddressesOnly) {
    DumpPages pages = BlankPages(65536);
    const std::string text = HexImageText(pages.ActivePage(), 65536, {});
    EXPECT_EQ(text.size(), 45u * 4096 + 11);
    LineStore store;
    store.SetText(text);
    const std::vector<std::string_view> lines(store.Lines().begin(), store.Lines().end());
    ASSERT_EQ(lines.size(), 4097u);
    EXPECT_EQ(lines[4095].substr(0, 9), ":10FFF000");
    for (std::size_t n = 0; n < 4096; ++n) {
        // Characters 7 and 8 hold the record type, after the colon, two digits of length and four
        // of address; 00 is a data record.
        ASSERT_EQ(lines[n].substr(7, 2), "00") << n;
    }
    EXPECT_EQ(lines[4096], HexEndRecord);
}

// Beyond 64 KiB: a type-04 record with the upper address opens each further 64 KiB, the data
// records keep their 16-bit offsets.
TEST(WriteHexImage, ChipsBeyond64KiBUseExtendedLinearAddressRecords) {
    DumpPages pages = BlankPages(262144);
    const std::string text = HexImageText(pages.ActivePage(), 262144, {});
    EXPECT_EQ(text.size(), HexImageLength(262144));
    // 262144 / 16 = 16384 data records, plus three type-04 records of 15 characters and a line
    // break. The first 64 KiB has no such record, as the upper address starts out as 0.
    EXPECT_EQ(text.size(), 45u * 16384 + 3 * 17 + 11);
    LineStore store;
    store.SetText(text);
    const std::vector<std::string_view> lines(store.Lines().begin(), store.Lines().end());
    ASSERT_EQ(lines.size(), 16384u + 3 + 1);
    // Each 64 KiB takes 4096 data lines, so the type-04 records stand at 4096, 4096 + 4097 = 8193
    // and 8193 + 4097 = 12290. Their checksum is worked out as for data: 02 + 04 + 01 = 07 gives
    // F9.
    const std::pair<std::size_t, std::string_view> expected[] = {
        {0, ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00"},
        {4095, ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF11"},
        {4096, ":020000040001F9"},
        {4097, ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00"},
        {8193, ":020000040002F8"},
        {12290, ":020000040003F7"},
        {16386, ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF11"},
        {16387, HexEndRecord},
    };
    for (const auto& [n, line] : expected) {
        EXPECT_EQ(lines[n], line) << n;
    }
}

TEST(WriteHexImage, LowercasePairsKeptWithTheSameChecksum) {
    DumpPages lower = BlankPages(128);
    DumpPages upper = BlankPages(128);
    LineStore lines;
    lines.SetText(":04002000abcdef0158\n:00000001FF");
    ASSERT_EQ(ImportHexLines(lower.ActivePage(), 128, lines.Lines(), {}).Result,
              HexImportResult::EndRecord);
    // The 32 bytes of FF in front bring the four values to address 0020, where the import put them
    // on the other page.
    FillPage(upper, std::string(32, '\xFF') + "\xAB\xCD\xEF\x01");
    const std::string lowerText = HexImageText(lower.ActivePage(), 128, {});
    const std::string upperText = HexImageText(upper.ActivePage(), 128, {});
    const std::size_t line = 2 * 45; // the record of address 0020
    // The sum runs over the byte values, not the characters, so both spellings end in 74: 10 + 20
    // + AB + CD + EF + 01 + 12 * FF = E8C, and the low byte 8C negated is 74.
    EXPECT_EQ(lowerText.substr(line, 45), ":10002000abcdef01FFFFFFFFFFFFFFFFFFFFFFFF74\r\n");
    EXPECT_EQ(upperText.substr(line, 45), ":10002000ABCDEF01FFFFFFFFFFFFFFFFFFFFFFFF74\r\n");
}

TEST(WriteHexImage, BrokenPairStaysWellFormed) {
    DumpPages pages = BlankPages(128);
    PageText& page = pages.Page(0);
    // Writing through the selection puts the two characters into the cell as they are, so a
    // character that is no hex digit can get there.
    page.SetSelStart(HexCellPos(1));
    page.SetSelLength(2);
    page.SetSelText("g7");
    const std::string text = HexImageText(pages.ActivePage(), 128, {});
    // "g7" reads as 07 and is written so; the checksum follows the value.
    EXPECT_EQ(text.substr(0, 45), ":10000000FF07FFFFFFFFFFFFFFFFFFFFFFFFFFFFF8\r\n");
    EXPECT_EQ(BinaryImageBytes(pages.ActivePage(), 128, {})[1], '\x07');
}

TEST(WriteBinaryImage, ExactlyTheChipReplacingALongerFile) {
    TempFolder folder;
    const std::string name = folder.File("image.bin");
    // The old file is longer than the image, so a save that wrote over it without cutting it would
    // leave trailing x characters and fail the comparison.
    WriteFileBytes(name, std::string(1000, 'x'));
    const std::string bytes = RandomBytes(256, 2);
    DumpPages pages = BlankPages(256);
    FillPage(pages, bytes);
    const std::int32_t caret = pages.Page(0).SelStart();
    std::vector<int> progress;
    ASSERT_TRUE(WriteBinaryImage(pages.ActivePage(), 256, name, [&](int p) {
                    progress.push_back(p);
                }).Ok());
    EXPECT_EQ(ReadFileBytes(name), bytes);
    std::vector<int> expected;
    for (int i = 0; i < 256; i += 16) {
        expected.push_back(i * 100 / 256);
    }
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(pages.Page(0).SelStart(), caret); // where the fill left it
    // A single entry also shows that saving left no helper file beside the target.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"image.bin"});
}

TEST(WriteImages, SavedFilesOpenBackToTheSamePage) {
    TempFolder folder;
    // The sizes lie below, at and above 64 KiB, so the largest one also takes the type-04 records
    // through the importer.
    for (const std::int32_t chipSize : {128, 2048, 65536, 262144}) {
        DumpPages pages = BlankPages(chipSize);
        FillPage(pages, RandomBytes(static_cast<std::size_t>(chipSize), 3));
        // Some lowercase pairs, as an Intel HEX import leaves them.
        LineStore lowercase;
        lowercase.SetText(":03001000abcdef00\n:00000001FF");
        ASSERT_EQ(ImportHexLines(pages.ActivePage(), chipSize, lowercase.Lines(), {}).Result,
                  HexImportResult::EndRecord);
        const std::string original = pages.Page(0).Text();

        const std::string hexName = folder.File("round.hex");
        ASSERT_TRUE(WriteHexImage(pages.ActivePage(), chipSize, hexName, {}).Ok());
        DumpPages fromHex = BlankPages(chipSize);
        LineStore lines;
        ASSERT_TRUE(lines.LoadFromFile(hexName).Ok());
        ASSERT_EQ(ImportHexLines(fromHex.ActivePage(), chipSize, lines.Lines(), {}).Result,
                  HexImportResult::EndRecord);
        // Whole page texts are compared here, so the lowercase pairs have to survive. A binary
        // file holds values without their spelling, which is why the check further down compares
        // byte values.
        EXPECT_EQ(fromHex.Page(0).Text(), original) << chipSize;

        const std::string binName = folder.File("round.bin");
        ASSERT_TRUE(WriteBinaryImage(pages.ActivePage(), chipSize, binName, {}).Ok());
        DumpPages fromBin = BlankPages(chipSize);
        ASSERT_TRUE(ImportBinaryFile(fromBin.ActivePage(), chipSize, binName, {}).Ok());
        EXPECT_EQ(PageImage(fromBin.Page(0), chipSize), PageImage(pages.Page(0), chipSize));
    }
}

TEST(WriteImages, ReportsTargetsThatCannotBeCreated) {
    TempFolder folder;
    DumpPages pages = BlankPages(128);
    std::filesystem::create_directory(folder.Path() / "sub");
    struct Case {
        std::string name;
        const char* reason;
    };
    // The reasons are the system's own error texts. The 300-character name is over the 255 bytes
    // that common Linux file systems allow for one name.
    const Case cases[] = {
        {folder.File("missing/a.bin"), "No such file or directory"},
        {folder.File("sub"), "Is a directory"},
        {folder.File(std::string(300, 'n')), "File name too long"},
    };
    for (const Case& c : cases) {
        const FileStatus status = WriteBinaryImage(pages.ActivePage(), 128, c.name, {});
        EXPECT_EQ(status.Result, FileResult::CannotCreate) << c.name;
        EXPECT_EQ(status.ErrorText, c.reason) << c.name;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"sub"});
}

TEST(WriteImages, ReplacedFileKeepsItsPermissionsAndLinks) {
    TempFolder folder;
    const std::string target = folder.File("real.bin");
    const std::string link = folder.File("link.bin");
    WriteFileBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink("real.bin", link);
    DumpPages pages = BlankPages(128);
    ASSERT_TRUE(WriteBinaryImage(pages.ActivePage(), 128, link, {}).Ok());
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave real.bin with its old contents.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), std::string(128, '\xFF'));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"link.bin", "real.bin"}));
}

TEST(WriteImages, DeviceIsWrittenInPlace) {
    DumpPages pages = BlankPages(128);
    EXPECT_TRUE(WriteHexImage(pages.ActivePage(), 128, "/dev/null", {}).Ok());
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // Putting a new file in the place of the device would leave a regular file there, given the
    // rights to do so.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Exit codes of the forked children below.
constexpr int ChildPassed = 0;
constexpr int ChildWrongResult = 1;
constexpr int ChildOldFileChanged = 2;
constexpr int ChildLeftovers = 3;
// Kept apart from the failures, because the parent skips the test on this code.
constexpr int ChildCannotMount = 77;

// Saves a large page over a small old file in folder and checks the failure the child sees.
int SaveOntoFullDisk(const std::string& folder, const char* reason, bool hex) {
    const std::string name = folder + "/old.bin";
    // The 4096 old bytes fit under both limits used below, 20000 bytes and 64 KiB. The new
    // contents fit under neither, 65536 bytes as binary or 45 * 4096 + 11 = 184331 as hex, so the
    // failure comes from the save.
    const std::string old = RandomBytes(4096, 4);
    WriteFileBytes(name, old);
    DumpPages pages = BlankPages(65536);
    const FileStatus status = hex ? WriteHexImage(pages.ActivePage(), 65536, name, {})
                                  : WriteBinaryImage(pages.ActivePage(), 65536, name, {});
    // Results go back as codes, since a failed EXPECT in a forked child would not be counted in
    // the parent's test run.
    if (status.Result != FileResult::WriteError || status.ErrorText != reason) {
        return ChildWrongResult;
    }
    if (ReadFileBytes(name) != old) {
        return ChildOldFileChanged;
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++entries;
    }
    return entries == 1 ? ChildPassed : ChildLeftovers;
}

TEST(WriteImages, FileSizeLimitLeavesTheOldFileIntact) {
    TempFolder folder;
    for (const bool hex : {false, true}) {
        const int code = InChild([&] {
            // A write past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write fails with an error instead, and that is the path under
            // test.
            IgnoreFileSizeSignal();
            LimitFileSize(20000);
            return SaveOntoFullDisk(folder.Path().string(), "File too large", hex);
        });
        EXPECT_EQ(code, ChildPassed) << (hex ? "hex" : "binary");
    }
}

TEST(WriteImages, FullDiskLeavesTheOldFileIntact) {
    TempFolder folder;
    const std::string mountPoint = folder.Path().string();
    // A 64 KiB file system of its own, in a mount namespace that ends with the child.
    const int code = InChild([&] {
        // The order matters: first a mount namespace of its own, then all mounts made private so
        // that nothing spreads back to the parent's namespace, and only then the small tmpfs. The
        // steps need rights that an ordinary user often lacks.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return ChildCannotMount;
        }
        return SaveOntoFullDisk(mountPoint, "No space left on device", true);
    });
    if (code == ChildCannotMount) {
        GTEST_SKIP() << "no permission to mount a small file system here";
    }
    EXPECT_EQ(code, ChildPassed);
}

} // namespace
} // namespace kestrin

namespace kestrin {
namespace {

// A range saved alone: records at the bytes' own addresses, cut at 16-byte boundaries, a type-04
// record where a further 64 KiB begins (and first, when the range starts beyond 64 KiB); the
// lines open back to those bytes and no others.
TEST(WriteHexImage, ARangeAloneAtItsOwnAddresses) {
    const std::int32_t size = 262144;
    const std::vector<std::uint8_t> image = testing::RandomImage(4, size);
    DumpPages pages = BlankPages(size);
    testing::FillPage(pages.ActivePage(), image);
    const struct {
        ImageSpan span;
        std::size_t lines; // records, end record included
        std::string_view firstLine;
    } cases[] = {
        {{0, 1}, 2, ":01000000"},
        {{0xFFF5, 0x1000A}, 1 + 1 + 1 + 1, ":0BFFF500"},
        {{0x20010, 0x20020}, 1 + 1 + 1, ":020000040002F8"},
        {{size - 1, size}, 1 + 1 + 1, ":020000040003F7"},
    };
    for (const auto& c : cases) {
        const std::string text = HexRangeText(pages.ActivePage(), c.span);
        LineStore store;
        store.SetText(text);
        const std::vector<std::string_view> lines(store.Lines().begin(), store.Lines().end());
        ASSERT_EQ(lines.size(), c.lines) << text;
        EXPECT_TRUE(lines.front().starts_with(c.firstLine)) << text;
        DumpPages back = BlankPages(size);
        ASSERT_EQ(ImportHexLines(back.ActivePage(), size, store.Lines(), {}).Result,
                  HexImportResult::EndRecord)
            << text;
        // Outside the span the page read back must still be blank, so the expected image is FF
        // there.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(size), 0xFF);
        std::copy(image.begin() + c.span.First, image.begin() + c.span.End,
                  expected.begin() + c.span.First);
        EXPECT_EQ(testing::PageImage(back.ActivePage(), size), expected) << c.span.First;
        EXPECT_EQ(BinaryRangeBytes(pages.ActivePage(), c.span),
                  std::string(image.begin() + c.span.First, image.begin() + c.span.End));
    }
}

} // namespace
} // namespace kestrin
