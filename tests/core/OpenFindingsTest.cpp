// What an opened file held besides the image: Intel HEX records with wrong checksums, data for
// addresses past the chip, a binary file longer than the chip, a file that puts nothing into it.
// The Intel HEX files are made by srec_cat, which also judges the checksums.
#include "files/ImageFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "PageImages.h"
#include "TestFiles.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

constexpr std::int32_t ChipSize = 256;

// Replaces the last two characters (the checksum) of the given lines, counted from 1.
std::string SpoilChecksums(const std::string& text, std::initializer_list<std::size_t> lines) {
    std::string spoiled;
    std::size_t n = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        const std::size_t last = line.find_last_not_of("\r\n");
        if (std::find(lines.begin(), lines.end(), ++n) != lines.end()) {
            line[last] = line[last] == '0' ? '1' : '0';
        }
        spoiled += line;
        start = end;
    }
    return spoiled;
}

TEST(OpenFindings, TableOfFiles) {
    ASSERT_EQ(RunCommand("command -v srec_cat >/dev/null"), 0) << "srec_cat is missing";
    TempFolder folder;
    const std::string bytes = RandomBytes(512, 21);
    WriteFileBytes(folder.File("in.bin"), bytes);
    // A file made by srec_cat from the first size bytes of in.bin at address at.
    const auto hexFrom = [&](std::size_t size, const std::string& at, const std::string& name) {
        const std::string command = "srec_cat " + folder.File("in.bin") + " -binary -crop 0 " +
                                    std::to_string(size) + " -offset " + at + " -o " +
                                    folder.File(name) + " -intel";
        EXPECT_EQ(RunCommand(command), 0) << command;
        return ReadFileBytes(folder.File(name));
    };
    struct Case {
        const char* name;
        std::string contents;
        std::uint64_t placed, dropped, firstDropped;
        std::size_t badChecksums, firstBadLine;
        std::uint64_t fileSize;
    };
    const std::string good = hexFrom(256, "0", "good.hex");
    const std::string twice = hexFrom(512, "0", "twice.hex");
    const std::string avr = hexFrom(32, "0x810000", "avr.hex");
    const Case cases[] = {
        {"good.hex", good, 256, 0, 0, 0, 0, 0},
        {"bad-checksums.hex", SpoilChecksums(good, {1, 5, 9}), 256, 0, 0, 3, 1, 0},
        {"bad-end-record.hex", SpoilChecksums(good, {10}), 256, 0, 0, 1, 10, 0},
        {"only-end-record.hex", ":00000001FF\r\n", 0, 0, 0, 0, 0, 0},
        {"outside-only.hex", avr, 0, 32, 0x810000, 0, 0, 0},
        {"512-into-256.hex", twice, 256, 256, 0x100, 0, 0, 0},
        {"long.bin", bytes.substr(0, 300), 256, 44, 256, 0, 0, 300},
        {"short.bin", bytes.substr(0, 100), 100, 0, 0, 0, 0, 100},
        {"empty.bin", "", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File(c.name);
        WriteFileBytes(path, c.contents);
        if (c.badChecksums > 0) {
            // The judge finds the first spoiled line too.
            const std::string command =
                "srec_cat " + path +
                " -intel -o /dev/null 2>&1 | grep -q ': " + std::to_string(c.firstBadLine) +
                ": checksum mismatch'";
            EXPECT_EQ(RunCommand(command), 0) << command;
        }
        DumpPages pages = BlankPages(ChipSize);
        const ImageFileStatus opened = OpenImageFile(pages.ActivePage(), ChipSize, path, {});
        ASSERT_TRUE(opened.Ok()) << c.name;
        const ImportFindings& found = opened.Found;
        EXPECT_EQ(found.PlacedBytes, c.placed) << c.name;
        EXPECT_EQ(found.DroppedBytes, c.dropped) << c.name;
        EXPECT_EQ(found.FirstDroppedAddress, c.firstDropped) << c.name;
        EXPECT_EQ(found.BadChecksums, c.badChecksums) << c.name;
        EXPECT_EQ(found.FirstBadChecksumLine, c.firstBadLine) << c.name;
        EXPECT_EQ(opened.FileSize, c.fileSize) << c.name;
        // Wrong checksums are reported, the data is loaded all the same.
        const std::size_t loaded = std::min<std::size_t>(c.placed, ChipSize);
        std::vector<std::uint8_t> expected = AsBytes(bytes.substr(0, loaded));
        expected.resize(ChipSize, 0xFF);
        EXPECT_EQ(PageImage(pages.Page(0), ChipSize), expected) << c.name;
    }
}

// A file that cannot be read whole leaves the page as it was, also a device that never ends
// (refused once it passed the largest image file, after 64 MiB of zeros).
TEST(OpenFindings, FileNotReadWholeLeavesThePage) {
    DumpPages pages = BlankPages(ChipSize);
    WritePageByte(pages.ActivePage(), 0, 0x42);
    const std::string before = pages.Page(0).Text();
    const ImageFileStatus opened = OpenImageFile(pages.ActivePage(), ChipSize, "/dev/zero", {});
    EXPECT_EQ(opened.Failure, ImageFailure::TooLarge);
    EXPECT_EQ(pages.Page(0).Text(), before);
}

TEST(OpenFindings, RegularOnlyRefusesOtherFilesUnread) {
    TempFolder folder;
    struct Case {
        std::string path;
        FileType type;
    };
    // A FIFO without a writer would keep a reader waiting for ever.
    const Case cases[] = {
        {MakeFifo(folder, "fifo.bin"), FileType::Fifo},
        {MakeFifo(folder, "fifo.hex"), FileType::Fifo},
        {"/dev/zero", FileType::Device},
        {"/dev/null", FileType::Device},
        {folder.Path().string(), FileType::Folder},
    };
    for (const Case& c : cases) {
        DumpPages pages = BlankPages(ChipSize);
        const std::string before = pages.Page(0).Text();
        const ImageFileStatus opened =
            OpenImageFile(pages.ActivePage(), ChipSize, c.path, {}, FileSource::RegularOnly);
        EXPECT_EQ(opened.Failure, ImageFailure::NotRegular) << c.path;
        EXPECT_EQ(opened.Type, c.type) << c.path;
        EXPECT_EQ(pages.Page(0).Text(), before) << c.path;
    }
    // A link to a regular file is taken.
    WriteFileBytes(folder.File("real.bin"), "\x11");
    std::filesystem::create_symlink(folder.File("real.bin"), folder.File("link.bin"));
    DumpPages pages = BlankPages(ChipSize);
    EXPECT_TRUE(OpenImageFile(pages.ActivePage(), ChipSize, folder.File("link.bin"), {},
                              FileSource::RegularOnly)
                    .Ok());
    EXPECT_EQ(PairOf(pages.Page(0), 0), "11");
}

} // namespace
} // namespace kestrin
