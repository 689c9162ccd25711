// An AT24C512 that differs from the page in one byte, against the simulator with the line
// modelled behind a USB adapter of latency 1 ms (the bridge's input buffer 64 bytes): the time of
// a changed-only write (its read, the one page, its read-back) beside a read of the chip and
// beside the full page write with its verify, each with 16 read commands in flight and again with
// the automatic read-ahead (which may overrun the bridge while it finds its depth, and steps
// back). Prints, asserts nothing.
#include <chrono>
#include <cstdio>
#include <optional>

#include "LineClock.h"
#include "LinkJobs.h"
#include "PtySimulator.h"
#include "bridge/PosixSerialPort.h"
#include "dump/DumpPages.h"

namespace {

using namespace kestrin;
using Seconds = std::chrono::duration<double>;

constexpr std::int32_t FixedReadAhead = 16;
constexpr std::int32_t ChangedByte = 0x7A31;

sim::SimSettings Settings() {
    sim::SimSettings settings;
    settings.LineTiming = true;
    settings.UsbLatency = std::chrono::milliseconds(1);
    settings.InputBufferSize = 64;
    return settings;
}

struct Timed {
    Seconds Elapsed{};
    JobOutcome Outcome;
};

// Runs the job with readAhead read commands in flight against a fresh simulated chip holding
// image, the page holding image with one byte changed; nothing when the link could not be set up
// or the job failed.
std::optional<Timed> TimeJob(const ChipJob& job, std::int32_t readAhead) {
    // A fixed number is chosen so that the bridge never overruns; the automatic one finds out.
    const bool overrunsAllowed = readAhead == AutomaticReadAhead;
    const ChipParams chip = FindChip("AT24C512")->Chip;
    sim::PtySimulator sim(chip, Settings());
    BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock());
    DumpPages pages;
    BuildBlankPages(pages, chip.ChipSize, {});
    if (!sim.Start() || link.ConnectBridge(sim.PortPath()) != ConnectResult::Connected) {
        return std::nullopt;
    }
    // The chip is blank as the simulator starts; the page too, but for one byte.
    WritePageByte(pages.ActivePage(), ChangedByte, 0x42);
    const auto start = std::chrono::steady_clock::now();
    Timed timed;
    timed.Outcome = testing::RunLinkJob(link, chip, pages.ActivePage(), job, readAhead);
    timed.Elapsed = std::chrono::steady_clock::now() - start;
    if (timed.Outcome.Result != TransferResult::Done || (!overrunsAllowed && sim.Overruns() != 0)) {
        return std::nullopt;
    }
    return timed;
}

void Print(const char* what, const std::optional<Timed>& t, const std::optional<Timed>& read) {
    if (!t) {
        std::printf("%-44s failed\n", what);
        return;
    }
    std::printf("%-44s %7.2f s", what, t->Elapsed.count());
    if (read) {
        std::printf("  %5.2fx the read", t->Elapsed.count() / read->Elapsed.count());
    }
    std::printf("  (%d transactions written, %zu bytes differ)\n", t->Outcome.Written,
                t->Outcome.Differences.size());
}

} // namespace

int main() {
    for (const std::int32_t readAhead : {FixedReadAhead, AutomaticReadAhead}) {
        if (readAhead == AutomaticReadAhead) {
            std::printf("AT24C512, one byte changed, USB adapter latency 1 ms, read-ahead auto\n");
        } else {
            std::printf("AT24C512, one byte changed, USB adapter latency 1 ms, read-ahead %d\n",
                        readAhead);
        }
        const std::optional<Timed> readTime = TimeJob(JobOf(JobKind::Read), readAhead);
        Print("read of the chip", readTime, std::nullopt);

        ChipJob changed = JobOf(JobKind::Write, WriteMode::Page, true);
        changed.ChangedOnly = true;
        Print("changed-only write (read, 1 page, read-back)", TimeJob(changed, readAhead),
              readTime);

        Print("full page write with its verify",
              TimeJob(JobOf(JobKind::Write, WriteMode::Page, true), readAhead), readTime);
    }
    return 0;
}
