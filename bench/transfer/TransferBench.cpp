// Whole-chip transfers of the AT24C512 against the simulator on a pseudo-terminal, with the
// engines' real pauses. Prints each figure beside its limit; asserts nothing.
#include <cstdio>

#include "LineClock.h"
#include "LinkJobs.h"
#include "PtySimulator.h"
#include "RawRoundTrip.h"
#include "WireDrainedPort.h"
#include "bridge/BridgeBus.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"
#include "dump/DumpPages.h"

namespace {

using namespace kestrin;
using Seconds = std::chrono::duration<double>;

constexpr int RawExchanges = 20000;

struct Setup {
    // drained: the host's drain waits until its bytes have crossed the modelled wire, as a real
    // port's does, and the simulator takes its gaps as they come.
    explicit Setup(bool lineTiming, bool drained = false)
        : sim(FindChip("AT24C512")->Chip, Settings(lineTiming, drained)),
          link(MakePort(drained), TheSystemClock()) {
        BuildBlankPages(pages, chip.ChipSize, {});
        ok = sim.Start() && link.ConnectBridge(sim.PortPath()) == ConnectResult::Connected;
    }
    static sim::SimSettings Settings(bool lineTiming, bool drained) {
        sim::SimSettings settings;
        settings.LineTiming = lineTiming;
        settings.HostDrains = drained;
        return settings;
    }
    std::unique_ptr<SerialPort> MakePort(bool drained) const {
        auto port = std::make_unique<PosixSerialPort>();
        if (!drained) {
            return port;
        }
        return std::make_unique<sim::WireDrainedPort>(std::move(port), sim);
    }

    ChipParams chip = FindChip("AT24C512")->Chip;
    sim::PtySimulator sim;
    BridgeLink link;
    DumpPages pages;
    bool ok = false;
};

// The chip job of the whole chip over the bridge on the set-up link.
TransferResult RunWhole(Setup& s, JobKind kind, std::int32_t readAhead = StrictReadAhead) {
    return testing::RunLinkJob(s.link, s.chip, s.pages.ActivePage(),
                               JobOf(kind, WriteMode::Page, false), readAhead)
        .Result;
}

Seconds TimeRead(bool lineTiming, std::int32_t readAhead = StrictReadAhead) {
    Setup s(lineTiming);
    const auto start = std::chrono::steady_clock::now();
    if (!s.ok || RunWhole(s, JobKind::Read, readAhead) != TransferResult::Done) {
        std::printf("read failed\n");
    }
    return std::chrono::steady_clock::now() - start;
}

Seconds TimeVerify() {
    Setup s(true);
    const auto start = std::chrono::steady_clock::now();
    if (!s.ok || RunWhole(s, JobKind::Verify) != TransferResult::Done) {
        std::printf("verify failed\n");
    }
    return std::chrono::steady_clock::now() - start;
}

// Until the chip has received the last byte, and until the program returned after the pause
// that follows it.
struct WriteTimes {
    Seconds Line;
    Seconds Program;
};

WriteTimes TimePageWrite() {
    Setup s(true, true);
    const auto start = std::chrono::steady_clock::now();
    if (!s.ok || RunWhole(s, JobKind::Write) != TransferResult::Done) {
        std::printf("write failed\n");
    }
    const Seconds program = std::chrono::steady_clock::now() - start;
    const Seconds line = s.sim.InputCrossed().LastAt - start.time_since_epoch();
    if (s.sim.EarlyAccesses() != 0) {
        std::printf("%llu writes during the write cycle\n",
                    static_cast<unsigned long long>(s.sim.EarlyAccesses()));
    }
    return {line, program};
}

// The raw round trip, measured before and after another measurement, averaged.
template <typename Measure> auto Beside(Measure measure, double& rawMicroseconds) {
    const auto before = bench::RawRoundTrip(RawExchanges);
    const auto result = measure();
    const auto after = bench::RawRoundTrip(RawExchanges);
    rawMicroseconds = (before.count() + after.count()) / 2;
    return result;
}

} // namespace

int main() {
    const double byteTime = Seconds(sim::ByteTime).count();
    const int size = 65536;

    double raw = 0;
    const Seconds fastRead = Beside([] { return TimeRead(false); }, raw);
    const double perByte = fastRead.count() / size * 1e6;
    std::printf("AT24C512 read, line timing off:   %7.2f s, %6.2f us per byte\n", fastRead.count(),
                perByte);
    std::printf("  raw termios round trip (before and after): %6.2f us\n", raw);
    std::printf("  ratio:                                     %6.2f (target at most 1.5)\n",
                perByte / raw);

    const double readLimit = 2.0 * size * byteTime;
    double rawBeside = 0;
    const Seconds timedRead = Beside([] { return TimeRead(true); }, rawBeside);
    const double floor = readLimit + size * rawBeside * 1e-6;
    std::printf("AT24C512 read, line timing on:    %7.2f s\n", timedRead.count());
    std::printf("  wire limit (2 x 65536 x 95.5 us): %7.2f s, ratio %.3f (target at most 1.10)\n",
                readLimit, timedRead.count() / readLimit);
    std::printf("  wire plus one raw round trip (%.2f us) per byte, the floor on a\n"
                "  pseudo-terminal:                  %7.2f s, ratio %.3f\n",
                rawBeside, floor, timedRead.count() / floor);

    const Seconds aheadRead = TimeRead(true, 16);
    std::printf("  with read-ahead 16:                %7.2f s, ratio %.3f to the wire limit\n",
                aheadRead.count(), aheadRead.count() / readLimit);

    const Seconds timedVerify = TimeVerify();
    std::printf("AT24C512 verify, line timing on:  %7.2f s, ratio %.3f to the read's wire limit "
                "(target at most 1.10), %.3f to the read above\n",
                timedVerify.count(), timedVerify.count() / readLimit,
                timedVerify.count() / timedRead.count());

    // Per page: start, device address, two word-address bytes, 128 data bytes (two bytes each
    // frame) and a stop.
    const int pages = size / 128;
    const double pageBytes = 1 + 2 + 2 + 2 + 128 * 2 + 1;
    const double wire = pages * pageBytes * byteTime;
    const double pauses = pages * Seconds(StandardPageDelay).count();
    const double addressPauses = pages * Seconds(WordAddressPause).count();
    const WriteTimes times = TimePageWrite();
    const double writeFloor = wire + pauses + addressPauses;
    // The pause after the high address byte starts when the byte is handed over, not when it has
    // crossed, so it runs while the five bytes before it are on the wire; and the time stops at
    // the last byte, before the last page's pause.
    const double tightFloor =
        writeFloor - pages * 5 * byteTime - Seconds(StandardPageDelay).count();
    std::printf("AT24C512 page write, line timing on, the host draining as on a real port:\n"
                "  %.2f s until the chip has received the last byte (the program returned after "
                "%.2f s)\n",
                times.Line.count(), times.Program.count());
    std::printf("  floor, 512 x (11 ms + 1 ms) + %.2f s wire: %7.2f s, ratio %.3f (target at most "
                "1.03)\n",
                wire, writeFloor, times.Line.count() / writeFloor);
    std::printf("  the same, less the address bytes under the 1 ms pause and the last pause:\n"
                "                                        %7.2f s, ratio %.3f\n",
                tightFloor, times.Line.count() / tightFloor);
    return 0;
}
