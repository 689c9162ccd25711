// One exchange (SendCommand of a read command, then ReceiveReply) against the simulator on a
// pseudo-terminal, beside the raw round trip on the same kind of terminal. Prints, asserts
// nothing.
#include <cstdio>

#include "PtySimulator.h"
#include "RawRoundTrip.h"
#include "bridge/BridgeLink.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"

namespace {

using namespace kestrin;

constexpr int Exchanges = 20000;
constexpr int Runs = 5;

std::chrono::duration<double, std::micro> LinkExchange(int count) {
    sim::PtySimulator sim(FindChip("AT24C02")->Chip, {});
    if (!sim.Start()) {
        return {};
    }
    BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock());
    if (link.ConnectBridge(sim.PortPath()) != ConnectResult::Connected) {
        return {};
    }
    const std::array<std::uint8_t, 1> start = {CMD_START};
    const std::array<std::uint8_t, 1> read = {CMD_READ_ACK};
    bool ok = link.SendFrame(start) && link.SendFrame(WriteFrame(0xA1));
    const auto begin = std::chrono::steady_clock::now();
    for (int k = 0; k < count && ok; ++k) {
        ok = link.SendFrame(read) && link.ReceiveReply();
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    if (!ok) {
        std::printf("exchange failed\n");
    }
    return std::chrono::duration<double, std::micro>(elapsed) / count;
}

// The mean time by which the system clock's pause of length d runs over, in microseconds.
double PauseOverrun(std::chrono::microseconds d, int samples) {
    Clock& clock = TheSystemClock();
    double total = 0;
    for (int k = 0; k < samples; ++k) {
        const Clock::Duration start = clock.Now();
        clock.Sleep(d);
        total += std::chrono::duration<double, std::micro>(clock.Now() - start - d).count();
    }
    return total / samples;
}

} // namespace

int main() {
    // Alternate the two so that both see the same load of the machine.
    std::vector<std::chrono::duration<double, std::micro>> raws;
    std::vector<std::chrono::duration<double, std::micro>> links;
    for (int run = 0; run < Runs; ++run) {
        raws.push_back(bench::RawRoundTrip(Exchanges));
        links.push_back(LinkExchange(Exchanges));
    }
    const auto raw = bench::Median(raws);
    const auto link = bench::Median(links);
    std::printf("exchanges per run:                  %d (median of %d runs)\n", Exchanges, Runs);
    std::printf("raw termios round trip:             %8.2f us\n", raw.count());
    std::printf("SendCommand + ReceiveReply (sim):   %8.2f us\n", link.count());
    std::printf("ratio link / raw:                   %8.2f (target at most 1.5)\n",
                link.count() / raw.count());
    std::printf("1 ms pause runs over by:            %8.2f us (mean of 200)\n",
                PauseOverrun(std::chrono::milliseconds(1), 200));
    std::printf("11 ms pause runs over by:           %8.2f us (mean of 50)\n",
                PauseOverrun(std::chrono::milliseconds(11), 50));
    return 0;
}
