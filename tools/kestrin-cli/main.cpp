// kestrin-cli: see RunCli.h.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CliMessages.h"
#include "RunCli.h"
#include "chips/ChipFile.h"
#include "files/FileIo.h"

namespace {

kestrin::cli::StopRequest TheStopRequest;

extern "C" void RequestStop(int signal) {
    TheStopRequest.Signal.store(signal);
    TheStopRequest.Flag.Request();
}

// SIGINT and SIGTERM end a transfer between two bytes rather than at once, so that the bus
// transaction under way is ended and the port released. A second one ends the program at once.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    kestrin::IgnoreFileSizeSignal();
    CatchStopSignals();
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        kestrin::cli::CliEnvironment environment{kestrin::TheSystemClock(),
                                                 ::isatty(STDERR_FILENO) == 1, &TheStopRequest};
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        environment.ChipFiles =
            kestrin::ChipFilePaths(error ? std::string() : self.parent_path().string());
        return static_cast<int>(kestrin::cli::RunCli(args, std::cout, std::cerr, environment));
    } catch (const std::exception& error) {
        // Nothing expected throws; out of memory is the one way left.
        std::cerr << kestrin::cli::msg::ProgramName << ": " << error.what() << '\n';
        return static_cast<int>(kestrin::cli::ExitStatus::FileError);
    }
}
