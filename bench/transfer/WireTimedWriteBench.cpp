// Writes timed to the wire, and the quiet wait after a read. Prints figures beside their limits;
// asserts nothing.
//
// 1. The AT24C512 page write by kestrin-cli in a process of its own, through a pseudo-terminal to
//    the simulator with the line timed and the write cycle strict, timed until the simulated chip
//    has taken the last byte (a one-byte read sent after the program ends is answered only
//    then), against the wire's floor: 512 pages of 264 bytes, the 1 ms word-address pause and
//    the 11 ms write cycle each. Also what the chip lost and whether it holds the image.
// 2. The wait for a quiet line after a read's last reply, for a plain UART and adapters with a
//    latency timer of 1 and 16 ms, once per read command.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "LineClock.h"
#include "LinkJobs.h"
#include "PtySimulator.h"
#include "SpawnProgram.h"
#include "bridge/BridgeBus.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"
#include "dump/DumpPages.h"

namespace {

using namespace kestrin;
using Seconds = std::chrono::duration<double>;
using Milliseconds = std::chrono::duration<double, std::milli>;
namespace fs = std::filesystem;

fs::path TempFolder() {
    const fs::path folder =
        fs::temp_directory_path() / ("kestrin-wire-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

// Runs kestrin-cli with args, its output thrown away; the exit status.
int RunProgram(std::vector<std::string> args) {
    return testing::SpawnProgram(KESTRIN_CLI_PATH, std::move(args)).value_or(-1);
}

// One read command outside a transaction: the simulator answers it once it has taken every byte
// before it. False when no reply came.
bool LastByteTaken(const std::string& port) {
    PosixSerialPort p;
    LineSettings settings;
    if (!p.Open(port) || !p.GetSettings(settings)) {
        return false;
    }
    settings.Raw = true;
    const std::array<std::uint8_t, 1> read = {CMD_READ_NACK};
    std::array<std::uint8_t, 1> reply{};
    return p.SetSettings(settings) && p.Write(read) && p.WaitForInput(std::chrono::seconds(5)) &&
           p.Read(reply) == std::optional<std::size_t>(1);
}

void PageWriteByProgram(const fs::path& folder) {
    const ChipParams chip = FindChip("AT24C512")->Chip;
    sim::SimSettings settings;
    settings.LineTiming = true;
    settings.StrictWriteCycle = true;
    sim::PtySimulator sim(chip, settings);
    if (!sim.Start()) {
        std::printf("no pseudo-terminal: %s\n", sim.Error().c_str());
        return;
    }
    std::vector<std::uint8_t> image(static_cast<std::size_t>(chip.ChipSize));
    std::mt19937 random(512);
    for (std::uint8_t& b : image) {
        b = static_cast<std::uint8_t>(random());
    }
    const fs::path file = folder / "image.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));

    const auto start = std::chrono::steady_clock::now();
    const int status = RunProgram({"write", "--port", sim.PortPath(), "--chip", "AT24C512",
                                   "--no-verify", "--quiet", file.string()});
    const bool taken = LastByteTaken(sim.PortPath());
    const Seconds took = std::chrono::steady_clock::now() - start;

    const int pages = chip.ChipSize / chip.PageSize;
    const int bytesPerPage = 1 + 2 + 2 + 2 + 2 * chip.PageSize + 1;
    const Seconds floor =
        pages * (sim::ByteTime * bytesPerPage + WordAddressPause + PageDelay(chip));
    std::printf("AT24C512 page write by kestrin-cli, line timed, strict write cycle:\n");
    std::printf("  exit status %d, last byte %s\n", status, taken ? "taken" : "not answered");
    std::printf("  %.2f s to the chip's last byte; floor %.2f s; ratio %.3f (goal <= 1.03)\n",
                took.count(), floor.count(), took.count() / floor.count());
    std::printf("  commands lost in the write cycle: %llu; chip holds the image: %s\n",
                static_cast<unsigned long long>(sim.IgnoredAccesses()),
                sim.Memory() == image ? "yes" : "NO");
}

void QuietAfterRead(const fs::path& folder) {
    std::printf("Quiet wait after a read's last reply (once per read command; goal <= 20 ms):\n");
    const ChipParams chip = FindChip("AT24C02")->Chip;
    struct Adapter {
        const char* what;
        std::optional<int> timer;
    };
    for (const Adapter& a : {Adapter{"plain UART", std::nullopt}, Adapter{"latency timer 1 ms", 1},
                             Adapter{"latency timer 16 ms", 16}}) {
        sim::SimSettings settings;
        settings.LineTiming = true;
        if (a.timer) {
            settings.UsbLatency = std::chrono::milliseconds(*a.timer);
        }
        sim::PtySimulator sim(chip, settings);
        if (!sim.Start()) {
            return;
        }
        const fs::path sys = folder / "sys";
        fs::remove_all(sys);
        if (a.timer) {
            const fs::path device =
                sys / "class/tty" / fs::path(sim.PortPath()).filename() / "device";
            fs::create_directories(device);
            std::ofstream(device / "latency_timer") << *a.timer << '\n';
        }
        BridgeLink link(std::make_unique<PosixSerialPort>(), TheSystemClock(), sys);
        DumpPages pages;
        BuildBlankPages(pages, chip.ChipSize, {});
        if (link.ConnectBridge(sim.PortPath()) != ConnectResult::Connected) {
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const TransferResult result =
            testing::RunLinkJob(link, chip, pages.ActivePage(), JobOf(JobKind::Read), 16).Result;
        const auto readDone = std::chrono::steady_clock::now();
        // The same wait alone, on a line now idle.
        const bool quiet = link.LineQuiet(link.ReadQuietTime());
        const Milliseconds wait = std::chrono::steady_clock::now() - readDone;
        std::printf("  %-20s quiet wait %6.2f ms (%s); 256-byte read with it %7.1f ms (%s)\n",
                    a.what, wait.count(), quiet ? "quiet" : "NOT QUIET",
                    Milliseconds(readDone - start).count(),
                    result == TransferResult::Done ? "done" : "FAILED");
    }
}

} // namespace

int main() {
    const fs::path folder = TempFolder();
    QuietAfterRead(folder);
    PageWriteByProgram(folder);
    fs::remove_all(folder);
    return 0;
}
