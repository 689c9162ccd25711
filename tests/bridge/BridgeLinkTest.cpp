// The link's steps on the scripted port, failures included, in virtual time.
#include "bridge/BridgeLink.h"

#include <gtest/gtest.h>

#include <functional>

#include "FakeSerialPort.h"
#include "VirtualClock.h"
#include "bridge/Frames.h"

namespace kestrin {
namespace {

using testing::FakeDevice;
using testing::FakeLine;
using testing::FakeSerialPort;
using testing::LinkEvent;
using testing::VirtualClock;

class BridgeLinkTest : public ::testing::Test {
protected:
    // Connect goes by the name COM3, which the link opens as /dev/ttyS2, so that device has to
    // stand on the fake line before a test connects.
    BridgeLinkTest() { line.Devices["/dev/ttyS2"] = FakeDevice{}; }

    ConnectResult Connect(std::string_view name = "COM3") {
        // The link calls this during the connect. The two counts freeze how far the connect had
        // come at that moment, so a test can check the order afterwards.
        return link.ConnectBridge(name, [this] {
            openedWithPurges = line.Purges;
            framesWhenOpened = line.Frames().size();
        });
    }

    VirtualClock clock;
    FakeLine line{clock, testing::RecordSleeps{}};
    BridgeLink link{std::make_unique<FakeSerialPort>(line), clock};
    // Starts at -1 so that a callback that did not run can be told from one that ran before any
    // purge.
    int openedWithPurges = -1;
    std::size_t framesWhenOpened = 0;
};

TEST_F(BridgeLinkTest, ConnectConfiguresPurgesThenSendsTheSetupFrame) {
    // Leftovers of an earlier frame: without the clearing, the 0x55 bytes would still stand behind
    // the three bytes of the set-up frame.
    link.TxBuffer.fill(0x55);
    link.TxLength = 7;
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(line.OpenPath, "/dev/ttyS2");
    EXPECT_EQ(line.Settings, (LineSettings{.BaudRate = 115200,
                                           .DataBits = 8,
                                           .ParityMode = Parity::None,
                                           .StopBits = 2,
                                           .HardwareFlowControl = false,
                                           .SoftwareFlowControl = false,
                                           .Raw = true}));
    EXPECT_FALSE(line.Dtr);
    EXPECT_FALSE(line.Rts);
    EXPECT_EQ(line.InputQueue, LinkQueueSize);
    EXPECT_EQ(line.OutputQueue, LinkQueueSize);
    // The window's buttons switch after the purge and before the set-up frame.
    EXPECT_EQ(openedWithPurges, 1);
    EXPECT_EQ(framesWhenOpened, 0u);
    // The whole event list is compared, so a second frame, a drain or a sleep during the connect
    // would fail here too.
    EXPECT_EQ(line.Events, (testing::LinkEvents{LinkEvent::Frame({0x0A, 0x08, 0x01})}));
    // The buffer was cleared before the frame went into it.
    EXPECT_EQ(link.TxLength, 3);
    EXPECT_TRUE(std::all_of(link.TxBuffer.begin() + 3, link.TxBuffer.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(BridgeLinkTest, ConnectFailuresCloseThePortAndSkipTheRest) {
    struct Case {
        const char* what;
        // Runs after the default device has been added, so a case can alter that device or the
        // line itself.
        std::function<void(FakeLine&)> arrange;
        std::string_view name;
        ConnectResult result;
        // Whether the link still counts as open afterwards. Only the failed set-up frame leaves it
        // open, since by then the port is configured and the callback has run.
        bool open;
    };
    const Case cases[] = {
        {"missing", [](FakeLine&) {}, "COM7", ConnectResult::OpenFailed, false},
        {"busy", [](FakeLine& l) { l.Devices["/dev/ttyS2"].HeldElsewhere = true; }, "COM3",
         ConnectResult::OpenFailed, false},
        {"not serial", [](FakeLine& l) { l.Devices["/dev/ttyS2"].SerialLine = false; }, "COM3",
         ConnectResult::GetSettingsFailed, false},
        {"refused", [](FakeLine& l) { l.RefuseSettings = true; }, "COM3",
         ConnectResult::SetSettingsFailed, false},
        {"setup frame", [](FakeLine& l) { l.FailWriteNumber = 1; }, "COM3",
         ConnectResult::SetupFrameFailed, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own clock, line and link, so a fault arranged for one case cannot
        // reach the next and the purge count starts afresh.
        VirtualClock caseClock;
        FakeLine caseLine{caseClock};
        caseLine.Devices["/dev/ttyS2"] = FakeDevice{};
        c.arrange(caseLine);
        BridgeLink caseLink{std::make_unique<FakeSerialPort>(caseLine), caseClock};
        bool opened = false;
        EXPECT_EQ(caseLink.ConnectBridge(c.name, [&] { opened = true; }), c.result) << c.what;
        EXPECT_EQ(caseLink.IsOpen(), c.open) << c.what;
        // The callback and the purge both come after the settings are accepted. The set-up frame
        // is the one failure late enough to see them; each earlier failure leaves the callback
        // uncalled and the purge count at 0.
        EXPECT_EQ(opened, c.result == ConnectResult::SetupFrameFailed) << c.what;
        EXPECT_EQ(caseLine.Purges, c.result == ConnectResult::SetupFrameFailed ? 1 : 0) << c.what;
    }
}

TEST_F(BridgeLinkTest, NameOfMoreThan95CharactersIsNeverOpened) {
    // Ten characters of path and 86 slashes make 96, one more than is accepted. The fake line has
    // a device under exactly this name, so the length alone can be the reason for the refusal.
    const std::string name = "/dev/ttyS2" + std::string(86, '/');
    ASSERT_EQ(name.size(), 96u);
    line.Devices[name] = FakeDevice{};
    EXPECT_EQ(Connect(name), ConnectResult::OpenFailed);
    // The refusal comes before the port is asked to open anything.
    EXPECT_EQ(line.Opens, 0);
    // Without its first slash the name has 95 characters, the longest that still connects.
    line.Devices[name.substr(1)] = FakeDevice{};
    EXPECT_EQ(Connect(name.substr(1)), ConnectResult::Connected);
}

TEST_F(BridgeLinkTest, ReconnectAfterDisconnectPurgesAndResendsTheSetupFrame) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    link.DisconnectBridge();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(line.Open);
    line.ToHost = {0x99, 0x98}; // stale bytes from before
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    // The counts run across both connections: the second open purges again, and that purge is what
    // removes the two stale bytes.
    EXPECT_EQ(line.Opens, 2);
    EXPECT_EQ(line.Purges, 2);
    EXPECT_TRUE(line.ToHost.empty());
    EXPECT_EQ(line.Frames(),
              (std::vector<std::vector<std::uint8_t>>{{0x0A, 0x08, 0x01}, {0x0A, 0x08, 0x01}}));
}

TEST_F(BridgeLinkTest, ReceiveReplyGivesUpAfterAThousandPolls) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    // A leftover length, to show that a receive without a reply sets it back to 0 and does not
    // leave an old reply standing.
    link.RxLength = 5;
    const Clock::Duration before = clock.Now();
    EXPECT_FALSE(link.ReceiveReply());
    EXPECT_EQ(link.RxLength, 0);
    // Time is virtual, so the wait can be compared exactly and costs the test no real second.
    EXPECT_EQ(clock.Now() - before, ReplyPollCount * ReplyPollInterval);
}

// A reply that never comes and one that comes late in the second are each waited for in one
// wait, not in a thousand slices of a millisecond (each a wake-up for nothing).
TEST_F(BridgeLinkTest, ReceiveReplyWaitsInOnePoll) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    line.Waits = 0;
    EXPECT_FALSE(link.ReceiveReply());
    EXPECT_EQ(line.Waits, 1);
    line.Waits = 0;
    line.SendLater(clock.Now() + std::chrono::milliseconds(700), {0x7E});
    ASSERT_TRUE(link.ReceiveReply());
    EXPECT_EQ(line.Waits, 1);
}

// A loaded machine wakes each wait late; the reply is still given up once the thousand polls'
// time has passed, so a reply later than that is never taken for an answer.
TEST_F(BridgeLinkTest, ReceiveReplyGivesUpOnTimeWhenEachWaitLastsLonger) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    // Each wait now lasts 2 ms more than asked. A thousand waits of 1 ms would then take about 3
    // s, and a link that only counted its polls would still pick up the reply sent at 1.5 s.
    line.WaitOverrun = std::chrono::milliseconds(2);
    const Clock::Duration before = clock.Now();
    line.SendLater(before + std::chrono::milliseconds(1500), {0x7E});
    EXPECT_FALSE(link.ReceiveReply());
    const Clock::Duration waited = clock.Now() - before;
    EXPECT_GE(waited, ReplyPollCount * ReplyPollInterval);
    // The last wait may begin just before the limit and overrun it, so a few milliseconds are
    // allowed on top, but not an overrun for each poll.
    EXPECT_LT(waited, ReplyPollCount * ReplyPollInterval + std::chrono::milliseconds(5));
}

TEST_F(BridgeLinkTest, ReceiveReplyTakesEveryWaitingByteInOneRead) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    line.ToHost = {0x41, 0x42, 0x43};
    ASSERT_TRUE(link.ReceiveReply());
    EXPECT_EQ(link.RxLength, 3);
    EXPECT_EQ(link.RxBuffer[0], 0x41);
    EXPECT_EQ(link.RxBuffer[2], 0x43);
    EXPECT_TRUE(line.ToHost.empty());
}

TEST_F(BridgeLinkTest, ReceiveReplyTakesTheReplyAsSoonAsItArrives) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    // 2.5 ms falls between two polls of 1 ms. The exact match below shows that the wait ends when
    // the byte arrives, not at the next full poll.
    line.SendLater(clock.Now() + std::chrono::microseconds(2500), {0x7E});
    const Clock::Duration before = clock.Now();
    ASSERT_TRUE(link.ReceiveReply());
    EXPECT_EQ(link.RxBuffer[0], 0x7E);
    EXPECT_EQ(clock.Now() - before, std::chrono::microseconds(2500));
}

TEST_F(BridgeLinkTest, ReceiveReplyReadsAtMostTheBuffer) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    // Five bytes more than the buffer holds: the read stops at the buffer's size and the surplus
    // stays on the line for a later read.
    line.ToHost.assign(LinkBufferSize + 5, 0x33);
    ASSERT_TRUE(link.ReceiveReply());
    EXPECT_EQ(link.RxLength, static_cast<std::int32_t>(LinkBufferSize));
    EXPECT_EQ(line.ToHost.size(), 5u);
}

// Replies collected in one read are taken one at a time, oldest first; what is left is dropped
// on request, by the discarding before an operation and by a reconnect.
TEST_F(BridgeLinkTest, TakeReplyHandsOutTheCollectedBytesInOrder) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    line.ToHost = {0x41, 0x42, 0x43};
    // The first call reads all three bytes into the link and hands out one, which is why the line
    // is empty while two replies are still to come.
    EXPECT_EQ(link.TakeReply(), 0x41);
    EXPECT_TRUE(line.ToHost.empty());
    // This byte arrives while 0x42 and 0x43 are still held by the link. It has to wait its turn
    // behind them.
    line.ToHost = {0x44};
    EXPECT_EQ(link.TakeReply(), 0x42);
    EXPECT_EQ(link.TakeReply(), 0x43);
    // Only bytes already collected count as waiting: 0x44 is still on the line, yet the answer is
    // false until the next call reads it.
    EXPECT_FALSE(link.RepliesWaiting());
    EXPECT_EQ(link.TakeReply(), 0x44);
    const Clock::Duration before = clock.Now();
    // With nothing collected and nothing on the line, the call waits the full reply time and then
    // returns no value.
    EXPECT_EQ(link.TakeReply(), std::nullopt);
    EXPECT_EQ(clock.Now() - before, ReplyPollCount * ReplyPollInterval);

    // The last of the three ways connects again without a disconnect before it, so a connect on an
    // open link has to drop the old replies as well.
    for (const auto& drop : std::initializer_list<std::function<void()>>{
             [&] { link.DropReplies(); }, [&] { link.DiscardStaleInput(); },
             [&] { ASSERT_EQ(Connect(), ConnectResult::Connected); }}) {
        // Both bytes are collected in one read and only the first is taken, so 0x52 is left in the
        // link for the drop to remove.
        line.ToHost = {0x51, 0x52};
        ASSERT_EQ(link.TakeReply(), 0x51);
        ASSERT_TRUE(link.RepliesWaiting());
        drop();
        EXPECT_FALSE(link.RepliesWaiting());
    }
}

TEST_F(BridgeLinkTest, FailedReadOrCountIsAFailedReceive) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    line.ToHost = {0x41};
    // A byte is waiting, so the link finds something to read and it is the read itself that fails.
    // The length must then be 0, as no byte was collected.
    line.FailRead = true;
    EXPECT_FALSE(link.ReceiveReply());
    EXPECT_EQ(link.RxLength, 0);
    line.FailRead = false;
    // Reads work again by now, so this failure comes from the hang-up alone.
    line.HungUp = true;
    EXPECT_FALSE(link.ReceiveReply());
}

TEST_F(BridgeLinkTest, ClosedLinkSendsAndReceivesNothing) {
    // The frame is a valid one, so the closed port is the only reason left for the send to fail.
    link.TxBuffer[0] = CMD_START;
    link.TxLength = 1;
    EXPECT_FALSE(link.SendCommand());
    EXPECT_FALSE(link.ReceiveReply());
    EXPECT_TRUE(line.Events.empty());
}

TEST_F(BridgeLinkTest, SendCommandWritesExactlyTxLengthBytesAsOneFrame) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    link.TxBuffer = {};
    link.TxBuffer[0] = CMD_WRITE;
    link.TxBuffer[1] = 0xA0;
    // Lies beyond TxLength and must not go out with the frame.
    link.TxBuffer[2] = 0x99;
    link.TxLength = 2;
    ASSERT_TRUE(link.SendCommand());
    EXPECT_EQ(line.Frames().back(), (std::vector<std::uint8_t>{0x22, 0xA0}));
    // One more than the buffer can hold: the send is refused, as the frame would otherwise reach
    // past the buffer's end.
    link.TxLength = static_cast<std::int32_t>(LinkBufferSize) + 1;
    EXPECT_FALSE(link.SendCommand());
}

TEST_F(BridgeLinkTest, PauseAfterStopDrainsBeforeItSleeps) {
    ASSERT_EQ(Connect(), ConnectResult::Connected);
    clock.Advance(std::chrono::milliseconds(1)); // the set-up frame has left the wire
    // Leaves out the set-up frame, so the list below holds the pauses alone.
    line.Events.clear();
    // The three bytes of the set-up frame need about 0.29 ms, so after the 1 ms above the wire is
    // idle and the sleep is the plain 11 ms, with no wire time added.
    link.DrainAndSleep(std::chrono::milliseconds(11));
    link.Sleep(std::chrono::milliseconds(1));
    EXPECT_EQ(line.Events, (testing::LinkEvents{LinkEvent::Drain(),
                                                LinkEvent::Sleep(std::chrono::milliseconds(11)),
                                                LinkEvent::Sleep(std::chrono::milliseconds(1))}));
}

// A byte on the wire is a start bit, the data bits, a parity bit if there is one, and the stop
// bits. With 8 data bits, no parity and 2 stop bits that is 1 + 8 + 2 = 11 bits; at 115200 baud
// they last 95486.1 ns, which is rounded up to 95487 so that a wait built on it does not end
// early.
TEST(ByteTime, IsTheFramesBitsAtTheBaudRate) {
    struct Case {
        LineSettings settings;
        Clock::Duration byteTime;
    };
    const Case cases[] = {
        {{.BaudRate = 115200, .DataBits = 8, .ParityMode = Parity::None, .StopBits = 2},
         std::chrono::nanoseconds(95'487)}, // 11 bits
        {{.BaudRate = 9600, .DataBits = 8, .ParityMode = Parity::None, .StopBits = 1},
         std::chrono::nanoseconds(1'041'667)}, // 10 bits
        {{.BaudRate = 115200, .DataBits = 7, .ParityMode = Parity::Even, .StopBits = 1},
         std::chrono::nanoseconds(86'806)}, // 10 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteTimeOf(c.settings), c.byteTime) << c.settings.BaudRate;
    }
}

// The wire clock: a pause ends no earlier than its length after the last byte written has left
// the wire, however early the port's drain returns; writes queue behind one another on the wire,
// and a write after an idle line starts when it is made.
TEST_F(BridgeLinkTest, PausesEndTheirLengthAfterTheLastByteHasLeftTheWire) {
    using std::chrono::microseconds;
    struct Write {
        microseconds after; // time passing before it
        // 0 writes nothing and only lets the time before it pass.
        int bytes;
    };
    struct Case {
        std::string_view what;
        std::vector<Write> writes;
        bool drain; // the pause after a stop; else the one between word-address bytes
        microseconds pause;
        Clock::Duration wireEnd; // from the first write, in byte times (b) and time
    };
    // Has to match the settings the link gives the port on connecting, or the expected ends below
    // would drift from the link's own reckoning.
    const Clock::Duration b =
        ByteTimeOf({.BaudRate = 115200, .DataBits = 8, .ParityMode = Parity::None, .StopBits = 2});
    const microseconds ms{1000};
    // With b at about 95.5 µs, a page of 264 bytes is on the wire for about 25.2 ms, and its pause
    // starts only then. A frame of 2 bytes is gone after 191 µs, so one written at 100 µs queues
    // behind it and ends at 4 b. A frame written at 1 ms behind a single byte finds the wire idle
    // and ends at 1 ms + 2 b. After 5 ms of idling the last byte is long gone, and the pause
    // counts from now.
    const std::vector<Case> cases = {
        {"a page of 264 bytes, then the write cycle", {{{}, 264}}, true, 11 * ms, 264 * b},
        {"one frame, then the word-address pause", {{{}, 2}}, false, ms, 2 * b},
        {"frames back to back queue", {{{}, 2}, {microseconds(100), 2}}, false, ms, 4 * b},
        {"a frame after an idle line starts when written",
         {{{}, 1}, {ms, 2}},
         false,
         ms,
         ms + 2 * b},
        {"a line long idle: the pause from now", {{{}, 2}, {5 * ms, 0}}, true, 32 * ms, 5 * ms},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Connect(), ConnectResult::Connected);
        clock.Advance(std::chrono::milliseconds(1)); // the set-up frame has left the wire
        const Clock::Duration start = clock.Now();
        for (const Write& w : c.writes) {
            clock.Advance(w.after);
            if (w.bytes > 0) {
                // Only the number of bytes matters for the wire time, so the buffer's content is
                // left as it is.
                link.TxLength = w.bytes;
                ASSERT_TRUE(link.SendCommand()) << c.what;
            }
        }
        if (c.drain) {
            link.DrainAndSleep(c.pause);
        } else {
            link.PauseAfterWire(c.pause);
        }
        // An exact match, so a pause that is too long fails as well as one that is too short.
        EXPECT_EQ(clock.Now() - start, c.wireEnd + c.pause) << c.what;
        link.DisconnectBridge();
    }
}

} // namespace
} // namespace kestrin
