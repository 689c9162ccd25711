// Verify, cancel, where a transfer stopped, and replies that do not belong to the transfer: on a
// recording link with the simulated chip behind it, in virtual time.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include "InMemoryBridge.h"
#include "LinkJobs.h"
#include "PageImages.h"
#include "bridge/Frames.h"

namespace kestrin {
namespace {

using testing::ConnectedBridge;
using Frames = std::vector<std::vector<std::uint8_t>>;

// A chip kind on the bus and the link to it, connected; the chip holds a random image and the
// page of tab 0 the same image.
class Bench : public ConnectedBridge {
public:
    // An empty busChip puts the named kind itself on the bus. Otherwise the simulated chip is
    // another kind, while the transfers still go by the parameters of chipName.
    explicit Bench(std::string_view chipName, std::string_view busChip = {})
        : ConnectedBridge(FindChip(busChip.empty() ? chipName : busChip)->Chip),
          chip(FindChip(chipName)->Chip), pages(testing::BlankPages(chip.ChipSize)),
          image(testing::RandomImage(static_cast<std::uint32_t>(chip.ChipSize), chip.ChipSize)) {
        // The image has the size of chipName, so it is loaded only when the bus holds that kind.
        if (busChip.empty()) {
            bridge.Chip().Load(image);
        }
        testing::FillPage(pages.Page(0), image);
    }

    // The progress callback that asks to cancel once byte `at` is reported.
    TransferProgress CancelAt(std::int32_t at) {
        // Counts its own calls and ignores the argument, so it relies on one call per byte. The
        // count and the flag live in the Bench and are not reset: one Bench serves one such
        // cancel, and the callback must not outlive it.
        return [this, at](int) {
            if (reported++ == at) {
                cancel.Request();
            }
        };
    }

    PageText& Page() { return pages.ActivePage(); }

    // Runs the job on page (the active one when none), with the cancel flag and the progress
    // given; the outcome is kept.
    const JobOutcome& Run(const ChipJob& job, const TransferProgress& progress = {},
                          PageText* page = nullptr) {
        JobEvents events;
        events.Cancel = &cancel;
        events.Progress = progress;
        outcome = testing::RunLinkJob(link, chip, page != nullptr ? *page : Page(), job,
                                      StrictReadAhead, events);
        return outcome;
    }

    ChipParams chip;
    DumpPages pages;
    std::vector<std::uint8_t> image;
    CancelFlag cancel;
    JobOutcome outcome;
    std::int32_t reported = 0;
};

TEST(Verify, ComparesEveryByteAndLeavesThePageAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> changed; // bytes of the chip that differ from the page
    };
    const Case cases[] = {{"equal", {}},
                          {"first", {0}},
                          {"middle", {0x1A0}},
                          {"last", {511}},
                          {"three", {3, 8, 500}}};
    for (const Case& c : cases) {
        Bench b("AT24C04");
        std::vector<std::uint8_t> memory = b.image;
        std::vector<ByteDifference> expected;
        for (const std::int32_t i : c.changed) {
            const auto k = static_cast<std::size_t>(i);
            memory[k] = static_cast<std::uint8_t>(~memory[k]);
            expected.push_back({i, b.image[k], memory[k]});
        }
        b.bridge.Chip().Load(memory);
        b.Page().SetSelStart(100);
        b.Page().SetSelLength(5);
        const std::string text = b.Page().Text();
        const JobOutcome compared = b.Run(JobOf(JobKind::Verify));
        EXPECT_EQ(compared.Result, TransferResult::Done) << c.what;
        EXPECT_EQ(compared.Differences, expected) << c.what;
        EXPECT_EQ(b.outcome.StoppedAt, 512) << c.what;
        EXPECT_EQ(b.Page().Text(), text) << c.what;
        EXPECT_EQ(b.Page().SelStart(), 100) << c.what;
        EXPECT_EQ(b.Page().SelLength(), 5) << c.what;
        EXPECT_EQ(b.bridge.Chip().Memory(), memory) << c.what; // a verify writes nothing
    }
}

TEST(Verify, AbsentChipReadsAllFF) {
    // The bus holds another kind, which does not answer at the addresses of this one.
    Bench b("AT24C02", "SDA2516");
    const JobOutcome compared = b.Run(JobOf(JobKind::Verify));
    ASSERT_EQ(compared.Result, TransferResult::Done);
    const auto notFF =
        std::count_if(b.image.begin(), b.image.end(), [](std::uint8_t v) { return v != 0xFF; });
    ASSERT_EQ(static_cast<long>(compared.Differences.size()), notFF);
    for (const ByteDifference& d : compared.Differences) {
        EXPECT_EQ(d.Read, 0xFF);
        EXPECT_EQ(d.Expected, b.image[static_cast<std::size_t>(d.Address)]);
    }
}

// Cancels, then checks that the link still works: a full read gives the chip's image.
void ExpectLinkStillUsable(Bench& b) {
    EXPECT_TRUE(b.link.IsOpen());
    b.cancel.Reset();
    DumpPages other = testing::BlankPages(b.chip.ChipSize);
    ASSERT_EQ(b.Run(JobOf(JobKind::Read), {}, &other.ActivePage()).Result, TransferResult::Done);
    EXPECT_EQ(testing::PageImage(other.Page(0), b.chip.ChipSize), b.bridge.Chip().Memory());
}

TEST(Cancel, BeforeTheStartSendsNothing) {
    Bench b("AT24C02");
    b.cancel.Request();
    EXPECT_EQ(b.Run(JobOf(JobKind::Read)).Result, TransferResult::Cancelled);
    EXPECT_EQ(b.outcome.StoppedAt, 0);
    EXPECT_EQ(b.Run(JobOf(JobKind::Write, WriteMode::Page, false)).Result,
              TransferResult::Cancelled);
    EXPECT_EQ(b.Run(JobOf(JobKind::Verify)).Result, TransferResult::Cancelled);
    EXPECT_TRUE(b.line.Events.empty());
    ExpectLinkStillUsable(b);
}

TEST(Cancel, WriteFinishesThePageOrByteItIsIn) {
    struct Case {
        WriteMode mode;
        std::int32_t at;        // the byte being sent when the cancel comes
        std::int32_t stoppedAt; // the first byte not written
        int stops;              // transactions sent
    };
    const Case cases[] = {{WriteMode::Page, 0, 8, 1},
                          {WriteMode::Page, 20, 24, 3},
                          {WriteMode::Page, 255, 256, 32},
                          {WriteMode::Byte, 5, 6, 6}};
    for (const Case& c : cases) {
        Bench b("AT24C02");
        const std::vector<std::uint8_t> before(256, 0x00);
        b.bridge.Chip().Load(before);
        const TransferResult result =
            b.Run(JobOf(JobKind::Write, c.mode, false), b.CancelAt(c.at)).Result;
        EXPECT_EQ(result, c.at == 255 ? TransferResult::Done : TransferResult::Cancelled) << c.at;
        EXPECT_EQ(b.outcome.StoppedAt, c.stoppedAt) << c.at;
        const Frames frames = b.line.Frames();
        EXPECT_EQ(std::count(frames.begin(), frames.end(), std::vector<std::uint8_t>{0x21}),
                  c.stops)
            << c.at;
        EXPECT_EQ(frames.back(), std::vector<std::uint8_t>{0x21}) << c.at; // ended by a stop
        const std::vector<std::uint8_t>& memory = b.bridge.Chip().Memory();
        for (std::size_t i = 0; i < memory.size(); ++i) {
            ASSERT_EQ(memory[i], i < static_cast<std::size_t>(c.stoppedAt) ? b.image[i] : 0x00)
                << c.at << " byte " << i;
        }
        ExpectLinkStillUsable(b);
    }
}

TEST(Cancel, ReadAndVerifyEndTheirSequentialReadAndKeepWhatWasRead) {
    for (const bool verify : {false, true}) {
        Bench b("AT24C16A");
        const std::vector<std::uint8_t> before(2048, 0x00);
        testing::FillPage(b.pages.Page(0), before);
        std::vector<std::uint8_t> memory = b.image;
        memory[5] = static_cast<std::uint8_t>(~memory[5]);
        memory[700] = static_cast<std::uint8_t>(~memory[700]);
        b.bridge.Chip().Load(memory);
        std::vector<ByteDifference> differences;
        TransferResult result = TransferResult::Done;
        if (verify) {
            testing::FillPage(b.pages.Page(0), b.image);
            const JobOutcome& compared = b.Run(JobOf(JobKind::Verify), b.CancelAt(299));
            result = compared.Result;
            differences = compared.Differences;
        } else {
            result = b.Run(JobOf(JobKind::Read), b.CancelAt(299)).Result;
        }
        EXPECT_EQ(result, TransferResult::Cancelled) << verify;
        EXPECT_EQ(b.outcome.StoppedAt, 300) << verify;
        // The last byte read was acknowledged: one more without, then the stop.
        const Frames frames = b.line.Frames();
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(frames[frames.size() - 3], std::vector<std::uint8_t>{0x23});
        EXPECT_EQ(frames[frames.size() - 2], std::vector<std::uint8_t>{0x24});
        EXPECT_EQ(frames[frames.size() - 1], std::vector<std::uint8_t>{0x21});
        if (verify) {
            EXPECT_EQ(differences, (std::vector<ByteDifference>{{5, b.image[5], memory[5]}}));
        } else {
            const std::vector<std::uint8_t> page = testing::PageImage(b.pages.Page(0), 2048);
            EXPECT_TRUE(std::equal(page.begin(), page.begin() + 300, memory.begin()));
            EXPECT_TRUE(std::all_of(page.begin() + 300, page.end(),
                                    [](std::uint8_t v) { return v == 0x00; }));
        }
        ExpectLinkStillUsable(b);
    }
}

TEST(StoppedAt, IsTheFirstByteNotCompleteAfterAFailure) {
    struct Case {
        const char* what;
        std::string_view chip;
        std::optional<WriteMode> write; // none: a read
        int failingWrite;               // counted from the first frame after the set-up
        std::int32_t stoppedAt;
    };
    const Case cases[] = {
        {"page 0 start", "AT24C02", WriteMode::Page, 1, 0},
        {"page 5 data", "AT24C02", WriteMode::Page, 5 * 12 + 4, 40},
        {"page 5 stop", "AT24C02", WriteMode::Page, 6 * 12, 40},
        {"AT24C512 page 2", "AT24C512", WriteMode::Page, 2 * (5 + 128) + 1, 256},
        {"byte 10", "AT24C02", WriteMode::Byte, 10 * 5 + 4, 10},
        {"read command of byte 10", "AT24C02", std::nullopt, 5 + 11, 10},
        {"stop after block 0", "AT24C04", std::nullopt, 5 + 256 + 1, 256},
    };
    for (const Case& c : cases) {
        Bench b(c.chip);
        b.line.Writes = 0;
        b.line.FailWriteNumber = c.failingWrite;
        const TransferResult result =
            b.Run(c.write ? JobOf(JobKind::Write, *c.write, false) : JobOf(JobKind::Read)).Result;
        EXPECT_EQ(result, TransferResult::SendFailed) << c.what;
        EXPECT_EQ(b.outcome.StoppedAt, c.stoppedAt) << c.what;
    }
}

TEST(StaleInput, IsDiscardedBeforeAReadAndFailsOneThatEndsWithBytesStillComing) {
    {
        Bench b("AT24C02");
        // Replies to commands of an earlier run, already waiting: dropped as the read begins.
        b.line.ToHost.assign({0x11, 0x22, 0x33});
        DumpPages read = testing::BlankPages(256);
        EXPECT_EQ(b.Run(JobOf(JobKind::Read), {}, &read.ActivePage()).Result, TransferResult::Done);
        EXPECT_EQ(b.outcome.StoppedAt, 256);
        EXPECT_EQ(testing::PageImage(read.Page(0), 256), b.image);
    }
    // A bridge that goes on sending after the last reply.
    Bench b("AT24C02");
    b.line.Peer = [&b, answer = b.line.Peer](std::span<const std::uint8_t> frame) {
        answer(frame);
        if (frame[0] == CMD_READ_NACK) {
            b.line.SendLater(b.clock.Now() + std::chrono::microseconds(10), {0x44});
        }
    };
    EXPECT_EQ(b.Run(JobOf(JobKind::Read)).Result, TransferResult::TrailingReply);
    EXPECT_EQ(b.outcome.StoppedAt, 255);
}

TEST(Erase, WritesFFInBothModesAndBlankCheckFindsWhatIsNot) {
    for (const WriteMode mode : {WriteMode::Page, WriteMode::Byte}) {
        Bench b("AT24C04");
        const std::string page = b.Page().Text();
        const JobOutcome before = b.Run(JobOf(JobKind::BlankCheck));
        ASSERT_EQ(before.Result, TransferResult::Done);
        ASSERT_FALSE(before.Differences.empty());
        const auto firstNotFF = static_cast<std::int32_t>(
            std::find_if(b.image.begin(), b.image.end(), [](std::uint8_t v) { return v != 0xFF; }) -
            b.image.begin());
        EXPECT_EQ(
            before.Differences.front(),
            (ByteDifference{firstNotFF, 0xFF, b.image[static_cast<std::size_t>(firstNotFF)]}));

        ASSERT_EQ(b.Run(JobOf(JobKind::Erase, mode, false)).Result, TransferResult::Done);
        EXPECT_EQ(b.outcome.StoppedAt, 512);
        EXPECT_EQ(b.bridge.Chip().Memory(), std::vector<std::uint8_t>(512, 0xFF));
        EXPECT_EQ(b.Page().Text(), page); // the page is not what is written
        const JobOutcome after = b.Run(JobOf(JobKind::BlankCheck));
        EXPECT_EQ(after.Result, TransferResult::Done);
        EXPECT_TRUE(after.Differences.empty());
    }
}

} // namespace
} // namespace kestrin
