// The AT24C512 written by pages over the fake adapter in virtual time (400 kHz, a 5 ms write
// cycle): with acknowledge polling, beside the floor (the bus time of the write transactions and
// 512 write cycles), and beside the same write with the kind's fixed pause after each page.
#include <cstdio>
#include <vector>

#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "VirtualClock.h"
#include "i2c/LinuxI2cBus.h"
#include "transfer/ChipJob.h"

namespace {

using namespace kestrin;
using testing::FakeI2cAdapter;
using testing::VirtualClock;

constexpr std::chrono::microseconds ChipCycle{5000};
constexpr int BitsPerByte = 9;

// The bus as it is, but the write cycle waited out by the kind's fixed pause.
class FixedPauseBus final : public I2cBus {
public:
    FixedPauseBus(I2cBus& bus, Clock& clock) : bus_(bus), clock_(clock) {}
    BusAbilities Abilities() const override { return bus_.Abilities(); }
    BusResult Write(std::uint8_t d, WordAddress w, std::span<const std::uint8_t> data,
                    const BusWatch& watch) override {
        return bus_.Write(d, w, data, watch);
    }
    BusResult Read(std::uint8_t d, WordAddress w, std::span<std::uint8_t> into,
                   const BusWatch& watch) override {
        return bus_.Read(d, w, into, watch);
    }
    BusResult Probe(std::uint8_t d) override { return bus_.Probe(d); }
    BusResult AwaitWriteCycle(std::uint8_t, Clock::Duration cycle) override {
        clock_.Sleep(cycle);
        return BusResult{};
    }
    void BeginRun() override { bus_.BeginRun(); }
    BusResult EndReads() override { return bus_.EndReads(); }

private:
    I2cBus& bus_;
    Clock& clock_;
};

double Seconds(Clock::Duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Timed {
    Clock::Duration Took{};
    bool Stored = false;
};

Timed WriteChip(bool polling) {
    const ChipParams& chip = FindChip("AT24C512")->Chip;
    VirtualClock clock;
    FakeI2cAdapter adapter(clock, testing::PlainI2cFuncs);
    sim::ChipModel& model = adapter.AddChip(sim::DataSheetOf(chip));
    model.SetWriteCycle(ChipCycle);
    LinuxBusOpenError error;
    const auto kernelBus = LinuxI2cBus::Open(adapter, "/dev/i2c-7", clock, {}, error);
    FixedPauseBus fixed(*kernelBus, clock);
    I2cBus& bus = polling ? static_cast<I2cBus&>(*kernelBus) : fixed;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(chip.ChipSize));
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
    }
    const Clock::Duration start = clock.Now();
    const JobOutcome written =
        RunChipJob(bus, chip, image, JobOf(JobKind::Write, WriteMode::Page, false), {});
    return {clock.Now() - start, written.Result == TransferResult::Done && model.Memory() == image};
}

} // namespace

int main() {
    const ChipParams& chip = FindChip("AT24C512")->Chip;
    const int pages = chip.ChipSize / chip.PageSize;
    VirtualClock unused;
    const Clock::Duration bit = FakeI2cAdapter(unused, 0).BitTime;
    // Each page: start, device address, two word-address bytes, the data, stop.
    const Clock::Duration pageBus = bit * 2 + bit * BitsPerByte * (3 + chip.PageSize);
    const Clock::Duration floor = pages * (pageBus + ChipCycle);
    const Timed polled = WriteChip(true);
    const Timed paused = WriteChip(false);
    std::printf(
        "AT24C512 page write, %d pages over a modelled 400 kHz adapter, chip cycle %lld us\n",
        pages, static_cast<long long>(ChipCycle.count()));
    std::printf("  floor (bus time + %d write cycles)  %8.3f s\n", pages, Seconds(floor));
    std::printf("  acknowledge polling                  %8.3f s  %.3fx the floor (goal 1.05 at "
                "most)%s\n",
                Seconds(polled.Took), Seconds(polled.Took) / Seconds(floor),
                polled.Stored ? "" : "  CHIP DIFFERS");
    std::printf("  fixed pause of %lld ms a page          %8.3f s  %.3fx the floor%s\n",
                static_cast<long long>(PageDelay(chip).count()), Seconds(paused.Took),
                Seconds(paused.Took) / Seconds(floor), paused.Stored ? "" : "  CHIP DIFFERS");
    return polled.Stored && paused.Stored ? 0 : 1;
}
