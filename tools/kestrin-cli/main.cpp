// kestrin-cli: see RunCli.h.
#include <fcntl.h>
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
// The pipe the handler writes into, so that a read from a pipe or terminal that waits for data
// ends too (see SetReadStopDescriptor).
int StopPipe[2] = {-1, -1};

extern "C" void RequestStop(int signal) {
    TheStopRequest.Signal.store(signal);
    TheStopRequest.Flag.Request();
    if (StopPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(StopPipe[1], &byte, 1);
    }
}

// SIGINT and SIGTERM end a transfer between two bytes rather than at once, so that the bus
// transaction under way is ended and the port released, and a read of an input file at once.
// A second one ends the program at once.
void CatchStopSignals() {
    if (::pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        kestrin::SetReadStopDescriptor(StopPipe[0]);
    }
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
