// kestrin-cli's read-back after write, and a command stopped from outside: in-process with a stop
// request, and the program itself with SIGINT and SIGTERM.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace kestrin::cli::testing {
namespace {

TEST_F(CliFixture, WriteIntoAnotherKindOfChipIsFoundByTheReadBack) {
    StartSim("SDA2516"); // does not answer at the AT24C02's addresses
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(4, 256);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(image));
    const std::vector<std::string> write = {"write", "--port", Port(), "--chip", "AT24C02", in};
    const testing::CliRun verified = RunWrite(write);
    EXPECT_EQ(verified.Status, ExitStatus::Differences);
    EXPECT_NE(verified.Out.find("bytes differ from " + in +
                                "; the first ones:\n  0x0000: expected " + HexNumber(image[0], 2) +
                                ", read 0xFF\n"),
              std::string::npos)
        << verified.Out;

    std::vector<std::string> unverified = write;
    unverified.insert(unverified.begin() + 1, "--no-verify");
    const testing::CliRun written = RunWrite(unverified);
    EXPECT_EQ(written.Status, ExitStatus::Done) << written.Err;
    EXPECT_EQ(written.Out.find("differ"), std::string::npos) << written.Out;
}

TEST_F(CliFixture, StoppedWriteFinishesItsPageAndSaysWhichBytesWereSent) {
    for (const int signal : {SIGINT, SIGTERM}) {
        StartSim("AT24C512", {}, std::vector<std::uint8_t>(65536, 0x00));
        const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(9, 65536);
        const std::string in = File("in.bin");
        WriteFileBytes(in, Bytes(image));
        StopRequest stop;
        std::thread requester([&] {
            if (WaitForFrames(3000)) {
                stop.Signal.store(signal);
                stop.Flag.Request();
            }
        });
        kestrin::testing::VirtualClock clock;
        std::ostringstream out;
        std::ostringstream err;
        const ExitStatus status =
            RunCli(std::vector<std::string>{"write", "--port", Port(), "--chip", "AT24C512", in},
                   out, err, {clock, true, &stop});
        requester.join();
        EXPECT_EQ(status, signal == SIGINT ? ExitStatus::Interrupted : ExitStatus::Terminated);
        const std::string text = err.str();
        const std::string prefix = "\nkestrin-cli: write of AT24C512 on port " + Port() + " (" +
                                   Port() + ") stopped at byte ";
        const std::size_t at = text.find(prefix);
        ASSERT_NE(at, std::string::npos) << text; // after the progress line, on a line of its own
        EXPECT_TRUE(text.ends_with(" of 65536: interrupted; the bytes before it were sent\n"))
            << text;
        const int stoppedAt = std::stoi(text.substr(at + prefix.size()));
        EXPECT_EQ(stoppedAt % 128, 0) << text;
        EXPECT_GT(stoppedAt, 0) << text;
        EXPECT_LT(stoppedAt, 65536) << text;
        // Wait for the simulator to take what was sent, then look at the chip: every page before
        // the stop is written, none after it is begun.
        Settle();
        const std::vector<std::uint8_t> memory = sim->Memory();
        const auto stop_ = static_cast<std::size_t>(stoppedAt);
        EXPECT_TRUE(
            std::equal(memory.begin(), memory.begin() + static_cast<long>(stop_), image.begin()));
        EXPECT_TRUE(std::all_of(memory.begin() + static_cast<long>(stop_), memory.end(),
                                [](std::uint8_t v) { return v == 0x00; }));
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(CliFixture, SigintDuringAReadLeavesTheOlderOutputAndTheNextCommandWorks) {
    StartSim("AT24C512", {}, std::vector<std::uint8_t>(65536, 0x00));
    const std::string output = File("out.hex");
    WriteFileBytes(output, "older contents");
    testing::Program read(folder, {"read", "--port", Port(), "--chip", "AT24C512", "-o", output});
    ASSERT_TRUE(WaitForFrames(2000));
    read.Signal(SIGINT);
    const testing::ProgramRun stopped = read.Finish();
    EXPECT_EQ(stopped.Status, 130);
    EXPECT_NE(stopped.Err.find("stopped at byte "), std::string::npos) << stopped.Err;
    EXPECT_TRUE(stopped.Err.ends_with(": interrupted; nothing was saved\n")) << stopped.Err;
    EXPECT_EQ(ReadFileBytes(output), "older contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.hex"});

    // The port was released and the bridge is in step: the first 4 KiB, read as an AT24C32
    // (the same addressing), are the chip's.
    const std::string next = File("next.bin");
    const testing::ProgramRun again =
        testing::RunProgram(folder, {"read", "--port", Port(), "--chip", "AT24C32", "-o", next});
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(ReadFileBytes(next), std::string(4096, '\0'));
}

// A bridge that has stopped answering: the signal comes while a reply is awaited, and the exit
// status is the signal's whatever the wait ends in.
TEST_F(CliFixture, SignalWhileAReplyIsAwaitedEndsWithTheSignalsStatus) {
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        StartSim("AT24C02", {.StopAnsweringAfter = 10});
        const std::string output = File("out.bin");
        WriteFileBytes(output, "older contents");
        testing::Program read(folder,
                              {"read", "--port", Port(), "--chip", "AT24C02", "-o", output});
        // Start, device and word address, start, read address, ten read commands answered and
        // the eleventh, which is not.
        ASSERT_TRUE(WaitForFrames(16));
        read.Signal(signal);
        const testing::ProgramRun stopped = read.Finish();
        EXPECT_EQ(stopped.Status, status) << stopped.Err;
        EXPECT_TRUE(stopped.Err.ends_with("; nothing was saved\n")) << stopped.Err;
        EXPECT_EQ(ReadFileBytes(output), "older contents");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
    }
}

TEST_F(CliFixture, SignalWhileAnImageComesThroughAPipeEndsTheCommandAndWritesNothing) {
    StartSim("AT24C02");
    const std::string output = File("out.bin");
    struct Case {
        std::vector<std::string> Args;
        int Signal;
        int Status;
    };
    const Case cases[] = {
        {{"convert", "--chip", "AT24C512", "-", output}, SIGINT, 130},
        {{"convert", "--chip", "AT24C512", "-", output}, SIGTERM, 143},
        {{"write", "--port", Port(), "--chip", "AT24C02", "-"}, SIGINT, 130},
    };
    for (const Case& c : cases) {
        WriteFileBytes(output, "older contents");
        std::array<int, 2> input{};
        ASSERT_EQ(::pipe2(input.data(), O_CLOEXEC), 0);
        testing::Program program(folder, c.Args, input[0]);
        ::close(input[0]);
        // The writer stays: once the program has taken these bytes it waits for more.
        ASSERT_EQ(::write(input[1], "\x01\x02\x03", 3), 3);
        int unread = 1;
        while (::ioctl(input[1], FIONREAD, &unread) == 0 && unread > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        program.Signal(c.Signal);
        const testing::ProgramRun run = program.Finish(std::chrono::seconds(60));
        ::close(input[1]);
        EXPECT_EQ(run.Status, c.Status) << c.Args[0] << ": " << run.Err;
        EXPECT_EQ(run.Err, "kestrin-cli: interrupted while reading -; nothing was written\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ReadFileBytes(output), "older contents");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
    }
    EXPECT_EQ(frames.load(), 0) << "the write connected to the bridge";
}

} // namespace
} // namespace kestrin::cli::testing
