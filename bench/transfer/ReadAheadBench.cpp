// A 64 KiB read of the AT24C512 against the simulator with the line modelled, through a USB
// adapter of latency 0, 1 and 16 ms, with 1, 4, 16 and 64 read commands in flight and with the
// automatic read-ahead (the bridge's input buffer 64 bytes), each beside the wire's limits; a
// bare client's strict reads against the same simulator; and the automatic read-ahead beside
// the best fixed number behind a bridge that holds only 8 bytes. Prints, asserts nothing.
//
// A cell that would take minutes (one command at a time behind a 16 ms adapter takes over a
// quarter of an hour) is measured on a smaller chip read the same way, byte for byte, and scaled
// to 64 KiB: it is marked so.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "LineClock.h"
#include "LinkJobs.h"
#include "PtySimulator.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"
#include "dump/DumpPages.h"

namespace {

using namespace kestrin;
using Seconds = std::chrono::duration<double>;

constexpr std::int32_t FullSize = 65536;
constexpr std::size_t InputBuffer = 64;
// A cell expected to take longer than this is measured on a smaller chip.
constexpr Seconds LongestCell{30.0};

sim::SimSettings Settings(std::chrono::milliseconds latency, std::size_t input = InputBuffer) {
    sim::SimSettings settings;
    settings.LineTiming = true;
    settings.UsbLatency = latency;
    settings.InputBufferSize = input;
    return settings;
}

// The chip a cell reads: the AT24C512, or a smaller one read the same way whose time scales.
struct Sample {
    std::string_view Chip;
    double Scale;
};

Sample SampleFor(std::chrono::milliseconds latency, int readAhead) {
    if (readAhead == AutomaticReadAhead) {
        return {"AT24C512", 1};
    }
    // Each group of commands in flight waits about one latency period and two byte times.
    const Seconds perByte = (Seconds(latency) + 2 * Seconds(sim::ByteTime)) / readAhead;
    const double full = perByte.count() * FullSize;
    if (full <= LongestCell.count()) {
        return {"AT24C512", 1};
    }
    if (full / 16 <= LongestCell.count()) {
        return {"AT24C32", 16}; // 4 KiB, two address bytes like the AT24C512
    }
    return {"AT24C02", 256}; // 256 bytes
}

// Reads the sample chip with readAhead commands in flight; the time scaled to 64 KiB, or
// nothing when the read failed (a fixed number that overran the bridge fails too). The
// automatic read-ahead is timed on a fresh port: its time includes finding the depth.
std::optional<Seconds> TimeRead(std::chrono::milliseconds latency, int readAhead,
                                const Sample& sample, std::size_t input = InputBuffer) {
    const ChipParams chip = FindChip(sample.Chip)->Chip;
    sim::PtySimulator sim(chip, Settings(latency, input));
    BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock());
    DumpPages pages;
    BuildBlankPages(pages, chip.ChipSize, {});
    if (!sim.Start() || link.ConnectBridge(sim.PortPath()) != ConnectResult::Connected) {
        return std::nullopt;
    }
    link.DiscardStaleInput();
    ChipJob read = JobOf(JobKind::Read);
    read.Range = WholeChip(chip);
    const auto start = std::chrono::steady_clock::now();
    const TransferResult result =
        testing::RunLinkJob(link, chip, pages.ActivePage(), read, readAhead).Result;
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    if (result != TransferResult::Done ||
        (readAhead != AutomaticReadAhead && sim.Overruns() != 0)) {
        return std::nullopt;
    }
    return elapsed * sample.Scale;
}

// The same reads by a bare client: raw termios, one write of each frame, a poll and a one-byte
// read for each reply, nothing else. Scaled as TimeRead.
std::optional<Seconds> TimeBareRead(std::chrono::milliseconds latency, const Sample& sample) {
    const ChipParams chip = FindChip(sample.Chip)->Chip;
    sim::PtySimulator sim(chip, Settings(latency));
    if (!sim.Start()) {
        return std::nullopt;
    }
    const int fd = ::open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
    const auto send = [fd](std::initializer_list<std::uint8_t> frame) {
        const std::vector<std::uint8_t> bytes(frame);
        return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    };
    const auto receive = [fd] {
        pollfd p{fd, POLLIN, 0};
        std::uint8_t reply = 0;
        return ::poll(&p, 1, 1000) == 1 && ::read(fd, &reply, 1) == 1;
    };
    bool ok = send({SetupFrame[0], SetupFrame[1], SetupFrame[2]}) && send({CMD_START}) &&
              send({CMD_WRITE, DeviceAddressWrite}) && send({CMD_WRITE, 0});
    if (AddrBytes(chip) == 2) {
        ok = ok && send({CMD_WRITE, 0});
    }
    ok = ok && send({CMD_START}) && send({CMD_WRITE, DeviceAddressWrite | ReadBit});
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < chip.ChipSize && ok; ++i) {
        ok = send({i + 1 < chip.ChipSize ? CMD_READ_ACK : CMD_READ_NACK}) && receive();
    }
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    ok = ok && send({CMD_STOP});
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return elapsed * sample.Scale;
}

void PrintCell(std::optional<Seconds> time, const Sample& sample, double streamed) {
    if (!time) {
        std::printf("   failed        ");
        return;
    }
    std::printf(" %7.2f s%s %5.2fx", time->count(), sample.Scale > 1 ? "*" : " ",
                time->count() / streamed);
}

} // namespace

int main() {
    const double byteTime = Seconds(sim::ByteTime).count();
    // One command at a time: each command and each reply cross the wire in turn. Streamed: the
    // replies follow one another while the commands cross the other way.
    const double strict = 2.0 * FullSize * byteTime;
    const double streamed = FullSize * byteTime;
    std::printf("AT24C512 read, 64 KiB, line timing on, bridge input buffer %zu bytes\n",
                InputBuffer);
    std::printf("limits: %.2f s strict (one command at a time), %.2f s streamed\n", strict,
                streamed);
    std::printf("each cell: time and its ratio to the streamed limit; * measured on a smaller "
                "chip and scaled\n\n");
    std::printf("USB latency  bare client       ");
    const std::array<int, 4> readAheads = {1, 4, 16, 64};
    for (const int n : readAheads) {
        std::printf("read-ahead %-7d", n);
    }
    std::printf("automatic         auto/best fixed\n");
    for (const auto latency : {std::chrono::milliseconds(0), std::chrono::milliseconds(1),
                               std::chrono::milliseconds(16)}) {
        std::printf("%5lld ms   ", static_cast<long long>(latency.count()));
        const Sample strictSample = SampleFor(latency, 1);
        PrintCell(TimeBareRead(latency, strictSample), strictSample, streamed);
        std::optional<Seconds> best;
        for (const int n : readAheads) {
            const Sample sample = SampleFor(latency, n);
            const std::optional<Seconds> time = TimeRead(latency, n, sample);
            PrintCell(time, sample, streamed);
            if (time && (!best || *time < *best)) {
                best = time;
            }
        }
        const Sample whole = SampleFor(latency, AutomaticReadAhead);
        const std::optional<Seconds> automatic = TimeRead(latency, AutomaticReadAhead, whole);
        PrintCell(automatic, whole, streamed);
        if (automatic && best) {
            std::printf("   %5.2fx", automatic->count() / best->count());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\nBehind a bridge that holds only 8 received bytes, plain line:\n");
    std::optional<Seconds> bestSmall;
    for (const int n : {4, 8}) {
        const std::optional<Seconds> time =
            TimeRead(std::chrono::milliseconds(0), n, {"AT24C512", 1}, 8);
        std::printf("  read-ahead %-3d ", n);
        PrintCell(time, {"AT24C512", 1}, streamed);
        std::printf("\n");
        if (time && (!bestSmall || *time < *bestSmall)) {
            bestSmall = time;
        }
    }
    const std::optional<Seconds> small =
        TimeRead(std::chrono::milliseconds(0), AutomaticReadAhead, {"AT24C512", 1}, 8);
    std::printf("  automatic      ");
    PrintCell(small, {"AT24C512", 1}, streamed);
    if (small && bestSmall) {
        std::printf("   %5.2fx the best fixed number that never overruns it",
                    small->count() / bestSmall->count());
    }
    std::printf("\n\ntargets: read-ahead 16 at most 1.15x streamed with latency 0 and 1.3x with "
                "1 ms;\n         read-ahead 1 no slower than the bare client in the same row;\n"
                "         automatic at most 1.05x the best fixed with latency 0, 1.1x with 1 ms, "
                "1.15x with 16 ms,\n         and 1.3x behind the 8-byte bridge\n");
    return 0;
}
