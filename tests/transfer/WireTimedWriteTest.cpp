// Writes timed to the wire: every kind written through a port whose writes and drains take no
// time (as on a pseudo-terminal or a buffering USB adapter), to a chip that takes each byte once
// it has crossed a 115200 8N2 wire and loses whatever comes during its write cycle. In virtual
// time.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include "InMemoryBridge.h"
#include "LineClock.h"
#include "LinkJobs.h"
#include "PageImages.h"
#include "bridge/Frames.h"
#include "i2c/ChipOnBus.h"

namespace kestrin {
namespace {

struct WriteCase {
    std::string_view chip;
    WriteMode mode;
};

std::string Name(const WriteCase& c) {
    return std::string(c.chip) + (c.mode == WriteMode::Page ? " page mode" : " byte mode");
}

// Every kind, in page mode where it allows one (else in byte mode), and byte mode for one kind
// of each address scheme besides: word address in the first byte, one and two word-address
// bytes (SDA kinds write in byte mode anyway).
std::vector<WriteCase> WireTimedCases() {
    std::vector<WriteCase> cases;
    for (const CatalogueLine* line : CatalogueChips()) {
        cases.push_back({line->Chip.ChipName,
                         line->Chip.PageWriteAllowed != 0 ? WriteMode::Page : WriteMode::Byte});
    }
    for (const std::string_view name : {"X24C01", "AT24C02", "24E16/25E16"}) {
        cases.push_back({name, WriteMode::Byte});
    }
    return cases;
}

TEST(WireTimedWrite, EveryKindLandsWithNothingLostAndEachWriteCyclePausedOnTheWire) {
    const std::vector<WriteCase> cases = WireTimedCases();
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(ChipCount) + 3);
    for (const WriteCase& c : cases) {
        const ChipParams chip = FindChip(c.chip)->Chip;
        testing::ConnectedBridge b(chip);
        b.bridge.TimeBytesOnWire();
        // The shortest time on the wire from a stop to the start after it.
        Clock::Duration wireFree{};
        std::optional<Clock::Duration> stopLeft;
        Clock::Duration shortestGap = Clock::Duration::max();
        b.line.Peer = [&, answer = b.line.Peer](std::span<const std::uint8_t> frame) {
            const Clock::Duration start = std::max(wireFree, b.clock.Now());
            wireFree = start + sim::ByteTime * static_cast<long>(frame.size());
            if (frame[0] == CMD_STOP) {
                stopLeft = wireFree;
            } else if (frame[0] == CMD_START && stopLeft) {
                shortestGap = std::min(shortestGap, start - *stopLeft);
                stopLeft.reset();
            }
            answer(frame);
        };
        const std::vector<std::uint8_t> image =
            testing::RandomImage(static_cast<std::uint32_t>(chip.ChipSize) + 3, chip.ChipSize);
        DumpPages pages = testing::BlankPages(chip.ChipSize);
        testing::FillPage(pages.Page(0), image);
        ASSERT_EQ(testing::RunLinkJob(b.link, chip, pages.ActivePage(),
                                      JobOf(JobKind::Write, c.mode, false))
                      .Result,
                  TransferResult::Done)
            << Name(c);
        EXPECT_EQ(b.bridge.Chip().IgnoredAccesses(), 0u) << Name(c);
        EXPECT_EQ(b.bridge.Chip().Memory(), image) << Name(c);
        const Clock::Duration pause = WriteCycleOf(chip, c.mode);
        EXPECT_GE(shortestGap, pause) << Name(c);
    }
}

} // namespace
} // namespace kestrin
