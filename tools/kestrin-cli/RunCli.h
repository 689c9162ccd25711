// kestrin-cli: the chip reads, writes and image files of the window, from the command line.
//
// The program's main function only gathers its arguments and environment and calls RunCli;
// tests call RunCli in-process with their own streams and clock.
#pragma once

#include <filesystem>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "bridge/Clock.h"
#include "i2c/I2cDev.h"
#include "transfer/ChipTransfer.h"

namespace kestrin::cli {

// The process's exit status.
enum class ExitStatus : int {
    Done = 0,          // the command did all it was asked
    Differences = 1,   // verify: the chip and the file differ
    UsageError = 2,    // the command line is wrong; nothing was done
    LinkFailure = 3,   // the port could not be used, or a transfer stopped
    FileError = 4,     // a file could not be read, understood or written
    Interrupted = 130, // SIGINT ended a transfer early
    Terminated = 143,  // SIGTERM ended a transfer early
};

// A request from outside to end the command early: the signal handlers of the program set the
// signal's number and the flag (both async-signal-safe).
struct StopRequest {
    CancelFlag Flag;
    std::atomic<int> Signal{0};
};

struct CliEnvironment {
    Clock& PauseClock;           // the engines' pauses and the progress rate
    bool ErrIsTerminal = false;  // standard error is a terminal: the progress bar may be drawn
    StopRequest* Stop = nullptr; // none: nothing asks a command to stop
    std::filesystem::path DevDir = "/dev"; // where ports lists the serial devices
    std::filesystem::path SysDir = "/sys"; // the I2C adapters' names and their drivers
    // The Linux I2C adapters; none: the kernel's i2c-dev.
    I2cDev* I2cDevices = nullptr;
    // Chip files with kinds of the user's own, read in this order (ChipFilePaths for the
    // program); none: the built-in kinds only.
    std::vector<std::string> ChipFiles = {};
    // Where batch reads its answers between chips; none: standard input, whose reads end once
    // the program is asked to stop (SetReadStopDescriptor).
    std::istream* In = nullptr;
};

// Runs the command line args (without the program name). Results go to out, messages and the
// progress bar to err.
ExitStatus RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  const CliEnvironment& environment);

} // namespace kestrin::cli
