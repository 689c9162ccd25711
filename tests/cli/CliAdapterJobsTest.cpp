// kestrin-cli's chip jobs on a Linux I2C adapter (the simulator's chips behind the ioctl seam):
// the image comes back, a chip that is not there or stops acknowledging ends the command with
// status 3, the address and the likely cause, and no output file is written.
#include <filesystem>

#include "CliTestSupport.h"
#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "PageImages.h"

namespace kestrin::cli::testing {
namespace {

// Runs kestrin-cli's commands in this process against a fake I2C adapter, so that status, both
// output texts, chip memory and files can be checked together. A test adds a chip or leaves the
// bus empty, then calls Run one or more times. The adapter, folder and clock last for the whole
// test, so a chip written by one run is what the next run reads or verifies.
class CliAdapterJobs : public ::testing::Test {
protected:
    CliRun Run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        CliEnvironment environment{clock, false};
        environment.I2cDevices = &adapter;
        CliRun run;
        run.Status = RunCli(args, out, err, environment);
        run.Out = out.str();
        run.Err = err.str();
        return run;
    }
    std::string File(const char* name) const { return (folder.Path() / name).string(); }

    TempFolder folder;
    // Declared before the adapter, which is constructed from it: members are initialised in the
    // order of their declaration.
    kestrin::testing::VirtualClock clock;
    kestrin::testing::FakeI2cAdapter adapter{clock, kestrin::testing::StubFuncs};
};

TEST_F(CliAdapterJobs, WriteVerifyAndReadComeBackWhole) {
    sim::ChipModel& chip = adapter.AddChip(sim::DataSheetOf(FindChip("AT24C16A")->Chip));
    // 2048 bytes fill the AT24C16A, so the whole memory can be compared with the image.
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(21, 2048);
    WriteFileBytes(File("image.bin"), Bytes(image));
    const CliRun written =
        Run({"write", "--port", "i2c-7", "--chip", "AT24C16A", File("image.bin")});
    ASSERT_EQ(written.Status, ExitStatus::Done) << written.Err;
    EXPECT_EQ(chip.Memory(), image);

    // The three runs name the one adapter in three ways: bare name, device path, and name with its
    // description in brackets.
    const CliRun read =
        Run({"read", "--port", "/dev/i2c-7", "--chip", "AT24C16A", "-o", File("back.bin")});
    ASSERT_EQ(read.Status, ExitStatus::Done) << read.Err;
    EXPECT_EQ(ReadFileBytes(File("back.bin")), Bytes(image));

    std::vector<std::uint8_t> changed = image;
    // Flipping the lowest bit makes the byte differ from the image whatever its random value was;
    // the report must name that offset in four hex digits.
    changed[0x345] ^= 1;
    chip.Load(changed);
    const CliRun verified = Run(
        {"verify", "--port", "i2c-7 (SMBus stub driver)", "--chip", "AT24C16A", File("image.bin")});
    EXPECT_EQ(verified.Status, ExitStatus::Differences);
    EXPECT_NE(verified.Out.find("0x0345: expected"), std::string::npos) << verified.Out;
}

TEST_F(CliAdapterJobs, NoChipAnswersIsALinkFailureThatWritesNoFile) {
    // No chip was added, so no address answers. 0x53 differs from the 0x50 that the write below
    // reports without --address, which shows that the message follows the option.
    const CliRun read = Run({"read", "--port", "i2c-7", "--chip", "AT24C02", "--address", "0x53",
                             "-o", File("out.bin")});
    EXPECT_EQ(read.Status, ExitStatus::LinkFailure);
    EXPECT_NE(read.Err.find("no chip answers at 0x53"), std::string::npos) << read.Err;
    EXPECT_NE(read.Err.find("nothing was saved"), std::string::npos) << read.Err;
    EXPECT_FALSE(std::filesystem::exists(File("out.bin")));

    WriteFileBytes(File("image.bin"), std::string(256, 'x'));
    const CliRun write = Run({"write", "--port", "i2c-7", "--chip", "AT24C02", File("image.bin")});
    EXPECT_EQ(write.Status, ExitStatus::LinkFailure);
    EXPECT_NE(write.Err.find("no chip answers at 0x50"), std::string::npos) << write.Err;
    EXPECT_NE(write.Err.find("nothing was written"), std::string::npos) << write.Err;
}

TEST_F(CliAdapterJobs, AChipThatStopsAcknowledgingNamesTheAddressAndTheLikelyCause) {
    sim::ChipModel& chip = adapter.AddChip(sim::DataSheetOf(FindChip("AT24C02")->Chip));
    // The message counts bytes, not bus writes: 24 is 0x18, three of the AT24C02's 8-byte pages.
    // Bytes 0 to 23 are therefore done, and byte 23 is the last one that must hold the image.
    adapter.StopAnsweringAfterWrites(4);
    WriteFileBytes(File("image.bin"), std::string(256, 'x'));
    const CliRun write = Run({"write", "--port", "i2c-7", "--chip", "AT24C02", File("image.bin")});
    EXPECT_EQ(write.Status, ExitStatus::LinkFailure);
    EXPECT_NE(write.Err.find("stopped at byte 24 (0x0018)"), std::string::npos) << write.Err;
    EXPECT_NE(write.Err.find("the chip at 0x50 stopped acknowledging (its write-protect pin may "
                             "be high, or it is another kind)"),
              std::string::npos)
        << write.Err;
    EXPECT_EQ(chip.Memory()[23], 'x');
}

} // namespace
} // namespace kestrin::cli::testing
