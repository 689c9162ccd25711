// The engines' failure paths against the simulator's injected faults, on a pseudo-terminal.
#include "transfer/ChipTransfer.h"

#include <gtest/gtest.h>

#include "PageImages.h"
#include "PtySimulator.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

class FaultInjection : public ::testing::Test {
protected:
    // Starts the simulator with an AT24C02 holding image and connects to it. The link pauses
    // in real time, which paces a write so that the simulator keeps up with it.
    void Connect(const sim::Faults& faults) {
        sim::SimSettings settings;
        settings.FaultInjection = faults;
        settings.WriteCycle = std::chrono::microseconds(0); // pauses are not the question here
        sim = std::make_unique<sim::PtySimulator>(chip, settings);
        sim->Load(image);
        ASSERT_TRUE(sim->Start()) << sim->Error();
        link = std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), TheSystemClock());
        ASSERT_EQ(link->ConnectBridge(sim->PortPath()), ConnectResult::Connected);
    }

    ChipParams chip = FindChip("AT24C02")->Chip;
    std::vector<std::uint8_t> image = testing::RandomImage(7, 256);
    DumpPages pages = testing::BlankPages(256);
    std::unique_ptr<sim::PtySimulator> sim;
    std::unique_ptr<BridgeLink> link;
};

TEST_F(FaultInjection, NoReplyToByte10IsAReceiveFailureWithBytes0To9InThePage) {
    Connect({.StopAnsweringAfter = 10});
    const std::vector<std::uint8_t> before(256, 0x00);
    testing::FillPage(pages.Page(0), before);
    EXPECT_EQ(ReadChip(*link, chip, pages.ActivePage(), {}), TransferResult::ReceiveFailed);
    const std::vector<std::uint8_t> page = testing::PageImage(pages.Page(0), 256);
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 10, image.begin()));
    EXPECT_TRUE(std::equal(page.begin() + 10, page.end(), before.begin() + 10));
}

TEST_F(FaultInjection, LateReplyIsAReceiveFailure) {
    Connect({.AnswerLateAfter = 3});
    EXPECT_EQ(ReadChip(*link, chip, pages.ActivePage(), {}), TransferResult::ReceiveFailed);
    EXPECT_EQ(ReadPageByte(pages.ActivePage(), 2).Value, image[2]);
    EXPECT_EQ(ReadPageByte(pages.ActivePage(), 3).Value, 0xFF); // untouched
}

TEST_F(FaultInjection, ExtraByteWithAReplyIsDropped) {
    Connect({.ExtraByteAfter = 5});
    ASSERT_EQ(ReadChip(*link, chip, pages.ActivePage(), {}), TransferResult::Done);
    EXPECT_EQ(testing::PageImage(pages.Page(0), 256), image);
}

TEST_F(FaultInjection, HangUpDuringPage5IsASendFailureWithPages0To4Written) {
    // The set-up frame, five pages of twelve frames, and three frames into page 5.
    image.assign(256, 0xFF);
    Connect({.HangUpAfter = 1 + 5 * 12 + 3});
    const std::vector<std::uint8_t> written = testing::RandomImage(8, 256);
    testing::FillPage(pages.Page(0), written);
    EXPECT_EQ(WriteChip(*link, chip, pages.ActivePage(), WriteMode::Page, {}),
              TransferResult::SendFailed);
    EXPECT_TRUE(sim->Finished());
    const std::vector<std::uint8_t> memory = sim->Memory();
    EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 40, written.begin()));
    EXPECT_TRUE(
        std::all_of(memory.begin() + 40, memory.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

} // namespace
} // namespace kestrin
