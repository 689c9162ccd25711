// When the modelled line delivers bytes, from given arrival times.
#include "LineClock.h"

#include <gtest/gtest.h>

namespace kestrin::sim {
namespace {

using namespace std::chrono_literals;

TEST(LineClock, UnmodelledTakesBytesWhenReadAndRepliesAtOnce) {
    LineClock line(false);
    line.ChunkArrived(SimTime(5ms));
    EXPECT_EQ(line.NextByte(), SimTime(5ms));
    EXPECT_EQ(line.NextByte(), SimTime(5ms));
    EXPECT_EQ(line.Reply(SimTime(5ms), 1), SimTime(5ms));
}

TEST(LineClock, ByteTimeIsElevenBitsAt115200Baud) {
    EXPECT_EQ(ByteTime.count(), 11'000'000'000LL / 115200);
}

TEST(LineClock, ExchangeTakesTwoByteTimes) {
    LineClock line(true);
    const SimTime t0 = 1s;
    line.ChunkArrived(t0);
    const SimTime command = line.NextByte();
    EXPECT_EQ(command, t0 + ByteTime);
    const SimTime reply = line.Reply(command, 1);
    EXPECT_EQ(reply, t0 + 2 * ByteTime);
    line.ReplyWritten(reply);
    // The host answers 20 us after the reply: no idle gap, the next command starts then.
    line.ChunkArrived(reply + 20us);
    EXPECT_EQ(line.NextByte(), reply + 20us + ByteTime);
}

TEST(LineClock, BytesWrittenBackToBackQueueOnTheWire) {
    LineClock line(true);
    line.ChunkArrived(SimTime(0));
    EXPECT_EQ(line.NextByte(), ByteTime);
    EXPECT_EQ(line.NextByte(), 2 * ByteTime);
    line.ChunkArrived(SimTime(5us)); // the host's next write, right away
    EXPECT_EQ(line.NextByte(), 3 * ByteTime);
}

TEST(LineClock, HostPauseStartsWhenItsBytesHaveLeftTheWire) {
    LineClock line(true);
    line.ChunkArrived(SimTime(0));
    SimTime end{};
    for (int k = 0; k < 100; ++k) {
        end = line.NextByte();
    }
    EXPECT_EQ(end, 100 * ByteTime); // 9.5 ms of wire time
    // The host paused 5 ms after handing over its bytes; a drained port pauses after the wire.
    line.ChunkArrived(SimTime(5ms));
    EXPECT_EQ(line.NextByte(), end + SimTime(5ms) + ByteTime);
}

TEST(LineClock, DrainingHostsGapIsTakenAsItComes) {
    LineClock line(true, true);
    line.ChunkArrived(SimTime(0));
    SimTime end{};
    for (int k = 0; k < 100; ++k) {
        end = line.NextByte();
    }
    // This host waited for the wire itself: its 5 ms began at end, and nothing is replayed.
    line.ChunkArrived(end + SimTime(5ms));
    EXPECT_EQ(line.NextByte(), end + SimTime(5ms) + ByteTime);
    // Bytes written while the wire is busy still queue behind it.
    line.ChunkArrived(end + SimTime(5ms));
    EXPECT_EQ(line.NextByte(), end + SimTime(5ms) + 2 * ByteTime);
}

TEST(LineClock, HostAnsweringWhileItsCommandsAreOnTheWireAddsNoGap) {
    LineClock line(true);
    line.ChunkArrived(SimTime(0)); // sixteen read commands ahead
    SimTime end{};
    for (int k = 0; k < 16; ++k) {
        end = line.NextByte();
    }
    line.ReplyWritten(2 * ByteTime);
    // The host sends the next command 200 us after the first reply, long before the sixteenth
    // command has crossed: it follows that one at once.
    line.ChunkArrived(2 * ByteTime + 200us);
    EXPECT_EQ(line.NextByte(), end + ByteTime);
}

TEST(LineClock, RepliesQueueOnTheirOwnWire) {
    LineClock line(true);
    EXPECT_EQ(line.Reply(SimTime(1ms), 2), SimTime(1ms) + 2 * ByteTime);
    EXPECT_EQ(line.Reply(SimTime(1ms), 1), SimTime(1ms) + 3 * ByteTime);
}

} // namespace
} // namespace kestrin::sim
