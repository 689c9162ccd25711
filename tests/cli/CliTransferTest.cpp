// kestrin-cli read, write and verify against the simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "SimCommandLine.h"
#include "chips/ChipFile.h"
#include "files/ImageExport.h"

namespace kestrin::cli::testing {
namespace {

// The file the window saves for a page holding image.
std::string WindowSave(const std::vector<std::uint8_t>& image, FileKind kind) {
    // Builds the expected bytes with the export functions of the window, so a file saved by the
    // program is compared with theirs and not with a second encoder written for the tests.
    DumpPages pages = kestrin::testing::BlankPages(static_cast<std::int32_t>(image.size()));
    kestrin::testing::FillPage(pages.Page(0), image);
    const auto size = static_cast<std::int32_t>(image.size());
    // A kind other than Binary takes the Intel HEX branch.
    return kind == FileKind::Binary ? BinaryImageBytes(pages.ActivePage(), size, {})
                                    : HexImageText(pages.ActivePage(), size, {});
}

// One row of the round trip. The two file names also choose the formats, by way of KindForName, so
// their extensions and the case of those are part of what a row tests.
struct RoundTripCase {
    std::string_view Chip;
    std::string_view InName;  // the file written into the chip
    std::string_view OutName; // the file read back
    bool ByteMode;
    // Not the same as ByteMode: the SDA2546 row passes no --byte-mode and still expects "byte
    // mode" in the summary.
    std::string_view ModeShown; // in the summary of write
};

// GoogleTest finds this by argument-dependent lookup and prints the row with it when a case fails.
// It has to stay in the namespace of RoundTripCase to be found.
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.Chip << ' ' << c.InName << " -> " << c.OutName << (c.ByteMode ? " byte mode" : "");
}

// CliFixture already brings the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would add a second one.
class RoundTrip : public CliFixture, public ::testing::WithParamInterface<RoundTripCase> {};

// Passes one random image through write, read and verify, and checks each step against something
// other than the program's own word: the simulator's memory after the write and the window's file
// after the read.
TEST_P(RoundTrip, WriteReadAndVerifyAgreeWithTheChipAndTheWindowsFiles) {
    const RoundTripCase& c = GetParam();
    StartSim(c.Chip);
    // The seed and the size come from the fixture's chip, so this has to follow StartSim. With the
    // kind as seed, rows for different kinds do not share a seed.
    const std::vector<std::uint8_t> image =
        kestrin::testing::RandomImage(static_cast<std::uint32_t>(chip.ChipKind), chip.ChipSize);
    const std::string in = File(std::string(c.InName));
    // The same image goes in whatever the format: the name picks how it is encoded, as it does for
    // the output further down.
    WriteFileBytes(in, WindowSave(image, KindForName(in)));

    std::vector<std::string> write = {"write", "--port", Port(), "--chip", std::string(c.Chip)};
    if (c.ByteMode) {
        write.push_back("--byte-mode");
    }
    write.push_back(in);
    const testing::CliRun written = RunWrite(write);
    ASSERT_EQ(written.Status, ExitStatus::Done) << written.Err;
    // Looks into the simulator directly. Comparing only what a read returns would miss a write and
    // a read that are wrong in the same way.
    EXPECT_EQ(sim->Memory(), image);
    EXPECT_NE(written.Err.find(c.ModeShown), std::string::npos) << written.Err;
    // Summaries belong on standard error; standard output stays empty for a write that succeeds.
    EXPECT_EQ(written.Out, "");

    // Read back with read commands sent ahead, verified with one at a time.
    const std::string out = File(std::string(c.OutName));
    const testing::CliRun read = RunWith(
        {"read", "--port", Port(), "--chip", std::string(c.Chip), "--read-ahead=16", "-o", out});
    ASSERT_EQ(read.Status, ExitStatus::Done) << read.Err;
    // The expected file is encoded for the output name, not the input name, so the AT24C04 row
    // turns a HEX file into a binary one holding the same image.
    EXPECT_EQ(ReadFileBytes(out), WindowSave(image, KindForName(out)));

    // Verifies against the file just read back, not the one written, so the program must also
    // accept its own output as input.
    const testing::CliRun verified =
        RunWith({"verify", "--port", Port(), "--chip", std::string(c.Chip), out});
    EXPECT_EQ(verified.Status, ExitStatus::Done) << verified.Out << verified.Err;
    EXPECT_NE(verified.Err.find("matches"), std::string::npos) << verified.Err;
}

// The rows mix binary and HEX in both directions, upper-case extensions, the .eep extension, and
// chips that end in page mode and in byte mode.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RoundTrip,
    ::testing::Values(RoundTripCase{"X24C01", "in.bin", "out.hex", false, "page mode"},
                      RoundTripCase{"AT24C04", "in.HEX", "out.BIN", false, "page mode"},
                      RoundTripCase{"AT24C02", "in.eep", "out.hex", true, "byte mode"},
                      RoundTripCase{"SDA2546", "in.hex", "out.bin", false, "byte mode"},
                      RoundTripCase{"24E16/25E16", "in.bin", "out.hex", false, "page mode"},
                      RoundTripCase{"PCF8594-C2", "in.hex", "out.hex", false, "page mode"},
                      RoundTripCase{"AT24CM02", "in.hex", "out.hex", false, "page mode"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a case name, so "24E16/25E16"
        // becomes "24E1625E16" and "PCF8594-C2" becomes "PCF8594C2". Names must also be unique
        // within the suite; the suffix added below keeps a byte mode row apart from a page mode
        // row of the same chip.
        std::string name(info.param.Chip);
        // std::isalnum is undefined for negative values, which a plain char may hold, hence the
        // cast.
        std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
        return name + (info.param.ByteMode ? "_Byte" : "");
    });

// A chip whose pins put it at another bus address answers there only: --address reaches it.
TEST_F(CliFixture, AddressReachesAChipWhosePinsAreNotAllLow) {
    // The low three bits are not all zero in any of these: 0x53 ends in 011, 0x56 in 110 and 0x52
    // in 010.
    const struct {
        std::string_view chip;
        int address;
    } cases[] = {{"AT24C32", 0x53}, {"AT24C04", 0x56}, {"24xx1025", 0x52}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip));
        // The simulator is put together here rather than by StartSim because the pins have to be
        // set in the model before it is constructed. The fixture's chip is set by hand for the
        // same reason.
        chip = FindChip(c.chip)->Chip;
        sim::ChipModelParams model = sim::DataSheetOf(chip);
        // Works back from the wanted address to the pins. value() throws when there is no result,
        // so a row with an address the chip cannot have fails here instead of running with wrong
        // pins.
        model.Pins = sim::PinsFor(model, c.address).value();
        sim::SimSettings settings;
        settings.WriteCycle = std::chrono::microseconds(0);
        // Destroys the simulator of the previous pass first; plain assignment would construct the
        // new one while the old one still exists.
        sim.reset();
        sim = std::make_unique<sim::PtySimulator>(model, settings);
        // The address serves as seed, so each pass has another image and a file left from the pass
        // before would not match.
        const std::vector<std::uint8_t> image =
            kestrin::testing::RandomImage(static_cast<std::uint32_t>(c.address), chip.ChipSize);
        sim->Load(image);
        ASSERT_TRUE(sim->Start()) << sim->Error();
        // "0x53" and its terminator take 5 of the 8 bytes.
        char address[8];
        std::snprintf(address, sizeof address, "0x%02x", c.address);
        const std::string out = File("at.bin");
        const testing::CliRun read =
            RunWith({"read", "--port", Port(), "--chip", std::string(c.chip), "--address", address,
                     "-o", out});
        ASSERT_EQ(read.Status, ExitStatus::Done) << read.Err;
        EXPECT_EQ(ReadFileBytes(out), Bytes(image));
        // At the default address nobody answers: the idle bus reads as all FF.
        const testing::CliRun missed =
            RunWith({"verify", "--port", Port(), "--chip", std::string(c.chip), out});
        // Any status but Done will do: the file holds the random image, so neither a bus reading
        // as FF nor a failed link can count as a match.
        EXPECT_NE(missed.Status, ExitStatus::Done) << missed.Out;
        EXPECT_EQ(sim->Memory(), image);
    }
}

// The program reads the user's chip file: its kinds are listed after the built-in ones and can
// be named, and a malformed entry is told on standard error with its line while the rest load.
// The kind goes over the wire to the simulator, which models it from the same definition.
TEST_F(CliFixture, KindsOfTheUsersChipFileAreListedAndUsed) {
    const std::string config = File("config");
    std::filesystem::create_directories(config + "/Kestrin");
    const std::string chipFile = config + "/Kestrin/chips.conf";
    WriteFileBytes(chipFile, "[24LC32A]\nlike = AT24C32\n"
                             "[BAD]\nsize = 3000\naddress-bytes = 2\n"
                             "[CAT24C08]\nsize = 1024\naddress-bytes = 1\npage = 16\n"
                             "block-bits = 1 2\nwrite-cycle = 6\n");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Runs after XDG_CONFIG_HOME is set, since the program finds Kestrin/chips.conf below that
    // folder.
    const ProgramRun chips = RunProgram(folder, {"chips"});
    // A refused entry does not make the command fail.
    EXPECT_EQ(chips.Status, 0);
    EXPECT_NE(chips.Out.find("AT24CM02"), std::string::npos);
    // ends_with ties the two kinds to the end of the list and to the order of the file, and leaves
    // no room for a BAD line between them. 24LC32A shows the values it took over from AT24C32.
    EXPECT_TRUE(chips.Out.ends_with(
        "24LC32A        4096 bytes  2 address bytes  page  32  1 block   page write yes\n"
        "CAT24C08       1024 bytes  1 address byte   page  16  4 blocks  page write yes\n"))
        << chips.Out;
    // The whole of standard error is compared, so a second message would fail too. 3000 lies
    // within the range but between the powers 2048 and 4096.
    EXPECT_EQ(chips.Err, "kestrin-cli: " + chipFile +
                             " line 4: entry refused: size 3000: give a power of two from 128 to "
                             "262144\n");

    // The test parses the same file itself to get the definition for the simulator, so the two
    // sides cannot drift apart through values copied by hand.
    UserChips kinds;
    kinds.AddFile(chipFile);
    const ChipParams kind = kinds.Find("CAT24C08")->Chip;
    sim::SimSettings settings;
    // With no write cycle to simulate, the chip is ready again at once and the test does not wait
    // for it.
    settings.WriteCycle = std::chrono::microseconds(0);
    sim = std::make_unique<sim::PtySimulator>(sim::ModelOfDefinition(kind), settings);
    ASSERT_TRUE(sim->Start()) << sim->Error();
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(8, 1024);
    WriteFileBytes(File("in.bin"), Bytes(image));
    // The name is given in lower case while the file has CAT24C08: kinds are found without regard
    // to case.
    const ProgramRun written = RunProgram(
        folder, {"write", "--quiet", "--port", Port(), "--chip", "cat24c08", File("in.bin")});
    EXPECT_EQ(written.Status, 0) << written.Err;
    EXPECT_EQ(sim->Memory(), image);
    ::unsetenv("XDG_CONFIG_HOME");
}

// A name with a blank in it is refused, and the reason names the blank: a blank is printable.
TEST_F(CliFixture, ChipFileNameWithABlankIsRefusedForTheBlank) {
    const std::string config = File("config");
    std::filesystem::create_directories(config + "/Kestrin");
    const std::string chipFile = config + "/Kestrin/chips.conf";
    // The refused entry comes first, so MINE being listed shows that loading goes on after it. The
    // like line below the refused heading must not raise a message of its own.
    WriteFileBytes(chipFile, "[MY PART]\nlike = AT24C02\n[MINE]\nlike = AT24C02\n");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const ProgramRun chips = RunProgram(folder, {"chips"});
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(chips.Status, 0);
    // The line break before and the blank after make this match a whole name at the start of a
    // line, not part of another name.
    EXPECT_NE(chips.Out.find("\nMINE "), std::string::npos) << chips.Out;
    // One message covers each reason a name can be refused for; of these, only the blank applies
    // to 'MY PART', which has 7 characters.
    EXPECT_EQ(chips.Err, "kestrin-cli: " + chipFile +
                             " line 1: entry refused: the name 'MY PART' is empty, longer than 24 "
                             "characters, or holds a blank or a character outside printable "
                             "ASCII\n");
}

// The output is named .bin but asked for as hex, and the option wins. The call also mixes the two
// spellings of an option, "--port=value" and "--format value".
TEST_F(CliFixture, FormatOptionOverridesTheNameOfTheOutput) {
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(3, 128);
    StartSim("AT24C01A", {}, image);
    const std::string out = File("image.bin");
    const testing::CliRun read = RunWith(
        {"read", "--port=" + Port(), "--chip=AT24C01A", "--format", "hex", "--output", out});
    ASSERT_EQ(read.Status, ExitStatus::Done) << read.Err;
    // Names the kind outright: KindForName(out) would go by the extension, which is just what the
    // option overrides.
    EXPECT_EQ(ReadFileBytes(out), WindowSave(image, FileKind::IntelHex));
}

TEST_F(CliFixture, VerifyReportsTheBytesThatChangedInTheChip) {
    StartSim("AT24C02");
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(11, 256);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(image));
    // Writes the chip through the program first, so that the three changes made below are the only
    // differences left.
    ASSERT_EQ(RunWrite({"write", "--port", Port(), "--chip", "AT24C02", in}).Status,
              ExitStatus::Done);

    std::vector<std::uint8_t> changed = sim->Memory();
    // Inverting a byte or flipping one bit of it always changes it, whatever the random image
    // holds. The offsets include the last byte of the chip and one that differs in a single bit.
    changed[0x05] = static_cast<std::uint8_t>(~changed[0x05]);
    changed[0x80] = 0x00;
    changed[0xFF] = static_cast<std::uint8_t>(changed[0xFF] ^ 0x01);
    // Setting a byte to 00 is a change only if it was not 00 already; otherwise the count of 3
    // below would be wrong because of the image, not because of the program.
    ASSERT_NE(image[0x80], 0x00);
    ReplaceMemory(changed);

    // Port() has to be asked again here, since ReplaceMemory serves a new terminal.
    const testing::CliRun verified =
        RunWith({"verify", "--port", Port(), "--chip", "AT24C02", "--quiet", in});
    EXPECT_EQ(verified.Status, ExitStatus::Differences);
    // Offsets have four digits and values two. The text is expected in full although --quiet is
    // given: the differences are the result of the command, while the quiet option empties
    // standard error.
    const std::string expected = "3 bytes differ from " + in + "; the first ones:\n" +
                                 "  0x0005: expected " + HexNumber(image[0x05], 2) + ", read " +
                                 HexNumber(changed[0x05], 2) + "\n" + "  0x0080: expected " +
                                 HexNumber(image[0x80], 2) + ", read 0x00\n" +
                                 "  0x00FF: expected " + HexNumber(image[0xFF], 2) + ", read " +
                                 HexNumber(changed[0xFF], 2) + "\n";
    EXPECT_EQ(verified.Out, expected);
    EXPECT_EQ(verified.Err, "");
}

TEST_F(CliFixture, VerifyCountsEveryDifferenceAndListsTheFirstSixteen) {
    StartSim("AT24C01A"); // all FF
    const std::string in = File("zeros.bin");
    // The length is given because a plain literal of zero bytes would end at the first one. Each
    // of the 128 zeros differs from the FF of the chip.
    WriteFileBytes(in, std::string(128, '\0'));
    const testing::CliRun verified =
        RunWith({"verify", "--port", Port(), "--chip", "AT24C01A", in});
    EXPECT_EQ(verified.Status, ExitStatus::Differences);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the count.
    EXPECT_EQ(verified.Out.rfind("128 bytes differ", 0), 0u) << verified.Out;
    // One heading and sixteen listed bytes make 17 lines. The list therefore ends at 0x000F, and
    // 0x0010 must not appear, while the heading still counts all 128.
    EXPECT_EQ(std::count(verified.Out.begin(), verified.Out.end(), '\n'), 17);
    EXPECT_NE(verified.Out.find("  0x000F: expected 0x00, read 0xFF\n"), std::string::npos);
    EXPECT_EQ(verified.Out.find("0x0010:"), std::string::npos);
}

TEST_F(CliFixture, BlankTellsTheFirstBytesThatAreNotFFAndEraseMakesTheChipBlank) {
    std::vector<std::uint8_t> memory(256, 0xFF);
    memory[0x10] = 0x41;
    memory[0xFE] = 0x00;
    StartSim("AT24C02", {}, memory);
    // The port as it is now: each ReplaceMemory serves a new terminal.
    const auto blank = [this] {
        return std::vector<std::string>{"blank", "--port", Port(), "--chip", "AT24C02"};
    };
    const testing::CliRun before = RunWith(blank());
    EXPECT_EQ(before.Status, ExitStatus::Differences);
    // The bytes that are not FF go to standard output, like the differences of verify; the message
    // for a blank chip, further down, goes to standard error.
    EXPECT_EQ(before.Out, "2 bytes of AT24C02 on port " + Port() +
                              " are not FF; the first ones:\n  0x0010: 0x41\n  0x00FE: 0x00\n");
    for (const char* mode : {"--byte-mode", "--quiet"}) {
        // Puts the two bytes back before each erase. Without this the second pass would start from
        // a blank chip and pass even if erase did nothing.
        ReplaceMemory(memory);
        const testing::CliRun erased =
            RunWrite({"erase", "--port", Port(), "--chip", "AT24C02", mode});
        EXPECT_EQ(erased.Status, ExitStatus::Done) << mode << erased.Out << erased.Err;
        EXPECT_EQ(sim->Memory(), std::vector<std::uint8_t>(256, 0xFF)) << mode;
    }
    // Checks the chip as the last erase left it; the memory is not replaced after the loop.
    const testing::CliRun after = RunWith(blank());
    EXPECT_EQ(after.Status, ExitStatus::Done);
    EXPECT_EQ(after.Err, "AT24C02 on port " + Port() + " is blank (256 bytes of FF)\n");
}

TEST_F(CliFixture, ReadOfCopiesOfASmallerChipIsNotedAndKept) {
    // This local chip hides the fixture's member of the same name for the rest of the test.
    const std::vector<std::uint8_t> chip = kestrin::testing::RandomImage(31, 128);
    // The simulator models the 128-byte chip while the command line names the 256-byte AT24C02.
    // Offsets 128 to 255 reach bytes 0 to 127 again, so the read gives the image twice.
    StartSim("AT24C01A", {}, chip);
    const std::string copies = Bytes(chip) + Bytes(chip);
    const std::string out = File("out.bin");
    const std::string note = "kestrin-cli: note: the 256 bytes read repeat every 128 bytes: the "
                             "chip is probably a smaller X24C01 or AT24C01A or SDA2516, not the "
                             "AT24C02 chosen; the image is kept as read\n";
    for (const bool quiet : {false, true}) {
        std::vector<std::string> read = {"read", "--port", Port(), "--chip", "AT24C02", "-o", out};
        if (quiet) {
            read.push_back("--quiet");
        }
        const testing::CliRun run = RunWith(read);
        EXPECT_EQ(run.Status, ExitStatus::Done) << run.Err;
        // Compares two booleans: the note must be there without --quiet and must be absent with
        // it. The status and the saved file are the same either way.
        EXPECT_EQ(run.Err.find(note) != std::string::npos, !quiet) << run.Err;
        EXPECT_TRUE(ReadFileBytes(out) == copies);
    }
}

TEST_F(CliFixture, ShortBinaryFileIsWrittenOntoAnAllFFImageWithANote) {
    // The chip starts as all 00, so FF in bytes 100 to 255 can only come from the write. On a chip
    // already at FF, bytes left alone would look the same.
    StartSim("AT24C02", {}, std::vector<std::uint8_t>(256, 0x00));
    const std::string in = File("short.bin");
    WriteFileBytes(in, std::string(100, '\x41'));
    const testing::CliRun written = RunWrite({"write", "--port", Port(), "--chip", "AT24C02", in});
    ASSERT_EQ(written.Status, ExitStatus::Done) << written.Err;
    std::vector<std::uint8_t> expected(256, 0xFF);
    std::fill(expected.begin(), expected.begin() + 100, 0x41);
    EXPECT_EQ(sim->Memory(), expected);
    // Pins the start of the output, so the note comes first and the summary follows it directly.
    // The summary says 256 bytes, not 100, because the filled part is written as well.
    EXPECT_EQ(written.Err.rfind("kestrin-cli: note: " + in +
                                    " holds 100 bytes, the AT24C02 256; the rest of the image "
                                    "is FF\nwrote 256 bytes of ",
                                0),
              0u)
        << written.Err;
}

TEST_F(CliFixture, ReadThatStopsIsALinkFailureAndSavesNothing) {
    for (const std::string readAhead : {"1", "16", "auto"}) {
        // Ten replies cover bytes 0 to 9, so byte 10 is the first one without a reply.
        StartSim("AT24C02", {.StopAnsweringAfter = 10});
        const std::string out = File("out.hex");
        const testing::CliRun read = RunWith(
            {"read", "--port", Port(), "--chip", "AT24C02", "--read-ahead", readAhead, "-o", out});
        EXPECT_EQ(read.Status, ExitStatus::LinkFailure);
        // The automatic read-ahead names the first byte whose reply it had not confirmed yet:
        // byte 10 or one before it.
        const std::string expected = "kestrin-cli: read of AT24C02 on port " + Port() + " (" +
                                     Port() +
                                     ") stopped at byte 10 (0x000A) of 256: no reply "
                                     "came from the bridge; nothing was saved\n";
        // With a fixed read-ahead the message is known to the letter. For auto it is checked in
        // three parts: the text before the number, the number, and the text after it.
        if (readAhead == "auto") {
            const std::size_t at = read.Err.find(" stopped at byte ");
            ASSERT_NE(at, std::string::npos) << read.Err;
            EXPECT_EQ(read.Err.substr(0, at),
                      expected.substr(0, expected.find(" stopped at byte ")));
            // The searched text is 17 characters long, so at + 17 is the first digit, and
            // std::stoi stops at the blank after the number.
            EXPECT_LE(std::stoi(read.Err.substr(at + 17)), 10) << read.Err;
            EXPECT_NE(read.Err.find(" of 256: no reply came from the bridge; nothing was saved\n"),
                      std::string::npos)
                << read.Err;
        } else {
            EXPECT_EQ(read.Err, expected) << "read-ahead " << readAhead;
        }
        // Checks for stray files of any name, such as a partly written one, and not just for
        // out.hex.
        EXPECT_TRUE(folder.Entries().empty());
    }
}

TEST_F(CliFixture, ReadThatStopsLeavesAnOlderOutputFileAsItWas) {
    // The line drops after 40 frames, too early for a read of 256 bytes to finish.
    StartSim("AT24C02", {.HangUpAfter = 40});
    const std::string out = File("out.bin");
    WriteFileBytes(out, "old contents");
    const testing::CliRun read =
        RunWith({"read", "--port", Port(), "--chip", "AT24C02", "-o", out});
    EXPECT_EQ(read.Status, ExitStatus::LinkFailure);
    EXPECT_EQ(ReadFileBytes(out), "old contents");
    // The old file must be the sole entry: a temporary file left beside it would show up here.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(CliFixture, WriteThatStopsNamesTheFirstByteNotWritten) {
    // The set-up frame, five pages of twelve frames, then three frames into page 5: the line
    // drops inside page 5, before its data. The real pause after each page (32 ms for this
    // chip) normally gives the simulator time to drop it before page 6 begins; on a loaded
    // machine the port may still take a page or two more before it reports the drop.
    StartSim("PCF8582-C2", {.HangUpAfter = 1 + 5 * 12 + 3});
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(5, 256);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(image));
    // The system clock is passed so that the pauses between pages really take their time; the
    // simulator needs them to drop the line.
    const testing::CliRun written =
        RunWith({"write", "--port", Port(), "--chip", "PCF8582-C2", in}, false, &TheSystemClock());
    EXPECT_EQ(written.Status, ExitStatus::LinkFailure);
    // The message is split around the stopping point, the one part that can vary. The port appears
    // twice, as given and as the path opened, which are the same here.
    const std::string prefix =
        "kestrin-cli: write of PCF8582-C2 on port " + Port() + " (" + Port() + ") stopped at byte ";
    const std::string suffix = " of 256: the port did not take a frame; the bytes before it were "
                               "sent\n";
    ASSERT_EQ(written.Err.rfind(prefix, 0), 0u) << written.Err;
    // Keeps the subtraction in the next check from wrapping around when the message is too short
    // to hold both parts.
    ASSERT_GE(written.Err.size(), prefix.size() + suffix.size());
    EXPECT_EQ(written.Err.substr(written.Err.size() - suffix.size()), suffix) << written.Err;
    const int stoppedAt = std::stoi(written.Err.substr(prefix.size()));
    // Five whole pages of 8 bytes went out before the drop, so byte 40 is the earliest stopping
    // point that can be right.
    EXPECT_GE(stoppedAt, 40) << written.Err;
    EXPECT_EQ(stoppedAt % 8, 0) << written.Err; // the first byte of a page
    const std::vector<std::uint8_t> memory = sim->Memory();
    // Whatever number is reported, the chip holds exactly the five pages that arrived: bytes 0 to
    // 39 from the image and FF from there on.
    EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 40, image.begin()));
    EXPECT_TRUE(
        std::all_of(memory.begin() + 40, memory.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(CliFixture, FileErrorsComeBeforeThePortIsOpened) {
    StartSim("AT24C02");
    const std::string missing = File("missing.bin");
    const testing::CliRun written =
        RunWith({"write", "--port", Port(), "--chip", "AT24C02", missing});
    EXPECT_EQ(written.Status, ExitStatus::FileError);
    // The system's own reason follows the colon and is left out of the comparison.
    EXPECT_EQ(written.Err.rfind("kestrin-cli: " + missing + ": cannot open: ", 0), 0u)
        << written.Err;
    // No set-up frame reached the simulator, so the file was checked before anything was sent to
    // the bridge.
    EXPECT_FALSE(sim->SetupSeen());
}

TEST_F(CliFixture, OutputThatCannotBeCreatedIsAFileErrorAfterTheRead) {
    StartSim("AT24C02");
    // The folder in the path does not exist, so the failure comes from creating the file, not from
    // the link.
    const std::string out = File("no-such-folder/out.hex");
    const testing::CliRun read =
        RunWith({"read", "--port", Port(), "--chip", "AT24C02", "-o", out});
    EXPECT_EQ(read.Status, ExitStatus::FileError);
    EXPECT_EQ(read.Err.rfind("kestrin-cli: " + out + ": cannot create: ", 0), 0u) << read.Err;
    EXPECT_TRUE(folder.Entries().empty());
}

struct PortCase {
    std::string_view Name;
    std::string_view Port; // "file" stands for a regular file in the folder
    std::string_view Message;
};

class PortFailure : public CliFixture, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortFailure, IsALinkFailureNamingThePort) {
    std::string port(GetParam().Port);
    // The path of the temporary folder is known only while the test runs, so the table holds a
    // marker that is replaced here.
    if (port == "file") {
        port = File("not-a-port");
        WriteFileBytes(port, "x");
    }
    const testing::CliRun read =
        RunWith({"read", "--port", port, "--chip", "AT24C02", "-o", File("out.bin")});
    EXPECT_EQ(read.Status, ExitStatus::LinkFailure);
    EXPECT_NE(read.Err.find(std::string(GetParam().Message)), std::string::npos) << read.Err;
    // The port is named as the user typed it. For a bare name the message from the table also
    // holds the path tried, so both "kestrin-no-such-tty" and the form under /dev must appear.
    EXPECT_NE(read.Err.find("port " + port), std::string::npos) << read.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortFailure,
    ::testing::Values(PortCase{"Missing", "/nonexistent/ttyX",
                               "(/nonexistent/ttyX): no such device"},
                      PortCase{"BareNameUnderDev", "kestrin-no-such-tty",
                               "(/dev/kestrin-no-such-tty): no such device"},
                      PortCase{"RegularFile", "file", "is not a serial line: not a serial device"}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.Name); });

TEST_F(CliFixture, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
    StartSim("AT24C02");
    // The three runs share these arguments, and so the same port; the simulator is not restarted
    // between them.
    const std::vector<std::string> read = {"read",    "--port", Port(),         "--chip",
                                           "AT24C02", "-o",     File("out.hex")};
    // The second argument tells the program whether standard error is a terminal.
    const testing::CliRun onTerminal = RunWith(read, true);
    ASSERT_EQ(onTerminal.Status, ExitStatus::Done);
    // The bar starts with a carriage return so that it can be redrawn in place, and the last line
    // must still be ended.
    EXPECT_EQ(onTerminal.Err.front(), '\r');
    EXPECT_EQ(onTerminal.Err.back(), '\n');
    EXPECT_NE(onTerminal.Err.find("[##############################] 256/256 bytes"),
              std::string::npos)
        << onTerminal.Err;
    // The line break in front shows that the bar's line was closed before the summary, which would
    // otherwise run on behind it.
    EXPECT_NE(onTerminal.Err.find("\nread 256 bytes of AT24C02"), std::string::npos)
        << onTerminal.Err;
    EXPECT_EQ(onTerminal.Out, "");

    const testing::CliRun offTerminal = RunWith(read, false);
    EXPECT_EQ(offTerminal.Err.find('\r'), std::string::npos) << offTerminal.Err;
    EXPECT_EQ(offTerminal.Out, "");
    std::vector<std::string> quiet = read;
    quiet.push_back("--quiet");
    // On a terminal, where the bar would be drawn, so that its absence is due to --quiet alone.
    const testing::CliRun quietRun = RunWith(quiet, true);
    EXPECT_EQ(quietRun.Status, ExitStatus::Done);
    EXPECT_EQ(quietRun.Err, "");
    EXPECT_EQ(quietRun.Out, "");
}

} // namespace
} // namespace kestrin::cli::testing

namespace kestrin::cli::testing {
namespace {

// write --changed-only: the chip differs from the file in a few bytes; the summary says how
// many pages (bytes) were written, the chip ends as the file, a second run writes none, and
// one changed byte more is one page (byte) written.
TEST_F(CliFixture, ChangedOnlyWriteSaysHowManyPagesItWrote) {
    // The third text of each row also covers the singular, "1 changed page" and "1 changed byte".
    const struct {
        bool byteMode;
        std::string_view said;
        std::string_view again;
        std::string_view one;
    } cases[] = {
        {false, "wrote 3 changed pages of ", "wrote 0 changed pages of ",
         "wrote 1 changed page of "},
        {true, "wrote 4 changed bytes of ", "wrote 0 changed bytes of ",
         "wrote 1 changed byte of "},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> onChip = kestrin::testing::RandomImage(5, 2048);
        std::vector<std::uint8_t> image = onChip;
        // The pages have 16 bytes: 0x010 and 0x011 are both in page 1, 0x3FF is the last byte of
        // page 63 and 0x7F0 the first of page 127. That makes 4 changed bytes but 3 changed pages,
        // so the two modes must report different numbers.
        for (const std::size_t i : {0x010u, 0x011u, 0x3FFu, 0x7F0u}) { // pages 1, 63, 127
            image[i] ^= 0xFF;
        }
        StartSim("AT24C16A", {}, onChip);
        const std::string in = File("in.bin");
        WriteFileBytes(in, std::string(image.begin(), image.end()));
        std::vector<std::string> write = {"write",    "--port",         Port(),         "--chip",
                                          "AT24C16A", "--changed-only", "--read-ahead", "16"};
        if (c.byteMode) {
            write.push_back("--byte-mode");
        }
        write.push_back(in);
        const testing::CliRun written = RunWrite(write);
        ASSERT_EQ(written.Status, ExitStatus::Done) << written.Err;
        EXPECT_NE(written.Err.find(c.said), std::string::npos) << written.Err;
        EXPECT_NE(written.Err.find("matches"), std::string::npos) << written.Err;
        EXPECT_EQ(sim->Memory(), image);

        // The same command on a chip that already equals the file: a count of 0 must still be a
        // success.
        const testing::CliRun again = RunWrite(write);
        ASSERT_EQ(again.Status, ExitStatus::Done) << again.Err;
        EXPECT_NE(again.Err.find(c.again), std::string::npos) << again.Err;

        // 0x400 is the first byte of page 64. The chip still holds the image of the first run, so
        // this one byte is the whole difference.
        image[0x400] ^= 0xFF;
        WriteFileBytes(in, std::string(image.begin(), image.end()));
        const testing::CliRun one = RunWrite(write);
        ASSERT_EQ(one.Status, ExitStatus::Done) << one.Err;
        EXPECT_NE(one.Err.find(c.one), std::string::npos) << one.Err;
        EXPECT_EQ(sim->Memory(), image);
    }
}

} // namespace
} // namespace kestrin::cli::testing

namespace kestrin::cli::testing {
namespace {

// --range on each command of the chip: the first and the last byte, a range across page
// boundaries; a write changes the chip in the range alone, taking the file's bytes at the same
// offsets; a read saves the range alone; refused ranges are usage errors that touch nothing.
TEST_F(CliFixture, RangesReachOnlyTheirBytes) {
    const ChipParams at24c16 = FindChip("AT24C16A")->Chip;
    // The chip and the file get different seeds, so that a byte taken from the wrong side shows.
    // The one-byte ranges rely on the two differing at offsets 0 and 0x7FF.
    const std::vector<std::uint8_t> onChip = kestrin::testing::RandomImage(8, at24c16.ChipSize);
    const std::vector<std::uint8_t> inFile = kestrin::testing::RandomImage(9, at24c16.ChipSize);
    const struct {
        std::string text;
        std::int32_t first;
        // Inclusive, as on the command line: "0:0" is one byte.
        std::int32_t last;
    } ranges[] = {
        {"0:0", 0, 0},
        {"0x7FF:0x7ff", 0x7FF, 0x7FF},
        {"0x0F5:290", 0x0F5, 290}, // across pages and the first block boundary
    };
    for (const auto& r : ranges) {
        StartSim("AT24C16A", {}, onChip);
        const std::string in = File("in.bin");
        WriteFileBytes(in, std::string(inFile.begin(), inFile.end()));
        const std::vector<std::string> chipArgs = {"--port",   Port(),    "--chip",
                                                   "AT24C16A", "--range", r.text};
        // Puts the command first, then the shared options with the range, then what belongs to the
        // command alone.
        const auto run = [&](std::vector<std::string> args, const std::vector<std::string>& tail) {
            args.insert(args.end(), chipArgs.begin(), chipArgs.end());
            args.insert(args.end(), tail.begin(), tail.end());
            return RunWrite(args);
        };
        // Both ends count: 290 - 245 + 1 = 46 bytes.
        const std::size_t count = static_cast<std::size_t>(r.last - r.first + 1);

        const CliRun read = run({"read"}, {"-o", File("out.bin")});
        ASSERT_EQ(read.Status, ExitStatus::Done) << r.text << read.Err;
        // The saved file starts with the first byte of the range, not with padding up to its
        // offset.
        EXPECT_EQ(ReadFileBytes(File("out.bin")),
                  std::string(onChip.begin() + r.first, onChip.begin() + r.last + 1))
            << r.text;
        EXPECT_NE(read.Err.find("read " + std::to_string(count) + " bytes"), std::string::npos)
            << read.Err;

        // Done before the write, while the range still differs; without this a verify that ignored
        // its range or its file could pass unseen.
        const CliRun differs = run({"verify"}, {in});
        EXPECT_EQ(differs.Status, ExitStatus::Differences) << r.text << differs.Err;

        const CliRun written = run({"write"}, {in});
        ASSERT_EQ(written.Status, ExitStatus::Done) << r.text << written.Err;
        // Starts from the old contents of the chip, so a write that strays outside the range fails
        // as surely as one that takes the file's bytes from offset 0.
        std::vector<std::uint8_t> expected = onChip;
        std::copy(inFile.begin() + r.first, inFile.begin() + r.last + 1,
                  expected.begin() + r.first);
        EXPECT_EQ(sim->Memory(), expected) << r.text;
        EXPECT_NE(written.Err.find("matches"), std::string::npos) << written.Err;

        const CliRun notBlank = run({"blank"}, {});
        EXPECT_EQ(notBlank.Status, ExitStatus::Differences) << r.text;
        const CliRun erased = run({"erase"}, {});
        ASSERT_EQ(erased.Status, ExitStatus::Done) << r.text << erased.Err;
        std::fill(expected.begin() + r.first, expected.begin() + r.last + 1, 0xFF);
        EXPECT_EQ(sim->Memory(), expected) << r.text;
        // Done although the rest of the chip is not blank, so the check looks at the range alone.
        EXPECT_EQ(run({"blank"}, {}).Status, ExitStatus::Done) << r.text;
    }

    // A fresh simulator with the first contents, so the checks at the end can tell that none of
    // the refused commands changed it.
    StartSim("AT24C16A", {}, onChip);
    const struct {
        std::string text;
        std::string said;
    } refused[] = {
        {"10:9", "--range 10:9: its end comes before its start"},
        {"0:0x800", "--range 0:0x800: the AT24C16A has bytes 0 to 2047 (0x07FF)"},
        {"0x10", "--range takes START:END, each hex with 0x or decimal, not '0x10'"},
        {"a:5", "--range takes START:END, each hex with 0x or decimal, not 'a:5'"},
    };
    for (const auto& r : refused) {
        for (const std::string command : {"read", "write", "verify", "blank", "erase"}) {
            std::vector<std::string> args = {command,    "--port",  Port(), "--chip",
                                             "AT24C16A", "--range", r.text};
            if (command == "read") {
                args.insert(args.end(), {"-o", File("refused.bin")});
            } else if (command == "write" || command == "verify") {
                // in.bin is still there from the loop above, so the range is the only thing wrong
                // with these commands.
                args.push_back(File("in.bin"));
            }
            const CliRun run = RunWith(args);
            EXPECT_EQ(run.Status, ExitStatus::UsageError) << command << " " << r.text;
            EXPECT_NE(run.Err.find(r.said), std::string::npos) << command << " " << run.Err;
        }
    }
    EXPECT_EQ(sim->Memory(), onChip);
    // Twenty refused runs, four ranges by five commands, and not one frame sent: the range is
    // checked before the bridge is spoken to.
    EXPECT_EQ(frames.load(), 0);
}

// Without --read-ahead (and with auto) a read finds how many commands the bridge holds: behind
// an adapter with a latency timer the port does not tell of, and a bridge whose input buffer
// takes only 8 bytes, it loses some, steps back and still saves the chip's image whole, where a
// fixed number too large fails.
TEST_F(CliFixture, DefaultReadStepsBackBehindASmallInputBuffer) {
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(12, 2048);
    for (const std::vector<std::string>& choice :
         {std::vector<std::string>{}, {"--read-ahead", "auto"}, {"--read-ahead", "64"}}) {
        // The last two arguments are the 8-byte input buffer and the latency of 4 ms.
        StartSim("AT24C16A", {}, image, 8, std::chrono::milliseconds(4));
        const std::string out = File("out.bin");
        // Removes the file of the pass before, which holds the same image and would hide a read
        // that saved nothing.
        std::filesystem::remove(out);
        std::vector<std::string> args = {"read", "--port", Port(), "--chip", "AT24C16A", "-o", out};
        args.insert(args.end(), choice.begin(), choice.end());
        // The window grows by how long its rounds take: on the real clock.
        const testing::CliRun read = RunWith(args, false, &TheSystemClock());
        const bool fixed = choice.size() == 2 && choice[1] == "64";
        // Commands really were lost in each pass, so a whole image shows that the read recovered,
        // not that the buffer happened to suffice.
        EXPECT_GT(sim->Overruns(), 0u);
        if (fixed) {
            EXPECT_EQ(read.Status, ExitStatus::LinkFailure) << read.Err;
            continue;
        }
        EXPECT_EQ(read.Status, ExitStatus::Done) << read.Err;
        EXPECT_EQ(ReadFileBytes(out), Bytes(image));
    }
}

} // namespace
} // namespace kestrin::cli::testing
