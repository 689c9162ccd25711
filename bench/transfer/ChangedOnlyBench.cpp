// An AT24C512 that differs from the page in one byte, against the simulator with the line
// modelled behind a USB adapter of latency 1 ms (the bridge's input buffer 64 bytes): the time of
// a changed-only write (its read with 16 read commands in flight, the one page, its read-back)
// beside a read of the chip with 16 in flight and beside the full page write with its verify.
// Prints, asserts nothing.
#include <chrono>
#include <cstdio>
#include <optional>

#include "LineClock.h"
#include "PtySimulator.h"
#include "bridge/PosixSerialPort.h"
#include "transfer/ChipJob.h"

namespace {

using namespace kestrin;
using Seconds = std::chrono::duration<double>;

constexpr std::int32_t ReadAhead = 16;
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

// Runs the job against a fresh simulated chip holding image, the page holding image with one
// byte changed; nothing when the link could not be set up or the job failed.
std::optional<Timed> TimeJob(const ChipJob& job) {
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
    timed.Outcome = RunChipJob(link, chip, pages.ActivePage(), job, {});
    timed.Elapsed = std::chrono::steady_clock::now() - start;
    if (timed.Outcome.Result != TransferResult::Done || sim.Overruns() != 0) {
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
    std::printf("AT24C512, one byte changed, USB adapter latency 1 ms, read-ahead %d\n", ReadAhead);
    ChipJob read = JobOf(JobKind::Read);
    read.ReadAhead = ReadAhead;
    const std::optional<Timed> readTime = TimeJob(read);
    Print("read of the chip", readTime, std::nullopt);

    ChipJob changed = JobOf(JobKind::Write, WriteMode::Page, true);
    changed.ReadAhead = ReadAhead;
    changed.ChangedOnly = true;
    Print("changed-only write (read, 1 page, read-back)", TimeJob(changed), readTime);

    ChipJob full = JobOf(JobKind::Write, WriteMode::Page, true);
    full.ReadAhead = ReadAhead;
    Print("full page write with its verify", TimeJob(full), readTime);
    return 0;
}
