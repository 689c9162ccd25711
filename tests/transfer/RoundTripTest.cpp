// Writing a random image into every kind of chip and reading it back gives the same image, in
// both write modes, read back strictly and with read-ahead: against the simulated chip in virtual
// time (its write cycle timed on the same clock as the engines' pauses), and against the simulator
// on a pseudo-terminal.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "LinkJobs.h"
#include "PageImages.h"
#include "PtySimulator.h"
#include "VirtualClock.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

using testing::FakeLine;
using testing::FakeSerialPort;
using testing::InMemoryBridge;
using testing::VirtualClock;

struct Case {
    std::string_view chip;
    WriteMode mode;
    // Each chip is read back strictly after one write mode and with read-ahead after the other.
    std::int32_t ReadAhead() const { return mode == WriteMode::Page ? 16 : StrictReadAhead; }
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.chip << (c.mode == WriteMode::Page ? " page mode" : " byte mode") << ", read-ahead "
         << c.ReadAhead();
}

std::vector<Case> EveryChipInBothModes() {
    std::vector<Case> cases;
    for (const CatalogueLine* line : CatalogueChips()) {
        cases.push_back({line->Chip.ChipName, WriteMode::Page});
        cases.push_back({line->Chip.ChipName, WriteMode::Byte});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name(info.param.chip);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '-', '_');
    return name + (info.param.mode == WriteMode::Page ? "_Page" : "_Byte");
}

// Writes a random image from page 1 and reads it back into page 2; returns what came back.
struct RoundTrip {
    std::vector<std::uint8_t> written;
    std::vector<std::uint8_t> read;
    TransferResult writeResult;
    TransferResult readResult;
};

RoundTrip WriteThenRead(BridgeLink& link, const ChipParams& chip, WriteMode mode,
                        std::int32_t readAhead = StrictReadAhead) {
    DumpPages pages = testing::BlankPages(chip.ChipSize);
    RoundTrip trip;
    trip.written = testing::RandomImage(static_cast<std::uint32_t>(chip.ChipKind) * 2 +
                                            (mode == WriteMode::Page ? 0 : 1),
                                        chip.ChipSize);
    testing::FillPage(pages.Page(0), trip.written);
    pages.SetTabIndex(0);
    trip.writeResult =
        testing::RunLinkJob(link, chip, pages.ActivePage(), JobOf(JobKind::Write, mode, false))
            .Result;
    pages.SetTabIndex(1);
    trip.readResult =
        testing::RunLinkJob(link, chip, pages.ActivePage(), JobOf(JobKind::Read), readAhead).Result;
    trip.read = testing::PageImage(pages.Page(1), chip.ChipSize);
    return trip;
}

class InVirtualTime : public ::testing::TestWithParam<Case> {};

TEST_P(InVirtualTime, ImageComesBack) {
    const ChipParams chip = FindChip(GetParam().chip)->Chip;
    VirtualClock clock;
    FakeLine line{clock};
    InMemoryBridge bridge(line, chip);
    BridgeLink link(std::make_unique<FakeSerialPort>(line), clock);
    ASSERT_EQ(link.ConnectBridge("COM1"), ConnectResult::Connected);
    const RoundTrip trip = WriteThenRead(link, chip, GetParam().mode, GetParam().ReadAhead());
    ASSERT_EQ(trip.writeResult, TransferResult::Done);
    ASSERT_EQ(trip.readResult, TransferResult::Done);
    EXPECT_EQ(bridge.Chip().Memory(), trip.written);
    EXPECT_EQ(trip.read, trip.written);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, InVirtualTime, ::testing::ValuesIn(EveryChipInBothModes()),
                         CaseName);

TEST(InVirtualTime, ChipStillBusyWhenThePauseEndsLosesPages) {
    // The same transfer against a chip that needs longer than the pause after each page: every
    // other page arrives while it is still busy and is lost, as it would be on the bus.
    const ChipParams chip = FindChip("AT24C02")->Chip;
    VirtualClock clock;
    FakeLine line{clock};
    InMemoryBridge bridge(line, chip, {}, std::chrono::milliseconds(12));
    bridge.TimeBytesOnWire(); // the pause is timed from the wire: so is the chip
    BridgeLink link(std::make_unique<FakeSerialPort>(line), clock);
    ASSERT_EQ(link.ConnectBridge("COM1"), ConnectResult::Connected);
    const RoundTrip trip = WriteThenRead(link, chip, WriteMode::Page);
    ASSERT_EQ(trip.writeResult, TransferResult::Done);
    const std::vector<std::uint8_t>& memory = bridge.Chip().Memory();
    EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 8, trip.written.begin()));
    EXPECT_TRUE(std::all_of(memory.begin() + 8, memory.begin() + 16,
                            [](std::uint8_t b) { return b == 0xFF; }));
}

// The simulator on a pseudo-terminal, its write cycle off: the engines' pauses run on a
// virtual clock, so only the frames and replies take real time. (Whether the pauses outlast the
// chips' write cycles is the virtual-time suite's question: on a pseudo-terminal the simulator
// sees a frame when its thread gets to read it, so a busy machine can close up any gap.)
void ExpectImageComesBackOnATerminal(const ChipParams& chip, WriteMode mode, std::int32_t readAhead,
                                     bool lineTiming) {
    sim::SimSettings settings;
    settings.LineTiming = lineTiming;
    settings.WriteCycle = std::chrono::microseconds(0);
    sim::PtySimulator sim(chip, settings);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    VirtualClock clock;
    BridgeLink link(std::make_unique<PosixSerialPort>(), clock);
    ASSERT_EQ(link.ConnectBridge(sim.PortPath()), ConnectResult::Connected);
    const RoundTrip trip = WriteThenRead(link, chip, mode, readAhead);
    ASSERT_EQ(trip.writeResult, TransferResult::Done);
    ASSERT_EQ(trip.readResult, TransferResult::Done);
    EXPECT_EQ(trip.read, trip.written);
    EXPECT_EQ(sim.Memory(), trip.written);
}

class OnPseudoTerminal : public ::testing::TestWithParam<Case> {};

TEST_P(OnPseudoTerminal, ImageComesBack) {
    ExpectImageComesBackOnATerminal(FindChip(GetParam().chip)->Chip, GetParam().mode,
                                    GetParam().ReadAhead(), false);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, OnPseudoTerminal, ::testing::ValuesIn(EveryChipInBothModes()),
                         CaseName);

TEST(OnPseudoTerminal, LineTimingChangesWhenBytesArriveNotWhichBytes) {
    ExpectImageComesBackOnATerminal(FindChip("AT24C02")->Chip, WriteMode::Page, StrictReadAhead,
                                    true);
}

} // namespace
} // namespace kestrin
