// Other tools as independent judges of the image file formats: files they make open to the
// bytes they came from, and files saved here pass their checks.
#include <gtest/gtest.h>

#include "PageImages.h"
#include "files/ImageExport.h"
#include "files/ImageImport.h"
#include "files/LineStore.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

void RequireTool(const char* tool) {
    ASSERT_EQ(RunCommand(std::string("command -v ") + tool + " >/dev/null"), 0)
        << tool << " is missing: run scripts/setup.sh";
}

// Converts a binary file with a command of another tool, opens the result here and compares.
void ExpectOpensToTheSameBytes(const std::string& command, const std::string& hexName,
                               const std::string& bytes, std::int32_t chipSize,
                               std::string_view lineEnd, std::string_view firstLine) {
    ASSERT_EQ(RunCommand(command), 0) << command;
    const std::string text = ReadFileBytes(hexName);
    EXPECT_EQ(text.substr(0, firstLine.size()), firstLine) << command;
    EXPECT_NE(text.find(lineEnd), std::string::npos) << command;
    LineStore lines;
    ASSERT_TRUE(lines.LoadFromFile(hexName).Ok());
    DumpPages pages = BlankPages(chipSize);
    ASSERT_EQ(ImportHexLines(pages.ActivePage(), chipSize, lines.Lines(), {}).Result,
              HexImportResult::EndRecord)
        << command;
    EXPECT_EQ(PageImage(pages.Page(0), chipSize),
              AsBytes(bytes.substr(0, static_cast<std::size_t>(chipSize))))
        << command;
}

TEST(FileJudges, ObjcopyHexFilesOpen) {
    RequireTool("objcopy");
    TempFolder folder;
    const std::string bin = folder.File("in.bin");
    const std::string hex = folder.File("objcopy.hex");
    // Beyond 64 KiB with type-04 records.
    for (const std::int32_t chipSize : {256, 65536, 262144}) {
        const std::string bytes = RandomBytes(static_cast<std::size_t>(chipSize), 5);
        WriteFileBytes(bin, bytes);
        // 16-byte records ended by CR LF.
        ExpectOpensToTheSameBytes("objcopy -I binary -O ihex " + bin + " " + hex, hex, bytes,
                                  chipSize, "\r\n", ":10000000");
    }
}

TEST(FileJudges, SrecCatHexFilesOpen) {
    RequireTool("srec_cat");
    TempFolder folder;
    const std::string bin = folder.File("in.bin");
    const std::string hex = folder.File("srec.hex");
    for (const std::int32_t chipSize : {128, 65536, 131072}) {
        // A longer file: the part past the chip is passed over.
        const std::string bytes = RandomBytes(static_cast<std::size_t>(chipSize) + 100, 6);
        WriteFileBytes(bin, bytes);
        // A leading type-04 record, 32-byte records, LF line ends.
        ExpectOpensToTheSameBytes("srec_cat " + bin + " -binary -o " + hex + " -intel", hex, bytes,
                                  chipSize, "\n", ":020000040000FA\n:20000000");
    }
}

TEST(FileJudges, SavedHexFilesPassOtherTools) {
    RequireTool("srec_cat");
    RequireTool("objcopy");
    TempFolder folder;
    // Beyond 64 KiB the addresses go on in type-04 records.
    for (const std::int32_t chipSize : {128, 65536, 131072, 262144}) {
        DumpPages pages = BlankPages(chipSize);
        const std::string bytes = RandomBytes(static_cast<std::size_t>(chipSize), 7);
        for (std::int32_t i = 0; i < chipSize; ++i) {
            WritePageByte(pages.ActivePage(), i,
                          static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]));
        }
        LineStore lowercase;
        lowercase.SetText(":04001000abcdef0154\n:00000001FF");
        ASSERT_EQ(ImportHexLines(pages.ActivePage(), chipSize, lowercase.Lines(), {}).Result,
                  HexImportResult::EndRecord);
        const std::vector<std::uint8_t> expected = PageImage(pages.Page(0), chipSize);

        const std::string hex = folder.File("saved.hex");
        ASSERT_TRUE(WriteHexImage(pages.ActivePage(), chipSize, hex, {}).Ok());
        // srec_cat checks every checksum and the end record.
        EXPECT_EQ(RunCommand("srec_cat " + hex + " -intel -o /dev/null 2>/dev/null"), 0)
            << chipSize;
        const std::string back = folder.File("back.bin");
        ASSERT_EQ(RunCommand("objcopy -I ihex -O binary " + hex + " " + back), 0) << chipSize;
        EXPECT_EQ(AsBytes(ReadFileBytes(back)), expected) << chipSize;
        const std::string srecBack = folder.File("srec-back.bin");
        ASSERT_EQ(RunCommand("srec_cat " + hex + " -intel -o " + srecBack + " -binary"), 0);
        EXPECT_EQ(AsBytes(ReadFileBytes(srecBack)), expected) << chipSize;

        // The judge does notice a wrong checksum.
        std::string tampered = ReadFileBytes(hex);
        tampered[43] = tampered[43] == '0' ? '1' : '0';
        const std::string bad = folder.File("bad.hex");
        WriteFileBytes(bad, tampered);
        EXPECT_NE(RunCommand("srec_cat " + bad + " -intel -o /dev/null 2>/dev/null"), 0)
            << chipSize;
    }
}

} // namespace
} // namespace kestrin
