#include "CliScan.h"

#include <cstring>
#include <functional>

#include "CliMessages.h"
#include "CliPortBus.h"
#include "CliText.h"
#include "i2c/BusScan.h"
#include "i2c/Detect.h"
#include "i2c/I2cPorts.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin::cli {

namespace {

std::string CannotProbeOrFailed(const std::string& path, const BusResult& r, std::uint8_t at) {
    return r.Status == BusStatus::Refused
               ? Fill(msg::I2cCannotProbe, path)
               : Fill(msg::I2cFailed, path, AddressText(at), std::strerror(r.Errno));
}

} // namespace

ExitStatus RunScan(const std::string& port, const std::string& path, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment) {
    const auto fail = [&err](const std::string& message) {
        err << msg::ProgramName << ": " << message << '\n';
    };
    if (!IsI2cDevice(port)) {
        fail(Fill(msg::ScanOnBridge, port));
        return ExitStatus::UsageError;
    }
    Adapter adapter;
    if (!OpenAdapter(adapter, path, environment, fail)) {
        return ExitStatus::LinkFailure;
    }
    const ScanResult scan = ScanBus(*adapter.Bus, ScanAddresses());
    for (const std::uint8_t a : scan.Answering) {
        out << AddressText(a) << '\n';
    }
    for (const auto& [a, driver] : scan.Held) {
        fail(HeldNote(path, a, driver));
    }
    if (scan.Stopped) {
        fail(CannotProbeOrFailed(path, *scan.Stopped, scan.StoppedAt.value_or(0)));
        return ExitStatus::LinkFailure;
    }
    if (scan.Answering.empty() && scan.Held.empty()) {
        fail(Fill(msg::ScanNoneAnswer, path));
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

ExitStatus RunDetect(const std::string& port, const std::string& path,
                     std::optional<std::uint8_t> address, std::ostream& out, std::ostream& err,
                     const CliEnvironment& environment) {
    const auto fail = [&err](const std::string& message) {
        err << msg::ProgramName << ": " << message << '\n';
    };
    if (!IsI2cDevice(port)) {
        fail(Fill(msg::DetectOnBridge, port));
        return ExitStatus::UsageError;
    }
    Adapter adapter;
    if (!OpenAdapter(adapter, path, environment, fail)) {
        return ExitStatus::LinkFailure;
    }
    const DetectResult detect = DetectChip(*adapter.Bus, address);
    switch (detect.Status) {
    case DetectStatus::Proposed:
        break;
    case DetectStatus::NoChip:
        fail(address ? Fill(msg::DetectNoChip, AddressText(*address), path)
                     : Fill(msg::DetectNoChipAtAll, path));
        return ExitStatus::LinkFailure;
    case DetectStatus::Held:
        fail(HeldNote(path, detect.At, detect.Failure.Holder));
        return ExitStatus::LinkFailure;
    case DetectStatus::CannotProbe:
        fail(Fill(msg::I2cCannotProbe, path));
        return ExitStatus::LinkFailure;
    case DetectStatus::Failed:
        fail(CannotProbeOrFailed(path, detect.Failure, detect.At));
        return ExitStatus::LinkFailure;
    }
    for (const std::uint8_t a : detect.Seen.Held) {
        fail(HeldNote(path, a, DriverHolding(environment.SysDir, path, a).value_or("")));
    }
    const DetectProposal& proposal = detect.Proposal;
    if (proposal.Remaining.empty()) {
        fail(Fill(msg::DetectNoFit, AddressText(detect.Seen.Examined), path));
        return ExitStatus::LinkFailure;
    }
    for (const DetectedKind& k : proposal.Remaining) {
        out << k.Kind->ChipName;
        if (k.Address) {
            out << ' ' << AddressText(*k.Address);
        }
        out << '\n';
    }
    if (proposal.Width == WidthFinding::NotRead &&
        proposal.Remaining.front().Kind->Group == KindGroup::X24C01) {
        fail(std::string(msg::DetectX24c01));
        return ExitStatus::Done;
    }
    fail(Fill(msg::DetectSeen, AddressText(detect.Seen.Examined), proposal.Blocks,
              proposal.Blocks == 1 ? "" : msg::DetectPlural, WidthText(proposal.Width),
              proposal.BlockLength ? Fill(msg::DetectBlock, *proposal.BlockLength)
                                   : std::string(msg::DetectBlockUntold)));
    if (proposal.Remaining.size() > 1) {
        fail(Fill(proposal.ContentsSilent ? msg::DetectSilent : msg::DetectTwins,
                  KindNames(proposal)));
    }
    return ExitStatus::Done;
}

} // namespace kestrin::cli
