// kestrin-cli scan and detect: the addresses that answer on a Linux I2C adapter, and the kind of
// the chip there.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "RunCli.h"

namespace kestrin::cli {

// Scans the adapter at path (named port on the command line); a bridge port is refused.
ExitStatus RunScan(const std::string& port, const std::string& path, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment);

// Proposes the kind of the chip at address (or the lowest that answers) on the adapter at path.
ExitStatus RunDetect(const std::string& port, const std::string& path,
                     std::optional<std::uint8_t> address, std::ostream& out, std::ostream& err,
                     const CliEnvironment& environment);

} // namespace kestrin::cli
