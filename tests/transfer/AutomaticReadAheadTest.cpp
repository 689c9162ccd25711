// The automatic read-ahead in virtual time: it grows while the bridge keeps up, finds how many
// commands a bridge that loses them can hold, goes on after a loss without a byte out of place,
// and still ends a read in an error at the right byte wherever a read is not to be trusted.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include <bit>
#include <deque>

#include <fstream>

#include "InMemoryBridge.h"
#include "LineClock.h"
#include "LinkJobs.h"
#include "PageImages.h"
#include "TestFiles.h"
#include "UsbAdapter.h"
#include "bridge/Frames.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

// A chip on the in-memory bridge and a link to it over a port whose adapter's latency timer the
// link reads from a sysfs of the test's own; connected, with the set-up frame gone.
struct AdapterBridge {
    AdapterBridge(const ChipParams& chip, const sim::Faults& faults, Clock::Duration latency)
        : port((folder.Path() / "ttyUSB7").string()), bridge(line, chip, faults, {}, port),
          link(std::make_unique<testing::FakeSerialPort>(line), clock, folder.Path() / "sys") {
        std::ofstream(port).put('\n'); // the device node the link resolves
        const std::filesystem::path device = folder.Path() / "sys/class/tty/ttyUSB7/device";
        std::filesystem::create_directories(device);
        if (latency > Clock::Duration::zero()) {
            std::ofstream(device / "latency_timer") << latency / 1ms << '\n';
        }
        EXPECT_EQ(link.ConnectBridge(port), ConnectResult::Connected);
        clock.Advance(1ms);
        line.Events.clear();
    }

    testing::TempFolder folder;
    std::string port;
    testing::VirtualClock clock;
    testing::FakeLine line{clock, testing::RecordSleeps{}};
    testing::InMemoryBridge bridge;
    BridgeLink link;
};

// A bridge whose bus is slower than its line: it works through one read command per Pace and
// holds at most Depth of them unworked; a byte arriving while Depth wait is lost, as in an
// overrun. Bytes cross a 115200 8N2 wire each way, and replies pass a USB adapter with the
// given latency timer (none: straight to the host). It notes any byte other than a read command
// that the host writes while a reply is still owed to it or not yet taken.
class DepthLimitedBridge {
public:
    static constexpr Clock::Duration ByteTime = sim::ByteTime;
    DepthLimitedBridge(AdapterBridge& b, std::size_t depth, Clock::Duration latency,
                       Clock::Duration pace = ByteTime * 2)
        : b_(b), depth_(depth), latency_(latency), pace_(pace) {
        b_.line.Peer = [this](std::span<const std::uint8_t> bytes) { Take(bytes); };
    }

    int AddressBehindUnanswered = 0;
    std::uint64_t Lost = 0;
    // The reply of this number (from 1) is lost on its way to the host: the bridge read the byte,
    // the chip's address counter moved on, but the host never sees it.
    std::optional<std::uint64_t> DropReplyNumber;

private:
    void Take(std::span<const std::uint8_t> bytes) {
        const Clock::Duration now = b_.clock.Now();
        for (const std::uint8_t byte : bytes) {
            wireIn_ = std::max(wireIn_, now) + ByteTime;
            const Clock::Duration at = wireIn_;
            while (!working_.empty() && working_.front() <= at) {
                working_.pop_front();
            }
            const bool read = !data_ && (byte == CMD_READ_ACK || byte == CMD_READ_NACK);
            if (!read && (!working_.empty() || lastReplyAt_ > now || !b_.line.ToHost.empty() ||
                          !b_.line.Scheduled.empty())) {
                ++AddressBehindUnanswered;
            }
            if (working_.size() >= depth_) {
                ++Lost;
                continue;
            }
            data_ = !data_ && byte == CMD_WRITE;
            const sim::Response response = b_.bridge.Protocol().Feed(byte, at);
            if (response.HangUp) {
                b_.line.HungUp = true;
                return;
            }
            if (response.Reply.empty()) {
                continue;
            }
            const Clock::Duration worked =
                std::max(at, working_.empty() ? at : working_.back()) + pace_;
            working_.push_back(worked);
            const Clock::Duration late = response.Late
                                             ? Clock::Duration(b_.bridge.Protocol().LateDelay())
                                             : Clock::Duration{};
            for (const std::uint8_t reply : response.Reply) {
                if (++replies_ == DropReplyNumber) {
                    continue;
                }
                wireOut_ = std::max(wireOut_, worked + late) + ByteTime;
                Deliver(reply, wireOut_);
            }
        }
    }

    // The adapter's packets: full at 62 bytes, or due latency after their first byte.
    void Deliver(std::uint8_t reply, Clock::Duration arrival) {
        lastReplyAt_ = arrival;
        auto& scheduled = b_.line.Scheduled;
        if (latency_ == Clock::Duration::zero()) {
            b_.line.SendLater(arrival, {reply});
            return;
        }
        const bool open = !scheduled.empty() && packetOpen_ && arrival < packetStart_ + latency_ &&
                          scheduled.back().second.size() < sim::UsbAdapter::PacketSize;
        if (!open) {
            packetStart_ = arrival;
            packetOpen_ = true;
            b_.line.SendLater(arrival + latency_, {});
        }
        scheduled.back().second.push_back(reply);
        if (scheduled.back().second.size() == sim::UsbAdapter::PacketSize) {
            scheduled.back().first = arrival;
            packetOpen_ = false;
        }
        lastReplyAt_ = scheduled.back().first;
    }

    AdapterBridge& b_;
    std::size_t depth_;
    Clock::Duration latency_;
    Clock::Duration pace_; // the time the bus takes for one read command
    Clock::Duration wireIn_{};
    Clock::Duration wireOut_{};
    std::uint64_t replies_ = 0;
    Clock::Duration lastReplyAt_{};
    std::deque<Clock::Duration> working_; // when each read command held is worked through
    bool data_ = false;                   // the next byte is a write command's data
    Clock::Duration packetStart_{};
    bool packetOpen_ = false;
};

struct AutoRead {
    explicit AutoRead(std::string_view name, Clock::Duration latency, sim::Faults faults = {})
        : chip(FindChip(name)->Chip), b(chip, faults, latency),
          pages(testing::BlankPages(chip.ChipSize)),
          image(testing::RandomImage(5, static_cast<std::size_t>(chip.ChipSize))) {
        b.bridge.Chip().Load(image);
    }

    TransferResult Read(ByteRange range) {
        ChipJob job = JobOf(JobKind::Read);
        job.Range = range;
        JobEvents events;
        events.BytesDone = [this, range](std::int32_t done) {
            taken.push_back(range.First + done);
        };
        control =
            testing::RunLinkJob(b.link, chip, pages.ActivePage(), job, AutomaticReadAhead, events);
        return control.Result;
    }
    TransferResult Read() { return Read(WholeChip(chip)); }
    std::vector<std::uint8_t> Page() { return testing::PageImage(pages.Page(0), chip.ChipSize); }

    ChipParams chip;
    AdapterBridge b;
    DumpPages pages;
    std::vector<std::uint8_t> image;
    std::vector<std::int32_t> taken; // the bytes in the order the read took them up
    JobOutcome control;
};

// Behind every depth and latency: the image exact, each byte taken up once and in order, the
// window found kept for the next read, and never an address byte behind a command in flight.
TEST(AutomaticReadAhead, FindsTheDepthAndReadsEveryByteInPlace) {
    // The window doubles; a bridge that works through a command in two byte times holds a
    // burst of fewer than twice its depth, and a stream of as many as its depth at least.
    for (const std::size_t depth : {1u, 3u, 8u, 40u}) {
        for (const Clock::Duration latency : {0ms, 1ms, 16ms}) {
            const std::string what = "depth " + std::to_string(depth) + ", latency " +
                                     std::to_string(latency / 1ms) + " ms";
            AutoRead r("AT24C64", latency);
            DepthLimitedBridge bridge(r.b, depth, latency);
            ASSERT_EQ(r.Read(), TransferResult::Done) << what;
            EXPECT_EQ(r.control.StoppedAt, r.chip.ChipSize) << what;
            EXPECT_EQ(r.Page(), r.image) << what;
            ASSERT_EQ(r.taken.size(), static_cast<std::size_t>(r.chip.ChipSize)) << what;
            for (std::size_t i = 0; i < r.taken.size(); ++i) {
                ASSERT_EQ(r.taken[i], static_cast<std::int32_t>(i)) << what;
            }
            EXPECT_EQ(bridge.AddressBehindUnanswered, 0) << what;
            // Where the window limits the speed it grows until the bridge loses commands, and
            // goes on with half; where the bridge's bus is the limit (no adapter) the gain may
            // end first. Either way a burst of the window found is one the bridge holds.
            const ReadAheadDepth learned = r.b.link.LearnedDepth();
            const auto found = static_cast<std::size_t>(learned.Window);
            EXPECT_TRUE(learned.Settled) << what;
            EXPECT_TRUE(std::has_single_bit(found)) << what;
            EXPECT_LT(found, 2 * depth) << what;
            if (latency == 16ms || depth == 1) {
                EXPECT_GT(bridge.Lost, 0u) << what; // it did step back
            }
            if (bridge.Lost > 0) {
                EXPECT_EQ(learned.Most, learned.Window) << what;
                EXPECT_GT(4 * found, depth) << what;
            }
            // The next read on the same port starts where the last one ended and loses
            // nothing more.
            const std::uint64_t lostBefore = bridge.Lost;
            testing::FillPage(r.pages.Page(0), std::vector<std::uint8_t>(r.image.size(), 0x00));
            ASSERT_EQ(r.Read(), TransferResult::Done) << what;
            EXPECT_EQ(r.Page(), r.image) << what;
            EXPECT_EQ(bridge.Lost, lostBefore) << what;
            EXPECT_EQ(r.b.link.LearnedDepth(), learned) << what;
        }
    }
}

// A bridge that keeps up grows the window only while it limits the speed: on a line without
// an adapter a few commands in flight already stream, behind a latency timer the window grows
// until a packet's worth is in flight. A reconnect forgets what was learned.
TEST(AutomaticReadAhead, GrowsWhileTheWindowLimitsTheSpeed) {
    struct Case {
        Clock::Duration latency;
        std::int32_t least;
        std::int32_t most;
    };
    for (const Case c : {Case{0ms, 2, 8}, Case{1ms, 16, 64}, Case{16ms, 128, MaxReadAhead}}) {
        AutoRead r("AT24C64", c.latency);
        DepthLimitedBridge bridge(r.b, 100000, c.latency);
        // A bridge as fast as its line.
        ASSERT_EQ(r.Read(), TransferResult::Done);
        EXPECT_EQ(r.Page(), r.image);
        const ReadAheadDepth found = r.b.link.LearnedDepth();
        EXPECT_TRUE(found.Settled);
        EXPECT_EQ(found.Most, MaxReadAhead);
        EXPECT_GE(found.Window, c.least) << c.latency / 1ms << " ms";
        EXPECT_LE(found.Window, c.most) << c.latency / 1ms << " ms";
        ASSERT_EQ(r.b.link.ConnectBridge(r.b.port), ConnectResult::Connected);
        EXPECT_EQ(r.b.link.LearnedDepth(), ReadAheadDepth{});
    }
}

// Commands lost in the middle of a window, not only at its end: each reply that comes is the
// chip's next byte, because a lost command reads nothing on the bus. Here the bridge loses
// every third read command it is sent while more than one is in flight.
TEST(AutomaticReadAhead, CommandsLostInTheMiddleShiftNoByte) {
    for (const std::string_view name : {"AT24C16A", "AT24C64", "X24C01"}) {
        AutoRead r(name, 1ms);
        DepthLimitedBridge timing(r.b, 100000, 1ms);
        int reads = 0;
        int lost = 0;
        r.b.line.Peer = [&, answer = r.b.line.Peer](std::span<const std::uint8_t> bytes) {
            std::vector<std::uint8_t> kept;
            for (std::size_t k = 0; k < bytes.size(); ++k) {
                const bool read = bytes[k] == CMD_READ_ACK || bytes[k] == CMD_READ_NACK;
                // Only within a run of several: the first of a run finds the bridge idle.
                if (read && k > 0 && k + 1 < bytes.size() && ++reads % 3 == 0) {
                    ++lost;
                    continue;
                }
                kept.push_back(bytes[k]);
            }
            answer(kept);
        };
        ASSERT_EQ(r.Read(), TransferResult::Done) << name;
        EXPECT_GT(lost, 0) << name;
        EXPECT_EQ(r.Page(), r.image) << name;
        EXPECT_EQ(timing.AddressBehindUnanswered, 0) << name;
    }
}

// A reply lost on its way to the host cannot be told from a lost command by counting, but it
// moved the chip's address counter: the replies after it are one address ahead. None of them
// reaches the page before the count is confirmed, so the read goes on from the last confirmed
// byte and every byte lands where it belongs, whether the loss falls in a growing round, in the
// sliding window or in a later stretch of it.
TEST(AutomaticReadAhead, AReplyLostOnTheWayShiftsNoByte) {
    for (const std::uint64_t dropped : {3u, 700u, 5000u, 8100u}) {
        for (const Clock::Duration latency : {0ms, 1ms, 16ms}) {
            const std::string what = "reply " + std::to_string(dropped) + " lost, latency " +
                                     std::to_string(latency / 1ms) + " ms";
            AutoRead r("AT24C64", latency);
            DepthLimitedBridge bridge(r.b, 100000, latency);
            bridge.DropReplyNumber = dropped;
            ASSERT_EQ(r.Read(), TransferResult::Done) << what;
            EXPECT_EQ(r.Page(), r.image) << what;
            ASSERT_EQ(r.taken.size(), static_cast<std::size_t>(r.chip.ChipSize)) << what;
            for (std::size_t i = 0; i < r.taken.size(); ++i) {
                ASSERT_EQ(r.taken[i], static_cast<std::int32_t>(i)) << what;
            }
            EXPECT_EQ(bridge.AddressBehindUnanswered, 0) << what;
        }
    }
}

// A range inside a block and across blocks, after a loss: from its first byte to its last.
TEST(AutomaticReadAhead, RangesStepBackWithinTheirBytes) {
    for (const ByteRange range : {ByteRange{100, 3000}, ByteRange{8000, 8191}, ByteRange{5, 5}}) {
        AutoRead r("AT24C64", 16ms);
        DepthLimitedBridge bridge(r.b, 3, 16ms);
        const std::vector<std::uint8_t> before = r.Page();
        ASSERT_EQ(r.Read(range), TransferResult::Done);
        EXPECT_EQ(r.control.StoppedAt, range.End());
        const std::vector<std::uint8_t> page = r.Page();
        for (std::int32_t i = 0; i < r.chip.ChipSize; ++i) {
            const bool inside = i >= range.First && i <= range.Last;
            ASSERT_EQ(page[static_cast<std::size_t>(i)],
                      (inside ? r.image : before)[static_cast<std::size_t>(i)])
                << i;
        }
        EXPECT_EQ(bridge.AddressBehindUnanswered, 0);
    }
}

// Everything that ends a read in an error today ends it at the automatic setting too, with the
// page holding the chip's bytes before the byte named and nothing else; a read command lost by
// a bridge that answers the rest is no error any more.
TEST(AutomaticReadAhead, LineFaultsStayErrorsAtTheirByte) {
    using enum TransferResult;
    struct Fault {
        std::string_view what;
        sim::Faults faults;
        std::optional<int> failWrite; // the n-th write after connecting fails
        TransferResult result;
        // The byte of the fault. A failure names it or a byte before (a write that fails
        // inside a run names the run's first). An unasked byte among replies in flight cannot
        // be told from a reply until more have come than were asked for: it is named where
        // that shows, and the bytes taken may be shifted.
        std::int32_t at;
    };
    const std::vector<Fault> faults = {
        {"no reply to byte 10", {.StopAnsweringAfter = 10}, {}, ReceiveFailed, 10},
        {"late reply to byte 3", {.AnswerLateAfter = 3}, {}, ReceiveFailed, 3},
        {"line dropped after 30 frames", {.HangUpAfter = 30}, {}, ReceiveFailed, 24},
        {"extra byte after reply 5", {.ExtraByteAfter = 6}, {}, TrailingReply, 5},
        {"stray byte before reply 7", {.StrayByteBefore = 8}, {}, TrailingReply, 7},
        {"echo of each write command", {.EchoWrites = true}, {}, TrailingReply, 0},
        {"a run of read commands not written", {}, 9, SendFailed, 20},
    };
    for (const Fault& f : faults) {
        for (const Clock::Duration latency : {0ms, 16ms}) {
            const std::string what =
                std::string(f.what) + ", latency " + std::to_string(latency / 1ms) + " ms";
            AutoRead r("AT24C02", latency, f.faults);
            DepthLimitedBridge timing(r.b, 100000, latency);
            if (f.failWrite) {
                r.b.line.Writes = 0;
                r.b.line.FailWriteNumber = f.failWrite;
            }
            const Clock::Duration start = r.b.clock.Now();
            const TransferResult result = r.Read();
            EXPECT_EQ(result, f.result) << what;
            const std::int32_t at = r.control.StoppedAt;
            EXPECT_LT(r.b.clock.Now() - start, 1100ms + latency) << what; // within about a second
            if (result == TrailingReply) {
                EXPECT_LT(at, 256) << what;
                continue;
            }
            EXPECT_LE(at, f.at) << what;
            const std::vector<std::uint8_t> page = r.Page();
            for (std::int32_t i = 0; i < 256; ++i) {
                const std::uint8_t blank = 0xFF;
                ASSERT_EQ(page[static_cast<std::size_t>(i)],
                          i < at ? r.image[static_cast<std::size_t>(i)] : blank)
                    << what << ", byte " << i;
            }
        }
    }
}

} // namespace
} // namespace kestrin
