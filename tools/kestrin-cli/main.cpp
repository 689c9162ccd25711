// kestrin-cli: see RunCli.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "RunCli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const kestrin::cli::CliEnvironment environment{kestrin::TheSystemClock(),
                                                   ::isatty(STDERR_FILENO) == 1};
    return static_cast<int>(kestrin::cli::RunCli(args, std::cout, std::cerr, environment));
}
