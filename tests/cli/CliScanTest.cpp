// kestrin-cli scan lists the addresses that answer on a Linux I2C adapter.
#include <filesystem>

#include "CliTestSupport.h"
#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "PageImages.h"

namespace kestrin::cli::testing {
namespace {

// Runs the scan and detect commands in-process against a fake I2C adapter and compares exit
// status, standard output and standard error. A test first puts chips and held addresses on its
// adapter, then passes it to a helper, which wraps it in an environment, runs the command line and
// returns the status with the text of both streams. Results are expected on standard output, one
// per line, and notes and errors on standard error, so a note must never show up among the
// results.
struct ScanRun {
    ExitStatus Status;
    std::string Out;
    std::string Err;
};

// The port goes in as one argument, so a name with spaces in it reaches the command whole. A test
// that holds an address passes its own sys folder, because the driver's name is looked up there.
ScanRun Scan(const std::string& port, I2cDev& adapter, const std::filesystem::path& sys = "/sys") {
    kestrin::testing::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    // The false says that standard error is not a terminal.
    CliEnvironment environment{clock, false};
    environment.I2cDevices = &adapter;
    environment.SysDir = sys;
    const std::vector<std::string> args = {"scan", "--port", port};
    const ExitStatus status = RunCli(args, out, err, environment);
    return {status, out.str(), err.str()};
}

// The held address is set up twice and both must agree: Hold makes the adapter treat 0x54 as
// taken, and the entry 7-0054 (bus 7, address 0x54) in the sys folder supplies the driver's name
// for the note.
TEST(CliScan, PrintsTheAnsweringAddressesAndNamesAHoldingDriver) {
    const TempFolder sys;
    kestrin::testing::BindDriver(sys.Path(), "7-0054", "ee1004");

    kestrin::testing::VirtualClock clock;
    kestrin::testing::FakeI2cAdapter adapter(clock, kestrin::testing::StubFuncs);
    sim::ChipModelParams chip = sim::DataSheetOf(FindChip("AT24C02")->Chip);
    adapter.AddChip(chip);
    // The pin value counts in steps of two: 0x02 moves the second chip from 0x50 to 0x51, as 0x04
    // gives 0x52 in the detect test below.
    chip.Pins = 0x02;
    adapter.AddChip(chip);
    adapter.Hold(0x54);
    // As the port list offers the adapter, with its name.
    const ScanRun run = Scan("/dev/i2c-7 (SMBus stub driver)", adapter, sys.Path());
    EXPECT_EQ(run.Status, ExitStatus::Done);
    EXPECT_EQ(run.Out, "0x50\n0x51\n");
    EXPECT_EQ(run.Err, "kestrin-cli: 0x54 not probed: the kernel driver ee1004 holds it (unbind it "
                       "with 'echo 7-0054 > /sys/bus/i2c/drivers/ee1004/unbind' as root, or use "
                       "its file /sys/bus/i2c/devices/7-0054/eeprom)\n");
}

// The adapter has no chips, so the port alone decides the outcome. Finding nothing on a bus that
// opens still ends as Done, with the note on standard error.
TEST(CliScan, ABridgeCannotScanAndAMissingAdapterIsALinkFailure) {
    kestrin::testing::VirtualClock clock;
    kestrin::testing::FakeI2cAdapter adapter(clock, kestrin::testing::PlainI2cFuncs);
    const ScanRun bridge = Scan("COM3", adapter);
    EXPECT_EQ(bridge.Status, ExitStatus::UsageError);
    EXPECT_EQ(bridge.Out, "");
    EXPECT_NE(bridge.Err.find("cannot tell whether a chip answers"), std::string::npos)
        << bridge.Err;

    const ScanRun missing = Scan("i2c-3", adapter);
    EXPECT_EQ(missing.Status, ExitStatus::LinkFailure);
    EXPECT_NE(missing.Err.find("cannot open /dev/i2c-3: no such I2C adapter"), std::string::npos)
        << missing.Err;

    const ScanRun empty = Scan("i2c-7", adapter);
    EXPECT_EQ(empty.Status, ExitStatus::Done);
    EXPECT_EQ(empty.Out, "");
    EXPECT_EQ(empty.Err, "kestrin-cli: no device answers on /dev/i2c-7\n");
}

} // namespace
} // namespace kestrin::cli::testing

namespace kestrin::cli::testing {
namespace {

// Takes args by value because the command word is put in front; callers give the options alone.
ScanRun Detect(std::vector<std::string> args, I2cDev& adapter,
               const std::filesystem::path& sys = "/sys") {
    kestrin::testing::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    CliEnvironment environment{clock, false};
    environment.I2cDevices = &adapter;
    environment.SysDir = sys;
    args.insert(args.begin(), "detect");
    const ExitStatus status = RunCli(args, out, err, environment);
    return {status, out.str(), err.str()};
}

TEST(CliDetect, ProposesTheKindOrTheKindsThatRemain) {
    kestrin::testing::VirtualClock clock;
    kestrin::testing::FakeI2cAdapter adapter(clock, kestrin::testing::StubFuncs);
    sim::ChipModelParams chip = sim::DataSheetOf(FindChip("AT24C16A")->Chip);
    sim::ChipModel& model = adapter.AddChip(chip);
    std::vector<std::uint8_t> image(2048);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Seven is odd, so the 256 bytes of a block all differ, and i / 256 sets the blocks apart:
        // offset 5 holds 35 in block 0 and 38 in block 3. Without that term all eight blocks would
        // be equal.
        image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    model.Load(image);
    const ScanRun told = Detect({"--port", "i2c-7"}, adapter);
    EXPECT_EQ(told.Status, ExitStatus::Done);
    EXPECT_EQ(told.Out, "AT24C16A 0x50\n");
    EXPECT_EQ(told.Err, "kestrin-cli: the chip at 0x50 answers on 8 addresses; one word-address "
                        "byte; 256 bytes a block\n");

    // A blank chip at an address of its own: the kinds its one address allows.
    kestrin::testing::FakeI2cAdapter blank(clock, kestrin::testing::PlainI2cFuncs);
    // Nothing is loaded into this chip, so its bytes cannot show how it is addressed.
    chip = sim::DataSheetOf(FindChip("AT24C64")->Chip);
    chip.Pins = 0x04;
    blank.AddChip(chip);
    const ScanRun silent = Detect({"--port", "/dev/i2c-7", "--address", "0x52"}, blank);
    EXPECT_EQ(silent.Status, ExitStatus::Done);
    // Kinds with one and with two word-address bytes both remain, while the AT24C16A, which
    // answers on eight addresses, is ruled out.
    EXPECT_EQ(silent.Out, "AT24C01A 0x52\nAT24C02 0x52\n24E16/25E16 0x52\nAT24C32 0x52\n"
                          "AT24C64 0x52\nAT24C128 0x52\nAT24C256 0x52\nAT24C512 0x52\n"
                          "PCF8582-C2 0x52\n");
    EXPECT_NE(silent.Err.find("word-address bytes not told; block length not told"),
              std::string::npos)
        << silent.Err;
    EXPECT_NE(silent.Err.find("a blank chip?"), std::string::npos) << silent.Err;

    // The chip sits at 0x52, so 0x51 is silent. Unlike a scan of an empty bus, this is a failure.
    const ScanRun none = Detect({"--port", "i2c-7", "--address", "0x51"}, blank);
    EXPECT_EQ(none.Status, ExitStatus::LinkFailure);
    EXPECT_EQ(none.Out, "");
    EXPECT_EQ(none.Err, "kestrin-cli: no chip answers at 0x51 on /dev/i2c-7\n");

    const ScanRun bridge = Detect({"--port", "COM2"}, blank);
    EXPECT_EQ(bridge.Status, ExitStatus::UsageError);
    EXPECT_NE(bridge.Err.find("only a Linux I2C adapter (/dev/i2c-N) can detect a chip"),
              std::string::npos)
        << bridge.Err;
}

// A driver bound at one block of the chip: the chip is proposed whole, and the note names the
// driver the probe met there.
TEST(CliDetect, NamesTheDriverHoldingABlockOfTheChip) {
    const TempFolder sys;
    kestrin::testing::BindDriver(sys.Path(), "7-0053", "at24");

    kestrin::testing::VirtualClock clock;
    kestrin::testing::FakeI2cAdapter adapter(clock, kestrin::testing::StubFuncs);
    // Varied contents let the word-address bytes and the block length be told, as the last note
    // expects.
    adapter.AddChip(sim::DataSheetOf(FindChip("AT24C16A")->Chip))
        .Load(kestrin::testing::RandomImage(5, 2048));
    // 0x53 is the fourth of the chip's addresses 0x50 to 0x57; the note still counts eight
    // although this one is not probed.
    adapter.Hold(0x53);
    const ScanRun run = Detect({"--port", "i2c-7"}, adapter, sys.Path());
    EXPECT_EQ(run.Status, ExitStatus::Done);
    EXPECT_EQ(run.Out, "AT24C16A 0x50\n");
    EXPECT_EQ(run.Err, "kestrin-cli: 0x53 not probed: the kernel driver at24 holds it (unbind it "
                       "with 'echo 7-0053 > /sys/bus/i2c/drivers/at24/unbind' as root, or use "
                       "its file /sys/bus/i2c/devices/7-0053/eeprom)\n"
                       "kestrin-cli: the chip at 0x50 answers on 8 addresses; one word-address "
                       "byte; 256 bytes a block\n");
}

} // namespace
} // namespace kestrin::cli::testing
