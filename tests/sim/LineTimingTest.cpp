// The modelled line in both directions: the simulator takes the host's bytes no faster than the
// wire carries them, and what a host leaves behind when it closes the port is taken at once, as
// a real port's close waits until it has gone out.
#include "PtySimulator.h"

#include <gtest/gtest.h>

#include <thread>

#include "LinkJobs.h"
#include "PageImages.h"
#include "VirtualClock.h"
#include "WireDrainedPort.h"
#include "bridge/BridgeLink.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"
#include "transfer/ChipJob.h"

namespace kestrin::sim {
namespace {

// A host that never pauses (a virtual clock) writes 8 KiB, far more than a second of the wire,
// and a second host reads the chip as soon as the first has disconnected.
TEST(LineTiming, AWriteThenAnImmediateReadFromTheNextHost) {
    const ChipParams chip = FindChip("AT24C64")->Chip;
    SimSettings settings;
    settings.LineTiming = true;
    settings.WriteCycle = std::chrono::microseconds(0);
    PtySimulator sim(chip, settings);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(64, chip.ChipSize);
    DumpPages pages = kestrin::testing::BlankPages(chip.ChipSize);
    kestrin::testing::FillPage(pages.Page(0), image);
    {
        kestrin::testing::VirtualClock clock;
        BridgeLink writer(std::make_unique<PosixSerialPort>(), clock);
        ASSERT_EQ(writer.ConnectBridge(sim.PortPath()), ConnectResult::Connected);
        ASSERT_EQ(kestrin::testing::RunLinkJob(writer, chip, pages.Page(0),
                                               JobOf(JobKind::Write, WriteMode::Page, false))
                      .Result,
                  TransferResult::Done);
        writer.DisconnectBridge();
    }
    // A real close returns once the output has gone out; here the simulator takes what is left
    // when it sees the close. Only then may the next host's connect flush the terminal.
    for (int k = 0; k < 10000 && (sim.HostCloses() == 0 || sim.TakingLeftovers()); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kestrin::testing::VirtualClock clock;
    BridgeLink reader(std::make_unique<PosixSerialPort>(), clock);
    ASSERT_EQ(reader.ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    ASSERT_EQ(
        kestrin::testing::RunLinkJob(reader, chip, pages.Page(1), JobOf(JobKind::Read)).Result,
        TransferResult::Done);
    EXPECT_EQ(kestrin::testing::PageImage(pages.Page(1), chip.ChipSize), image);
    EXPECT_EQ(sim.Memory(), image);
}

// A host whose drain waits for the wire, as on a real port, gets its pauses onto the line: with
// the real clock, the chip's own write cycle and the cycle enforced, every page arrives after
// the previous one's cycle and the chip holds the image. Both address pauses are exercised.
TEST(LineTiming, ADrainingHostsPausesKeepEveryPageOutOfTheWriteCycle) {
    for (const char* name : {"AT24C02", "AT24C32"}) {
        SCOPED_TRACE(name);
        const ChipParams chip = FindChip(name)->Chip;
        SimSettings settings;
        settings.LineTiming = true;
        settings.StrictWriteCycle = true;
        settings.HostDrains = true;
        PtySimulator sim(chip, settings);
        ASSERT_TRUE(sim.Start()) << sim.Error();
        const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(7, chip.ChipSize);
        DumpPages pages = kestrin::testing::BlankPages(chip.ChipSize);
        kestrin::testing::FillPage(pages.Page(0), image);
        BridgeLink link(std::make_unique<WireDrainedPort>(std::make_unique<PosixSerialPort>(), sim),
                        TheSystemClock());
        ASSERT_EQ(link.ConnectBridge(sim.PortPath()), ConnectResult::Connected);
        ASSERT_EQ(kestrin::testing::RunLinkJob(link, chip, pages.Page(0),
                                               JobOf(JobKind::Write, WriteMode::Page, false))
                      .Result,
                  TransferResult::Done);
        EXPECT_EQ(sim.Memory(), image);
    }
}

// A streamed read keeps pace with the wire: read commands written in one piece cross the
// modelled wire back to back, each a byte time after the one before, while their replies wait
// for their time; the simulator's own waiting for a reply's time never opens a gap in the
// host's input. Measured in the simulator's model time, so the machine's load does not count.
TEST(LineTiming, ReadCommandsWrittenTogetherCrossTheWireBackToBack) {
    for (const std::chrono::milliseconds latency :
         {std::chrono::milliseconds(0), std::chrono::milliseconds(16)}) {
        SimSettings settings;
        settings.LineTiming = true;
        settings.UsbLatency = latency;
        PtySimulator sim(FindChip("AT24C64")->Chip, settings);
        ASSERT_TRUE(sim.Start()) << sim.Error();
        kestrin::testing::VirtualClock clock;
        BridgeLink link(std::make_unique<PosixSerialPort>(), clock);
        ASSERT_EQ(link.ConnectBridge(sim.PortPath()), ConnectResult::Connected);
        std::vector<std::uint8_t> frames = {CMD_START, CMD_WRITE, 0xA0,      CMD_WRITE, 0,
                                            CMD_WRITE, 0,         CMD_START, CMD_WRITE, 0xA1};
        // Three pieces of a thousand: the first with the address.
        constexpr std::size_t Piece = 1000;
        constexpr std::size_t Reads = 3 * Piece;
        frames.insert(frames.end(), Piece, CMD_READ_ACK);
        ASSERT_TRUE(link.SendFrame(frames));
        const std::vector<std::uint8_t> more(Piece, CMD_READ_ACK);
        ASSERT_TRUE(link.SendFrame(more));
        ASSERT_TRUE(link.SendFrame(more));
        // From the first reply on, the rest of the piece is waiting in the terminal.
        ASSERT_TRUE(link.ReceiveReply());
        std::size_t replies = static_cast<std::size_t>(link.RxLength);
        const PtySimulator::InputCrossing before = sim.InputCrossed();
        while (replies < Reads && link.ReceiveReply()) {
            replies += static_cast<std::size_t>(link.RxLength);
        }
        ASSERT_EQ(replies, Reads);
        const PtySimulator::InputCrossing after = sim.InputCrossed();
        const auto crossed = static_cast<long>(after.Bytes - before.Bytes);
        ASSERT_GT(crossed, 2500);
        // Back to back, give or take a few milliseconds where the simulator's thread was held
        // up by the machine (waiting for each reply's time used to cost a tenth as much again).
        EXPECT_LE(after.LastAt - before.LastAt, ByteTime * crossed + std::chrono::milliseconds(5))
            << latency.count() << " ms";
    }
}

} // namespace
} // namespace kestrin::sim
