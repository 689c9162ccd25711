// The engines' failure paths against the simulator's injected faults, on a pseudo-terminal.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include "LinkJobs.h"
#include "PageImages.h"
#include "PtySimulator.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

class FaultInjection : public ::testing::Test {
protected:
    // Starts the simulator with an AT24C02 holding image and connects to it. The link pauses
    // in real time, which paces a write so that the simulator keeps up with it.
    void Connect(const sim::Faults& faults, std::int32_t readAhead = StrictReadAhead,
                 std::optional<std::size_t> inputBuffer = std::nullopt) {
        sim::SimSettings settings;
        settings.InputBufferSize = inputBuffer;
        settings.FaultInjection = faults;
        settings.WriteCycle = std::chrono::microseconds(0); // pauses are not the question here
        sim = std::make_unique<sim::PtySimulator>(chip, settings);
        sim->Load(image);
        ASSERT_TRUE(sim->Start()) << sim->Error();
        link = std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), TheSystemClock());
        ASSERT_EQ(link->ConnectBridge(sim->PortPath()), ConnectResult::Connected);
        readAhead_ = readAhead;
    }

    // The job on the page of tab 0, over the bridge with the read-ahead connected with.
    TransferResult Run(const ChipJob& job) {
        outcome_ = testing::RunLinkJob(*link, chip, pages.ActivePage(), job, readAhead_);
        return outcome_.Result;
    }

    // Reads the chip into a page of zeros; the page must hold the chip's bytes before the one
    // the failure names, and nothing else.
    TransferResult ReadIntoZeros(std::int32_t& stoppedAt) {
        testing::FillPage(pages.Page(0), std::vector<std::uint8_t>(256, 0x00));
        const TransferResult result = Run(JobOf(JobKind::Read));
        stoppedAt = outcome_.StoppedAt;
        if (result != TransferResult::TrailingReply) {
            const std::vector<std::uint8_t> page = testing::PageImage(pages.Page(0), 256);
            for (std::int32_t i = 0; i < 256; ++i) {
                const auto k = static_cast<std::size_t>(i);
                EXPECT_EQ(page[k], i < stoppedAt ? image[k] : 0x00) << "byte " << i;
            }
        }
        return result;
    }

    ChipParams chip = FindChip("AT24C02")->Chip;
    std::vector<std::uint8_t> image = testing::RandomImage(7, 256);
    DumpPages pages = testing::BlankPages(256);
    std::unique_ptr<sim::PtySimulator> sim;
    std::unique_ptr<BridgeLink> link;
    std::int32_t readAhead_ = StrictReadAhead;
    JobOutcome outcome_;
};

TEST_F(FaultInjection, NoReplyToByte10IsAReceiveFailureWithBytes0To9InThePage) {
    Connect({.StopAnsweringAfter = 10});
    const std::vector<std::uint8_t> before(256, 0x00);
    testing::FillPage(pages.Page(0), before);
    EXPECT_EQ(Run(JobOf(JobKind::Read)), TransferResult::ReceiveFailed);
    const std::vector<std::uint8_t> page = testing::PageImage(pages.Page(0), 256);
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 10, image.begin()));
    EXPECT_TRUE(std::equal(page.begin() + 10, page.end(), before.begin() + 10));
}

TEST_F(FaultInjection, LateReplyIsAReceiveFailure) {
    Connect({.AnswerLateAfter = 3});
    EXPECT_EQ(Run(JobOf(JobKind::Read)), TransferResult::ReceiveFailed);
    EXPECT_EQ(ReadPageByte(pages.ActivePage(), 2).Value, image[2]);
    EXPECT_EQ(ReadPageByte(pages.ActivePage(), 3).Value, 0xFF); // untouched
}

TEST_F(FaultInjection, ExtraByteWithAReplyFailsTheReadAtThatReply) {
    Connect({.ExtraByteAfter = 5});
    std::int32_t at = -1;
    EXPECT_EQ(ReadIntoZeros(at), TransferResult::TrailingReply);
    EXPECT_EQ(at, 4);
}

// With sixteen read commands in flight the faults end a read as they do with one, at the same
// byte; an extra byte, which then cannot be told from the next reply, fails the read.
TEST_F(FaultInjection, ReadAheadEndsAFaultyReadAsStrictReadsDo) {
    struct Case {
        std::string_view what;
        sim::Faults faults;
        TransferResult result;
        std::int32_t at;
    };
    const Case cases[] = {
        {"no reply to byte 10", {.StopAnsweringAfter = 10}, TransferResult::ReceiveFailed, 10},
        {"late reply to byte 3", {.AnswerLateAfter = 3}, TransferResult::ReceiveFailed, 3},
        {"extra byte", {.ExtraByteAfter = 5}, TransferResult::TrailingReply, -1},
    };
    for (const Case& c : cases) {
        Connect(c.faults, 16);
        std::int32_t at = -1;
        EXPECT_EQ(ReadIntoZeros(at), c.result) << c.what;
        if (c.result != TransferResult::TrailingReply) { // found at the block's end or later
            EXPECT_EQ(at, c.at) << c.what;
        }
    }
    // The line dropped in the middle: whatever had arrived before is kept.
    Connect({.HangUpAfter = 1 + 5 + 100}, 16);
    std::int32_t at = -1;
    EXPECT_NE(ReadIntoZeros(at), TransferResult::Done);
    EXPECT_LE(at, 100);
}

// A bridge that can hold fewer commands than are sent ahead loses some: the read then lacks
// replies and fails at the first byte missing, never ends with a wrong image. (The stop and the
// address phase before a block, at most 11 bytes, go out when no command is in flight; a bridge
// that cannot hold them fails strict reads just the same.)
TEST_F(FaultInjection, OverrunOfTheBridgesInputIsAMissingReply) {
    Connect({}, 16, 12);
    std::int32_t at = -1;
    const TransferResult result = ReadIntoZeros(at);
    if (sim->Overruns() > 0) {
        EXPECT_EQ(result, TransferResult::ReceiveFailed);
        EXPECT_LT(at, 256);
    } else { // the simulator took every command before the next came
        EXPECT_EQ(result, TransferResult::Done);
    }
    // With room for them all, nothing is lost.
    Connect({}, 16, 64);
    EXPECT_EQ(ReadIntoZeros(at), TransferResult::Done);
    EXPECT_EQ(sim->Overruns(), 0u);
}

TEST_F(FaultInjection, HangUpDuringPage5IsASendFailureWithPages0To4Written) {
    // The set-up frame, five pages of twelve frames, and three frames into page 5.
    image.assign(256, 0xFF);
    Connect({.HangUpAfter = 1 + 5 * 12 + 3});
    const std::vector<std::uint8_t> written = testing::RandomImage(8, 256);
    testing::FillPage(pages.Page(0), written);
    EXPECT_EQ(Run(JobOf(JobKind::Write, WriteMode::Page, false)), TransferResult::SendFailed);
    EXPECT_TRUE(sim->Finished());
    const std::vector<std::uint8_t> memory = sim->Memory();
    EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 40, written.begin()));
    EXPECT_TRUE(
        std::all_of(memory.begin() + 40, memory.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

} // namespace
} // namespace kestrin
