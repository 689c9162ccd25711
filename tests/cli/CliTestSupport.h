// Running kestrin-cli in-process against the bridge simulator on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CliImages.h"
#include "CliText.h"
#include "PageImages.h"
#include "PtySimulator.h"
#include "RunCli.h"
#include "VirtualClock.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"
#include "chips/ChipCatalogue.h"
#include "dump/DumpPages.h"

namespace kestrin::cli::testing {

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
                  const std::vector<std::uint8_t>& memory = {}) {
        chip = FindChip(chipName)->Chip;
        sim::SimSettings settings;
        settings.WriteCycle = std::chrono::microseconds(0);
        settings.FaultInjection = faults;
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

    const std::string& Port() const { return sim->PortPath(); }
    std::string File(const std::string& name) const { return folder.File(name); }

    kestrin::testing::TempFolder folder;
    ChipParams chip;
    std::unique_ptr<sim::PtySimulator> sim;
};

} // namespace kestrin::cli::testing
