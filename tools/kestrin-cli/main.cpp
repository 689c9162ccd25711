// kestrin-cli: see RunCli.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "CliMessages.h"
#include "RunCli.h"
#include "files/FileIo.h"

int main(int argc, char** argv) {
    kestrin::IgnoreFileSizeSignal();
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const kestrin::cli::CliEnvironment environment{kestrin::TheSystemClock(),
                                                       ::isatty(STDERR_FILENO) == 1};
        return static_cast<int>(kestrin::cli::RunCli(args, std::cout, std::cerr, environment));
    } catch (const std::exception& error) {
        // Nothing expected throws; out of memory is the one way left.
        std::cerr << kestrin::cli::msg::ProgramName << ": " << error.what() << '\n';
        return static_cast<int>(kestrin::cli::ExitStatus::FileError);
    }
}
