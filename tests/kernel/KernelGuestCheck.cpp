// Runs inside the test kernel's guest: the Linux I2C bus against the kernel's own i2c-dev and
// the adapter it is given. Each command prints what it found, for the guest's script to compare
// with the kernel's tools (i2cget) and drivers (at24's eeprom file).
//
//   kernel_guest_check plan DEV                 the way of each transaction, from I2C_FUNCS
//   kernel_guest_check probe DEV ADDR           acknowledged | not-acknowledged | held DRIVER
//   kernel_guest_check read DEV ADDR FIRST N    N bytes of the AT24C02 at ADDR, one a line (0x5a)
//   kernel_guest_check write DEV ADDR FIRST FILE  the file's bytes into it, by pages
//   kernel_guest_check time WHAT COMMAND...  runs COMMAND, its output discarded, then prints
//                                              "TIME WHAT N ms" (its wall time) and exits with
//                                              COMMAND's status
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chips/BusAddress.h"
#include "i2c/LinuxI2cBus.h"
#include "transfer/ChipJob.h"

namespace {

using namespace kestrin;

const char* WayName(I2cWay way) {
    switch (way) {
    case I2cWay::None:
        return "none";
    case I2cWay::Combined:
        return "combined";
    case I2cWay::I2cBlock:
        return "i2c-block";
    case I2cWay::ByteData:
        return "byte-data";
    case I2cWay::WordData:
        return "word-data";
    case I2cWay::CurrentBytes:
        return "current-bytes";
    }
    return "?";
}

const char* StatusName(BusStatus status) {
    switch (status) {
    case BusStatus::Acknowledged:
        return "acknowledged";
    case BusStatus::Sent:
        return "sent";
    case BusStatus::NotAcknowledged:
        return "not-acknowledged";
    case BusStatus::Held:
        return "held";
    case BusStatus::Refused:
        return "refused";
    case BusStatus::Failed:
        return "failed";
    case BusStatus::Cancelled:
        return "cancelled";
    case BusStatus::SendFailed:
    case BusStatus::ReceiveFailed:
    case BusStatus::TrailingReply:
        break;
    }
    return "?";
}

int Report(const BusResult& r) {
    std::printf("%s", StatusName(r.Status));
    if (r.Status == BusStatus::Held) {
        std::printf(" %s", r.Holder.Driver.c_str());
    }
    if (r.Errno != 0 && r.Status != BusStatus::Held) {
        std::printf(" errno %d", r.Errno);
    }
    std::printf("\n");
    return Succeeded(r) ? 0 : 1;
}

// An AT24C02 at the 7-bit address.
ChipParams ChipAt(std::uint8_t address) {
    ChipParams chip = FindChip("AT24C02")->Chip;
    if (!SetBusAddress(chip, address)) {
        std::fprintf(stderr, "no AT24C02 can sit at 0x%02x\n", address);
    }
    return chip;
}

unsigned long Number(const char* text) {
    return std::stoul(text, nullptr, 0);
}

// Runs argv[0] with its arguments (on PATH), its standard output and error going to /dev/null,
// and prints how long it took, as the label says.
int Timed(const char* label, char** argv) {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        return 127;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 127;
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("TIME %s %lld ms\n", label,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    std::fflush(stdout);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: kernel_guest_check plan|probe|read|write DEV ... | time WHAT COMMAND...\n");
        return 2;
    }
    const std::string command = argv[1];
    if (command == "time") {
        return argc < 4 ? 2 : Timed(argv[2], argv + 3);
    }
    SystemI2cDev kernel;
    LinuxBusOpenError error;
    const auto bus = LinuxI2cBus::Open(kernel, argv[2], TheSystemClock(), {}, error);
    if (bus == nullptr) {
        std::printf("open failed errno %d\n", error.Errno);
        return 1;
    }
    if (command == "plan") {
        const I2cPlan& plan = bus->Plan();
        std::printf("plain-i2c %s", (bus->Funcs() & I2C_FUNC_I2C) != 0 ? "yes" : "no");
        for (int w = 0; w < 3; ++w) {
            std::printf(" write%d %s read%d %s", w, WayName(plan.Write[w]), w,
                        WayName(plan.Read[w]));
        }
        std::printf(" probe %s\n", WayName(plan.Probe));
        return 0;
    }
    if (argc < 4) {
        return 2;
    }
    const auto address = static_cast<std::uint8_t>(Number(argv[3]));
    if (command == "probe") {
        return Report(bus->Probe(address));
    }
    if (argc < 6) {
        return 2;
    }
    const ChipParams chip = ChipAt(address);
    const auto first = static_cast<std::int32_t>(Number(argv[4]));
    std::vector<std::uint8_t> image(static_cast<std::size_t>(chip.ChipSize));
    // A job of the range, its outcome as the bus's.
    const auto run = [&](JobKind kind, std::int32_t count) {
        ChipJob job = JobOf(kind, WriteMode::Page, false);
        job.Range = ByteRange{first, first + count - 1};
        const JobOutcome outcome = RunChipJob(*bus, chip, image, job, {});
        BusResult r = outcome.Bus;
        if (outcome.Result == TransferResult::Done) {
            r.Status = BusStatus::Acknowledged;
        }
        return r;
    };
    if (command == "read") {
        const auto count = static_cast<std::int32_t>(Number(argv[5]));
        if (const BusResult r = run(JobKind::Read, count); !Succeeded(r)) {
            return Report(r);
        }
        for (std::int32_t i = first; i < first + count; ++i) {
            std::printf("0x%02x\n", image[static_cast<std::size_t>(i)]);
        }
        return 0;
    }
    if (command == "write") {
        std::ifstream in(argv[5], std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        std::copy(bytes.begin(), bytes.end(), image.begin() + first);
        return Report(run(JobKind::Write, static_cast<std::int32_t>(bytes.size())));
    }
    return 2;
}
