// The simulated bridge's reading of the frames, and its injected faults.
#include "BridgeProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "DataSheets.h"
#include "bridge/Frames.h"

namespace kestrin::sim {
namespace {

// Feeds the bridge command bytes one at a time and checks what comes back: replies, log lines,
// counters, notices and the memory of the chip behind it. The fixture puts the bridge in front of
// a simulated AT24C02 with a known image; Feed gathers the replies, and BeginRead prepares a
// sequential read. Each injected fault has a small fixture of its own, which hands one setting up
// to the base, since the bridge gets its faults at construction.
class BridgeProtocolTest : public ::testing::Test {
protected:
    explicit BridgeProtocolTest(Faults faults = {})
        : chip(DataSheetOf(FindChip("AT24C02")->Chip)), bridge(chip, faults) {
        std::vector<std::uint8_t> image(256);
        for (std::size_t i = 0; i < image.size(); ++i) {
            // Each word holds 255 minus its address, so a read from word 0 gives FF, FE, FD, and a
            // reply shows which word it came from.
            image[i] = static_cast<std::uint8_t>(255 - i);
        }
        chip.Load(image);
        bridge.SetFrameLog([this](std::string_view line) { log.emplace_back(line); });
    }

    // Feeds bytes; returns every reply byte, in order.
    std::vector<std::uint8_t> Feed(std::initializer_list<std::uint8_t> bytes) {
        std::vector<std::uint8_t> replies;
        for (const std::uint8_t b : bytes) {
            // Only the response to the newest byte is kept, so a test of last.Late or last.HangUp
            // must come right after the byte it means.
            last = bridge.Feed(b, SimTime(0));
            replies.insert(replies.end(), last.Reply.begin(), last.Reply.end());
        }
        return replies;
    }

    // Addresses word 0 for reading.
    void BeginRead() {
        // A write of the address alone sets the word counter to 0; a second start without a stop
        // then turns to reading with A1. These are five frames, none of them a read command.
        Feed({CMD_START, CMD_WRITE, 0xA0, CMD_WRITE, 0x00, CMD_START, CMD_WRITE, 0xA1});
    }

    // Must stay above bridge: members are constructed in the order of their declaration, and the
    // bridge is given the chip.
    ChipModel chip;
    BridgeProtocol bridge;
    Response last;
    std::vector<std::string> log;
};

TEST_F(BridgeProtocolTest, FramesAreToldApartByTheirFirstByte) {
    EXPECT_TRUE(Feed({0x0A, 0x08, 0x01}).empty());
    EXPECT_TRUE(bridge.SetupSeen());
    BeginRead();
    EXPECT_EQ(Feed({CMD_READ_ACK, CMD_READ_NACK}), (std::vector<std::uint8_t>{0xFF, 0xFE}));
    Feed({CMD_STOP});
    EXPECT_EQ(log, (std::vector<std::string>{"SETUP", "START", "WRITE A0 ack", "WRITE 00 ack",
                                             "START", "WRITE A1 ack", "READ_ACK -> FF",
                                             "READ_NACK -> FE", "STOP"}));
    // One set-up frame of three bytes, five frames from BeginRead, two reads and the stop: 1 + 5 +
    // 2 + 1 = 9.
    EXPECT_EQ(bridge.Frames(), 9u);
    EXPECT_EQ(bridge.ReadCommands(), 2u);
}

// A write 2.3 ms after the stop of another, in the chip's write cycle: a lenient chip takes it,
// a strict one loses it; either is reported at once and in the log.
struct WriteCycleCase {
    bool strict;
    std::string notice;
    bool taken;
};

class WriteCycleNotice : public BridgeProtocolTest,
                         public ::testing::WithParamInterface<WriteCycleCase> {};

TEST_P(WriteCycleNotice, AWriteDuringTheWriteCycleIsReported) {
    const WriteCycleCase& c = GetParam();
    chip.SetStrictWriteCycle(c.strict);
    std::vector<std::string> notices;
    bridge.SetNotices([&](std::string_view line) { notices.emplace_back(line); });
    // All eight bytes of a transaction carry the same time, so the second write starts exactly
    // 2300 us after the first one's stop.
    const auto writeAt = [&](SimTime t, std::uint8_t address) {
        for (const std::uint8_t b : {CMD_START, CMD_WRITE, std::uint8_t{0xA0}, CMD_WRITE, address,
                                     CMD_WRITE, std::uint8_t{0x42}, CMD_STOP}) {
            bridge.Feed(b, t);
        }
    };
    const std::uint8_t before = chip.Memory()[0x20];
    // The image has DF here; were it 42 already, a lost write would look like a taken one.
    ASSERT_NE(before, 0x42);
    writeAt(SimTime(0), 0x10);
    writeAt(std::chrono::microseconds(2300), 0x20);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(std::count(notices.begin(), notices.end(), c.notice), std::ssize(notices));
    EXPECT_EQ(std::count(log.begin(), log.end(), c.notice), std::ssize(notices));
    EXPECT_EQ(chip.Memory()[0x20], c.taken ? 0x42 : before);
    EXPECT_EQ(chip.IgnoredAccesses() > 0, c.strict);
}

INSTANTIATE_TEST_SUITE_P(
    LenientAndStrict, WriteCycleNotice,
    ::testing::Values(
        WriteCycleCase{false, "write during the write cycle, 2.3 ms after the stop", true},
        WriteCycleCase{true, "lost during the write cycle, 2.3 ms after the stop", false}));

TEST_F(BridgeProtocolTest, CommandCodesAfterWriteAreData) {
    // The byte after CMD_WRITE is data whatever its value, even 0A, which elsewhere opens a set-up
    // frame. Only the last CMD_STOP ends the write.
    Feed({CMD_START, CMD_WRITE, 0xA0, CMD_WRITE, 0x10, CMD_WRITE, CMD_STOP, CMD_WRITE, 0x0A,
          CMD_STOP});
    EXPECT_EQ(chip.Memory()[0x10], CMD_STOP);
    EXPECT_EQ(chip.Memory()[0x11], 0x0A);
}

TEST_F(BridgeProtocolTest, UnknownBytesAndBrokenSetupFramesAreIgnored) {
    // 0A 08 begins a set-up frame, and CMD_START breaks it off; the start is not swallowed with it
    // but read as a frame of its own, as the last log line shows.
    EXPECT_TRUE(Feed({0x7F, 0x00, 0x0A, 0x08, CMD_START}).empty());
    EXPECT_FALSE(bridge.SetupSeen());
    EXPECT_EQ(log, (std::vector<std::string>{"unknown byte 7F ignored", "unknown byte 00 ignored",
                                             "incomplete set-up frame ignored", "START"}));
}

TEST_F(BridgeProtocolTest, ReadWithNobodyAddressedGivesTheIdleBus) {
    EXPECT_EQ(Feed({CMD_READ_ACK}), std::vector<std::uint8_t>{IdleBusByte});
    Feed({CMD_START, CMD_WRITE, 0xA4}); // no chip at this address
    EXPECT_EQ(Feed({CMD_READ_NACK}), std::vector<std::uint8_t>{IdleBusByte});
    EXPECT_EQ(log[2], "WRITE A4 nack");
}

class FaultTest : public BridgeProtocolTest {
protected:
    explicit FaultTest(Faults faults) : BridgeProtocolTest(faults) {}
};

struct StopAnswering : FaultTest {
    // GoogleTest builds a fixture through its default constructor, so the fault setting is fixed
    // here and not in the test.
    StopAnswering() : FaultTest({.StopAnsweringAfter = 2}) {}
};
TEST_F(StopAnswering, ReadsBeyondTheCountGetNoReply) {
    BeginRead();
    EXPECT_EQ(Feed({CMD_READ_ACK, CMD_READ_ACK}).size(), 2u);
    EXPECT_TRUE(Feed({CMD_READ_ACK}).empty());
    EXPECT_TRUE(Feed({CMD_READ_NACK}).empty());
}

struct HangUp : FaultTest {
    HangUp() : FaultTest({.HangUpAfter = 3}) {}
};
TEST_F(HangUp, LineDropsAfterTheCountedFrame) {
    Feed({CMD_START, CMD_WRITE, 0xA0});
    EXPECT_FALSE(last.HangUp);
    Feed({CMD_WRITE});
    EXPECT_FALSE(last.HangUp); // half a frame
    // This byte completes WRITE 00, the third frame after START and WRITE A0, so the hang-up comes
    // with it.
    Feed({0x00});
    EXPECT_TRUE(last.HangUp);
    EXPECT_TRUE(bridge.HungUp());
    EXPECT_TRUE(Feed({CMD_READ_ACK}).empty());
}

struct ExtraByte : FaultTest {
    ExtraByte() : FaultTest({.ExtraByteAfter = 2}) {}
};
TEST_F(ExtraByte, TheCountedReplyCarriesOneMoreByte) {
    BeginRead();
    EXPECT_EQ(Feed({CMD_READ_ACK}), std::vector<std::uint8_t>{0xFF});
    EXPECT_EQ(Feed({CMD_READ_ACK}), (std::vector<std::uint8_t>{0xFE, ExtraByteValue}));
    EXPECT_EQ(Feed({CMD_READ_NACK}), std::vector<std::uint8_t>{0xFD});
}

struct AnswerLate : FaultTest {
    AnswerLate() : FaultTest({.AnswerLateAfter = 1}) {}
};
TEST_F(AnswerLate, RepliesAfterTheCountAreLate) {
    BeginRead();
    Feed({CMD_READ_ACK});
    EXPECT_FALSE(last.Late);
    Feed({CMD_READ_ACK});
    EXPECT_TRUE(last.Late);
    EXPECT_EQ(last.Reply, std::vector<std::uint8_t>{0xFE});
}

struct StrayByte : FaultTest {
    StrayByte() : FaultTest({.StrayByteBefore = 2}) {}
};
TEST_F(StrayByte, TheCountedReplyComesAfterOneStrayByteInOnePiece) {
    BeginRead();
    EXPECT_EQ(Feed({CMD_READ_ACK}), std::vector<std::uint8_t>{0xFF});
    EXPECT_EQ(Feed({CMD_READ_ACK}), (std::vector<std::uint8_t>{StrayByteValue, 0xFE}));
    EXPECT_EQ(Feed({CMD_READ_NACK}), std::vector<std::uint8_t>{0xFD});
}

struct EchoWrites : FaultTest {
    EchoWrites() : FaultTest({.EchoWrites = true}) {}
};
TEST_F(EchoWrites, EveryWriteCommandIsAnsweredWithItsByteAndNothingElse) {
    EXPECT_TRUE(Feed({CMD_START}).empty());
    // Four bytes go in and two come back: the command code itself is not echoed.
    EXPECT_EQ(Feed({CMD_WRITE, 0xA0, CMD_WRITE, 0x00}), (std::vector<std::uint8_t>{0xA0, 0x00}));
    EXPECT_TRUE(Feed({CMD_STOP}).empty());
}

} // namespace
} // namespace kestrin::sim
