#include "i2c/LinuxI2cBus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "i2c/ChipOnBus.h"
#include "transfer/ChipJob.h"

namespace kestrin {
namespace {

using testing::ByteDataFuncs;
using testing::FakeI2cAdapter;
using testing::PlainI2cFuncs;
using testing::StubFuncs;
using testing::VirtualClock;

constexpr const char* AdapterPath = "/dev/i2c-7";

const ChipParams& Kind(std::string_view name) {
    const CatalogueLine* line = FindChip(name);
    EXPECT_NE(line, nullptr) << name;
    return line->Chip;
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 3);
    }
    return bytes;
}

// A job of the range (no check after a write) over the bus; image holds the chip's bytes.
JobOutcome RunRange(I2cBus& bus, const ChipParams& chip, JobKind kind, ByteRange range,
                    WriteMode mode, std::vector<std::uint8_t>& image) {
    ChipJob job = JobOf(kind, mode, false);
    job.Range = range;
    return RunChipJob(bus, chip, image, job, {});
}

// The image of a chip of size bytes with bytes in the range and the rest FF.
std::vector<std::uint8_t> ImageWith(std::int32_t size, ByteRange range,
                                    const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size), 0xFF);
    std::copy(bytes.begin(), bytes.end(), image.begin() + range.First);
    return image;
}

// An adapter with one chip of the kind on it and the bus open over it.
struct Bench {
    Bench(unsigned long funcs, std::string_view kind, LinuxBusOptions options = {})
        : adapter(clock, funcs), chip(adapter.AddChip(sim::DataSheetOf(Kind(kind)))) {
        LinuxBusOpenError error;
        bus = LinuxI2cBus::Open(adapter, AdapterPath, clock, std::move(options), error);
        EXPECT_NE(bus, nullptr);
    }
    VirtualClock clock;
    FakeI2cAdapter adapter;
    sim::ChipModel& chip;
    std::unique_ptr<LinuxI2cBus> bus;
};

TEST(LinuxI2cBus, FunctionalityChoosesTheWayOfEachAddressing) {
    using W = I2cWay;
    struct Case {
        const char* adapter;
        unsigned long funcs;
        I2cWay write[3];
        I2cWay read[3];
        I2cWay probe;
    };
    const Case cases[] = {
        {"plain I2C",
         PlainI2cFuncs,
         {W::Combined, W::Combined, W::Combined},
         {W::Combined, W::Combined, W::Combined},
         W::Combined},
        {"SMBus with I2C blocks",
         StubFuncs,
         {W::CurrentBytes, W::I2cBlock, W::I2cBlock},
         {W::CurrentBytes, W::I2cBlock, W::CurrentBytes},
         W::CurrentBytes},
        {"SMBus byte data only",
         ByteDataFuncs,
         {W::None, W::ByteData, W::None},
         {W::None, W::ByteData, W::None},
         W::ByteData},
        {"SMBus read blocks, byte-data writes",
         I2C_FUNC_SMBUS_READ_I2C_BLOCK | I2C_FUNC_SMBUS_BYTE_DATA,
         {W::None, W::ByteData, W::None},
         {W::None, W::I2cBlock, W::None},
         W::ByteData},
        {"SMBus words, no blocks",
         I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_WORD_DATA,
         {W::CurrentBytes, W::ByteData, W::WordData},
         {W::CurrentBytes, W::ByteData, W::CurrentBytes},
         W::CurrentBytes},
        {"nothing usable",
         I2C_FUNC_SMBUS_QUICK,
         {W::None, W::None, W::None},
         {W::None, W::None, W::None},
         W::None},
    };
    for (const Case& c : cases) {
        const I2cPlan plan = PlanFor(c.funcs);
        for (int w = 0; w < 3; ++w) {
            EXPECT_EQ(plan.Write[w], c.write[w]) << c.adapter << ", write, word bytes " << w;
            EXPECT_EQ(plan.Read[w], c.read[w]) << c.adapter << ", read, word bytes " << w;
        }
        EXPECT_EQ(plan.Probe, c.probe) << c.adapter;
    }
}

// Every kind written and read back on every kind of adapter that can address it: the chip holds
// the image, no message is longer than the adapter takes, and a page-mode write never has a
// message that runs past a page.
TEST(LinuxI2cBus, KindsRoundTripOnEachAdapter) {
    struct Case {
        const char* adapter;
        unsigned long funcs;
        std::size_t limit; // the adapter's driver refuses longer messages; 0: none
    };
    const Case adapters[] = {
        {"plain I2C", PlainI2cFuncs, 0},
        {"plain I2C, 16-byte messages", PlainI2cFuncs, 16},
        {"plain I2C, 5-byte messages", PlainI2cFuncs, 5},
        {"SMBus with I2C blocks", StubFuncs, 0},
        {"SMBus byte data only", ByteDataFuncs, 0},
    };
    for (const Case& a : adapters) {
        for (const char* kind : {"X24C01", "AT24C02", "AT24C16A", "24E16/25E16", "AT24C512"}) {
            const ChipParams& chip = Kind(kind);
            LinuxBusOptions options;
            options.MessageLimit = static_cast<std::int32_t>(a.limit);
            Bench b(a.funcs, kind, options);
            b.adapter.SetMessageLimit(a.limit);
            const BusAbilities abilities = b.bus->Abilities();
            const bool refused = ChipRefusal(chip, abilities, true).has_value();
            // Only a byte-data SMBus lacks a kind: those without a one-byte word address.
            const bool expectRefused = a.funcs == ByteDataFuncs &&
                                       (AddrBytes(chip) == 2 || chip.Group == KindGroup::X24C01);
            ASSERT_EQ(refused, expectRefused) << a.adapter << ", " << kind;
            if (refused) {
                continue;
            }
            // The first page and a stretch across a page boundary into the next block, for speed.
            const std::int32_t first = chip.ChipSize > 2048 ? chip.ChipSize - 1024 : 0;
            const ByteRange range{first, chip.ChipSize - 1};
            const std::vector<std::uint8_t> image =
                Pattern(static_cast<std::size_t>(range.Count()));
            const WriteMode mode = chip.PageWriteAllowed ? WriteMode::Page : WriteMode::Byte;
            std::vector<std::uint8_t> whole = ImageWith(chip.ChipSize, range, image);
            const JobOutcome written = RunRange(*b.bus, chip, JobKind::Write, range, mode, whole);
            ASSERT_EQ(written.Result, TransferResult::Done) << a.adapter << ", " << kind;
            const std::vector<std::uint8_t> stored(b.chip.Memory().begin() + first,
                                                   b.chip.Memory().end());
            EXPECT_EQ(stored, image) << a.adapter << ", " << kind;
            std::vector<std::uint8_t> back(whole.size(), 0xFF);
            const JobOutcome read = RunRange(*b.bus, chip, JobKind::Read, range, mode, back);
            ASSERT_EQ(read.Result, TransferResult::Done) << a.adapter << ", " << kind;
            EXPECT_EQ(back, whole) << a.adapter << ", " << kind;
            for (const auto& call : b.adapter.Calls()) {
                for (const auto& m : call.Messages) {
                    if (a.limit != 0) {
                        EXPECT_LE(m.Length, a.limit) << a.adapter << ", " << kind;
                    }
                    if (call.Smbus) {
                        EXPECT_LE(m.Length, SmbusBlockLimit + 1u) << a.adapter << ", " << kind;
                    }
                    if (!m.Read && mode == WriteMode::Page) {
                        EXPECT_LE(m.Length, chip.PageSize + AddrBytes(chip))
                            << a.adapter << ", " << kind;
                    }
                }
            }
        }
    }
}

TEST(LinuxI2cBus, RefusalsSayWhy) {
    struct Case {
        unsigned long funcs;
        const char* kind;
        BusRefusal why;
    };
    const Case cases[] = {
        {ByteDataFuncs, "AT24C512", BusRefusal::TwoAddressBytes},
        {ByteDataFuncs, "X24C01", BusRefusal::NoWordAddress},
        {I2C_FUNC_SMBUS_QUICK, "AT24C02", BusRefusal::NoPlainI2c},
    };
    for (const Case& c : cases) {
        Bench b(c.funcs, c.kind);
        EXPECT_EQ(ChipRefusal(Kind(c.kind), b.bus->Abilities(), false), c.why) << c.kind;
        std::array<std::uint8_t, 1> one{};
        const BusResult r = b.bus->Read(0x50, TargetOf(Kind(c.kind), 0).Word, one);
        EXPECT_EQ(r.Status, BusStatus::Refused) << c.kind;
        EXPECT_EQ(r.Why, c.why) << c.kind;
        EXPECT_TRUE(b.adapter.Calls().empty()) << "nothing goes on the bus: " << c.kind;
    }
    // An address alone: a message of its own on plain I2C, never an SMBus call that would send
    // a data byte with it.
    for (const unsigned long funcs : {StubFuncs, ByteDataFuncs}) {
        Bench alone(funcs, "AT24C02");
        EXPECT_EQ(alone.bus->Write(0x50, {1, 0x10}, {}).Status, BusStatus::Refused);
        EXPECT_EQ(alone.bus->Write(0x10, {0, 0}, {}).Status, BusStatus::Refused);
        EXPECT_TRUE(alone.adapter.Calls().empty());
        EXPECT_EQ(alone.chip.Memory(), std::vector<std::uint8_t>(256, 0xFF));
    }
    Bench plain(PlainI2cFuncs, "AT24C02");
    EXPECT_EQ(plain.bus->Write(0x50, {1, 0x10}, {}).Status, BusStatus::Acknowledged);
    ASSERT_EQ(plain.adapter.Calls().size(), 1u);
    EXPECT_EQ(plain.adapter.Calls()[0].Messages,
              (std::vector<testing::BusCall::Message>{{0x50, false, 1}}));
    EXPECT_FALSE(plain.chip.Busy(plain.clock.Now())) << "no write cycle: nothing was written";
    // More than one message takes.
    Bench b(StubFuncs, "AT24C02");
    std::vector<std::uint8_t> many(SmbusBlockLimit + 1);
    EXPECT_EQ(b.bus->Read(0x50, {1, 0}, many).Why, BusRefusal::TooLong);
    EXPECT_EQ(b.bus->Write(0x50, {1, 0}, many).Why, BusRefusal::TooLong);
}

// After each page the host polls until the chip acknowledges: the write takes the chip's own
// write cycle, not the kind's fixed pause.
TEST(LinuxI2cBus, AcknowledgePollingEndsWithTheWriteCycle) {
    for (const unsigned long funcs : {PlainI2cFuncs, StubFuncs}) {
        Bench b(funcs, "AT24C02");
        b.chip.SetWriteCycle(std::chrono::microseconds(3000));
        const ChipParams& chip = Kind("AT24C02");
        std::vector<std::uint8_t> image = Pattern(256);
        const Clock::Duration before = b.clock.Now();
        ASSERT_EQ(
            RunRange(*b.bus, chip, JobKind::Write, WholeChip(chip), WriteMode::Page, image).Result,
            TransferResult::Done);
        const Clock::Duration took = b.clock.Now() - before;
        const int pages = 256 / chip.PageSize;
        EXPECT_GE(took, pages * std::chrono::microseconds(3000));
        // Within a poll and its addressing of each cycle's end, far below the kind's 11 ms.
        EXPECT_LE(took, pages * (std::chrono::microseconds(3000 + 600)));
        EXPECT_EQ(b.chip.Memory(), image);
    }
}

// An adapter with I2C-block calls alone cannot address a chip without data: it pauses for the
// cycle, and the write still lands.
TEST(LinuxI2cBus, WithoutAProbeTheWriteCycleIsAPause) {
    Bench b(I2C_FUNC_SMBUS_I2C_BLOCK, "AT24C02");
    ASSERT_FALSE(b.bus->Abilities().CanProbe);
    const std::array<std::uint8_t, 3> data = {7, 8, 9};
    ASSERT_EQ(b.bus->Write(0x50, {1, 0x40}, data).Status, BusStatus::Acknowledged);
    const Clock::Duration before = b.clock.Now();
    EXPECT_EQ(b.bus->AwaitWriteCycle(0x50, std::chrono::milliseconds(11)).Status, BusStatus::Sent);
    EXPECT_EQ(b.clock.Now() - before, std::chrono::milliseconds(11));
    std::array<std::uint8_t, 3> back{};
    ASSERT_EQ(b.bus->Read(0x50, {1, 0x40}, back).Status, BusStatus::Acknowledged);
    EXPECT_EQ(back, data);
}

TEST(LinuxI2cBus, ABusyChipIsNotAcknowledgedUntilItsCycleEnds) {
    Bench b(PlainI2cFuncs, "AT24C02");
    const std::array<std::uint8_t, 2> data = {1, 2};
    ASSERT_EQ(b.bus->Write(0x50, {1, 8}, data).Status, BusStatus::Acknowledged);
    EXPECT_EQ(b.bus->Probe(0x50).Status, BusStatus::NotAcknowledged);
    std::array<std::uint8_t, 2> back{};
    EXPECT_EQ(b.bus->Read(0x50, {1, 8}, back).Status, BusStatus::NotAcknowledged);
    ASSERT_EQ(b.bus->AwaitWriteCycle(0x50, std::chrono::milliseconds(11)).Status,
              BusStatus::Acknowledged);
    EXPECT_FALSE(b.chip.Busy(b.clock.Now()));
    ASSERT_EQ(b.bus->Read(0x50, {1, 8}, back).Status, BusStatus::Acknowledged);
    EXPECT_EQ(back, data);

    // A cycle longer than three times the kind's: the chip is taken as gone.
    b.chip.SetWriteCycle(std::chrono::milliseconds(40));
    ASSERT_EQ(b.bus->Write(0x50, {1, 8}, data).Status, BusStatus::Acknowledged);
    const Clock::Duration before = b.clock.Now();
    EXPECT_EQ(b.bus->AwaitWriteCycle(0x50, std::chrono::milliseconds(11)).Status,
              BusStatus::NotAcknowledged);
    EXPECT_GE(b.clock.Now() - before, WriteCycleLimit(std::chrono::milliseconds(11)));
    EXPECT_LT(b.clock.Now() - before, std::chrono::milliseconds(40));
}

TEST(LinuxI2cBus, AChipThatStopsAcknowledgingEndsTheWriteWhereItStopped) {
    for (const unsigned long funcs : {PlainI2cFuncs, StubFuncs}) {
        Bench b(funcs, "AT24C02");
        b.adapter.StopAnsweringAfterWrites(3);
        const ChipParams& chip = Kind("AT24C02");
        std::vector<std::uint8_t> image = Pattern(256);
        const JobOutcome r =
            RunRange(*b.bus, chip, JobKind::Write, WholeChip(chip), WriteMode::Page, image);
        EXPECT_EQ(r.Result, TransferResult::NotAcknowledged);
        EXPECT_EQ(r.Phase, JobPhase::Write);
        EXPECT_EQ(r.Device, 0x50);
        // The third page was taken, but its write cycle never ended with an acknowledge.
        EXPECT_EQ(r.StoppedAt, 2 * chip.PageSize);
        EXPECT_EQ(r.Written, 2);
        std::array<std::uint8_t, 1> one{};
        EXPECT_EQ(b.bus->Read(0x50, {1, 0}, one).Status, BusStatus::NotAcknowledged);
    }
}

TEST(LinuxI2cBus, AnAddressAKernelDriverHoldsNamesTheDriver) {
    const testing::TempFolder sys;
    testing::BindDriver(sys.Path(), "7-0051", "at24");
    // at24 serving a 24c04 at 0x56 takes 0x57 as well, as a dummy client; a dummy with nobody
    // below it in its group of eight is held by a driver that cannot be named.
    testing::BindDriver(sys.Path(), "7-0056", "at24");
    testing::BindDriver(sys.Path(), "7-0057", "dummy");
    testing::BindDriver(sys.Path(), "7-0058", "dummy");

    LinuxBusOptions options;
    options.SysDir = sys.Path();
    Bench b(PlainI2cFuncs, "AT24C02", options);
    for (const std::uint8_t a : {0x51, 0x52, 0x57, 0x58}) {
        b.adapter.Hold(a); // 0x52: no sysfs entry
    }
    std::array<std::uint8_t, 1> one{};
    const BusResult held = b.bus->Read(0x51, {1, 0}, one);
    EXPECT_EQ(held.Status, BusStatus::Held);
    EXPECT_EQ(held.Holder, (DriverHold{"at24", "7-0051"}));
    EXPECT_EQ(b.bus->Probe(0x52).Holder, DriverHold{});
    EXPECT_EQ(b.bus->Probe(0x57).Holder, (DriverHold{"at24", "7-0056"}));
    EXPECT_EQ(b.bus->Probe(0x58).Holder, (DriverHold{"", "7-0058"}));
    EXPECT_EQ(HoldingDevice(DriverHold{}, "/dev/i2c-7", 0x52), "7-0052");
    EXPECT_TRUE(b.adapter.Calls().empty()) << "a held address is never used";
    EXPECT_EQ(b.bus->Probe(0x50).Status, BusStatus::Acknowledged);
}

TEST(LinuxI2cBus, OpeningSaysWhatStoodInTheWay) {
    VirtualClock clock;
    FakeI2cAdapter adapter(clock, PlainI2cFuncs);
    LinuxBusOpenError error;
    EXPECT_EQ(LinuxI2cBus::Open(adapter, "/dev/i2c-9", clock, {}, error), nullptr);
    EXPECT_EQ(error.What, LinuxBusOpenError::Kind::Missing);
    {
        auto first = LinuxI2cBus::Open(adapter, AdapterPath, clock, {}, error);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(LinuxI2cBus::Open(adapter, AdapterPath, clock, {}, error), nullptr);
        EXPECT_EQ(error.What, LinuxBusOpenError::Kind::InUse);
    }
    EXPECT_FALSE(adapter.IsOpen()) << "closed with the bus";
    EXPECT_NE(LinuxI2cBus::Open(adapter, AdapterPath, clock, {}, error), nullptr);
}

TEST(LinuxI2cBus, SysfsNamesTheClientOfAnAdapterPath) {
    EXPECT_EQ(I2cClientName("/dev/i2c-1", 0x50), "1-0050");
    EXPECT_EQ(I2cClientName("/dev/i2c-12", 0x57), "12-0057");
    EXPECT_EQ(I2cClientName("/dev/ttyUSB0", 0x50), std::nullopt);
    EXPECT_EQ(I2cClientName("/dev/i2c-", 0x50), std::nullopt);
}

} // namespace
} // namespace kestrin
