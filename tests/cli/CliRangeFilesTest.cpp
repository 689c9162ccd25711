// The files of a range write or verify, and the files a write takes as what they are: a range
// read's file written back reaches the same bytes, in raw binary and in Intel HEX, across page,
// block and half boundaries; a file that does not give the range, Intel HEX text under a name
// that makes it a raw binary image, a checksum over bytes the write does not write and a chip
// file that is a FIFO are refused with the chip untouched.
#include <fcntl.h>
#include <unistd.h>

#include "CliTestSupport.h"

namespace kestrin::cli::testing {
namespace {

// The chip's bytes with first .. last taken from source.
std::vector<std::uint8_t> WithRange(std::vector<std::uint8_t> chip,
                                    const std::vector<std::uint8_t>& source, std::int32_t first,
                                    std::int32_t last) {
    std::copy(source.begin() + first, source.begin() + last + 1, chip.begin() + first);
    return chip;
}

// The read end of a pipe that holds text and then ends.
int PipeOf(const std::string& text) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    return fds[0];
}

class CliRangeFiles : public CliFixture {
protected:
    CliRun Run(std::vector<std::string> args) {
        const std::vector<std::string> chipArgs = {"--port", Port(), "--chip", chipName};
        args.insert(args.begin() + 1, chipArgs.begin(), chipArgs.end());
        return RunWrite(args);
    }
    // Runs the program itself with standard input from text.
    ProgramRun RunOnInput(std::vector<std::string> args, const std::string& text) {
        const std::vector<std::string> chipArgs = {"--port", Port(), "--chip", chipName};
        args.insert(args.begin() + 1, chipArgs.begin(), chipArgs.end());
        const int input = PipeOf(text);
        ProgramRun run = Program(folder, std::move(args), input).Finish();
        ::close(input);
        Settle();
        return run;
    }
    std::string chipName;
};

// read --range then write --range (and verify --range) of the same file puts back the bytes read,
// whatever the chip holds meanwhile.
TEST_F(CliRangeFiles, RangeReadWritesBackInBothKinds) {
    const struct {
        const char* chip;
        std::string range;
        std::int32_t first;
        std::int32_t last;
    } cases[] = {
        {"AT24C16A", "0x80:0x8F", 0x80, 0x8F},   // one 16-byte page
        {"AT24C16A", "0xF8:0x10F", 0xF8, 0x10F}, // pages and the first 256-byte block's end
        {"AT24C16A", "0x7FF:0x7FF", 0x7FF, 0x7FF},
        {"24xx1025", "0xFFF0:0x1000F", 0xFFF0, 0x1000F}, // the two halves of the chip
    };
    for (const auto& c : cases) {
        chipName = c.chip;
        const std::int32_t size = FindChip(c.chip)->Chip.ChipSize;
        const std::vector<std::uint8_t> saved = kestrin::testing::RandomImage(41, size);
        const std::vector<std::uint8_t> later = kestrin::testing::RandomImage(42, size);
        for (const std::string kind : {"bin", "hex"}) {
            const std::string what = std::string(c.chip) + " " + c.range + " " + kind;
            const std::string part = File("part." + kind);
            StartSim(c.chip, {}, saved);
            const CliRun read = Run({"read", "--range", c.range, "-o", part});
            ASSERT_EQ(read.Status, ExitStatus::Done) << what << read.Err;
            if (kind == "bin") {
                EXPECT_EQ(ReadFileBytes(part).size(),
                          static_cast<std::size_t>(c.last - c.first + 1));
            }

            ReplaceMemory(later);
            const CliRun differs = Run({"verify", "--range", c.range, part});
            EXPECT_EQ(differs.Status, ExitStatus::Differences) << what << differs.Err;
            const CliRun written = Run({"write", "--range", c.range, part});
            ASSERT_EQ(written.Status, ExitStatus::Done) << what << written.Err;
            EXPECT_NE(written.Err.find("matches"), std::string::npos) << what << written.Err;
            EXPECT_EQ(written.Err.find("note:"), std::string::npos) << what << written.Err;
            EXPECT_EQ(sim->Memory(), WithRange(later, saved, c.first, c.last)) << what;
            const CliRun verified = Run({"verify", "--range", c.range, part});
            EXPECT_EQ(verified.Status, ExitStatus::Done) << what << verified.Err;
        }
    }
}

// A range's file that does not give every byte of the range is refused before the port is
// opened; --allow-empty writes FF where an Intel HEX file gives none.
TEST_F(CliRangeFiles, FilesThatDoNotGiveTheRangeAreRefused) {
    chipName = "AT24C16A";
    const std::vector<std::uint8_t> onChip = kestrin::testing::RandomImage(43, 2048);
    const std::vector<std::uint8_t> other = kestrin::testing::RandomImage(44, 2048);
    StartSim(chipName, {}, other);
    // Intel HEX of 0x80 to 0x84 and of 0x10 to 0x1F, and 15 raw bytes.
    ASSERT_EQ(Run({"read", "--range", "0x80:0x84", "-o", File("five.hex")}).Status,
              ExitStatus::Done);
    ASSERT_EQ(Run({"read", "--range", "0x10:0x1F", "-o", File("beside.hex")}).Status,
              ExitStatus::Done);
    ASSERT_EQ(Run({"read", "--range", "0x80:0x8E", "-o", File("fifteen.bin")}).Status,
              ExitStatus::Done);
    WriteFileBytes(File("half.bin"), Bytes(other).substr(0, 1024));
    ReplaceMemory(onChip);
    const int sentBefore = frames.load();

    const struct {
        std::string file;
        std::string said;
    } refused[] = {
        {"fifteen.bin", ": the file holds 15 bytes, but --range 0x80:0x8F takes 16 bytes: give a "
                        "file of those bytes alone (as read --range saves them) or a whole "
                        "AT24C16A image of 2048 bytes"},
        {"half.bin", ": the file holds 1024 bytes, but --range 0x80:0x8F takes 16 bytes"},
        {"five.hex", ": the file gives no byte for address 0x0085 of --range 0x80:0x8F"},
        {"beside.hex", ": the file gives no byte for address 0x0080 of --range 0x80:0x8F"},
    };
    for (const auto& r : refused) {
        for (const std::string command : {"write", "verify", "batch"}) {
            std::vector<std::string> args = {command, "--range", "0x80:0x8F", File(r.file)};
            if (command == "batch") {
                args.insert(args.end(), {"--log", File("log.csv")});
            }
            const CliRun run = Run(args);
            EXPECT_EQ(run.Status, ExitStatus::FileError) << command << " " << r.file;
            EXPECT_NE(run.Err.find("kestrin-cli: " + File(r.file) + r.said), std::string::npos)
                << command << " " << run.Err;
            // Only a write may be told to write FF.
            EXPECT_EQ(run.Err.find("--allow-empty") != std::string::npos,
                      command != "verify" && r.file.ends_with(".hex"))
                << command << " " << run.Err;
        }
    }
    EXPECT_EQ(sim->Memory(), onChip);
    EXPECT_EQ(frames.load(), sentBefore + 3 * 4); // the settling reads alone
    EXPECT_FALSE(std::filesystem::exists(File("log.csv")));

    // A verify compares with what the file gives, also when that is nothing at all.
    WriteFileBytes(File("end.hex"), ":00000001FF\n");
    const CliRun nothing = Run({"verify", "--range", "0x80:0x8F", File("end.hex")});
    EXPECT_EQ(nothing.Status, ExitStatus::FileError) << nothing.Err;
    EXPECT_EQ(nothing.Err,
              "kestrin-cli: " + File("end.hex") +
                  ": the file gives no byte for address 0x0080 of --range 0x80:0x8F\n");

    const CliRun allowed =
        Run({"write", "--range", "0x80:0x8F", "--allow-empty", "-q", File("five.hex")});
    ASSERT_EQ(allowed.Status, ExitStatus::Done) << allowed.Err;
    std::vector<std::uint8_t> expected = WithRange(onChip, other, 0x80, 0x84);
    std::fill(expected.begin() + 0x85, expected.begin() + 0x90, 0xFF);
    EXPECT_EQ(sim->Memory(), expected);
}

// A checksum of a range write over bytes outside the range would be the file's sum of them, not
// the chip's: refused as a usage error before anything is sent; one inside the range is stored.
TEST_F(CliRangeFiles, ChecksumOverBytesTheWriteDoesNotWriteIsRefused) {
    chipName = "AT24C02";
    const std::vector<std::uint8_t> onChip = kestrin::testing::RandomImage(45, 256);
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(46, 256);
    WriteFileBytes(File("in.bin"), Bytes(image));
    StartSim(chipName, {}, onChip);
    for (const std::string command : {"write", "batch"}) {
        for (const std::string checksum : {"0x20:sum8:0:0xF", "0x20:crc16:0x30:0x40"}) {
            std::vector<std::string> args = {command,      "--range", "0x10:0x3F",
                                             "--checksum", checksum,  File("in.bin")};
            if (command == "batch") {
                args.insert(args.end(), {"--log", File("log.csv")});
            }
            const CliRun run = Run(args);
            EXPECT_EQ(run.Status, ExitStatus::UsageError) << command << " " << checksum;
            EXPECT_NE(run.Err.find("--checksum " + checksum +
                                   ": it covers bytes outside the bytes written, --range "
                                   "0x10:0x3F"),
                      std::string::npos)
                << run.Err;
        }
    }
    EXPECT_EQ(sim->Memory(), onChip);
    EXPECT_EQ(frames.load(), 4); // the settling reads alone

    const CliRun stamped = Run({"write", "--range", "0x10:0x3F", "--checksum",
                                "0x20:sum8:0x10:0x1F", "-q", File("in.bin")});
    ASSERT_EQ(stamped.Status, ExitStatus::Done) << stamped.Err;
    std::vector<std::uint8_t> expected = WithRange(onChip, image, 0x10, 0x3F);
    unsigned sum = 0;
    for (int a = 0x10; a <= 0x1F; ++a) {
        sum += image[static_cast<std::size_t>(a)];
    }
    expected[0x20] = static_cast<std::uint8_t>(sum);
    EXPECT_EQ(sim->Memory(), expected);
}

// Intel HEX text on standard input, in a .eep or a .ihx would be written as its characters:
// refused until --format names the kind; --format hex writes its records, --format bin its text.
TEST_F(CliRangeFiles, HexTextTakenAsBinaryIsRefusedUntilTheFormatIsNamed) {
    chipName = "AT24C02";
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(47, 256);
    const std::vector<std::uint8_t> onChip = kestrin::testing::RandomImage(48, 256);
    StartSim(chipName, {}, image);
    ASSERT_EQ(Run({"read", "-o", File("image.hex")}).Status, ExitStatus::Done);
    const std::string text = ReadFileBytes(File("image.hex"));
    WriteFileBytes(File("image.eep"), text);
    WriteFileBytes(File("image.ihx"), text);
    ReplaceMemory(onChip);
    const std::string refusal =
        ": the whole file is Intel HEX text, but its name makes it a raw binary image: name the "
        "format (--format hex reads its records, --format bin takes the text's own bytes)\n";
    for (const std::string command : {"write", "verify", "batch"}) {
        for (const std::string name : {"image.eep", "image.ihx"}) {
            std::vector<std::string> args = {command, File(name)};
            if (command == "batch") {
                args.insert(args.end(), {"--log", File("log.csv")});
            }
            const CliRun run = Run(args);
            EXPECT_EQ(run.Status, ExitStatus::FileError) << command << " " << name;
            EXPECT_EQ(run.Err, "kestrin-cli: " + File(name) + refusal) << command;
        }
    }
    const ProgramRun piped = RunOnInput({"write", "-"}, text);
    EXPECT_EQ(piped.Status, 4);
    EXPECT_EQ(piped.Err, "kestrin-cli: -: standard input is Intel HEX text, but it is taken as a "
                         "raw binary image: name the format (--format hex reads its records, "
                         "--format bin takes the text's own bytes)\n");
    EXPECT_EQ(sim->Memory(), onChip);

    const ProgramRun pipedHex = RunOnInput({"write", "--format", "hex", "-q", "-"}, text);
    EXPECT_EQ(pipedHex.Status, 0) << pipedHex.Err;
    EXPECT_EQ(sim->Memory(), image);
    ReplaceMemory(onChip);
    const CliRun eepHex = Run({"write", "--format", "hex", "-q", File("image.eep")});
    EXPECT_EQ(eepHex.Status, ExitStatus::Done) << eepHex.Err;
    EXPECT_EQ(sim->Memory(), image);
    EXPECT_EQ(Run({"verify", "--format", "hex", "-q", File("image.eep")}).Status, ExitStatus::Done);
    // Named raw binary, the text's own bytes are what the user asked for.
    const CliRun eepBin = Run({"write", "--format", "bin", "-q", File("image.eep")});
    EXPECT_EQ(eepBin.Status, ExitStatus::Done) << eepBin.Err;
    EXPECT_EQ(Bytes(sim->Memory()), text.substr(0, 256));
    // convert reads by the name alone and says so.
    const CliRun converted =
        RunWith({"convert", "--chip", "AT24C02", File("image.eep"), File("out.bin")});
    EXPECT_EQ(converted.Status, ExitStatus::Done);
    EXPECT_NE(converted.Err.find("note: " + File("image.eep") + " is Intel HEX text"),
              std::string::npos)
        << converted.Err;
}

// A chips.conf that is a FIFO whose writer never writes is refused with the reason, and the
// command goes on with the built-in kinds.
TEST_F(CliRangeFiles, ChipFileThatIsAFifoIsRefusedWithoutWaiting) {
    const std::string config = File("config");
    std::filesystem::create_directories(config + "/Kestrin");
    const std::string chipFile = kestrin::testing::MakeFifo(folder, "config/Kestrin/chips.conf");
    const int writer = ::open(chipFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string reason =
        "kestrin-cli: the chip file " + chipFile + " is a FIFO, not a regular file: not read\n";
    const ProgramRun chips = Program(folder, {"chips"}).Finish(std::chrono::seconds(20));
    EXPECT_EQ(chips.Status, 0);
    EXPECT_EQ(chips.Err, reason);
    EXPECT_NE(chips.Out.find("AT24C02"), std::string::npos);
    const ProgramRun mine = Program(folder, {"blank", "--port", "COM1", "--chip", "MINE"})
                                .Finish(std::chrono::seconds(20));
    EXPECT_EQ(mine.Status, 2);
    EXPECT_TRUE(mine.Err.starts_with(reason)) << mine.Err;
    ::unsetenv("XDG_CONFIG_HOME");
    ::close(writer);
}

} // namespace
} // namespace kestrin::cli::testing
