// The kestrin-cli program itself: exit statuses, and a write and read with the system clock's
// pauses against the simulator, its output going to files (not a terminal: no progress bar).
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace kestrin::cli::testing {
namespace {

// Starts the built program as a child process and compares its exit status, standard output and
// standard error with the exact texts expected. The usage case needs no simulator; the chip case
// runs on CliFixture, so the program and the simulator in this test process meet only over the
// pseudo-terminal. The write comes first and the read then fetches what it left, with the
// simulator's memory compared in between.
TEST(Program, ExitStatusesOfVersionAndAUsageError) {
    kestrin::testing::TempFolder folder;
    const ProgramRun version = RunProgram(folder, {"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "kestrin-cli 2.0\n");
    const ProgramRun usage = RunProgram(folder, {"read", "--chip", "AT24C02"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_EQ(usage.Out, "");
    EXPECT_EQ(usage.Err, "kestrin-cli read: missing --port (see kestrin-cli read --help)\n");
}

TEST_F(CliFixture, ProgramWritesAndReadsAChipWithRealPauses) {
    StartSim("X24C01");
    // 128 bytes fill the X24C01 exactly, so no note about a short file comes before the summary
    // and Err can be compared whole.
    const std::string image = kestrin::testing::RandomBytes(128, 21);
    kestrin::testing::WriteFileBytes(File("in.bin"), image);

    const ProgramRun written =
        RunProgram(folder, {"write", "--port", Port(), "--chip", "X24C01", File("in.bin")});
    ASSERT_EQ(written.Status, 0) << written.Err;
    Settle();
    EXPECT_EQ(written.Out, "");
    EXPECT_EQ(written.Err, "wrote 128 bytes of " + File("in.bin") + " into X24C01 on port " +
                               Port() + " (page mode)\nX24C01 on port " + Port() + " matches " +
                               File("in.bin") + " (128 bytes)\n");
    EXPECT_EQ(testing::Bytes(sim->Memory()), image);

    // The upper-case ending still selects raw binary, as the summary below confirms.
    const ProgramRun read =
        RunProgram(folder, {"read", "--port", Port(), "--chip", "X24C01", "-o", File("out.BIN")});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(read.Out, "");
    EXPECT_EQ(read.Err, "read 128 bytes of X24C01 from port " + Port() + " into " +
                            File("out.BIN") + " (raw binary)\n");
    EXPECT_EQ(ReadFileBytes(File("out.BIN")), image);
}

} // namespace
} // namespace kestrin::cli::testing
