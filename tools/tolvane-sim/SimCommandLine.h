// The command line of tolvane-sim.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BridgeProtocol.h"
#include "DataSheets.h"

namespace kestrin::sim {

struct SimCommandLine {
    std::string ChipName{DefaultSimChip};
    std::optional<int> Address;           // the 7-bit bus address the chip's pins set
    std::optional<std::string> ChipFile;  // kinds of the user's own, for --chip
    ChipModelParams Chip;                 // the chip --chip names, with its pins
    std::optional<std::string> ImagePath; // loaded at start, saved back at exit
    bool ResizeImage = false;             // take an image file of another size than the chip
    std::optional<std::string> LinkPath;  // symbolic link to the pseudo-terminal
    std::optional<std::string> LogPath;   // frame log; "-" is standard error
    bool LineTiming = false;
    bool StrictWriteCycle = false;
    std::optional<std::chrono::microseconds> WriteCycle;
    std::chrono::microseconds UsbLatency{0};    // 0: off
    std::optional<std::size_t> InputBufferSize; // nothing: unlimited
    Faults FaultInjection;
    bool Help = false;
    std::vector<std::string> Notes; // told on standard error at start (refused chip entries)
};

struct ParsedCommandLine {
    std::optional<SimCommandLine> Options; // nothing when the command line is wrong
    std::string Error;                     // what is wrong with it
};

// The chip a kind of the host's describes: a kind from a chip file is modelled from its
// definition, with a write cycle well inside the host's pause.
ChipModelParams ModelOfDefinition(const ChipParams& kind);

// args without the program name.
ParsedCommandLine ParseSimCommandLine(std::span<const std::string_view> args);

std::string SimHelpText();

// The settings that shape the line, for the start message: "line timing, USB latency 16 ms,
// input buffer 64 bytes"; empty when all are at their defaults.
std::string SimSettingsText(const SimCommandLine& options);

} // namespace kestrin::sim
