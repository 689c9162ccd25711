/*
 * Lists the addresses that answer on an I2C adapter and names the chip kinds that may sit there.
 * Both commands pass through OpenScanned first, which gives an exit status when the port is a
 * bridge or the adapter does not open, then hand the open bus to ScanBus or DetectChip and turn
 * the result into text. Findings go to the output stream, one on each line, while notes and
 * failures go to the error stream. The adapter is local to each command, so nothing is kept
 * between runs.
 */
#include "CliScan.h"

#include <cstring>
#include <utility>
#include <vector>

#include "CliMessages.h"
#include "CliPortBus.h"
#include "CliText.h"
#include "i2c/BusScan.h"
#include "i2c/Detect.h"
#include "i2c/I2cPorts.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin::cli {

namespace {

// A line on standard error, after the program's name.
void Say(std::ostream& err, const std::string& message) {
    err << msg::ProgramName << ": " << message << '\n';
}

// The held addresses, one note each.
void SayHeld(std::ostream& err, const std::string& path,
             const std::vector<std::pair<std::uint8_t, DriverHold>>& held) {
    for (const auto& [a, hold] : held) {
        Say(err, Fill(msg::ScanHeld, AddressText(a), HeldWhy(path, a, hold)));
    }
}

// Opens the adapter at path for a command on port; nothing, or the exit status after saying why
// it cannot be used: the port is a bridge (onBridge says so) or the adapter does not open.
std::optional<ExitStatus> OpenScanned(Adapter& adapter, const std::string& port,
                                      const std::string& path, std::string_view onBridge,
                                      std::ostream& err, const CliEnvironment& environment) {
    // Tested before anything is opened, so the wrong sort of port is a usage error and an adapter
    // that fails to open is a link failure.
    if (!IsI2cDevice(port)) {
        Say(err, Fill(onBridge, port));
        return ExitStatus::UsageError;
    }
    if (!OpenAdapter(adapter, path, environment,
                     [&err](const std::string& message) { Say(err, message); })) {
        return ExitStatus::LinkFailure;
    }
    return std::nullopt;
}

// A refusal is told for the adapter as a whole, without an address. Other statuses are told with
// the address and the system's text for r.Errno.
std::string CannotProbeOrFailed(const std::string& path, const BusResult& r, std::uint8_t at) {
    return r.Status == BusStatus::Refused
               ? Fill(msg::I2cCannotProbe, path)
               : Fill(msg::I2cFailed, path, AddressText(at), std::strerror(r.Errno));
}

} // namespace

// An adapter on which nothing answers is still Done; a failure status comes from a port that
// cannot be used or a scan that stopped early.
ExitStatus RunScan(const std::string& port, const std::string& path, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment) {
    Adapter adapter;
    if (const std::optional<ExitStatus> refused =
            OpenScanned(adapter, port, path, msg::ScanOnBridge, err, environment)) {
        return *refused;
    }
    const ScanResult scan = ScanBus(*adapter.Bus, ScanAddresses());
    // Printed before the stop is looked at, so a scan that breaks off still shows the addresses
    // found up to then.
    for (const std::uint8_t a : scan.Answering) {
        out << AddressText(a) << '\n';
    }
    SayHeld(err, path, scan.Held);
    if (scan.Stopped) {
        Say(err, CannotProbeOrFailed(path, *scan.Stopped, scan.StoppedAt.value_or(0)));
        return ExitStatus::LinkFailure;
    }
    // A held address counts as a finding, so this note is left out when a driver holds the only
    // chip.
    if (scan.Answering.empty() && scan.Held.empty()) {
        Say(err, Fill(msg::ScanNoneAnswer, path));
    }
    return ExitStatus::Done;
}

} // namespace kestrin::cli

namespace kestrin::cli {

namespace {

std::string_view WidthText(WidthFinding width) {
    switch (width) {
    case WidthFinding::One:
        return msg::DetectOneByte;
    case WidthFinding::Two:
        return msg::DetectTwoBytes;
    case WidthFinding::NotRead:
    case WidthFinding::Unknown:
    case WidthFinding::Inconsistent:
        break;
    }
    return msg::DetectWidthUntold;
}

} // namespace

// Gives Done as soon as one kind remains, even when several do, so a caller that needs a single
// kind has to count the lines of output.
ExitStatus RunDetect(const std::string& port, const std::string& path,
                     std::optional<std::uint8_t> address, std::ostream& out, std::ostream& err,
                     const CliEnvironment& environment) {
    Adapter adapter;
    if (const std::optional<ExitStatus> refused =
            OpenScanned(adapter, port, path, msg::DetectOnBridge, err, environment)) {
        return *refused;
    }
    const DetectResult detect = DetectChip(*adapter.Bus, address);
    // Every status but Proposed returns from this switch, so the code below can rely on the
    // proposal.
    switch (detect.Status) {
    case DetectStatus::Proposed:
        break;
    case DetectStatus::NoChip:
        Say(err, address ? Fill(msg::DetectNoChip, AddressText(*address), path)
                         : Fill(msg::DetectNoChipAtAll, path));
        return ExitStatus::LinkFailure;
    case DetectStatus::Held:
        Say(err, Fill(msg::ScanHeld, AddressText(detect.At),
                      HeldWhy(path, detect.At, detect.Failure.Holder)));
        return ExitStatus::LinkFailure;
    case DetectStatus::CannotProbe:
        Say(err, Fill(msg::I2cCannotProbe, path));
        return ExitStatus::LinkFailure;
    case DetectStatus::Failed:
        Say(err, CannotProbeOrFailed(path, detect.Failure, detect.At));
        return ExitStatus::LinkFailure;
    }
    SayHeld(err, path, detect.Seen.Held);
    const DetectProposal& proposal = detect.Proposal;
    // This exit also guards the call of front() further down, which needs a list that is not
    // empty.
    if (proposal.Remaining.empty()) {
        Say(err, Fill(msg::DetectNoFit, AddressText(detect.Seen.Examined), path));
        return ExitStatus::LinkFailure;
    }
    for (const DetectedKind& k : proposal.Remaining) {
        out << k.Kind->ChipName;
        if (k.Address) {
            out << ' ' << AddressText(*k.Address);
        }
        out << '\n';
    }
    // Here the address width was not read, so one fixed text replaces the summary of blocks, width
    // and block length below. The test looks at the first remaining kind alone.
    if (proposal.Width == WidthFinding::NotRead &&
        proposal.Remaining.front().Kind->Group == KindGroup::X24C01) {
        Say(err, std::string(msg::DetectX24c01));
        return ExitStatus::Done;
    }
    Say(err, Fill(msg::DetectSeen, AddressText(detect.Seen.Examined), proposal.Blocks,
                  proposal.Blocks == 1 ? "" : msg::DetectPlural, WidthText(proposal.Width),
                  proposal.BlockLength ? Fill(msg::DetectBlock, *proposal.BlockLength)
                                       : std::string(msg::DetectBlockUntold)));
    // More than one kind left is no failure: the names are listed, and ContentsSilent picks the
    // wording.
    if (proposal.Remaining.size() > 1) {
        Say(err, Fill(proposal.ContentsSilent ? msg::DetectSilent : msg::DetectTwins,
                      KindNames(proposal)));
    }
    return ExitStatus::Done;
}

} // namespace kestrin::cli
