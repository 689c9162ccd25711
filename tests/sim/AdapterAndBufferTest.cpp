// The USB adapter's latency and the bridge's input buffer, seen by a host on the simulator's
// pseudo-terminal that keeps several read commands in flight.
#include "PtySimulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "PageImages.h"
#include "bridge/BridgeLink.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin::sim {
namespace {

using namespace std::chrono_literals;
using Frame = std::vector<std::uint8_t>;

const ChipParams& Chip() {
    return FindChip("AT24C02")->Chip;
}

SimSettings Settings() {
    SimSettings settings;
    settings.WriteCycle = 0us;
    return settings;
}

// Reads replies until count have come, enough() says so, or none comes for a second.
Frame Replies(BridgeLink& link, std::size_t count,
              const std::function<bool(std::size_t)>& enough = {}) {
    Frame replies;
    while (replies.size() < count && !(enough && enough(replies.size())) && link.ReceiveReply()) {
        replies.insert(replies.end(), link.RxBuffer.begin(), link.RxBuffer.begin() + link.RxLength);
    }
    return replies;
}

TEST(UsbLatencyOverPty, AReplyWaitsForTheLatencyTimer) {
    SimSettings settings = Settings();
    settings.UsbLatency = 20ms;
    PtySimulator sim(Chip(), settings);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock());
    ASSERT_EQ(link.ConnectBridge(sim.PortPath()), ConnectResult::Connected);

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.SendFrame(Frame{CMD_READ_NACK}));
    EXPECT_EQ(Replies(link, 1).size(), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 20ms);
}

// 100 read commands in one write: the adapter hands over a full packet of 62 and the rest on
// its timer, every reply once and in order; with the line modelled or not.
TEST(UsbLatencyOverPty, ABurstOfReadCommandsIsAnsweredInOrder) {
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(7, Chip().ChipSize);
    for (const bool lineTiming : {false, true}) {
        SimSettings settings = Settings();
        settings.LineTiming = lineTiming;
        settings.UsbLatency = 20ms;
        PtySimulator sim(Chip(), settings);
        sim.Load(image);
        ASSERT_TRUE(sim.Start()) << sim.Error();
        BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock());
        ASSERT_EQ(link.ConnectBridge(sim.PortPath()), ConnectResult::Connected);
        for (const Frame& f : {Frame{CMD_START}, Frame{CMD_WRITE, 0xA0}, Frame{CMD_WRITE, 0x00},
                               Frame{CMD_START}, Frame{CMD_WRITE, 0xA1}}) {
            ASSERT_TRUE(link.SendFrame(f));
        }
        Frame reads(100, CMD_READ_ACK);
        reads.back() = CMD_READ_NACK;
        ASSERT_TRUE(link.SendFrame(reads));
        EXPECT_EQ(Replies(link, 100), Frame(image.begin(), image.begin() + 100))
            << (lineTiming ? "line timing" : "no line timing");
    }
}

// 16 read commands in one write reach the bridge together: a buffer of 4 loses bytes, and says
// so, one line each; a buffer of 64 takes them all.
TEST(InputBufferOverPty, OnePieceLargerThanTheBufferOverrunsIt) {
    for (const std::size_t size : {4u, 64u}) {
        std::mutex mutex;
        std::uint64_t notices = 0;
        SimSettings settings = Settings();
        settings.InputBufferSize = size;
        settings.Notices = [&](std::string_view line) {
            const std::lock_guard lock(mutex);
            notices += line.find("overrun") != std::string_view::npos ? 1 : 0;
        };
        PtySimulator sim(Chip(), settings);
        ASSERT_TRUE(sim.Start()) << sim.Error();
        BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock());
        ASSERT_EQ(link.ConnectBridge(sim.PortPath()), ConnectResult::Connected);

        ASSERT_TRUE(link.SendFrame(Frame(16, CMD_READ_ACK)));
        const Frame replies =
            Replies(link, 16, [&](std::size_t got) { return got + sim.Overruns() >= 16; });
        sim.Stop();
        EXPECT_EQ(replies.size() + sim.Overruns(), 16u) << size;
        if (size < 16) {
            EXPECT_LT(replies.size(), 16u);
            EXPECT_GT(sim.Overruns(), 0u);
        } else {
            EXPECT_EQ(replies.size(), 16u);
        }
        const std::uint64_t overruns = sim.Overruns();
        const std::lock_guard lock(mutex);
        EXPECT_EQ(notices, overruns) << size;
    }
}

} // namespace
} // namespace kestrin::sim
