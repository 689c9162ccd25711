// Whole-chip transfers of the AT24C512 against the simulator on a pseudo-terminal, with the
// engines' real pauses. Prints each figure beside its limit; asserts nothing.
#include <cstdio>

#include "LineClock.h"
#include "PtySimulator.h"
#include "RawRoundTrip.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"
#include "transfer/ChipTransfer.h"

namespace {

using namespace kestrin;
using Seconds = std::chrono::duration<double>;

constexpr int RawExchanges = 20000;

struct Setup {
    explicit Setup(bool lineTiming) : sim(FindChip("AT24C512")->Chip, Settings(lineTiming)) {
        BuildBlankPages(pages, chip.ChipSize, {});
        ok = sim.Start() && link.ConnectBridge(sim.PortPath()) == ConnectResult::Connected;
    }
    static sim::SimSettings Settings(bool lineTiming) {
        sim::SimSettings settings;
        settings.LineTiming = lineTiming;
        return settings;
    }

    ChipParams chip = FindChip("AT24C512")->Chip;
    sim::PtySimulator sim;
    BridgeLink link{std::make_unique<PosixSerialPort>(), TheSystemClock()};
    DumpPages pages;
    bool ok = false;
};

Seconds TimeRead(bool lineTiming) {
    Setup s(lineTiming);
    const auto start = std::chrono::steady_clock::now();
    if (!s.ok || ReadChip(s.link, s.chip, s.pages.ActivePage(), {}) != TransferResult::Done) {
        std::printf("read failed\n");
    }
    return std::chrono::steady_clock::now() - start;
}

Seconds TimeVerify() {
    Setup s(true);
    const auto start = std::chrono::steady_clock::now();
    if (!s.ok ||
        VerifyChip(s.link, s.chip, s.pages.ActivePage(), {}).Result != TransferResult::Done) {
        std::printf("verify failed\n");
    }
    return std::chrono::steady_clock::now() - start;
}

// Until the bridge has taken the last frame. A pseudo-terminal drains at once, so the program
// is done long before its frames have crossed the modelled line; one read command sent after
// the write is answered only once everything before it has crossed.
struct WriteTimes {
    Seconds Program;
    Seconds Line;
};

WriteTimes TimePageWrite() {
    Setup s(true);
    const auto start = std::chrono::steady_clock::now();
    const std::array<std::uint8_t, 1> read = {CMD_READ_NACK};
    if (!s.ok || WriteChip(s.link, s.chip, s.pages.ActivePage(), WriteMode::Page, {}) !=
                     TransferResult::Done) {
        std::printf("write failed\n");
    }
    const Seconds program = std::chrono::steady_clock::now() - start;
    bool answered = s.link.SendFrame(read);
    for (int k = 0; k < 60 && answered && !s.link.ReceiveReply(); ++k) {
    }
    return {program, std::chrono::steady_clock::now() - start};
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
    // The read command sent after the write and its reply cross the wire after everything else.
    const Seconds write = times.Line - 2 * Seconds(sim::ByteTime);
    const double writeFloor = wire + pauses + addressPauses;
    std::printf("AT24C512 page write, line timing on: %7.2f s until the bridge has taken the last\n"
                "  frame and the pause after it (the program itself returned after %.2f s: a\n"
                "  pseudo-terminal drains at once)\n",
                write.count(), times.Program.count());
    std::printf("  floor, 512 x (11 ms + 1 ms) + %.2f s wire: %7.2f s, ratio %.3f (target at most "
                "1.03)\n",
                wire, writeFloor, write.count() / writeFloor);
    return 0;
}
