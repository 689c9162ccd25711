// Soak: round trips (page write, then read back) against the simulator on a pseudo-terminal,
// with the engines' real pauses: 30 on the AT24C16A, 5 on the AT24C512. Prints the bytes that
// did not come back, the writes the simulator saw during a write cycle (taken, and reported, by
// its default lenient check; a real chip would have lost them), and the resident memory before
// and after. Asserts nothing.
//
//   bench_soak           on the machine as it is
//   bench_soak --load    with a second process keeping every processor busy meanwhile
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "LinkJobs.h"
#include "PtySimulator.h"
#include "bridge/PosixSerialPort.h"
#include "dump/DumpPages.h"

namespace {

using namespace kestrin;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

std::vector<std::uint8_t> RandomImage(std::mt19937& random, std::int32_t size) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    for (std::uint8_t& b : image) {
        b = static_cast<std::uint8_t>(random());
    }
    return image;
}

struct Soak {
    int Trips = 0;
    int FailedTransfers = 0;
    long LostBytes = 0;
    int TripsWithLosses = 0;
    std::uint64_t EarlyWrites = 0;
};

Soak Run(const char* chipName, int trips) {
    const ChipParams chip = FindChip(chipName)->Chip;
    Soak soak;
    sim::PtySimulator sim(chip, {});
    if (!sim.Start()) {
        std::printf("no simulator: %s\n", sim.Error().c_str());
        return soak;
    }
    BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock());
    if (link.ConnectBridge(sim.PortPath()) != ConnectResult::Connected) {
        std::printf("cannot connect\n");
        return soak;
    }
    std::mt19937 random(7);
    DumpPages pages;
    BuildBlankPages(pages, chip.ChipSize, {});
    for (int k = 0; k < trips; ++k) {
        const std::vector<std::uint8_t> image = RandomImage(random, chip.ChipSize);
        for (std::size_t i = 0; i < image.size(); ++i) {
            WritePageByte(pages.Page(0), static_cast<std::int32_t>(i), image[i]);
        }
        const bool done =
            testing::RunLinkJob(link, chip, pages.Page(0),
                                JobOf(JobKind::Write, WriteMode::Page, false))
                    .Result == TransferResult::Done &&
            testing::RunLinkJob(link, chip, pages.Page(1), JobOf(JobKind::Read)).Result ==
                TransferResult::Done;
        ++soak.Trips;
        if (!done) {
            ++soak.FailedTransfers;
            link.DisconnectBridge();
            if (link.ConnectBridge(sim.PortPath()) != ConnectResult::Connected) {
                break;
            }
            continue;
        }
        long lost = 0;
        for (std::size_t i = 0; i < image.size(); ++i) {
            lost += ReadPageByte(pages.Page(1), static_cast<std::int32_t>(i)).Value != image[i];
        }
        soak.LostBytes += lost;
        soak.TripsWithLosses += lost > 0;
    }
    soak.EarlyWrites = sim.EarlyAccesses();
    return soak;
}

// Children that spin on every processor until killed.
std::vector<pid_t> StartLoad() {
    std::vector<pid_t> children;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long k = 0; k < processors; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            while (true) {
                spin = spin + 1;
            }
        }
        children.push_back(pid);
    }
    return children;
}

} // namespace

int main(int argc, char** argv) {
    const bool load = argc > 1 && std::strcmp(argv[1], "--load") == 0;
    const std::vector<pid_t> children = load ? StartLoad() : std::vector<pid_t>{};
    std::printf("soak%s; resident memory before: %ld KiB\n",
                load ? " under load (a spinning process on every processor)" : "", ResidentKiB());
    for (const auto& [name, trips] : {std::pair{"AT24C16A", 30}, std::pair{"AT24C512", 5}}) {
        const Soak soak = Run(name, trips);
        std::printf("%-9s %2d round trips: %d failed, %d with lost bytes (%ld bytes), %llu "
                    "writes during a write cycle; resident memory %ld KiB\n",
                    name, soak.Trips, soak.FailedTransfers, soak.TripsWithLosses, soak.LostBytes,
                    static_cast<unsigned long long>(soak.EarlyWrites), ResidentKiB());
        std::fflush(stdout);
    }
    for (const pid_t pid : children) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return 0;
}
