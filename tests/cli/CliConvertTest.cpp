// kestrin-cli convert: the files are exactly those the window's Open and Save give.
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "files/ImageExport.h"
#include "files/ImageImport.h"
#include "files/LineStore.h"

namespace kestrin::cli::testing {
namespace {

// What the window makes of fileName: opened onto blank pages of the chip with the window's
// import, saved with the window's export of the given kind.
std::string WindowConvert(const ChipParams& chip, const std::string& fileName, FileKind saveAs) {
    // Starting from blank pages fixes what the bytes not covered by the file look like in the
    // result.
    DumpPages pages = kestrin::testing::BlankPages(chip.ChipSize);
    // The name alone decides how the file is read: Intel HEX by its extension, anything else as
    // raw binary.
    if (KindForName(fileName) == FileKind::IntelHex) {
        LineStore lines;
        EXPECT_TRUE(lines.LoadFromFile(fileName).Ok());
        EXPECT_EQ(ImportHexLines(pages.ActivePage(), chip.ChipSize, lines.Lines(), {}).Result,
                  HexImportResult::EndRecord);
    } else {
        EXPECT_TRUE(ImportBinaryFile(pages.ActivePage(), chip.ChipSize, fileName, {}).Ok());
    }
    // The expected bytes come from the window's own functions rather than from a stored copy, so a
    // change to the export moves both sides of the comparison together.
    return saveAs == FileKind::Binary ? BinaryImageBytes(pages.ActivePage(), chip.ChipSize, {})
                                      : HexImageText(pages.ActivePage(), chip.ChipSize, {});
}

// Lowercase digits, a zero linear base, data past the end of a 128-byte chip, a record that
// starts at 0x7C and runs over the end, LF line ends.
constexpr std::string_view MixedHex = ":020000040000FA\n"
                                      ":04001000deadbeefB4\n"
                                      ":08007C00A1B2C3D4E5F6071898\n"
                                      ":0400F0000102030402\n"
                                      ":00000001FF\n";

// Chip and both file names go onto the command line as they are. Name becomes part of the test's
// name, so it may hold only letters and digits.
struct ConvertCase {
    std::string_view Name;
    std::string_view Chip;
    std::string_view In;
    std::string_view Contents; // empty: random bytes of the chip's size plus 44
    std::string_view Out;
};

class Convert : public CliFixture, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(Convert, GivesTheWindowsFile) {
    const ConvertCase& c = GetParam();
    // The result is used without a check, so each case must name a chip that FindChip knows.
    const ChipParams chip = FindChip(c.Chip)->Chip;
    const std::string in = File(std::string(c.In));
    const std::string out = File(std::string(c.Out));
    // The 44 bytes too many make the file longer than the chip, so these cases also cover what
    // happens to the surplus.
    WriteFileBytes(in, c.Contents.empty() ? kestrin::testing::RandomBytes(
                                                static_cast<std::size_t>(chip.ChipSize) + 44, 9)
                                          : std::string(c.Contents));
    const testing::CliRun run = RunWith({"convert", "--chip", std::string(c.Chip), in, out});
    ASSERT_EQ(run.Status, ExitStatus::Done) << run.Err;
    // The output's kind is taken from its name here, as no --format is given on the command line.
    EXPECT_EQ(ReadFileBytes(out), WindowConvert(chip, in, KindForName(out)));
}

// In MixedHex the record at 0x7C has 8 bytes and would end at 0x84. The X24C01 ends at 0x80, so A1
// B2 C3 D4 lie on the chip and the other four past it, as does the whole record at 0xF0. On the
// larger AT24C04 all of them fit. OUT.BIN and in.Hex check that the case of an extension does not
// matter.
INSTANTIATE_TEST_SUITE_P(
    Files, Convert,
    ::testing::Values(ConvertCase{"BinToHex", "AT24C02", "in.bin", "", "out.hex"},
                      ConvertCase{"LongBinToBin", "AT24C512", "in.dat", "", "OUT.BIN"},
                      ConvertCase{"HexToHexKeepsLowercase", "X24C01", "in.hex", MixedHex, "o.hex"},
                      ConvertCase{"HexToBin", "X24C01", "in.Hex", MixedHex, "out.bin"},
                      ConvertCase{"HexToOtherNameIsBinary", "AT24C04", "in.hex", MixedHex,
                                  "o.eep"}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.Name); });

TEST_F(CliFixture, ConvertBackAndForthKeepsEveryByte) {
    const std::string bin = File("a.bin");
    // 1024 bytes is exactly the size of this chip, so nothing is cut off or filled up and the
    // comparison covers the whole image.
    const std::string original = kestrin::testing::RandomBytes(1024, 4);
    WriteFileBytes(bin, original);
    // Through Intel HEX, and through a name of neither kind, which is raw binary both ways.
    for (const char* middle : {"b.hex", "b.eep", "b.rom"}) {
        // The chip's name is in lowercase on the way out and in capitals on the way back; both
        // have to find the same chip.
        ASSERT_EQ(RunWith({"convert", "--chip", "pcf8598-c2", bin, File(middle)}).Status,
                  ExitStatus::Done);
        ASSERT_EQ(RunWith({"convert", "--chip", "PCF8598-C2", File(middle), File("c.bin")}).Status,
                  ExitStatus::Done);
        EXPECT_EQ(ReadFileBytes(File("c.bin")), original) << middle;
    }
    // The round trip alone would also pass if both directions shared the same wrong format, so the
    // file in the middle is checked as well.
    EXPECT_EQ(ReadFileBytes(File("b.eep")), original);
}

TEST_F(CliFixture, ConvertFormatOptionOverridesTheOutputName) {
    const std::string in = File("in.hex");
    WriteFileBytes(in, std::string(MixedHex));
    // The name o.hex on its own would give Intel HEX; --format bin has to win over it.
    ASSERT_EQ(RunWith({"convert", "--chip", "X24C01", "--format", "bin", in, File("o.hex")}).Status,
              ExitStatus::Done);
    EXPECT_EQ(ReadFileBytes(File("o.hex")),
              WindowConvert(FindChip("X24C01")->Chip, in, FileKind::Binary));
}

struct BadHexCase {
    std::string_view Name;
    std::string_view Contents;
    std::string_view Message; // after "kestrin-cli: <file>"
};

// Each case is a file that must be refused as a whole, even when its first records are good.
class BadHex : public CliFixture, public ::testing::WithParamInterface<BadHexCase> {};

TEST_P(BadHex, IsAFileErrorNamingTheLineAndWritesNothing) {
    const std::string in = File("in.hex");
    const std::string out = File("out.bin");
    WriteFileBytes(in, std::string(GetParam().Contents));
    // An output file from before shows whether a refused conversion has touched it.
    WriteFileBytes(out, "older");
    const testing::CliRun run = RunWith({"convert", "--chip", "AT24C02", in, out});
    EXPECT_EQ(run.Status, ExitStatus::FileError);
    EXPECT_EQ(run.Err, "kestrin-cli: " + in + std::string(GetParam().Message) + "\n");
    EXPECT_EQ(ReadFileBytes(out), "older");
    // Nothing else may be in the folder, such as a half-written or temporary file.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"in.hex", "out.bin"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadHex,
    ::testing::Values(
        BadHexCase{"NotHexDigits", ":0100000041BE\r\n:02000000zz11EE\r\n:00000001FF",
                   " line 2: malformed Intel HEX record or unknown record type"},
        BadHexCase{"TooShortAfterBlankLines", "\n\n:0400000041\n:00000001FF",
                   " line 3: malformed Intel HEX record or unknown record type"},
        BadHexCase{"UnknownType", ":0100000041BE\n:00000006FA\n",
                   " line 2: malformed Intel HEX record or unknown record type"},
        BadHexCase{"StartSegment", ":0400000300001000E9\n:00000001FF\n",
                   " line 1: start segment address record (type 03): a file for the 8086/80186"},
        BadHexCase{"StartLinear", ":0100000041BE\n:0100100042AD\n:04000005000000FFF8\n:00000001FF",
                   " line 3: start linear address record (type 05): a file for the 80386"},
        BadHexCase{"NoEndRecord", ":0100000041BE\r\n:0100100042AD\r\n",
                   ": no end record (type 01) in its 2 lines"},
        BadHexCase{"Empty", "", ": no end record (type 01) in its 0 lines"}),
    [](const ::testing::TestParamInfo<BadHexCase>& info) { return std::string(info.param.Name); });

TEST_F(CliFixture, ConvertFileFailuresAreFileErrors) {
    const testing::CliRun missing =
        RunWith({"convert", "--chip", "AT24C02", File("none.bin"), File("out.hex")});
    EXPECT_EQ(missing.Status, ExitStatus::FileError);
    EXPECT_EQ(missing.Err,
              "kestrin-cli: " + File("none.bin") + ": cannot open: No such file or directory\n");

    WriteFileBytes(File("in.bin"), "abc");
    // With -q the message must still appear, since it reports an error.
    const testing::CliRun intoFolder =
        RunWith({"convert", "--chip", "AT24C02", "-q", File("in.bin"), folder.Path().string()});
    EXPECT_EQ(intoFolder.Status, ExitStatus::FileError);
    // Only the start is compared; the rest is the system's own text for the failure.
    EXPECT_EQ(
        intoFolder.Err.rfind("kestrin-cli: " + folder.Path().string() + ": cannot create: ", 0), 0u)
        << intoFolder.Err;
    // Neither run may leave anything behind: out.hex of the first was never created.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"in.bin"});
}

} // namespace
} // namespace kestrin::cli::testing
