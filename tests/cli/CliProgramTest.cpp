// The kestrin-cli program itself: exit statuses, and a write and read with the system clock's
// pauses against the simulator, its output going to files (not a terminal: no progress bar).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTestSupport.h"

extern char** environ;

namespace kestrin::cli {
namespace {

using kestrin::testing::ReadFileBytes;
using testing::CliFixture;

struct ProgramRun {
    int Status = -1; // exit status, -1 when it did not exit normally
    std::string Out;
    std::string Err;
};

ProgramRun RunProgram(const kestrin::testing::TempFolder& folder, std::vector<std::string> args) {
    const std::string outFile = folder.File("stdout.txt");
    const std::string errFile = folder.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    args.insert(args.begin(), KESTRIN_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ProgramRun run;
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, KESTRIN_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KESTRIN_CLI_PATH;
        return run;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFileBytes(outFile);
    run.Err = ReadFileBytes(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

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
    const std::string image = kestrin::testing::RandomBytes(128, 21);
    kestrin::testing::WriteFileBytes(File("in.bin"), image);

    const ProgramRun written =
        RunProgram(folder, {"write", "--port", Port(), "--chip", "X24C01", File("in.bin")});
    ASSERT_EQ(written.Status, 0) << written.Err;
    Settle();
    EXPECT_EQ(written.Err, "");
    EXPECT_EQ(written.Out, "wrote 128 bytes of " + File("in.bin") + " into X24C01 on port " +
                               Port() + " (page mode)\n");
    EXPECT_EQ(testing::Bytes(sim->Memory()), image);

    const ProgramRun read =
        RunProgram(folder, {"read", "--port", Port(), "--chip", "X24C01", "-o", File("out.BIN")});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(read.Err, "");
    EXPECT_EQ(ReadFileBytes(File("out.BIN")), image);
}

} // namespace
} // namespace kestrin::cli
