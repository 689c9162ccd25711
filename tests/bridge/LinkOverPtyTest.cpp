// The link on a real pseudo-terminal, with the simulator or a bare peer on the far side.
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <thread>

#include "PtyPeer.h"
#include "PtySimulator.h"
#include "bridge/BridgeLink.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

using Frame = std::vector<std::uint8_t>;

// A link on a termios port, with a view of the port for checking its settings.
struct PtyLink {
    PtyLink() {
        auto owned = std::make_unique<PosixSerialPort>();
        port = owned.get();
        // The link takes over the port, so the plain pointer kept above is valid only as long as
        // the link lives. The clock is the real one here, and waits take real time.
        link = std::make_unique<BridgeLink>(std::move(owned), TheSystemClock());
    }
    bool Send(const Frame& frame) { return link->SendFrame(frame); }

    PosixSerialPort* port = nullptr;
    std::unique_ptr<BridgeLink> link;
};

class LinkOverPtyTest : public ::testing::Test {
protected:
    // Settings() runs while the fixture is still being built. Its callback only keeps this
    // object's address and is given to the simulator, which is the last member to be built.
    LinkOverPtyTest() : sim(FindChip("AT24C02")->Chip, Settings()) {}

    // A failed start ends the test here, before its body can connect to a port that is not there.
    void SetUp() override { ASSERT_TRUE(sim.Start()) << sim.Error(); }

    sim::SimSettings Settings() {
        sim::SimSettings settings;
        // With no write cycle the chip is ready again right after a stop, so a test can send page
        // after page without pausing.
        settings.WriteCycle = std::chrono::microseconds(0);
        settings.FrameLog = [this](std::string_view line) {
            const std::lock_guard lock(logMutex);
            log.emplace_back(line);
        };
        return settings;
    }

    // The frame log once it holds count lines (or after a generous wait).
    std::vector<std::string> LogOf(std::size_t count) {
        // Up to 2000 rounds of 1 ms, so about two seconds. The lock is let go before each sleep,
        // or the callback could not add the lines being waited for. If they do not come, the
        // caller gets what there is and its comparison shows the difference.
        for (int k = 0; k < 2000; ++k) {
            {
                const std::lock_guard lock(logMutex);
                if (log.size() >= count) {
                    return log;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::lock_guard lock(logMutex);
        return log;
    }

    // The mutex and the log stand before the simulator, so they exist before its callback can use
    // them and are destroyed only after it.
    std::mutex logMutex;
    std::vector<std::string> log;
    sim::PtySimulator sim;
};

TEST(LinkOverPty, ConnectSendsExactlyTheSetupFrameOnARaw115200Line) {
    testing::PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    PtyLink pty;
    ASSERT_EQ(pty.link->ConnectBridge(peer.Path()), ConnectResult::Connected);
    // Asks for more bytes than the three expected, so that anything sent after the set-up frame
    // would show up as well.
    EXPECT_EQ(peer.Receive(16, std::chrono::milliseconds(200)), (Frame{0x0A, 0x08, 0x01}));

    termios t{};
    // Reads the settings back from the system through the port's own handle, so the checks see
    // what took effect and not just what was asked for.
    ASSERT_EQ(::tcgetattr(pty.port->Handle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_cflag & (PARENB | CRTSCTS), 0u);
    // Each of these flags would make the terminal swallow or change some byte values on input,
    // such as 0x11, 0x13 or 0x0D, which are ordinary data for the bridge.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // In canonical mode input is held back until a line ends, and a single reply byte would not be
    // delivered.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
}

TEST(LinkOverPty, ReceiveReplyCollectsThreeWaitingBytesInOneRead) {
    testing::PtyPeer peer;
    PtyLink pty;
    ASSERT_EQ(pty.link->ConnectBridge(peer.Path()), ConnectResult::Connected);
    // 0x11 and 0x13 are the flow control characters XON and XOFF, and 0x0A is a line feed. They
    // arrive as plain data only if the line is raw.
    peer.Send(Frame{0x11, 0x13, 0x0A});
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // all three are waiting
    ASSERT_TRUE(pty.link->ReceiveReply());
    EXPECT_EQ(pty.link->RxLength, 3);
    EXPECT_EQ(pty.link->RxBuffer[0], 0x11);
    EXPECT_EQ(pty.link->RxBuffer[1], 0x13);
    EXPECT_EQ(pty.link->RxBuffer[2], 0x0A);
}

TEST_F(LinkOverPtyTest, ReconnectResendsTheSetupFrame) {
    PtyLink pty;
    ASSERT_EQ(pty.link->ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    // Waits until the simulator has seen the first set-up frame, so that the disconnect does not
    // overtake it.
    ASSERT_EQ(LogOf(1), std::vector<std::string>{"SETUP"});
    pty.link->DisconnectBridge();
    EXPECT_FALSE(pty.link->IsOpen());
    ASSERT_EQ(pty.link->ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    EXPECT_EQ(LogOf(2), (std::vector<std::string>{"SETUP", "SETUP"}));
}

TEST_F(LinkOverPtyTest, BusyPortIsRefusedAndTheHolderKeepsWorking) {
    PtyLink holder;
    PtyLink second;
    ASSERT_EQ(holder.link->ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    // The refused attempt must not disturb the link that has the port. The same second link can
    // connect once the holder has let go.
    EXPECT_EQ(second.link->ConnectBridge(sim.PortPath()), ConnectResult::OpenFailed);
    EXPECT_FALSE(second.link->IsOpen());
    EXPECT_TRUE(holder.Send(Frame{CMD_START}));
    holder.link->DisconnectBridge();
    EXPECT_EQ(second.link->ConnectBridge(sim.PortPath()), ConnectResult::Connected);
}

TEST(LinkOverPty, PortsThatAreNotThereOrNotSerial) {
    // The process id keeps test runs at the same time from sharing the file.
    const std::filesystem::path plain =
        std::filesystem::temp_directory_path() / ("kestrin-plain-" + std::to_string(::getpid()));
    std::ofstream(plain) << "x";
    struct Case {
        std::string name;
        ConnectResult result;
    };
    // The first three names cannot be opened as a port: a missing path, a bare name without a
    // device, and a directory. The plain file does open, but it has no line settings to read, so
    // it fails one step later with another result.
    const Case cases[] = {
        {"/dev/pts/kestrin-none", ConnectResult::OpenFailed},
        {"ttyKestrinNone", ConnectResult::OpenFailed},
        {std::filesystem::temp_directory_path().string() + "/", ConnectResult::OpenFailed},
        {plain.string(), ConnectResult::GetSettingsFailed},
    };
    for (const Case& c : cases) {
        PtyLink pty;
        EXPECT_EQ(pty.link->ConnectBridge(c.name), c.result) << c.name;
        EXPECT_FALSE(pty.link->IsOpen()) << c.name;
    }
    std::filesystem::remove(plain);
}

TEST_F(LinkOverPtyTest, ReceiveReplyWithoutAReplyIsFalseWithNothingCollected) {
    PtyLink pty;
    ASSERT_EQ(pty.link->ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    pty.link->RxLength = 9;
    EXPECT_FALSE(pty.link->ReceiveReply()); // a second of polls
    EXPECT_EQ(pty.link->RxLength, 0);
}

TEST_F(LinkOverPtyTest, EveryByteValueReachesTheChipAndComesBack) {
    PtyLink pty;
    ASSERT_EQ(pty.link->ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    // Each byte holds the value of its own address, so a byte that is lost, changed or stored in
    // the wrong place shows up in the comparison.
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    // 32 pages of 8 bytes fill the 256 bytes of the chip. Each page is a transfer of its own,
    // because a write that runs past the end of a page wraps round to its start.
    for (int page = 0; page < 32; ++page) {
        ASSERT_TRUE(pty.Send({CMD_START}));
        ASSERT_TRUE(pty.Send({CMD_WRITE, 0xA0}));
        ASSERT_TRUE(pty.Send({CMD_WRITE, static_cast<std::uint8_t>(page * 8)}));
        for (int k = 0; k < 8; ++k) {
            ASSERT_TRUE(pty.Send({CMD_WRITE, all[static_cast<std::size_t>(page * 8 + k)]}));
        }
        ASSERT_TRUE(pty.Send({CMD_STOP}));
    }
    // A write of the word address alone sets the chip's position to 0. The second start then turns
    // to reading with 0xA1, without a stop in between.
    for (const Frame& f : {Frame{CMD_START}, Frame{CMD_WRITE, 0xA0}, Frame{CMD_WRITE, 0x00},
                           Frame{CMD_START}, Frame{CMD_WRITE, 0xA1}}) {
        ASSERT_TRUE(pty.Send(f));
    }
    std::vector<std::uint8_t> back;
    for (int k = 0; k < 256; ++k) {
        // Each byte but the last is acknowledged to ask for another; the missing acknowledge on
        // byte 255 tells the chip that the read ends there.
        ASSERT_TRUE(pty.Send({k == 255 ? CMD_READ_NACK : CMD_READ_ACK}));
        ASSERT_TRUE(pty.link->ReceiveReply()) << k;
        // One read command is sent at a time, so exactly one reply can be waiting.
        ASSERT_EQ(pty.link->RxLength, 1);
        back.push_back(pty.link->RxBuffer[0]);
    }
    EXPECT_EQ(back, all);
    // Checks the chip's memory directly, so that two errors which cancel out between writing and
    // reading cannot pass.
    EXPECT_EQ(sim.Memory(), all);
}

TEST(LinkOverPty, HangUpFailsTheNextSend) {
    sim::SimSettings settings;
    settings.FaultInjection.HangUpAfter = 2; // the set-up frame and one start
    sim::PtySimulator sim(FindChip("AT24C02")->Chip, settings);
    ASSERT_TRUE(sim.Start());
    PtyLink pty;
    ASSERT_EQ(pty.link->ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    ASSERT_TRUE(pty.Send({CMD_START}));
    bool failed = false;
    // The hang-up comes from the simulator's side in its own time, so the first sends may still
    // succeed. The loop retries for about two seconds until one fails.
    for (int k = 0; k < 2000 && !failed; ++k) {
        failed = !pty.Send({CMD_STOP});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(sim.Finished());
    // A link whose far side is gone has to fail a receive as well as a send.
    EXPECT_FALSE(pty.link->ReceiveReply());
}

} // namespace
} // namespace kestrin
