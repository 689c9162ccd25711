// Bytes nobody asked for, behind a USB adapter's latency timer, on a pseudo-terminal: every one
// ends the read in an error naming where it showed, never in a wrong image.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "LinkJobs.h"
#include "PageImages.h"
#include "PtySimulator.h"
#include "TestFiles.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

struct LineFault {
    std::string_view what;
    sim::Faults faults;
    std::int32_t at; // the byte whose reply the unasked byte came with or before
};

class LineFaults : public ::testing::TestWithParam<double> {
protected:
    // The simulator with an AT24C01A on a line-timed wire behind a USB adapter whose latency
    // the host learns from its (fake) sysfs, and a link to it.
    void Connect(const sim::Faults& faults, std::int32_t readAhead) {
        const auto latency = std::chrono::microseconds(std::llround(GetParam() * 1000));
        sim::SimSettings settings;
        settings.LineTiming = true;
        settings.UsbLatency = latency;
        settings.WriteCycle = std::chrono::microseconds(0);
        settings.FaultInjection = faults;
        link.reset();
        sim = std::make_unique<sim::PtySimulator>(chip, settings);
        sim->Load(image);
        ASSERT_TRUE(sim->Start()) << sim->Error();
        // The adapter's latency timer counts whole milliseconds.
        const std::filesystem::path device = folder.Path() / "class" / "tty" /
                                             std::filesystem::path(sim->PortPath()).filename() /
                                             "device";
        std::filesystem::create_directories(device);
        std::ofstream(device / "latency_timer") << static_cast<int>(std::ceil(GetParam())) << '\n';
        link = std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), TheSystemClock(),
                                            folder.Path());
        ASSERT_EQ(link->ConnectBridge(sim->PortPath()), ConnectResult::Connected);
        readAhead_ = readAhead;
    }

    ChipParams chip = FindChip("AT24C01A")->Chip;
    std::vector<std::uint8_t> image = testing::RandomImage(11, 128);
    testing::TempFolder folder;
    std::unique_ptr<sim::PtySimulator> sim;
    std::unique_ptr<BridgeLink> link;
    std::int32_t readAhead_ = StrictReadAhead;
};

// One command at a time, the unasked byte shows with the reply it came beside, or before the
// command after the bytes it followed; with commands in flight it cannot be told from a reply
// until more bytes have come than were asked for, which is never before the oldest command then
// in flight, and at the latest once the line has been quiet for the adapter's latency after the
// last reply.
TEST_P(LineFaults, UnaskedBytesEndTheReadInAnErrorAtTheirPlace) {
    const std::vector<LineFault> faults = {
        {"stray byte before reply 20", {.StrayByteBefore = 21}, 20},
        {"echo of each write command", {.EchoWrites = true}, 0},
        {"extra byte after reply 20, last reply late",
         {.ExtraByteAfter = 21, .AnswerLateAfter = 127, .LateBy = std::chrono::microseconds(300)},
         20},
    };
    for (const LineFault& fault : faults) {
        for (const std::int32_t ahead : {1, 2, 16}) {
            Connect(fault.faults, ahead);
            DumpPages pages = testing::BlankPages(128);
            const JobOutcome control = testing::RunLinkJob(*link, chip, pages.ActivePage(),
                                                           JobOf(JobKind::Read), readAhead_);
            const TransferResult result = control.Result;
            const std::string what = std::string(fault.what) + ", read-ahead " +
                                     std::to_string(ahead) + ", latency " +
                                     std::to_string(GetParam()) + " ms";
            EXPECT_EQ(result, TransferResult::TrailingReply) << what;
            if (ahead == StrictReadAhead) {
                EXPECT_EQ(control.StoppedAt, fault.at) << what;
            } else {
                EXPECT_GE(control.StoppedAt, std::max(0, fault.at - ahead + 1)) << what;
                EXPECT_LT(control.StoppedAt, 128) << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(UsbLatency, LineFaults, ::testing::Values(0.7, 4.0, 16.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Ms" + std::to_string(std::lround(info.param * 10)) + "Tenths";
                         });

} // namespace
} // namespace kestrin
