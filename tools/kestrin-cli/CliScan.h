// kestrin-cli scan: the addresses that answer on a Linux I2C adapter.
#pragma once

#include <ostream>
#include <string>

#include "RunCli.h"

namespace kestrin::cli {

// Scans the adapter at path (named port on the command line); a bridge port is refused.
ExitStatus RunScan(const std::string& port, const std::string& path, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment);

} // namespace kestrin::cli
