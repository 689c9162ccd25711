// kestrin-cli's files beyond the regular ones: standard input and output, FIFOs, empty inputs,
// files far too large, and a file-size limit; the program itself where its process matters.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CliTestSupport.h"
#include "files/FileIo.h"
#include "files/ImageExport.h"

namespace kestrin::cli::testing {
namespace {

// Runs the program with standard input fed from a pipe in two pieces, a pause between them,
// and under a file-size limit when one is given.
ProgramRun RunOnPipes(const TempFolder& folder, std::vector<std::string> args,
                      const std::string& input = {}, rlim_t fileSizeLimit = RLIM_INFINITY) {
    // Standard error goes into a file, which leaves a single pipe to drain: with two, the program
    // could block on one while the other is being read.
    const std::string errFile = folder.File("stderr.txt");
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    // Built before the fork, so that the child has only system calls and the limit to deal with
    // before execv.
    const std::vector<char*> argv = ProgramArguments(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set in the child, so the test process keeps its own limit; the limit stays in force
        // across execv.
        kestrin::testing::LimitFileSize(fileSizeLimit);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        ::close(in[1]);
        ::close(out[0]);
        ::execv(KESTRIN_CLI_PATH, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // 100 bytes go as 50 and 50; an odd count, say 5, goes as 2 and 3. The pause lets the program
    // meet a short first read, which it must not take for the end of its input. No output is read
    // until all input is written, so the program has to take in its input before its output fills
    // the pipe.
    const std::size_t half = input.size() / 2;
    EXPECT_EQ(::write(in[1], input.data(), half), static_cast<ssize_t>(half));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(in[1], input.data() + half, input.size() - half),
              static_cast<ssize_t>(input.size() - half));
    ::close(in[1]);
    ProgramRun run;
    char buffer[4096];
    // read returns 0 only when no process holds the write end any more, which is why the parent
    // closed its own copy of out[1] above.
    for (ssize_t n = 0; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        run.Out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // Waiting comes after the draining: a child blocked on a full pipe would never exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit gives its code, 127 if execv failed; a death by signal gives the negative signal
    // number, so SIGKILL reads as -9.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.Err = ReadFileBytes(errFile);
    // Removed so that a test listing the folder sees just its own files and what the program left
    // there.
    std::filesystem::remove(errFile);
    return run;
}

// The window's Intel HEX of bytes opened onto a blank AT24C02.
std::string WindowHex(const std::string& bytes) {
    // Bytes past 256 are dropped, and a shorter input leaves the rest of the page blank: with 100
    // bytes, offsets 100 to 255 stay as they were.
    DumpPages pages = kestrin::testing::BlankPages(256);
    for (std::size_t i = 0; i < bytes.size() && i < 256; ++i) {
        WritePageByte(pages.ActivePage(), static_cast<std::int32_t>(i),
                      static_cast<std::uint8_t>(bytes[i]));
    }
    return HexImageText(pages.ActivePage(), 256, {});
}

TEST(CliFiles, StandardInputAndOutputThroughPipes) {
    TempFolder folder;
    const std::string bytes = kestrin::testing::RandomBytes(100, 11);
    const ProgramRun run =
        RunOnPipes(folder, {"convert", "--chip", "AT24C02", "--format", "hex", "-", "-"}, bytes);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == WindowHex(bytes));
    // The note of a short input, and the summary, which stays off the image's way.
    EXPECT_EQ(run.Err, "kestrin-cli: note: - holds 100 bytes, the AT24C02 256; the rest of the "
                       "image is FF\n"
                       "converted - into - (Intel HEX, 256 bytes)\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

TEST(CliFiles, ImageToDevStdoutIsTheDataAlone) {
    TempFolder folder;
    // Exactly the AT24C512's size, so no note about a short or long input joins the summary on
    // standard error.
    const std::string bytes = kestrin::testing::RandomBytes(65536, 12);
    const ProgramRun run =
        RunOnPipes(folder, {"convert", "--chip", "AT24C512", "-", "/dev/stdout"}, bytes);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The sizes are compared first because they print usefully; the contents go through
    // EXPECT_TRUE, which keeps 64 KiB of binary out of a failure message.
    EXPECT_EQ(run.Out.size(), bytes.size());
    EXPECT_TRUE(run.Out == bytes);
    EXPECT_EQ(run.Err, "converted - into /dev/stdout (raw binary, 65536 bytes)\n");
}

TEST(CliFiles, FileSizeLimitIsAFileErrorThatLeavesTheOldFile) {
    TempFolder folder;
    WriteFileBytes(folder.File("in.bin"), kestrin::testing::RandomBytes(65536, 12));
    WriteFileBytes(folder.File("out.hex"), "old");
    // The image alone is 65536 bytes, so the output passes the 20000-byte limit in any format. The
    // input file was written by the test process, outside the limit.
    const ProgramRun run = RunOnPipes(
        folder,
        {"convert", "-q", "--chip", "AT24C512", folder.File("in.bin"), folder.File("out.hex")}, {},
        20000);
    EXPECT_EQ(run.Status, 4);
    EXPECT_EQ(run.Err,
              "kestrin-cli: " + folder.File("out.hex") + ": cannot write: File too large\n");
    EXPECT_EQ(ReadFileBytes(folder.File("out.hex")), "old");
    // No partial or temporary file may stay behind either.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"in.bin", "out.hex"}));
}

TEST_F(CliFixture, EmptyInputIsNotWrittenUnlessAllowed) {
    // 5A in every byte tells an untouched chip from one written with an empty image, which would
    // be all FF.
    StartSim("AT24C02", {}, std::vector<std::uint8_t>(256, 0x5A));
    const std::string empty = File("empty.bin");
    WriteFileBytes(empty, "");
    // The test puts nothing into this FIFO; the command has to find it empty, as it does the
    // regular file and /dev/null.
    const std::string fifo = kestrin::testing::MakeFifo(folder, "nobody.bin");
    for (const std::string& in : {empty, fifo, std::string("/dev/null")}) {
        const testing::CliRun refused =
            RunWrite({"write", "--port", Port(), "--chip", "AT24C02", in});
        EXPECT_EQ(refused.Status, ExitStatus::FileError) << in;
        EXPECT_EQ(refused.Err, "kestrin-cli: " + in +
                                   ": the image file is empty (--allow-empty writes it: the chip "
                                   "becomes all FF)\n")
            << in;
        EXPECT_EQ(testing::Bytes(sim->Memory()), std::string(256, '\x5A')) << in;
    }
    // The same FIFO serves again, since the refused run took nothing from it.
    const testing::CliRun allowed =
        RunWrite({"write", "--port", Port(), "--chip", "AT24C02", "--allow-empty", "-q", fifo});
    EXPECT_EQ(allowed.Status, ExitStatus::Done) << allowed.Err;
    EXPECT_EQ(testing::Bytes(sim->Memory()), std::string(256, '\xFF'));
}

TEST_F(CliFixture, FilesFarTooLargeAreRefused) {
    for (const char* name : {"big.hex", "big.bin"}) {
        const std::string in = File(name);
        // resize_file needs an existing file. Growing an empty one sets the size without writing
        // the data, one byte past the limit, the smallest size to be refused.
        WriteFileBytes(in, "");
        std::filesystem::resize_file(in, MaxImageFileSize + 1);
        const testing::CliRun run = RunWith({"convert", "--chip", "AT24C02", in, File("out.bin")});
        EXPECT_EQ(run.Status, ExitStatus::FileError) << name;
        EXPECT_EQ(run.Err, "kestrin-cli: " + in +
                               ": the file is larger than 64 MiB, the limit for an image file\n");
        // With the input gone, the empty folder at the end proves that neither run created
        // out.bin.
        std::filesystem::remove(in);
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

} // namespace
} // namespace kestrin::cli::testing
