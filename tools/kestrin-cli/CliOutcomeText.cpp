#include "CliOutcomeText.h"

#include <algorithm>
#include <cstring>

#include "CliMessages.h"
#include "CliPortBus.h"
#include "CliText.h"
#include "chips/BusAddress.h"
#include "i2c/I2cPorts.h"

namespace kestrin::cli {

// Why the kind cannot sit at the bus address: the addresses its pins allow, or that it has
// none.
std::string BusAddressRefusal(const ChipParams& chip, std::uint8_t address) {
    const std::vector<std::uint8_t> allowed = BusAddresses(chip);
    const std::string given = HexNumber(address, ByteDigits);
    if (allowed.empty()) {
        return Fill(msg::NoBusAddress, chip.ChipName, given);
    }
    std::string list;
    for (const std::uint8_t a : allowed) {
        list += (list.empty() ? "" : ", ") + HexNumber(a, ByteDigits);
    }
    return Fill(msg::BadBusAddress, chip.ChipName, given, list);
}

// Why a port could not be opened or configured; empty when the port gave no reason.
std::string ReasonText(const PortFailure& failure) {
    switch (failure.Kind) {
    case PortFailureKind::None:
    case PortFailureKind::BadName: // refused as a usage error before any connect
        return {};
    case PortFailureKind::NoSuchDevice:
        return std::string(msg::ReasonNoSuchDevice);
    case PortFailureKind::InUse:
        return failure.HolderPid ? Fill(msg::ReasonInUseBy, *failure.HolderPid)
                                 : std::string(msg::ReasonInUse);
    case PortFailureKind::PermissionDenied:
        return std::string(msg::ReasonPermissionDenied);
    case PortFailureKind::NotSerial:
        return std::string(msg::ReasonNotSerial);
    case PortFailureKind::Terminal:
        return failure.HolderPid ? Fill(msg::ReasonTerminalOf, *failure.HolderPid)
                                 : std::string(msg::ReasonTerminal);
    case PortFailureKind::Other:
        return failure.SystemText;
    }
    return {};
}

namespace {

std::string_view RefusalText(BusRefusal why) {
    switch (why) {
    case BusRefusal::None:
    case BusRefusal::NoPlainI2c:
        break;
    case BusRefusal::TwoAddressBytes:
        return msg::RefusedTwoAddressBytes;
    case BusRefusal::NoWordAddress:
        return msg::RefusedNoWordAddress;
    case BusRefusal::TooLong:
        return msg::RefusedTooLong;
    case BusRefusal::CannotProbe:
        return msg::RefusedCannotProbe;
    }
    return msg::RefusedNoPlainI2c;
}

} // namespace

std::string CauseText(const JobOutcome& outcome, const std::string& path) {
    const std::string device = AddressText(outcome.Device);
    switch (outcome.Result) {
    case TransferResult::Done:
        return {};
    case TransferResult::SendFailed:
        return std::string(msg::CauseSendFailed);
    case TransferResult::ReceiveFailed:
        return std::string(msg::CauseReceiveFailed);
    case TransferResult::TrailingReply:
        return std::string(msg::CauseTrailingReply);
    case TransferResult::Cancelled:
        return std::string(msg::CauseInterrupted);
    case TransferResult::NoChip:
        return Fill(msg::CauseNoChip, device);
    case TransferResult::NotAcknowledged:
        return Fill(outcome.Phase == JobPhase::Write || outcome.Phase == JobPhase::Erase
                        ? msg::CauseStoppedWriting
                        : msg::CauseStoppedReading,
                    device);
    case TransferResult::Held:
        return Fill(msg::CauseHeld, device, HeldWhy(path, outcome.Device, outcome.Bus.Holder));
    case TransferResult::Refused:
        return Fill(msg::CauseRefused, RefusalText(outcome.Bus.Why));
    case TransferResult::BusFailed:
        return Fill(msg::CauseAdapterFailed, device, std::strerror(outcome.Bus.Errno));
    }
    return std::string(msg::CauseSendFailed);
}

// "kestrin-cli COMMAND: <text> (see kestrin-cli COMMAND --help)", or without a command when
// none was recognised.
void ReportUsageError(std::ostream& err, std::string_view command, const std::string& text) {
    err << msg::ProgramName;
    if (!command.empty()) {
        err << ' ' << command;
    }
    err << ": " << text
        << (command.empty() ? std::string(msg::SeeMainHelp) : Fill(msg::SeeHelp, command)) << '\n';
}

// What a write's transactions are called in its summary: pages or bytes, one or more.
std::string_view TransactionsWord(WriteMode mode, std::int32_t count) {
    if (mode == WriteMode::Page) {
        return count == 1 ? msg::PageWord : msg::PagesWord;
    }
    return count == 1 ? msg::ByteWord : msg::BytesWord;
}

// How the failure message names each phase.
std::string_view PhaseWhat(JobPhase phase) {
    switch (phase) {
    case JobPhase::Read:
        return msg::ReadWhat;
    case JobPhase::Write:
        return msg::WriteWhat;
    case JobPhase::Erase:
        return msg::EraseWhat;
    case JobPhase::Verify:
        return msg::VerifyWhat;
    case JobPhase::BlankCheck:
        return msg::BlankWhat;
    }
    return msg::ReadWhat;
}

// What a job that stopped in phase leaves behind.
std::string_view PhaseLeaves(const ChipJob& job, const JobOutcome& outcome) {
    switch (outcome.Phase) {
    case JobPhase::Read:
        // A changed-only write reads before it writes anything.
        return job.Job == JobKind::Write ? msg::ReadLeavesChip : msg::ReadLeavesNothing;
    case JobPhase::Write:
    case JobPhase::Erase:
        // Ended before its first transaction (no chip answering, an address held).
        return outcome.Began ? msg::WriteLeavesBefore : msg::ReadLeavesChip;
    case JobPhase::Verify:
    case JobPhase::BlankCheck:
        return msg::VerifyLeavesNothing;
    }
    return msg::ReadLeavesNothing;
}

// The numbers, ascending, in runs of the step: "1001 to 1004, 1006".
std::string NumbersText(std::vector<std::uint64_t> numbers, std::uint64_t step) {
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    bool ran = false;
    for (std::size_t k = 0; k < numbers.size();) {
        std::size_t end = k + 1;
        while (end < numbers.size() && numbers[end] == numbers[end - 1] + step) {
            ++end;
        }
        text += text.empty() ? "" : ", ";
        // Two in a row are listed apart.
        if (end - k > 2) {
            text += Fill(msg::SerialRun, numbers[k], numbers[end - 1]);
            ran = true;
        } else {
            text += Text(numbers[k]);
            if (end - k == 2) {
                text += ", " + Text(numbers[k + 1]);
            }
        }
        k = end;
    }
    if (ran && step != 1) {
        text += Fill(msg::SerialStepNote, step);
    }
    return text;
}

std::string SerialUnfit(const CliOptions& options, std::optional<std::uint64_t> number) {
    if (!number) {
        return std::string(msg::SerialsRunOut);
    }
    const SerialStamp& stamp = *options.Serial;
    return Fill(msg::SerialDoesNotFit, *number, stamp.Length,
                stamp.Length == 1 ? msg::ByteWord : msg::BytesWord, SerialFormatName(stamp.Format));
}

std::string RangePastChip(const CliOptions& options, const ChipParams& chip) {
    return Fill(msg::RangePastChip, options.RangeText, chip.ChipName, chip.ChipSize - 1,
                HexNumber(static_cast<std::uint32_t>(chip.ChipSize - 1), AddressDigits));
}

std::string StampRefusal(const CliOptions& options, const ChipParams& chip, ByteRange written) {
    if (!options.Serial && !options.Checksum) {
        return {};
    }
    const std::int32_t last = chip.ChipSize - 1;
    const std::string_view name = chip.ChipName;
    // The serial field alone first, so that each fault is told of the option it comes from.
    const StampFault serialFault = CheckStamps({options.Serial, {}}, chip.ChipSize, written);
    const bool ofSerial = serialFault != StampFault::None;
    const StampFault fault =
        ofSerial ? serialFault
                 : CheckStamps({options.Serial, options.Checksum}, chip.ChipSize, written);
    const std::string& serial = options.SerialText;
    const std::string& checksum = options.ChecksumText;
    switch (fault) {
    case StampFault::None:
        return {};
    case StampFault::SerialLength:
        return Fill(msg::SerialLength, serial, SerialFormatName(options.Serial->Format),
                    MaxSerialLength(options.Serial->Format));
    case StampFault::SerialPastChip:
        return Fill(msg::SerialPastChip, serial, name, last);
    case StampFault::ChecksumPastChip:
        return Fill(msg::ChecksumPastChip, checksum, ChecksumWidth(options.Checksum->Kind), name,
                    last);
    case StampFault::ChecksumRangeReversed:
        return Fill(msg::ChecksumRangeReversed, checksum);
    case StampFault::ChecksumRangePastChip:
        return Fill(msg::ChecksumRangePastChip, checksum, name, last);
    case StampFault::ChecksumInsideRange:
        return Fill(msg::ChecksumInsideRange, checksum);
    case StampFault::ChecksumOverSerial:
        return Fill(msg::ChecksumOverSerial, checksum, serial);
    case StampFault::OutsideWrite:
        return Fill(msg::StampOutsideWrite, ofSerial ? "--serial" : "--checksum",
                    ofSerial ? serial : checksum, options.RangeText);
    case StampFault::ChecksumOverUnwritten:
        return Fill(msg::ChecksumOverUnwritten, checksum, options.RangeText);
    }
    return {};
}

std::string ResultLine(const ChipReport& chip, const ChipJob& writeJob, bool colour) {
    std::string rest;
    if (chip.Ok()) {
        if (chip.Result == ChipResult::Unverified) {
            rest += msg::NotVerified;
        }
        if (chip.Serial) {
            rest += Fill(msg::ResultSerial, *chip.Serial);
        }
        rest += Fill(msg::ResultCrc, Crc32Text(chip.Crc32));
        rest += Fill(msg::ResultSeconds, SecondsText(chip.Seconds));
        return Fill(msg::ChipResultLine, chip.ChipNumber, chip.Port,
                    colour ? msg::OkWordColoured : msg::OkWord, rest);
    }
    const JobOutcome& job = chip.Job;
    switch (chip.Result) {
    case ChipResult::Verified:
    case ChipResult::Unverified:
        break;
    case ChipResult::Differs: {
        const ByteDifference& first = job.Differences.front();
        rest += Fill(msg::WhyDiffers, job.Differences.size(),
                     HexNumber(static_cast<std::uint32_t>(first.Address), AddressDigits),
                     HexNumber(first.Expected, ByteDigits), HexNumber(first.Read, ByteDigits));
        break;
    }
    case ChipResult::LinkFailure:
    case ChipResult::Cancelled:
    case ChipResult::NoChip:
        rest += Fill(msg::WhyStopped, PhaseWhat(job.Phase), job.StoppedAt,
                     HexNumber(static_cast<std::uint32_t>(job.StoppedAt), AddressDigits),
                     CauseText(job, std::string(WithoutAdapterName(chip.Port))),
                     PhaseLeaves(writeJob, job));
        break;
    case ChipResult::NoBridge:
        rest += msg::WhyNoBridge;
        break;
    }
    if (chip.Serial) {
        rest += Fill(msg::ResultSerialSpent, *chip.Serial);
    }
    if (chip.Result != ChipResult::NoBridge) {
        rest += Fill(msg::ResultSeconds, SecondsText(chip.Seconds));
    }
    return Fill(msg::ChipResultLine, chip.ChipNumber, chip.Port,
                colour ? msg::FailWordColoured : msg::FailWord, rest);
}

} // namespace kestrin::cli
