// Running kestrin-cli in-process against the bridge simulator on a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliImages.h"
#include "CliText.h"
#include "PageImages.h"
#include "PtySimulator.h"
#include "RunCli.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"
#include "chips/ChipCatalogue.h"
#include "dump/DumpPages.h"

extern "C" char** environ;

namespace kestrin::cli::testing {

// The shared file helpers, by their short names in the kestrin-cli tests.
using kestrin::testing::ReadFileBytes;
using kestrin::testing::TempFolder;
using kestrin::testing::WriteFileBytes;

struct ProgramRun {
    int Status = -1; // exit status, or minus the signal that ended it
    std::string Out;
    std::string Err;
};

// The argument vector that starts kestrin-cli with args; it points into args, which gets the
// program's path in front.
inline std::vector<char*> ProgramArguments(std::vector<std::string>& args) {
    args.insert(args.begin(), KESTRIN_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// The kestrin-cli program started with args, its standard output and error going to files in
// folder, its standard input from input when given; Finish waits for it.
class Program {
public:
    Program(const TempFolder& folder, std::vector<std::string> args, int input = -1)
        : outFile_(folder.File("stdout.txt")), errFile_(folder.File("stderr.txt")) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0) {
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        }
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::vector<char*> argv = ProgramArguments(args);
        if (posix_spawn(&pid_, KESTRIN_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << KESTRIN_CLI_PATH;
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    void Signal(int signal) const {
        if (pid_ > 0) {
            ::kill(pid_, signal);
        }
    }

    // Waits for the program to end; its output files are removed. A program still running
    // after limit is killed (and reported as ended by SIGKILL).
    ProgramRun Finish(std::chrono::seconds limit = std::chrono::seconds(600)) {
        ProgramRun run;
        if (pid_ <= 0) {
            return run;
        }
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        run.Out = ReadFileBytes(outFile_);
        run.Err = ReadFileBytes(errFile_);
        std::filesystem::remove(outFile_);
        std::filesystem::remove(errFile_);
        return run;
    }

private:
    std::string outFile_;
    std::string errFile_;
    pid_t pid_ = -1;
};

inline ProgramRun RunProgram(const TempFolder& folder, std::vector<std::string> args) {
    return Program(folder, std::move(args)).Finish();
}

struct CliRun {
    ExitStatus Status = ExitStatus::Done;
    std::string Out;
    std::string Err;
};

// Runs one command line; the engines' pauses pass on clock, a virtual one unless given.
inline CliRun RunWith(const std::vector<std::string>& args, bool errIsTerminal = false,
                      Clock* clock = nullptr) {
    kestrin::testing::VirtualClock virtualClock;
    std::ostringstream out;
    std::ostringstream err;
    const CliEnvironment environment{clock != nullptr ? *clock : virtualClock, errIsTerminal};
    CliRun run;
    run.Status = RunCli(args, out, err, environment);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

inline std::string Bytes(const std::vector<std::uint8_t>& image) {
    return std::string(image.begin(), image.end());
}

// A temporary folder and, once started, the simulator with one chip on its bus. The chip's
// write cycle is off, so that with the virtual clock a write takes only its frames' time, and
// so that a simulator thread that falls behind under load never finds the chip still busy.
class CliFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds SettleLimit{5};

    void StartSim(std::string_view chipName, const sim::Faults& faults = {},
                  const std::vector<std::uint8_t>& memory = {},
                  std::optional<std::size_t> inputBuffer = std::nullopt,
                  std::chrono::microseconds usbLatency = {}) {
        chip = FindChip(chipName)->Chip;
        sim::SimSettings settings;
        settings.InputBufferSize = inputBuffer;
        settings.UsbLatency = usbLatency;
        settings.WriteCycle = std::chrono::microseconds(0);
        settings.FaultInjection = faults;
        settings.FrameLog = [this](std::string_view) { ++frames; };
        sim.reset();
        frames = 0;
        sim = std::make_unique<sim::PtySimulator>(chip, settings);
        sim->Load(memory);
        ASSERT_TRUE(sim->Start()) << sim->Error();
    }

    // Gives the simulated chip other contents: the simulator answers on a new terminal.
    void ReplaceMemory(const std::vector<std::uint8_t>& memory) {
        sim->Stop();
        sim->Load(memory);
        ASSERT_TRUE(sim->Start()) << sim->Error();
    }

    // Waits until the simulator has taken every frame sent so far. A terminal's drain waits for
    // the line; a pseudo-terminal's returns at once, and the next connect's purge would drop
    // what the simulator has not read yet. One read command outside a transaction is answered
    // only after everything before it, and changes nothing in the chip.
    void Settle() const {
        PosixSerialPort port;
        ASSERT_TRUE(port.Open(Port()));
        LineSettings settings;
        ASSERT_TRUE(port.GetSettings(settings));
        settings.Raw = true;
        ASSERT_TRUE(port.SetSettings(settings));
        const std::array<std::uint8_t, 1> read = {CMD_READ_NACK};
        ASSERT_TRUE(port.Write(read));
        ASSERT_TRUE(port.WaitForInput(SettleLimit));
        std::array<std::uint8_t, 1> reply{};
        ASSERT_EQ(port.Read(reply), std::optional<std::size_t>(1));
    }

    // Runs a write command and waits until the simulator has taken all of it.
    CliRun RunWrite(const std::vector<std::string>& args) const {
        CliRun run = RunWith(args);
        Settle();
        return run;
    }

    // Waits until the simulator has taken count frames since it started; false when they do not
    // come within SettleLimit.
    bool WaitForFrames(int count) const {
        const auto end = std::chrono::steady_clock::now() + SettleLimit;
        while (frames.load() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return frames.load() >= count;
    }

    const std::string& Port() const { return sim->PortPath(); }
    std::string File(const std::string& name) const { return folder.File(name); }

    TempFolder folder;
    ChipParams chip;
    std::unique_ptr<sim::PtySimulator> sim;
    std::atomic<int> frames{0}; // frames the simulator has taken
};

} // namespace kestrin::cli::testing
