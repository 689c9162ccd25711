// kestrin-cli's command line: help, version, the chip list and usage errors.
#include <gtest/gtest.h>

#include "CliArgs.h"
#include "CliProgress.h"
#include "CliTestSupport.h"
#include "KestrinVersion.h"
#include "bridge/BridgeLink.h"

namespace kestrin::cli {
namespace {

using testing::RunWith;

// The whole output is compared, final newline included, so extra text on either stream fails. The
// expected line is built from ProgramVersion, so a new version number needs no change here.
TEST(Version, IsTheProgramVersion) {
    const testing::CliRun run = RunWith({"--version"});
    EXPECT_EQ(run.Status, ExitStatus::Done);
    EXPECT_EQ(run.Out, std::string("kestrin-cli ") + ProgramVersion + "\n");
    EXPECT_EQ(run.Err, "");
}

// Runs two command lines for each of six commands: a plain --help, and one in which an unknown
// option and a stray word come before -h. A Done status and an empty Err for the second show that
// a request for help is honoured even when errors stand before it on the line.
TEST(Help, EveryCommandHasItsOwnAndHelpWinsOverErrors) {
    const testing::CliRun main = RunWith({"--help"});
    EXPECT_EQ(main.Status, ExitStatus::Done);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this prefix. The wording after it may change without breaking the test.
    EXPECT_EQ(main.Out.rfind("Usage: kestrin-cli COMMAND", 0), 0u);
    for (std::string_view command : {"chips", "read", "write", "verify", "convert", "batch"}) {
        // The element type is written out because the range for cannot deduce one from bare nested
        // braces. command needs the explicit std::string, since a string_view does not convert to
        // a string by itself.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{std::string(command), "--help"},
              std::vector<std::string>{std::string(command), "--bogus", "x", "-h"}}) {
            const testing::CliRun run = RunWith(args);
            EXPECT_EQ(run.Status, ExitStatus::Done) << command;
            // The prefix holds the command's own name, so showing the main help in its place would
            // fail: that one goes on with the word COMMAND.
            EXPECT_EQ(run.Out.rfind("Usage: kestrin-cli " + std::string(command), 0), 0u)
                << run.Out;
            EXPECT_EQ(run.Err, "");
        }
    }
}

// Checks the help of seven commands against a fixed table in both directions: an option in a
// command's row must be listed, and one of the seven options tried below that is missing from the
// row must not be.
TEST(Help, ListsTheOptionsTheCommandTakes) {
    // A command that gains or loses one of the tried options needs its row changed here. Other
    // options, such as --address, are not looked for and need no entry. The empty row of chips
    // means that its help must list none of the seven.
    const std::vector<std::pair<std::string, std::vector<std::string_view>>> takes = {
        {"chips", {}},
        {"read", {"--port", "--chip", "--output", "--format", "--read-ahead", "--quiet"}},
        {"write", {"--port", "--chip", "--format", "--byte-mode", "--read-ahead", "--quiet"}},
        {"verify", {"--port", "--chip", "--format", "--read-ahead", "--quiet"}},
        {"blank", {"--port", "--chip", "--read-ahead", "--quiet"}},
        {"convert", {"--chip", "--format", "--quiet"}},
        {"batch", {"--port", "--chip", "--format", "--byte-mode", "--read-ahead"}},
    };
    for (const auto& [command, options] : takes) {
        const std::string help = RunWith({command, "--help"}).Out;
        for (std::string_view option : {"--port", "--chip", "--output", "--format", "--byte-mode",
                                        "--read-ahead", "--quiet"}) {
            // An option counts as listed when it follows two spaces, as at the start of an
            // indented line, or a comma and a space, as after a short form. A mention after a
            // single space, as in "needs --chip", is not taken for a listing.
            const bool listed =
                help.find(std::string("  ") + std::string(option)) != std::string::npos ||
                help.find(std::string(", ") + std::string(option)) != std::string::npos;
            // Comparing the two answers catches a missing option and a surplus one in a single
            // check: for convert, --port must come out false on both sides.
            EXPECT_EQ(listed, std::find(options.begin(), options.end(), option) != options.end())
                << command << ' ' << option;
        }
    }
}

// Reads the output beside the catalogue with n as the index into both, so the order of the lines
// matters as much as their content. Two complete rows are then compared to fix the column layout.
TEST(Chips, OneLineEachInMenuOrder) {
    const testing::CliRun run = RunWith({"chips"});
    ASSERT_EQ(run.Status, ExitStatus::Done);
    std::istringstream lines(run.Out);
    std::string line;
    std::size_t n = 0;
    const auto chips = CatalogueChips();
    while (std::getline(lines, line)) {
        // Stops the test when there are more lines than chips, because the next statement would
        // otherwise index past the end of chips.
        ASSERT_LT(n, chips.size());
        const ChipParams& c = chips[n]->Chip;
        // The space makes the match end where the name ends: a line for X24C01 would not pass for
        // a chip named X24C0.
        EXPECT_EQ(line.rfind(std::string(c.ChipName) + ' ', 0), 0u) << line;
        // The space before the number keeps a size from matching the tail of a longer one, as 512
        // would in 65512.
        EXPECT_NE(line.find(' ' + std::to_string(c.ChipSize) + " bytes"), std::string::npos);
        // 1 is the one value that is expected to read as yes; any other must be shown as page
        // write no.
        EXPECT_NE(line.find(c.PageWriteAllowed == 1 ? "page write yes" : "page write no"),
                  std::string::npos)
            << line;
        ++n;
    }
    // With too few lines the loop just ends early and its checks pass, so the count is compared
    // once more here.
    EXPECT_EQ(n, chips.size());
    // This row and the next fix the padding. Singular and plural take the same width: "1 address
    // byte" is followed by three spaces and "2 address bytes" by two, and "1 block" by three where
    // "4 blocks" has two, so the columns after them line up.
    EXPECT_NE(run.Out.find("24E16/25E16    2048 bytes  2 address bytes  page   8  1 block   "
                           "page write yes\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("SDA2586        1024 bytes  1 address byte   page   1  4 blocks  "
                           "page write no\n"),
              std::string::npos)
        << run.Out;
}

// One wrong command line and the complaint it must produce. The arguments and the message are
// owned strings because some are built at run time; Name can be a view since the rows below name
// themselves with literals.
struct UsageCase {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique in the table
    // and made of letters, digits and underscores.
    std::string_view Name;
    std::vector<std::string> Args;
    // Given without the final newline, which the test adds when it compares.
    std::string Err; // the whole message
};

// GoogleTest finds this overload through the namespace of the argument and uses it to print the
// parameter; without it the struct would appear as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.Name;
}

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// The message is compared whole, so a changed word, a second complaint or a missing hint at --help
// fails the case. Out must stay empty: a usage error puts nothing into the normal output.
TEST_P(UsageError, ExitsWithTwoAndOneLine) {
    const testing::CliRun run = RunWith(GetParam().Args);
    EXPECT_EQ(run.Status, ExitStatus::UsageError);
    EXPECT_EQ(run.Err, GetParam().Err + "\n");
    EXPECT_EQ(run.Out, "");
}

// One character over the 95 that the message gives as the longest port name. The table uses it
// twice, as the argument and inside the expected text.
const std::string LongPort(96, 'p');

// Several rows sit just outside a limit: read-ahead 0 and 257 around 1 to 256, address 0x58 after
// 0x57, a 4-byte field at 254 that would end at 257 on a chip whose last byte is 255, serial
// number 256 in one byte. Others fix what is reported: x24c01 is accepted in small letters but
// named X24C01, and a second --port is an error for read, while write and batch object only to the
// same port twice. The function at the end turns Name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageError,
    ::testing::Values(
        UsageCase{"Nothing", {}, "kestrin-cli: no command given (see kestrin-cli --help)"},
        UsageCase{"UnknownCommand",
                  {"format"},
                  "kestrin-cli: unknown command 'format' (see kestrin-cli --help)"},
        UsageCase{"MissingPort",
                  {"read", "--chip", "AT24C02", "-o", "x.bin"},
                  "kestrin-cli read: missing --port (see kestrin-cli read --help)"},
        UsageCase{"MissingOutput",
                  {"read", "--port", "COM1", "--chip", "AT24C02"},
                  "kestrin-cli read: missing --output (see kestrin-cli read --help)"},
        UsageCase{"OptionOfAnotherCommand",
                  {"read", "--byte-mode", "--port", "COM1", "--chip", "AT24C02", "-o", "x"},
                  "kestrin-cli read: unknown option '--byte-mode' (see kestrin-cli read --help)"},
        UsageCase{"ValueMissing",
                  {"write", "--port", "COM1", "x.bin", "--chip"},
                  "kestrin-cli write: option --chip needs a value (see kestrin-cli write --help)"},
        UsageCase{"ValueOnAFlag",
                  {"write", "--quiet=yes", "--port", "COM1", "--chip", "AT24C02", "x.bin"},
                  "kestrin-cli write: option --quiet takes no value (see kestrin-cli write "
                  "--help)"},
        UsageCase{"GivenTwice",
                  {"verify", "--port", "COM1", "--port=COM2", "--chip", "AT24C02", "x.bin"},
                  "kestrin-cli verify: option --port given twice (see kestrin-cli verify --help)"},
        UsageCase{"TwoFilesForWrite",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "a.bin", "b.bin"},
                  "kestrin-cli write: expects one file, got 2 (see kestrin-cli write --help)"},
        UsageCase{"OneFileForConvert",
                  {"convert", "--chip", "AT24C02", "a.bin"},
                  "kestrin-cli convert: expects two files, IN and OUT, got 1 (see kestrin-cli "
                  "convert --help)"},
        UsageCase{"FileForChips",
                  {"chips", "a.bin"},
                  "kestrin-cli chips: expects no file names, got 1 (see kestrin-cli chips "
                  "--help)"},
        UsageCase{"BadFormat",
                  {"convert", "--chip", "AT24C02", "--format", "srec", "a", "b"},
                  "kestrin-cli convert: --format takes bin or hex, not 'srec' (see kestrin-cli "
                  "convert --help)"},
        UsageCase{
            "ReadAheadZero",
            {"read", "--port", "COM1", "--chip", "AT24C02", "-o", "x", "--read-ahead", "0"},
            "kestrin-cli read: --read-ahead takes a number from 1 to 256 or auto, not '0' (see "
            "kestrin-cli read --help)"},
        UsageCase{
            "ReadAheadTooMany",
            {"blank", "--port", "COM1", "--chip", "AT24C02", "--read-ahead=257"},
            "kestrin-cli blank: --read-ahead takes a number from 1 to 256 or auto, not '257' (see "
            "kestrin-cli blank --help)"},
        UsageCase{
            "ReadAheadNotANumber",
            {"verify", "--port", "COM1", "--chip", "AT24C02", "--read-ahead", "16x", "a"},
            "kestrin-cli verify: --read-ahead takes a number from 1 to 256 or auto, not '16x' (see "
            "kestrin-cli verify --help)"},
        UsageCase{
            "ReadAheadWordNotAuto",
            {"read", "--port", "COM1", "--chip", "AT24C02", "-o", "x", "--read-ahead", "automatic"},
            "kestrin-cli read: --read-ahead takes a number from 1 to 256 or auto, not "
            "'automatic' (see kestrin-cli read --help)"},
        UsageCase{"ReadAheadWhereNothingIsRead",
                  {"convert", "--chip", "AT24C02", "--read-ahead", "4", "a", "b"},
                  "kestrin-cli convert: unknown option '--read-ahead' (see kestrin-cli convert "
                  "--help)"},
        UsageCase{"UnknownChip",
                  {"convert", "--chip", "AT24C03", "a", "b"},
                  "kestrin-cli convert: unknown chip 'AT24C03'; 'kestrin-cli chips' lists them "
                  "(see kestrin-cli convert --help)"},
        UsageCase{"AddressOutOfRange",
                  {"read", "--port", "COM1", "--chip", "AT24C02", "-o", "x", "--address", "0x58"},
                  "kestrin-cli read: --address takes a 7-bit bus address from 0x50 to 0x57, not "
                  "'0x58' (see kestrin-cli read --help)"},
        UsageCase{"AddressWithoutPrefix",
                  {"blank", "--port", "COM1", "--chip", "AT24C02", "--address=50"},
                  "kestrin-cli blank: --address takes a 7-bit bus address from 0x50 to 0x57, not "
                  "'50' (see kestrin-cli blank --help)"},
        UsageCase{"AddressOfABlock",
                  {"verify", "--port", "COM1", "--chip", "AT24C04", "--address", "0x51", "a"},
                  "kestrin-cli verify: the AT24C04 cannot be at bus address 0x51; its pins allow "
                  "0x50, 0x52, 0x54, 0x56 (see kestrin-cli verify --help)"},
        UsageCase{"AddressOfAChipWithoutOne",
                  {"erase", "--port", "COM1", "--chip", "x24c01", "--address", "0x50"},
                  "kestrin-cli erase: the X24C01 has no device address, so no bus address (0x50 "
                  "given) (see kestrin-cli erase --help)"},
        UsageCase{"AddressWhereNothingIsRead",
                  {"convert", "--chip", "AT24C02", "--address", "0x50", "a", "b"},
                  "kestrin-cli convert: unknown option '--address' (see kestrin-cli convert "
                  "--help)"},
        UsageCase{"EmptyPort",
                  {"verify", "--port=", "--chip", "AT24C02", "a"},
                  "kestrin-cli verify: port name '' is empty or longer than 95 characters (see "
                  "kestrin-cli verify --help)"},
        UsageCase{"LongPort",
                  {"verify", "--port", LongPort, "--chip", "AT24C02", "a"},
                  "kestrin-cli verify: port name '" + LongPort +
                      "' is empty or longer than 95 characters (see kestrin-cli verify --help)"},
        // Production runs: write and batch with stamps, a counter file, a log, several ports.
        UsageCase{"SerialWithoutNumbers",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:4:le", "x"},
                  "kestrin-cli write: --serial needs --serial-start or --serial-file (see "
                  "kestrin-cli write --help)"},
        UsageCase{"SerialStartAndFile",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:4:le",
                   "--serial-start", "1", "--serial-file", "n.txt", "x"},
                  "kestrin-cli write: --serial takes its numbers from --serial-start or from "
                  "--serial-file, not both (see kestrin-cli write --help)"},
        UsageCase{"SerialStepWithoutSerial",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial-step", "2", "x"},
                  "kestrin-cli write: --serial-step goes only with --serial (see kestrin-cli "
                  "write --help)"},
        UsageCase{"SerialFileWithoutSerial",
                  {"batch", "--port", "COM1", "--chip", "AT24C02", "--log", "l.csv",
                   "--serial-file", "n.txt", "x"},
                  "kestrin-cli batch: --serial-file goes only with --serial (see kestrin-cli "
                  "batch --help)"},
        UsageCase{"SerialFormatUnknown",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:4:hex",
                   "--serial-start", "1", "x"},
                  "kestrin-cli write: --serial takes ADDR:LEN:FORMAT, FORMAT le, be, ascii or "
                  "bcd, not '0:4:hex' (see kestrin-cli write --help)"},
        UsageCase{"SerialStepZero",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:4:le",
                   "--serial-start", "1", "--serial-step", "0", "x"},
                  "kestrin-cli write: --serial-step takes a number from 1, decimal or hex with "
                  "0x, not '0' (see kestrin-cli write --help)"},
        UsageCase{"ChecksumKindUnknown",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--checksum", "0:md5:1:9", "x"},
                  "kestrin-cli write: --checksum takes ADDR:KIND:START:END or "
                  "ADDR:KIND:START:END:be, KIND crc32, crc16, sum8 or twos8, not '0:md5:1:9' "
                  "(see kestrin-cli write --help)"},
        UsageCase{"SerialFieldTooLong",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:21:ascii",
                   "--serial-start", "1", "x"},
                  "kestrin-cli write: --serial 0:21:ascii: the ascii format takes 1 to 20 bytes "
                  "(see kestrin-cli write --help)"},
        UsageCase{"SerialPastChip",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "254:4:le",
                   "--serial-start", "1", "x"},
                  "kestrin-cli write: --serial 254:4:le: the field goes past the end of the "
                  "AT24C02 (bytes 0 to 255) (see kestrin-cli write --help)"},
        UsageCase{"ChecksumPastChip",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--checksum",
                   "0xFE:crc32:0:0x10", "x"},
                  "kestrin-cli write: --checksum 0xFE:crc32:0:0x10: its 4 bytes go past the end "
                  "of the AT24C02 (bytes 0 to 255) (see kestrin-cli write --help)"},
        UsageCase{
            "ChecksumRangeReversed",
            {"write", "--port", "COM1", "--chip", "AT24C02", "--checksum", "0:sum8:0x20:0x10", "x"},
            "kestrin-cli write: --checksum 0:sum8:0x20:0x10: END comes before START (see "
            "kestrin-cli write --help)"},
        UsageCase{"ChecksumRangePastChip",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--checksum",
                   "0:sum8:0x20:0x100", "x"},
                  "kestrin-cli write: --checksum 0:sum8:0x20:0x100: END goes past the end of the "
                  "AT24C02 (bytes 0 to 255) (see kestrin-cli write --help)"},
        UsageCase{"ChecksumInsideItsRange",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--checksum",
                   "0x10:crc32:0:0xFF", "x"},
                  "kestrin-cli write: --checksum 0x10:crc32:0:0xFF: it would be stored among the "
                  "bytes it covers (see kestrin-cli write --help)"},
        UsageCase{"ChecksumOverSerial",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:4:le",
                   "--serial-start", "1", "--checksum", "2:sum8:8:0xFF", "x"},
                  "kestrin-cli write: --checksum 2:sum8:8:0xFF: it shares bytes with the --serial "
                  "field 0:4:le (see kestrin-cli write --help)"},
        UsageCase{"SerialOutsideRange",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--range", "0x80:0xFF",
                   "--serial", "0:4:le", "--serial-start", "1", "x"},
                  "kestrin-cli write: --serial 0:4:le: it lies outside the bytes written, --range "
                  "0x80:0xFF (see kestrin-cli write --help)"},
        UsageCase{"ChecksumOutsideRange",
                  {"batch", "--port", "COM1", "--chip", "AT24C02", "--range", "0x80:0xFF",
                   "--checksum", "0x70:crc16:0x82:0xFF", "--log", "l.csv", "x"},
                  "kestrin-cli batch: --checksum 0x70:crc16:0x82:0xFF: it lies outside the bytes "
                  "written, --range 0x80:0xFF (see kestrin-cli batch --help)"},
        UsageCase{"FirstSerialDoesNotFitBinary",
                  {"write", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:1:le",
                   "--serial-start", "256", "x"},
                  "kestrin-cli write: serial number 256 does not fit in 1 byte as le; nothing was "
                  "written (see kestrin-cli write --help)"},
        UsageCase{"FirstSerialDoesNotFitDigits",
                  {"batch", "--port", "COM1", "--chip", "AT24C02", "--serial", "0:3:ascii",
                   "--serial-start", "1000", "--log", "l.csv", "x"},
                  "kestrin-cli batch: serial number 1000 does not fit in 3 bytes as ascii; "
                  "nothing was written (see kestrin-cli batch --help)"},
        UsageCase{
            "BatchWithoutVerify",
            {"batch", "--port", "COM1", "--chip", "AT24C02", "--no-verify", "--log", "l", "x"},
            "kestrin-cli batch: batch verifies every chip and takes no --no-verify (see "
            "kestrin-cli batch --help)"},
        UsageCase{"BatchWithoutLog",
                  {"batch", "--port", "COM1", "--chip", "AT24C02", "x"},
                  "kestrin-cli batch: missing --log (see kestrin-cli batch --help)"},
        UsageCase{"BatchImageFromInput",
                  {"batch", "--port", "COM1", "--chip", "AT24C02", "--log", "l.csv", "-"},
                  "kestrin-cli batch: the answers between chips come from standard input, so "
                  "FILE cannot be - (see kestrin-cli batch --help)"},
        UsageCase{"SamePortTwice",
                  {"batch", "--port", "COM2", "--port", "COM3", "--port", "COM2", "--chip",
                   "AT24C02", "--log", "l.csv", "x"},
                  "kestrin-cli batch: port COM2 given twice (see kestrin-cli batch --help)"},
        UsageCase{"SamePortUnderTwoNames",
                  {"write", "--port", "COM1", "--port", "/dev/ttyS0", "--chip", "AT24C02", "x"},
                  "kestrin-cli write: ports COM1 and /dev/ttyS0 are the same device (/dev/ttyS0) "
                  "(see kestrin-cli write --help)"},
        UsageCase{"SeveralPortsForRead",
                  {"read", "--port", "COM1", "--port", "COM2", "--chip", "AT24C02", "-o", "x"},
                  "kestrin-cli read: option --port given twice (see kestrin-cli read --help)"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.Name); });

// Runs a convert whose two file names come after the double dash and reads the output back, so
// both the parsing and the resulting file are checked.
TEST(CommandLine, DoubleDashEndsTheOptions) {
    kestrin::testing::TempFolder folder;
    const std::string in = folder.File("-in.bin");
    kestrin::testing::WriteFileBytes(in, "ab");
    const testing::CliRun run =
        RunWith({"convert", "--chip", "X24C01", "--", in, folder.File("--out.bin")});
    EXPECT_EQ(run.Status, ExitStatus::Done) << run.Err;
    // The input is two bytes long and the third byte of the output is FF, so the conversion goes
    // on with FF after the input ends. The rest of the output is not compared.
    EXPECT_EQ(kestrin::testing::ReadFileBytes(folder.File("--out.bin")).substr(0, 3), "ab\xFF");
}

// One state of a transfer and the exact text drawn for it, from the carriage return at its start
// to the word left.
struct ProgressCase {
    std::int32_t Done;
    std::int32_t Total;
    // Seconds convert to milliseconds without loss, so a row may use either unit.
    std::chrono::milliseconds Elapsed;
    std::string_view Text;
};

// Puts the inputs into the test's printed parameter, as in "128/256 in 500 ms".
void PrintTo(const ProgressCase& c, std::ostream* out) {
    *out << c.Done << '/' << c.Total << " in " << c.Elapsed.count() << " ms";
}

class Progress : public ::testing::TestWithParam<ProgressCase> {};

// ProgressText gets plain numbers, no clock and no stream, so the layout is checked apart from the
// question of when a bar is redrawn, which the ProgressBar test covers.
TEST_P(Progress, ShowsBytesRateAndTimeLeft) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(ProgressText("read", c.Done, c.Total, c.Elapsed), c.Text);
}

// Second row: 128 bytes in 500 ms are 256 B/s, the other 128 need half a second, shown as 0:01,
// and 15 of 30 bar cells are filled. Third row: 16384 bytes in 4 s are 4.0 KiB/s, the 49152 left
// need 12 s, and a quarter of 30 cells, 7.5, is drawn as 7. Fourth row: 64536 bytes at 100 B/s
// need 645.36 s, shown as 10:45. With no time elapsed there is no rate, so the first row has
// blanks and dashes.
INSTANTIATE_TEST_SUITE_P(
    States, Progress,
    ::testing::Values(
        ProgressCase{0, 256, std::chrono::milliseconds(0),
                     "\rread   [------------------------------]   0/256 bytes               "
                     "--:-- left"},
        ProgressCase{128, 256, std::chrono::milliseconds(500),
                     "\rread   [###############---------------] 128/256 bytes      256 B/s  "
                     "0:01 left"},
        ProgressCase{16384, 65536, std::chrono::seconds(4),
                     "\rread   [#######-----------------------] 16384/65536 bytes    4.0 KiB/s  "
                     "0:12 left"},
        ProgressCase{1000, 65536, std::chrono::seconds(10),
                     "\rread   [------------------------------]  1000/65536 bytes      100 B/s  "
                     "10:45 left"},
        ProgressCase{256, 256, std::chrono::milliseconds(250),
                     "\rread   [##############################] 256/256 bytes    1.0 KiB/s  "
                     "0:00 left"}));

// Makes a long state from a very slow start, then a shorter one, and compares their lengths. The
// bar takes its time from the virtual clock, so the rates come out exact and nothing has to wait.
TEST(ProgressBar, AShorterStateBlanksOutTheRestOfTheLongerOne) {
    kestrin::testing::VirtualClock clock;
    std::ostringstream err;
    ProgressBar bar(err, clock, true, "write", 1000);
    bar.Step(); // drawn first, with nothing known of the rate
    clock.Advance(std::chrono::seconds(100));
    bar.Step(); // 2 bytes in 100 s: 831:40 left
    // Brings the count to 499; the Step after the clock moves makes it 500. If these steps were
    // drawn, there would be far more than the four states expected below.
    for (int k = 0; k < 497; ++k) {
        bar.Step(); // no time has passed: not drawn
    }
    // Enough for the next Step to draw again, and little enough that the time left still shows as
    // 1:40.
    clock.Advance(std::chrono::milliseconds(300));
    bar.Step(); // 500 bytes in 100.3 s: 1:40 left
    bar.Finish(false);

    std::vector<std::string> states;
    std::istringstream text(err.str());
    // Splits the output at the carriage returns. One at the very start gives an empty piece, which
    // is skipped. A newline is no separator here, so it stays at the end of the last state.
    for (std::string state; std::getline(text, state, '\r');) {
        if (!state.empty()) {
            states.push_back(state);
        }
    }
    // Stops the test on a wrong count, since the lines below index up to states[3].
    ASSERT_EQ(states.size(), 4u) << err.str();
    EXPECT_NE(states[1].find("2/1000 bytes"), std::string::npos) << states[1];
    // The 998 bytes left at 50 s a byte take 49900 s, which is 831 minutes and 40 seconds; minutes
    // are not carried into hours.
    EXPECT_NE(states[1].find("831:40 left"), std::string::npos) << states[1];
    EXPECT_NE(states[2].find(" 500/1000 bytes"), std::string::npos) << states[2];
    // The 500 bytes left need another 100.3 s, shown as 1:40. That is two characters shorter than
    // 831:40, and the two spaces after left cover what stood there.
    EXPECT_NE(states[2].find(" 1:40 left  "), std::string::npos) << states[2];
    // A carriage return moves the cursor back without clearing the line, so a shorter text would
    // leave the tail of the old one on the screen.
    EXPECT_EQ(states[2].size(), states[1].size());
    EXPECT_EQ(states[3], states[2] + "\n"); // a failed transfer ends on its last state
}

} // namespace
} // namespace kestrin::cli

namespace kestrin::cli {
namespace {

// Each flag of write sets its own option and no other.
TEST(WriteFlags, EachSetsOnlyItsOwnOption) {
    // flag goes into an otherwise complete write command; the four booleans are the options
    // expected after parsing.
    struct Case {
        const char* flag;
        bool byteMode, allowEmpty, noVerify, quiet;
    };
    // Each row has a single true value. A flag that set a neighbour's option as well, or instead,
    // would show up as a wrong value in another column.
    const Case cases[] = {
        {"--byte-mode", true, false, false, false},
        {"--allow-empty", false, true, false, false},
        {"--no-verify", false, false, true, false},
        {"--quiet", false, false, false, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args = {"write",   "--port", "COM1",     "--chip",
                                               "AT24C02", c.flag,   "image.bin"};
        const ParsedLine line = ParseCommandLine(args);
        // Stops the test with the parser's own message if the line was refused, because the
        // options would say nothing then.
        ASSERT_EQ(line.Result, ParseResult::Run) << c.flag << ": " << line.Error;
        EXPECT_EQ(line.Options.ByteMode, c.byteMode) << c.flag;
        EXPECT_EQ(line.Options.AllowEmpty, c.allowEmpty) << c.flag;
        EXPECT_EQ(line.Options.NoVerify, c.noVerify) << c.flag;
        EXPECT_EQ(line.Options.Quiet, c.quiet) << c.flag;
        // No value means that the option was not given, which is kept apart from a number and from
        // auto, both checked below.
        EXPECT_FALSE(line.Options.ReadAhead.has_value()) << c.flag;
    }
    // Here the value is a separate argument. An empty optional does not equal any number, so the
    // comparison also shows that the value was set.
    const std::vector<std::string> args = {"write",   "--port",       "COM1", "--chip",
                                           "AT24C02", "--read-ahead", "64",   "image.bin"};
    EXPECT_EQ(ParseCommandLine(args).Options.ReadAhead, 64);
    // Here the value is joined with an equals sign, and the command is read. auto is stored as the
    // value AutomaticReadAhead, not as an absent one.
    const std::vector<std::string> automatic = {
        "read", "--port", "COM1", "--chip", "AT24C02", "--read-ahead=auto", "-o", "image.bin"};
    EXPECT_EQ(ParseCommandLine(automatic).Options.ReadAhead, AutomaticReadAhead);
}

} // namespace
} // namespace kestrin::cli
