// A production round on four bridges at once beside a round on one: AT24C32s behind simulators
// with the line timed at 115200 8N2 and the write cycle strict, each chip written in pages with
// its own serial number and CRC-32, then verified with 16 read commands in flight. Prints the
// wall times and their ratio (goal <= 1.15), and whether every chip verified and holds its
// stamped image; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "PtySimulator.h"
#include "bridge/BridgeBus.h"
#include "bridge/PosixSerialPort.h"
#include "production/ProductionRun.h"

namespace {

using namespace kestrin;
using Seconds = std::chrono::duration<double>;

constexpr int Rounds = 2; // of each kind, the faster one counts
constexpr std::int32_t ReadAhead = 16;

const ChipParams& Chip() {
    static const ChipParams chip = FindChip("AT24C32")->Chip;
    return chip;
}

std::vector<std::uint8_t> Image() {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(Chip().ChipSize));
    std::mt19937 random(32);
    for (std::uint8_t& b : image) {
        b = static_cast<std::uint8_t>(random());
    }
    return image;
}

ProductionSettings Settings() {
    ProductionSettings settings;
    const std::int32_t last = Chip().ChipSize - 1;
    settings.Stamp.Serial = SerialStamp{0x10, 4, SerialFormat::LittleEndian};
    settings.Stamp.Checksum = ChecksumStamp{last - 3, ChecksumKind::Crc32, {0, last - 4}, false};
    settings.Job = JobOf(JobKind::Write, WriteMode::Page, true);
    return settings;
}

struct Timed {
    Seconds Wall{};
    int Verified = 0;
    int Stamped = 0; // chips that hold the image with their own stamps
    std::uint64_t Lost = 0;
    std::vector<double> ChipSeconds;
};

// One round on count simulators started afresh; nothing when one could not be set up.
std::optional<Timed> TimeRound(int count) {
    std::vector<std::unique_ptr<sim::PtySimulator>> sims;
    std::vector<std::unique_ptr<BridgeLink>> links;
    std::vector<std::unique_ptr<BridgeBus>> buses;
    std::vector<Station> stations;
    for (int i = 0; i < count; ++i) {
        sim::SimSettings settings;
        settings.LineTiming = true;
        settings.StrictWriteCycle = true;
        sims.push_back(std::make_unique<sim::PtySimulator>(Chip(), settings));
        if (!sims.back()->Start()) {
            std::printf("no pseudo-terminal: %s\n", sims.back()->Error().c_str());
            return std::nullopt;
        }
        links.push_back(
            std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), TheSystemClock()));
        if (links.back()->ConnectBridge(sims.back()->PortPath()) != ConnectResult::Connected) {
            std::printf("cannot connect to %s\n", sims.back()->PortPath().c_str());
            return std::nullopt;
        }
        buses.push_back(std::make_unique<BridgeBus>(*links.back(), ReadAhead));
        stations.push_back(Station{sims.back()->PortPath(), buses.back().get(), {}});
    }
    ProductionStart started = ProductionRun::Start(Chip(), Image(), Settings(), TheSystemClock());
    if (!started.Run) {
        std::printf("the run was refused\n");
        return std::nullopt;
    }

    const auto start = std::chrono::steady_clock::now();
    const RoundOutcome round = started.Run->Round(stations);
    Timed timed;
    timed.Wall = std::chrono::steady_clock::now() - start;
    for (std::size_t i = 0; i < round.Chips.size(); ++i) {
        const ChipReport& chip = round.Chips[i];
        timed.Verified += chip.Result == ChipResult::Verified ? 1 : 0;
        timed.ChipSeconds.push_back(chip.Seconds);
        std::vector<std::uint8_t> expected = Image();
        if (chip.Serial) {
            ApplyStamps(Settings().Stamp, chip.Serial, expected);
            timed.Stamped += sims[i]->Memory() == expected ? 1 : 0;
        }
        timed.Lost += sims[i]->IgnoredAccesses();
    }
    return timed;
}

void Print(const char* what, const Timed& t) {
    std::printf("  %-22s %6.2f s wall; %d verified, %d hold their stamped image, %llu lost;"
                " chips:",
                what, t.Wall.count(), t.Verified, t.Stamped,
                static_cast<unsigned long long>(t.Lost));
    for (const double s : t.ChipSeconds) {
        std::printf(" %.2f", s);
    }
    std::printf(" s\n");
}

} // namespace

int main() {
    std::printf("AT24C32 production round, line timed, strict write cycle, page write with its "
                "verify (read-ahead 16), serial and CRC-32 stamped:\n");
    std::optional<Seconds> one;
    std::optional<Seconds> four;
    for (int r = 0; r < Rounds; ++r) {
        const std::optional<Timed> single = TimeRound(1);
        const std::optional<Timed> parallel = TimeRound(4);
        if (!single || !parallel) {
            return 1;
        }
        Print("one station", *single);
        Print("four stations at once", *parallel);
        one = std::min(one.value_or(single->Wall), single->Wall);
        four = std::min(four.value_or(parallel->Wall), parallel->Wall);
    }
    std::printf("  best of %d: one %.2f s, four %.2f s; ratio %.3f (goal <= 1.15)\n", Rounds,
                one->count(), four->count(), four->count() / one->count());
    return 0;
}
