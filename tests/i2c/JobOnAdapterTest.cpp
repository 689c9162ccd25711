// Chip jobs on a Linux I2C adapter, which hears whether the chip acknowledges: a chip that is not
// there, a block that does not answer, an address a driver holds, a kind the adapter cannot
// address, and whole jobs with their checks, on the simulator's chips behind the ioctl seam.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "PageImages.h"
#include "VirtualClock.h"
#include "i2c/LinuxI2cBus.h"
#include "transfer/DocumentTransfer.h"

namespace kestrin {
namespace {

using testing::ByteDataFuncs;
using testing::FakeI2cAdapter;
using testing::PlainI2cFuncs;
using testing::StubFuncs;
using testing::VirtualClock;

const ChipParams& Kind(std::string_view name) {
    return FindChip(name)->Chip;
}

// An adapter with the chips named on it (none: an empty bus) and the bus open over it.
struct Adapter {
    explicit Adapter(unsigned long funcs, std::initializer_list<std::string_view> chips = {})
        : adapter(clock, funcs) {
        for (const std::string_view kind : chips) {
            on.push_back(&adapter.AddChip(sim::DataSheetOf(Kind(kind))));
        }
        LinuxBusOpenError error;
        bus = LinuxI2cBus::Open(adapter, "/dev/i2c-7", clock, {}, error);
        EXPECT_NE(bus, nullptr);
    }

    // Write messages that reached the bus.
    std::size_t Writes() const {
        std::size_t writes = 0;
        for (const testing::BusCall& call : adapter.Calls()) {
            writes += static_cast<std::size_t>(std::count_if(
                call.Messages.begin(), call.Messages.end(),
                [](const testing::BusCall::Message& m) { return !m.Read && m.Length > 0; }));
        }
        return writes;
    }

    VirtualClock clock;
    FakeI2cAdapter adapter;
    std::vector<sim::ChipModel*> on;
    std::unique_ptr<LinuxI2cBus> bus;
};

// Nothing behind the address: every job ends before its first phase, naming the address, and
// a read leaves its image as it was.
TEST(JobOnAdapter, NoChipAnswersEndsEveryJobBeforeItTouchesAByte) {
    for (const unsigned long funcs : {PlainI2cFuncs, StubFuncs}) {
        for (const JobKind kind : {JobKind::Read, JobKind::Verify, JobKind::Write, JobKind::Erase,
                                   JobKind::BlankCheck}) {
            Adapter a(funcs);
            const ChipParams& chip = Kind("AT24C02");
            std::vector<std::uint8_t> image(256, 0x5A);
            std::vector<JobPhase> phases;
            JobEvents events;
            events.PhaseBegins = [&](JobPhase phase, std::int32_t) { phases.push_back(phase); };
            const JobOutcome o = RunChipJob(*a.bus, chip, image, JobOf(kind), events);
            EXPECT_EQ(o.Result, TransferResult::NoChip) << static_cast<int>(kind);
            EXPECT_EQ(o.Device, 0x50);
            EXPECT_FALSE(o.Began);
            EXPECT_FALSE(o.LinkInDoubt());
            EXPECT_TRUE(phases.empty());
            EXPECT_EQ(a.Writes(), 0u) << static_cast<int>(kind);
            EXPECT_EQ(image, std::vector<std::uint8_t>(256, 0x5A));
        }
    }
}

// A read never takes a block that does not answer for a blank one: an AT24C08A read as an
// AT24C16A stops where its blocks end, with the bytes before it.
TEST(JobOnAdapter, ABlockThatDoesNotAnswerEndsTheReadThere) {
    for (const unsigned long funcs : {PlainI2cFuncs, StubFuncs}) {
        Adapter a(funcs, {"AT24C08A"});
        const std::vector<std::uint8_t> contents = testing::RandomImage(3, 1024);
        a.on[0]->Load(contents);
        const ChipParams& chip = Kind("AT24C16A");
        std::vector<std::uint8_t> image(2048, 0x00);
        const JobOutcome o = RunChipJob(*a.bus, chip, image, JobOf(JobKind::Read), {});
        EXPECT_EQ(o.Result, TransferResult::NotAcknowledged);
        EXPECT_EQ(o.Phase, JobPhase::Read);
        EXPECT_EQ(o.Device, 0x54);
        EXPECT_EQ(o.StoppedAt, 1024) << funcs;
        EXPECT_TRUE(std::equal(contents.begin(), contents.end(), image.begin()));
        EXPECT_TRUE(
            std::all_of(image.begin() + 1024, image.end(), [](std::uint8_t v) { return v == 0; }));
    }
}

TEST(JobOnAdapter, AHeldAddressAndAKindTheAdapterCannotAddressSendNothing) {
    {
        Adapter a(PlainI2cFuncs, {"AT24C02"});
        a.adapter.Hold(0x50);
        std::vector<std::uint8_t> image(256, 0x00);
        const JobOutcome o = RunChipJob(*a.bus, Kind("AT24C02"), image, JobOf(JobKind::Write), {});
        EXPECT_EQ(o.Result, TransferResult::Held);
        EXPECT_EQ(o.Device, 0x50);
        EXPECT_TRUE(a.adapter.Calls().empty());
        EXPECT_EQ(a.on[0]->Memory(), std::vector<std::uint8_t>(256, 0xFF));
    }
    {
        Adapter a(ByteDataFuncs, {"AT24C512"});
        std::vector<std::uint8_t> image(65536, 0x00);
        const JobOutcome o = RunChipJob(*a.bus, Kind("AT24C512"), image, JobOf(JobKind::Read), {});
        EXPECT_EQ(o.Result, TransferResult::Refused);
        EXPECT_EQ(o.Bus.Why, BusRefusal::TwoAddressBytes);
        EXPECT_TRUE(a.adapter.Calls().empty());
    }
}

// A write or an erase that would reach a block a driver holds or nobody answers on sends no
// byte to any block, before it or after it: the chip is never left half written.
TEST(JobOnAdapter, AWriteReachingAHeldOrSilentBlockWritesNothing) {
    struct Case {
        const char* fitted; // the chip on the bus
        std::uint8_t held;  // 0: none
        JobKind kind;
        std::optional<ByteRange> range;
        TransferResult result;
        std::uint8_t device;
    };
    const Case cases[] = {
        {"AT24C16A", 0x52, JobKind::Write, {}, TransferResult::Held, 0x52},
        {"AT24C16A", 0x57, JobKind::Erase, {}, TransferResult::Held, 0x57},
        {"AT24C16A", 0x53, JobKind::Write, ByteRange{0x1F0, 0x30F}, TransferResult::Held, 0x53},
        {"AT24C08A", 0, JobKind::Write, {}, TransferResult::NoChip, 0x54},
        {"AT24C08A", 0, JobKind::Erase, ByteRange{0x3F0, 0x40F}, TransferResult::NoChip, 0x54},
    };
    for (const unsigned long funcs : {PlainI2cFuncs, StubFuncs}) {
        for (const Case& c : cases) {
            Adapter a(funcs, {c.fitted});
            const std::vector<std::uint8_t> contents =
                testing::RandomImage(5, static_cast<std::size_t>(Kind(c.fitted).ChipSize));
            a.on[0]->Load(contents);
            if (c.held != 0) {
                a.adapter.Hold(c.held);
            }
            std::vector<std::uint8_t> image = testing::RandomImage(6, 2048);
            ChipJob job = JobOf(c.kind);
            job.Range = c.range;
            const JobOutcome o = RunChipJob(*a.bus, Kind("AT24C16A"), image, job, {});
            EXPECT_EQ(o.Result, c.result) << c.fitted << " " << int(c.held);
            EXPECT_EQ(o.Device, c.device);
            EXPECT_FALSE(o.Began);
            EXPECT_EQ(o.Written, 0);
            EXPECT_EQ(a.Writes(), 0u) << c.fitted << " " << int(c.held);
            EXPECT_TRUE(a.on[0]->Memory() == contents);
        }
    }
}

// Write with its verify, a changed-only write, erase with its blank check, each on both kinds
// of adapter; a verify finds a byte the chip holds otherwise.
TEST(JobOnAdapter, WholeJobsWithTheirChecks) {
    for (const unsigned long funcs : {PlainI2cFuncs, StubFuncs}) {
        Adapter a(funcs, {"AT24C16A"});
        const ChipParams& chip = Kind("AT24C16A");
        std::vector<std::uint8_t> image = testing::RandomImage(9, 2048);
        JobOutcome o = RunChipJob(*a.bus, chip, image, JobOf(JobKind::Write), {});
        ASSERT_EQ(o.Result, TransferResult::Done);
        EXPECT_TRUE(o.Checked);
        EXPECT_TRUE(o.Differences.empty());
        EXPECT_EQ(a.on[0]->Memory(), image);

        image[0x123] ^= 0x40;
        o = RunChipJob(*a.bus, chip, image, JobOf(JobKind::Verify), {});
        ASSERT_EQ(o.Result, TransferResult::Done);
        EXPECT_EQ(o.Differences,
                  (std::vector<ByteDifference>{
                      {0x123, image[0x123], static_cast<std::uint8_t>(image[0x123] ^ 0x40)}}));

        a.adapter.ClearCalls();
        ChipJob changed = JobOf(JobKind::Write);
        changed.ChangedOnly = true;
        o = RunChipJob(*a.bus, chip, image, changed, {});
        ASSERT_EQ(o.Result, TransferResult::Done);
        EXPECT_EQ(o.Written, 1);
        EXPECT_EQ(a.on[0]->Memory(), image);

        o = RunChipJob(*a.bus, chip, image, JobOf(JobKind::Erase), {});
        ASSERT_EQ(o.Result, TransferResult::Done);
        EXPECT_TRUE(o.Checked);
        EXPECT_TRUE(o.Differences.empty());
        EXPECT_EQ(a.on[0]->Memory(), std::vector<std::uint8_t>(2048, 0xFF));
    }
}

// On a page, a chip that is not there leaves the page as it was: bytes, marks and caret.
TEST(JobOnAdapter, NoChipLeavesThePageAsItWas) {
    Adapter a(PlainI2cFuncs);
    const ChipParams& chip = Kind("AT24C02");
    DumpPages pages = testing::BlankPages(256);
    testing::FillPage(pages.ActivePage(), testing::RandomImage(4, 256));
    pages.ActivePage().MarkByte(7);
    pages.ActivePage().SetSelStart(100);
    const std::string text = pages.ActivePage().Text();
    const JobOutcome o = RunPageJob(*a.bus, chip, pages.ActivePage(), JobOf(JobKind::Read), {});
    EXPECT_EQ(o.Result, TransferResult::NoChip);
    EXPECT_EQ(pages.ActivePage().Text(), text);
    EXPECT_EQ(pages.ActivePage().MarkedCount(), 1);
    EXPECT_EQ(pages.ActivePage().SelStart(), 100);
}

} // namespace
} // namespace kestrin
