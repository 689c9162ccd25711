#include "RunCli.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <vector>

#include "CliArgs.h"
#include "CliImages.h"
#include "CliMessages.h"
#include "CliProgress.h"
#include "CliText.h"
#include "KestrinVersion.h"
#include "bridge/BridgeLink.h"
#include "bridge/LatencyTimer.h"
#include "bridge/PortNames.h"
#include "bridge/PosixSerialPort.h"
#include "chips/BusAddress.h"
#include "chips/ChipFile.h"
#include "chips/SmallerChip.h"
#include "dump/DumpPages.h"
#include "files/FileIo.h"
#include "production/ProductionRun.h"
#include "transfer/ChipJob.h"

namespace kestrin::cli {

namespace {

constexpr std::size_t ChipNameWidth = 12;
constexpr std::size_t ChipSizeWidth = 6;
constexpr std::size_t PageSizeWidth = 3;
constexpr int AddressDigits = 4;
constexpr int ByteDigits = 2;
// Verify lists this many differences at most.
constexpr std::size_t ListedDifferences = 16;

// The tab the images go to.
constexpr int FileTab = 0;

// A problem of a chip file, worded.
std::string ChipFileProblemText(const ChipFileProblem& p) {
    std::string reason;
    switch (p.Fault) {
    case ChipFileFault::NotALine:
        reason = std::string(msg::ChipFileNotALine);
        break;
    case ChipFileFault::OutsideAnEntry:
        reason = std::string(msg::ChipFileOutsideAnEntry);
        break;
    case ChipFileFault::BadName:
        reason = Fill(msg::ChipFileBadName, p.Detail);
        break;
    case ChipFileFault::NameTaken:
        reason = Fill(msg::ChipFileNameTaken, p.Detail);
        break;
    case ChipFileFault::UnknownKey:
        reason = Fill(msg::ChipFileUnknownKey, p.Detail);
        break;
    case ChipFileFault::KeyTwice:
        reason = Fill(msg::ChipFileKeyTwice, p.Detail);
        break;
    case ChipFileFault::UnknownLike:
        reason = Fill(msg::ChipFileUnknownLike, p.Detail);
        break;
    case ChipFileFault::BadSize:
        reason = Fill(msg::ChipFileBadSize, p.Detail);
        break;
    case ChipFileFault::BadAddressBytes:
        reason = Fill(msg::ChipFileBadAddressBytes, p.Detail);
        break;
    case ChipFileFault::BadPage:
        reason = Fill(msg::ChipFileBadPage, p.Detail);
        break;
    case ChipFileFault::BadBlockBits:
        reason = Fill(msg::ChipFileBadBlockBits, p.Detail);
        break;
    case ChipFileFault::BadWriteCycle:
        reason = Fill(msg::ChipFileBadWriteCycle, p.Detail);
        break;
    case ChipFileFault::MissingKey:
        reason = Fill(msg::ChipFileMissingKey, p.Detail);
        break;
    case ChipFileFault::BlocksDoNotFit:
        reason = std::string(msg::ChipFileBlocksDoNotFit);
        break;
    case ChipFileFault::CannotRead:
        return Fill(msg::ChipFileUnreadable, p.File, p.Detail);
    }
    return Fill(msg::ChipFileRefused, p.File, p.Line, reason);
}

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

std::string_view CauseText(TransferResult result) {
    switch (result) {
    case TransferResult::Done:
        return {};
    case TransferResult::SendFailed:
        return msg::CauseSendFailed;
    case TransferResult::ReceiveFailed:
        return msg::CauseReceiveFailed;
    case TransferResult::TrailingReply:
        return msg::CauseTrailingReply;
    case TransferResult::Cancelled:
        return msg::CauseInterrupted;
    }
    return msg::CauseSendFailed;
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

// What a command takes from an image file besides a good image.
struct OpenRules {
    bool TakeEmpty = true;        // a file that puts no byte into the chip
    bool TakeBadChecksums = true; // an Intel HEX file with wrong checksums
};

// One run of a command: its options, streams and the chip chosen.
class Session {
public:
    Session(const CliOptions& options, std::ostream& out, std::ostream& err,
            const CliEnvironment& environment)
        : options_(options), out_(out), err_(err), environment_(environment) {
        for (const std::string& file : environment.ChipFiles) {
            userChips_.AddFile(file);
        }
        // A user's file with a mistake is told on every run, --quiet or not.
        for (const ChipFileProblem& problem : userChips_.Problems()) {
            Fail(ChipFileProblemText(problem));
        }
    }

    ExitStatus Run();

private:
    ExitStatus Chips();
    ExitStatus Ports();
    ExitStatus Read();
    ExitStatus Write();
    ExitStatus Verify();
    ExitStatus Erase();
    ExitStatus Blank();
    ExitStatus Convert();
    // write with stamps, a log or several ports, and batch: chips written through a production
    // run, one round, or (batch) round after round until the user ends it.
    ExitStatus Production(bool batch);

    // Checks the chip and port options and builds the blank pages; UsageError on a bad one.
    std::optional<ExitStatus> Prepare();
    // Checks the stamps against the chip and the bytes written; the usage error's text, or
    // empty when they can be applied.
    std::string StampRefusal() const;
    // The write job of the options.
    ChipJob WriteJob() const;
    // Why the serial number does not fit its field (or, none, that the numbers ran out).
    std::string SerialUnfit(std::optional<std::uint64_t> number) const;
    // Connects to the bridge; false after reporting why not.
    bool Connect();
    // Connects link to the bridge on port (at path); false after reporting why not.
    bool ConnectLink(BridgeLink& link, const std::string& port, const std::string& path);
    // The events of a job on the main thread: a progress bar for each phase (kept in bar);
    // summary, when given, is called after each phase that ended Done.
    JobEvents BarEvents(std::optional<ProgressBar>& bar,
                        const std::function<void(const JobOutcome&)>& summary);
    // The result line of a chip of a production run.
    std::string ResultLine(const ChipReport& chip) const;
    // The exit status a chip of a production run gives.
    ExitStatus ChipStatus(const ChipReport& chip) const;
    // What the user answered between two chips of a batch.
    enum class Answer { Next, End, Stopped };
    Answer Ask();
    // The next line of standard input (or of environment_.In), without its line break; none at
    // its end or once a stop was asked for.
    std::optional<std::string> ReadAnswer();
    // The end of a batch: the chips written and failed, the numbers used and given back.
    void BatchSummary(const ProductionRun& run);
    // Runs the job on the active page with a progress bar for each phase; summary, when
    // given, is called after each phase that ended Done (the bar of that phase finished).
    JobOutcome RunJob(ChipJob job, const std::function<void(const JobOutcome&)>& summary = {});
    // Reports a job that did not end Done (see Stopped) and gives the exit status.
    ExitStatus JobStopped(const ChipJob& job, const JobOutcome& outcome);
    // The outcome of a verify (of the active page, the image of fileName) that ended Done: Done
    // when they agree, Differences after listing them.
    ExitStatus VerifyOutcome(const JobOutcome& outcome, const std::string& fileName);
    // The outcome of a blank check that ended Done: Done, or Differences after listing the
    // bytes that are not FF.
    ExitStatus BlankOutcome(const JobOutcome& outcome);
    // The first ListedDifferences of differences, one a line, as line gives them.
    template <typename Line>
    void ListFirst(const std::vector<ByteDifference>& differences, const Line& line) {
        const std::size_t listed = std::min(differences.size(), ListedDifferences);
        for (std::size_t k = 0; k < listed; ++k) {
            out_ << line(differences[k]) << '\n';
        }
    }
    // The write mode the options and the chip call for.
    WriteMode Mode() const {
        return options_.ByteMode || chip_->PageWriteAllowed == 0 ? WriteMode::Byte
                                                                 : WriteMode::Page;
    }
    // Reports a transfer that did not end Done (what stopped where, why, and what that leaves
    // behind), closes the link and gives the exit status.
    ExitStatus Stopped(TransferResult result, std::string_view what, std::int32_t at,
                       std::string_view leaves);
    // The bytes a transfer takes up: the range's, or the chip's.
    std::int32_t Bytes() const { return range_ ? range_->Count() : chip_->ChipSize; }
    // The read commands in flight the options ask for.
    std::int32_t ReadAhead() const { return options_.ReadAhead.value_or(AutomaticReadAhead); }
    bool StopRequested() const {
        return environment_.Stop != nullptr && environment_.Stop->Flag.Requested();
    }
    ExitStatus StopStatus() const {
        return environment_.Stop != nullptr && environment_.Stop->Signal.load() == SIGTERM
                   ? ExitStatus::Terminated
                   : ExitStatus::Interrupted;
    }
    // Opens the file onto the active page; the exit status after reporting why not, also when
    // a stop was asked for meanwhile. For a write, a file that puts nothing into the chip is
    // refused (it would erase the chip), and so is an Intel HEX file with wrong checksums,
    // unless the options take them.
    std::optional<ExitStatus> Open(const std::string& fileName, OpenRules rules = {});

    void Fail(const std::string& message) { err_ << msg::ProgramName << ": " << message << '\n'; }
    void Note(const std::string& message) {
        if (!options_.Quiet) {
            err_ << msg::ProgramName << ": " << message << '\n';
        }
    }
    // On standard error, as the notes: an image may go to standard output under any of its
    // names (-, /dev/stdout, /dev/fd/1, a file it was redirected into).
    void Summary(const std::string& message) {
        if (!options_.Quiet) {
            err_ << message << '\n';
        }
    }
    bool ShowProgress() const { return environment_.ErrIsTerminal && !options_.Quiet; }
    // The one port of a command that takes one (and the first of write and batch).
    const std::string& Port() const { return options_.Port.front(); }

    const CliOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    const CliEnvironment& environment_;
    UserChips userChips_;              // the kinds of the chip files
    const ChipParams* chip_ = nullptr; // chosen_, once a chip was named
    ChipParams chosen_;                // the named kind at the bus address given
    std::string portPath_;
    std::vector<std::string> portPaths_; // of each --port, in order
    std::optional<ByteRange> range_;     // --range, once it was found to fit the chip
    DumpPages pages_;
    std::unique_ptr<BridgeLink> link_;
    // Standard input, for the answers of a batch, and what was read of it past the last line.
    std::optional<ReadOnlyFile> input_;
    std::string inputLeft_;
    bool inputEnded_ = false;
};

ExitStatus Session::Run() {
    if (const std::optional<ExitStatus> failed = Prepare()) {
        return *failed;
    }
    switch (options_.Cmd) {
    case Command::Chips:
        return Chips();
    case Command::Ports:
        return Ports();
    case Command::Read:
        return Read();
    case Command::Write:
        return Write();
    case Command::Verify:
        return Verify();
    case Command::Erase:
        return Erase();
    case Command::Blank:
        return Blank();
    case Command::Convert:
        return Convert();
    case Command::Batch:
        return Production(true);
    }
    return ExitStatus::UsageError;
}

std::optional<ExitStatus> Session::Prepare() {
    const auto usage = [this](const std::string& text) {
        ReportUsageError(err_, CommandWord(options_.Cmd), text);
        return ExitStatus::UsageError;
    };
    if (options_.Chip) {
        const CatalogueLine* line = userChips_.Find(*options_.Chip);
        const ChipParams* named = line != nullptr ? &line->Chip : nullptr;
        if (named == nullptr) {
            return usage(Fill(msg::UnknownChip, *options_.Chip));
        }
        chosen_ = *named;
        chip_ = &chosen_;
        if (options_.Address && !SetBusAddress(chosen_, *options_.Address)) {
            return usage(BusAddressRefusal(chosen_, *options_.Address));
        }
    }
    std::vector<std::string> devices;
    for (const std::string& port : options_.Port) {
        const std::optional<std::string> path = PortPathFor(port);
        if (!path) {
            return usage(Fill(msg::BadPortName, port, MaxPortNameLength));
        }
        // Two names of one device (COM1 and /dev/ttyS0, a link under /dev/serial/by-id).
        std::error_code unresolved;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(*path, unresolved);
        const std::string device = unresolved ? *path : resolved.string();
        const auto same = std::find(devices.begin(), devices.end(), device);
        if (same != devices.end()) {
            const std::string& first =
                options_.Port[static_cast<std::size_t>(same - devices.begin())];
            return usage(first == port ? Fill(msg::PortTwice, port)
                                       : Fill(msg::PortsAlike, first, port, device));
        }
        devices.push_back(device);
        portPaths_.push_back(*path);
    }
    if (!portPaths_.empty()) {
        portPath_ = portPaths_.front();
    }
    if (chip_ != nullptr && options_.Range) {
        const auto [first, last] = *options_.Range;
        const std::string& given = options_.RangeText;
        const ByteRange range{static_cast<std::int32_t>(std::min<std::int64_t>(first, INT32_MAX)),
                              static_cast<std::int32_t>(std::min<std::int64_t>(last, INT32_MAX))};
        switch (FitOf(*chip_, range)) {
        case RangeFit::Fits:
            range_ = range;
            break;
        case RangeFit::Reversed:
            return usage(Fill(msg::RangeReversed, given));
        case RangeFit::PastChip:
            return usage(
                Fill(msg::RangePastChip, given, chip_->ChipName, chip_->ChipSize - 1,
                     HexNumber(static_cast<std::uint32_t>(chip_->ChipSize - 1), AddressDigits)));
        }
    }
    if (chip_ != nullptr) {
        if (const std::string refused = StampRefusal(); !refused.empty()) {
            return usage(refused);
        }
        // The first number counted from the start; a counter file's is known once it is open.
        if (options_.Serial && options_.SerialStart &&
            !SerialBytes(*options_.Serial, *options_.SerialStart)) {
            return usage(SerialUnfit(options_.SerialStart));
        }
        BuildBlankPages(pages_, chip_->ChipSize, {});
    }
    return std::nullopt;
}

ChipJob Session::WriteJob() const {
    ChipJob job = JobOf(JobKind::Write, Mode(), !options_.NoVerify);
    job.ChangedOnly = options_.ChangedOnly;
    job.ReadAhead = ReadAhead();
    job.Range = range_;
    return job;
}

std::string Session::SerialUnfit(std::optional<std::uint64_t> number) const {
    if (!number) {
        return std::string(msg::SerialsRunOut);
    }
    const SerialStamp& stamp = *options_.Serial;
    return Fill(msg::SerialDoesNotFit, *number, stamp.Length,
                stamp.Length == 1 ? msg::ByteWord : msg::BytesWord, SerialFormatName(stamp.Format));
}

std::string Session::StampRefusal() const {
    if (!options_.Serial && !options_.Checksum) {
        return {};
    }
    const ByteRange written = JobRange(*chip_, WriteJob());
    const std::int32_t last = chip_->ChipSize - 1;
    const std::string_view name = chip_->ChipName;
    // The serial field alone first, so that each fault is told of the option it comes from.
    const StampFault serialFault = CheckStamps({options_.Serial, {}}, chip_->ChipSize, written);
    const bool ofSerial = serialFault != StampFault::None;
    const StampFault fault =
        ofSerial ? serialFault
                 : CheckStamps({options_.Serial, options_.Checksum}, chip_->ChipSize, written);
    const std::string& serial = options_.SerialText;
    const std::string& checksum = options_.ChecksumText;
    switch (fault) {
    case StampFault::None:
        return {};
    case StampFault::SerialLength:
        return Fill(msg::SerialLength, serial, SerialFormatName(options_.Serial->Format),
                    MaxSerialLength(options_.Serial->Format));
    case StampFault::SerialPastChip:
        return Fill(msg::SerialPastChip, serial, name, last);
    case StampFault::ChecksumPastChip:
        return Fill(msg::ChecksumPastChip, checksum, ChecksumWidth(options_.Checksum->Kind), name,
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
                    ofSerial ? serial : checksum, options_.RangeText);
    }
    return {};
}

ExitStatus Session::Chips() {
    std::vector<const CatalogueLine*> lines(CatalogueChips().begin(), CatalogueChips().end());
    for (const CatalogueLine& line : userChips_.Lines()) {
        lines.push_back(&line);
    }
    for (const CatalogueLine* line : lines) {
        const ChipParams& c = line->Chip;
        out_ << Fill(msg::ChipLine, PadRight(std::string(c.ChipName), ChipNameWidth),
                     PadLeft(Text(c.ChipSize), ChipSizeWidth), c.AddrBytes,
                     c.AddrBytes == 1 ? msg::AddressByte : msg::AddressBytes,
                     PadLeft(Text(c.PageSize), PageSizeWidth), c.BlockCount,
                     c.BlockCount == 1 ? msg::Block : msg::Blocks,
                     c.PageWriteAllowed == 1 ? msg::Yes : msg::No)
             << '\n';
    }
    return ExitStatus::Done;
}

ExitStatus Session::Ports() {
    for (const std::string& port : PortList(environment_.DevDir)) {
        out_ << port << '\n';
    }
    return ExitStatus::Done;
}

bool Session::Connect() {
    link_ =
        std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), environment_.PauseClock);
    return ConnectLink(*link_, Port(), portPath_);
}

bool Session::ConnectLink(BridgeLink& link, const std::string& port, const std::string& path) {
    const ConnectResult result = link.ConnectBridge(port);
    std::string_view pattern;
    switch (result) {
    case ConnectResult::Connected:
        if (const std::optional<LatencyTimer> timer = SlowLatencyTimer(path)) {
            const bool strict = ReadAhead() == StrictReadAhead;
            Note(Fill(msg::LatencyTimerSlow, std::to_string(timer->Milliseconds),
                      LowerLatencyCommand(*timer)) +
                 std::string(strict ? msg::ReadAheadHint : ""));
        }
        return true;
    case ConnectResult::OpenFailed:
        pattern = msg::PortOpenFailed;
        break;
    case ConnectResult::GetSettingsFailed:
        pattern = msg::PortNotSerial;
        break;
    case ConnectResult::SetSettingsFailed:
        pattern = msg::PortSettingsRefused;
        break;
    case ConnectResult::SetupFrameFailed:
        pattern = msg::BridgeSetupFailed;
        break;
    }
    link.DisconnectBridge();
    std::string text = Fill(pattern, port, path);
    if (const std::string reason = ReasonText(link.LastFailure()); !reason.empty()) {
        text += ": " + reason;
    }
    Fail(text);
    return false;
}

namespace {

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
std::string_view PhaseLeaves(const ChipJob& job, JobPhase phase) {
    switch (phase) {
    case JobPhase::Read:
        // A changed-only write reads before it writes anything.
        return job.Job == JobKind::Write ? msg::ReadLeavesChip : msg::ReadLeavesNothing;
    case JobPhase::Write:
    case JobPhase::Erase:
        return msg::WriteLeavesBefore;
    case JobPhase::Verify:
    case JobPhase::BlankCheck:
        return msg::VerifyLeavesNothing;
    }
    return msg::ReadLeavesNothing;
}

} // namespace

JobEvents Session::BarEvents(std::optional<ProgressBar>& bar,
                             const std::function<void(const JobOutcome&)>& summary) {
    JobEvents events;
    events.Cancel = environment_.Stop != nullptr ? &environment_.Stop->Flag : nullptr;
    events.Progress = [&bar](int /*position*/) { bar->Step(); };
    events.PhaseBegins = [this, &bar](JobPhase phase, std::int32_t bytes) {
        bar.emplace(err_, environment_.PauseClock, ShowProgress(), PhaseWhat(phase), bytes);
    };
    events.PhaseEnds = [&bar, summary](const JobOutcome& sofar) {
        bar->Finish(true);
        bar.reset();
        if (summary) {
            summary(sofar);
        }
    };
    return events;
}

JobOutcome Session::RunJob(ChipJob job, const std::function<void(const JobOutcome&)>& summary) {
    job.ReadAhead = ReadAhead();
    job.Range = range_;
    std::optional<ProgressBar> bar;
    const JobEvents events = BarEvents(bar, summary);
    JobOutcome outcome = RunChipJob(*link_, *chip_, pages_.ActivePage(), job, events);
    if (bar) {
        bar->Finish(false);
    }
    return outcome;
}

ExitStatus Session::JobStopped(const ChipJob& job, const JobOutcome& outcome) {
    return Stopped(outcome.Result, PhaseWhat(outcome.Phase), outcome.StoppedAt,
                   PhaseLeaves(job, outcome.Phase));
}

ExitStatus Session::VerifyOutcome(const JobOutcome& outcome, const std::string& fileName) {
    if (outcome.Differences.empty()) {
        Summary(Fill(msg::VerifyMatch, chip_->ChipName, Port(), fileName, Bytes()));
        return ExitStatus::Done;
    }
    out_ << Fill(msg::VerifyDiffer, outcome.Differences.size(), fileName) << '\n';
    ListFirst(outcome.Differences, [](const ByteDifference& d) {
        return Fill(msg::VerifyDifference,
                    HexNumber(static_cast<std::uint32_t>(d.Address), AddressDigits),
                    HexNumber(d.Expected, ByteDigits), HexNumber(d.Read, ByteDigits));
    });
    return ExitStatus::Differences;
}

ExitStatus Session::Stopped(TransferResult result, std::string_view what, std::int32_t at,
                            std::string_view leaves) {
    link_->DisconnectBridge();
    Fail(Fill(msg::TransferStopped, what, chip_->ChipName, Port(), portPath_, at,
              HexNumber(static_cast<std::uint32_t>(at), AddressDigits), chip_->ChipSize,
              CauseText(result), leaves));
    // A stop asked for while the transfer waited (for a reply that never came, say) gives the
    // exit status, whatever the wait ended in.
    return result == TransferResult::Cancelled || StopRequested() ? StopStatus()
                                                                  : ExitStatus::LinkFailure;
}

std::optional<ExitStatus> Session::Open(const std::string& fileName, OpenRules rules) {
    const OpenOutcome opened = OpenImage(pages_.ActivePage(), *chip_, fileName);
    // A stop ends a read from a pipe at once; a file read whole is not used either.
    if (StopRequested()) {
        Fail(Fill(msg::InterruptedReading, fileName));
        return StopStatus();
    }
    if (!opened.Ok) {
        Fail(opened.Message);
        return ExitStatus::FileError;
    }
    if (!rules.TakeBadChecksums && opened.BadChecksums > 0) {
        Fail(Fill(msg::BadChecksumsRefused, fileName, opened.BadChecksums,
                  opened.FirstBadChecksumLine));
        return ExitStatus::FileError;
    }
    // A file that puts nothing into the chip (or a FIFO nobody writes) would erase it: only on
    // request.
    if (!rules.TakeEmpty && opened.Empty) {
        // What a file that is not empty held instead (data past the chip, its first address and
        // count) comes before the refusal.
        for (const std::string& note :
             opened.EmptyFile ? std::vector<std::string>{} : opened.Notes) {
            Note(note);
        }
        Fail(opened.EmptyFile ? Fill(msg::EmptyImage, fileName)
                              : Fill(msg::NothingForChip, fileName, chip_->ChipName));
        return ExitStatus::FileError;
    }
    for (const std::string& note : opened.Notes) {
        Note(note);
    }
    return std::nullopt;
}

ExitStatus Session::Read() {
    const std::string& fileName = *options_.Output;
    const FileKind kind = options_.Format.value_or(KindForName(fileName));
    pages_.SetTabIndex(FileTab);
    if (!Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::Read);
    if (const JobOutcome outcome = RunJob(job); outcome.Result != TransferResult::Done) {
        return JobStopped(job, outcome);
    }
    link_->DisconnectBridge();
    // A stop asked for after the last byte still keeps the output as it was.
    if (StopRequested()) {
        return StopStatus();
    }
    // A range is saved alone.
    if (const std::string failed = range_ ? SaveImageRange(pages_.ActivePage(), range_->First,
                                                           range_->Last, fileName, kind)
                                          : SaveImage(pages_.ActivePage(), *chip_, fileName, kind);
        !failed.empty()) {
        Fail(failed);
        return ExitStatus::FileError;
    }
    Summary(Fill(msg::ReadDone, Bytes(), chip_->ChipName, Port(), fileName, KindName(kind)));
    if (const std::optional<SmallerChipGuess> guess =
            range_ ? std::nullopt
                   : GuessSmallerChip(*chip_, PageBytes(pages_.ActivePage(), chip_->ChipSize))) {
        std::string kinds;
        for (const ChipParams* k : guess->Kinds) {
            kinds += (kinds.empty() ? "" : " or ") + std::string(k->ChipName);
        }
        Note(Fill(msg::NoteSmallerChip, chip_->ChipSize, guess->Period, kinds, chip_->ChipName));
    }
    return ExitStatus::Done;
}

ExitStatus Session::Write() {
    if (options_.Port.size() > 1 || options_.Serial || options_.Checksum || options_.Log) {
        return Production(false);
    }
    const std::string& fileName = options_.Files.front();
    const WriteMode mode = Mode();
    pages_.SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed =
            Open(fileName, {.TakeEmpty = options_.AllowEmpty,
                            .TakeBadChecksums = options_.IgnoreChecksums})) {
        return *failed;
    }
    if (!Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = WriteJob();
    const std::string_view modeName =
        mode == WriteMode::Page ? msg::PageModeName : msg::ByteModeName;
    const auto changedSummary = [&](const JobOutcome& sofar) {
        Summary(Fill(msg::WroteChanged, sofar.Written, TransactionsWord(mode, sofar.Written),
                     fileName, chip_->ChipName, Port(), modeName));
    };
    const JobOutcome outcome = RunJob(job, [&](const JobOutcome& sofar) {
        if (sofar.Phase != JobPhase::Write) {
            return;
        }
        if (job.ChangedOnly) {
            changedSummary(sofar);
        } else {
            Summary(Fill(msg::WriteDone, Bytes(), fileName, chip_->ChipName, Port(), modeName));
        }
    });
    if (outcome.Result != TransferResult::Done) {
        return JobStopped(job, outcome);
    }
    // The chip matched the image already: no write phase told it.
    if (job.ChangedOnly && outcome.Phase == JobPhase::Read) {
        changedSummary(outcome);
    }
    link_->DisconnectBridge();
    // The bridge never tells whether a chip took a byte: only reading it back does.
    return outcome.Checked ? VerifyOutcome(outcome, fileName) : ExitStatus::Done;
}

ExitStatus Session::Verify() {
    const std::string& fileName = options_.Files.front();
    pages_.SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed = Open(fileName)) {
        return *failed;
    }
    if (!Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::Verify);
    const JobOutcome outcome = RunJob(job);
    if (outcome.Result != TransferResult::Done) {
        return JobStopped(job, outcome);
    }
    link_->DisconnectBridge();
    return VerifyOutcome(outcome, fileName);
}

ExitStatus Session::BlankOutcome(const JobOutcome& compared) {
    if (compared.Differences.empty()) {
        Summary(Fill(msg::BlankChip, chip_->ChipName, Port(), Bytes()));
        return ExitStatus::Done;
    }
    out_ << Fill(msg::NotBlank, compared.Differences.size(), chip_->ChipName, Port()) << '\n';
    ListFirst(compared.Differences, [](const ByteDifference& d) {
        return Fill(msg::NotBlankByte,
                    HexNumber(static_cast<std::uint32_t>(d.Address), AddressDigits),
                    HexNumber(d.Read, ByteDigits));
    });
    return ExitStatus::Differences;
}

ExitStatus Session::Erase() {
    const WriteMode mode = Mode();
    if (!Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::Erase, mode, !options_.NoVerify);
    const JobOutcome outcome = RunJob(job, [&](const JobOutcome& sofar) {
        if (sofar.Phase == JobPhase::Erase) {
            Summary(Fill(msg::EraseDone, chip_->ChipName, Port(),
                         mode == WriteMode::Page ? msg::PageModeName : msg::ByteModeName));
        }
    });
    if (outcome.Result != TransferResult::Done) {
        return JobStopped(job, outcome);
    }
    link_->DisconnectBridge();
    return outcome.Checked ? BlankOutcome(outcome) : ExitStatus::Done;
}

ExitStatus Session::Blank() {
    if (!Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::BlankCheck);
    const JobOutcome outcome = RunJob(job);
    if (outcome.Result != TransferResult::Done) {
        return JobStopped(job, outcome);
    }
    link_->DisconnectBridge();
    return BlankOutcome(outcome);
}

ExitStatus Session::Convert() {
    const std::string& in = options_.Files[0];
    const std::string& out = options_.Files[1];
    const FileKind kind = options_.Format.value_or(KindForName(out));
    pages_.SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed = Open(in)) {
        return *failed;
    }
    if (const std::string failed = SaveImage(pages_.ActivePage(), *chip_, out, kind);
        !failed.empty()) {
        Fail(failed);
        return ExitStatus::FileError;
    }
    Summary(Fill(msg::ConvertDone, in, out, KindName(kind), chip_->ChipSize));
    return ExitStatus::Done;
}

namespace {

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

} // namespace

std::string Session::ResultLine(const ChipReport& chip) const {
    const bool colour = environment_.ErrIsTerminal;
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
        rest += Fill(msg::WhyStopped, PhaseWhat(job.Phase), job.StoppedAt,
                     HexNumber(static_cast<std::uint32_t>(job.StoppedAt), AddressDigits),
                     CauseText(job.Result), PhaseLeaves(WriteJob(), job.Phase));
        break;
    case ChipResult::NoBridge:
        rest += msg::WhyNoBridge;
        break;
    }
    if (chip.Serial) {
        rest += Fill(msg::ResultSerialBack, *chip.Serial);
    }
    if (chip.Result != ChipResult::NoBridge) {
        rest += Fill(msg::ResultSeconds, SecondsText(chip.Seconds));
    }
    return Fill(msg::ChipResultLine, chip.ChipNumber, chip.Port,
                colour ? msg::FailWordColoured : msg::FailWord, rest);
}

ExitStatus Session::ChipStatus(const ChipReport& chip) const {
    switch (chip.Result) {
    case ChipResult::Verified:
    case ChipResult::Unverified:
        return ExitStatus::Done;
    case ChipResult::Differs:
        return ExitStatus::Differences;
    case ChipResult::LinkFailure:
        // A stop asked for while a reply was awaited gives the signal's status.
        return StopRequested() ? StopStatus() : ExitStatus::LinkFailure;
    case ChipResult::Cancelled:
        return StopStatus();
    case ChipResult::NoBridge:
        return ExitStatus::LinkFailure;
    }
    return ExitStatus::LinkFailure;
}

std::optional<std::string> Session::ReadAnswer() {
    if (environment_.In != nullptr) {
        std::string line;
        if (!std::getline(*environment_.In, line)) {
            return std::nullopt;
        }
        return line;
    }
    constexpr std::size_t Chunk = 256;
    if (!input_) {
        input_.emplace(std::string(StandardStreamName));
    }
    for (;;) {
        if (const std::size_t end = inputLeft_.find('\n'); end != std::string::npos) {
            std::string line = inputLeft_.substr(0, end);
            inputLeft_.erase(0, end + 1);
            return line;
        }
        if (inputEnded_ || StopRequested()) {
            break;
        }
        char buffer[Chunk];
        std::size_t count = 0;
        // A stop ends the read (ReadError, EINTR); so does a standard input that is closed.
        if (!input_->Read(buffer, sizeof buffer, count).Ok() || count == 0) {
            inputEnded_ = true;
            break;
        }
        inputLeft_.append(buffer, count);
    }
    // A last line without its line break still counts.
    if (inputLeft_.empty() || StopRequested()) {
        return std::nullopt;
    }
    std::string line = std::move(inputLeft_);
    inputLeft_.clear();
    return line;
}

Session::Answer Session::Ask() {
    // Keys pressed on a terminal while the chips were written do not answer for the next one,
    // which the user has not put in yet.
    if (environment_.In == nullptr && ::isatty(STDIN_FILENO) == 1) {
        ::tcflush(STDIN_FILENO, TCIFLUSH);
        inputLeft_.clear();
    }
    for (;;) {
        err_ << msg::BatchPrompt << std::flush;
        std::optional<std::string> line = ReadAnswer();
        if (StopRequested() || !line) {
            // The prompt's line is ended before the summary.
            err_ << '\n';
            return StopRequested() ? Answer::Stopped : Answer::End;
        }
        std::erase_if(*line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
        if (line->empty()) {
            return Answer::Next;
        }
        if (*line == "q" || *line == "Q") {
            return Answer::End;
        }
        err_ << msg::BatchAnswerAgain << '\n';
    }
}

void Session::BatchSummary(const ProductionRun& run) {
    err_ << Fill(msg::BatchSummary, run.ChipsOk(),
                 run.ChipsOk() == 1 ? msg::ChipWord : msg::ChipsWord, run.ChipsFailed())
         << '\n';
    if (!run.Serials()) {
        return;
    }
    const SerialNumbers& serials = *run.Serials();
    const std::uint64_t step = options_.SerialStep.value_or(1);
    err_ << (serials.UsedNumbers().empty()
                 ? std::string(msg::SerialsUsedNone)
                 : Fill(msg::SerialsUsed, NumbersText(serials.UsedNumbers(), step)))
         << '\n';
    if (const std::vector<std::uint64_t> unused = serials.Unused(); !unused.empty()) {
        err_ << Fill(msg::SerialsUnused, NumbersText(unused, step)) << '\n';
    }
}

ExitStatus Session::Production(bool batch) {
    const std::string& fileName = options_.Files.front();
    pages_.SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed =
            Open(fileName, {.TakeEmpty = options_.AllowEmpty,
                            .TakeBadChecksums = options_.IgnoreChecksums})) {
        return *failed;
    }
    std::optional<SerialNumbers> serials;
    if (options_.Serial) {
        const std::uint64_t step = options_.SerialStep.value_or(1);
        if (options_.SerialFile) {
            const std::string& counter = *options_.SerialFile;
            SerialNumbers numbers(counter, step);
            switch (numbers.Fault()) {
            case CounterFault::None:
                break;
            case CounterFault::CannotOpen:
                Fail(Fill(msg::CounterCannotOpen, counter, numbers.FaultDetail()));
                return ExitStatus::FileError;
            case CounterFault::InUse:
                Fail(Fill(msg::CounterInUse, counter, counter));
                return ExitStatus::FileError;
            case CounterFault::NotANumber:
                Fail(Fill(msg::CounterNotANumber, counter));
                return ExitStatus::FileError;
            }
            const std::optional<std::uint64_t> next = numbers.Next();
            if (!next || !SerialBytes(*options_.Serial, *next)) {
                ReportUsageError(err_, CommandWord(options_.Cmd), SerialUnfit(next));
                return ExitStatus::UsageError;
            }
            serials.emplace(std::move(numbers));
        } else {
            serials.emplace(*options_.SerialStart, step);
        }
    }
    ProductionSettings settings;
    settings.Stamp = {options_.Serial, options_.Checksum};
    settings.Job = WriteJob();
    settings.LogFile = options_.Log.value_or(std::string());
    ProductionRun run(*chip_, PageBytes(pages_.ActivePage(), chip_->ChipSize), std::move(settings),
                      std::move(serials), environment_.PauseClock);
    if (options_.Log) {
        if (const FileStatus opened = run.OpenLog(); !opened.Ok()) {
            Fail(Fill(msg::LogCannotOpen, *options_.Log, opened.ErrorText));
            return ExitStatus::FileError;
        }
    }

    const std::size_t count = options_.Port.size();
    std::vector<std::unique_ptr<BridgeLink>> links(count);
    std::vector<Station> stations(count);
    // One bridge: the progress bar of write; several: their jobs run on threads of their own.
    std::optional<ProgressBar> bar;
    for (std::size_t k = 0; k < count; ++k) {
        stations[k].Port = options_.Port[k];
        if (count == 1) {
            stations[k].Events = BarEvents(bar, {});
        } else {
            stations[k].Events.Cancel =
                environment_.Stop != nullptr ? &environment_.Stop->Flag : nullptr;
        }
    }
    const auto showLine = [this](const ChipReport& chip) {
        if (chip.Ok()) {
            Summary(ResultLine(chip));
        } else {
            err_ << ResultLine(chip) << '\n';
        }
    };

    std::optional<ExitStatus> firstFailure;
    bool fileFault = false;
    bool interrupted = false; // a stop ended a chip
    for (;;) {
        // A bridge not connected (at the start, or closed after a failure) is tried again
        // before each round; one that cannot be reached gets no chip.
        for (std::size_t k = 0; k < count; ++k) {
            if (stations[k].Link == nullptr) {
                links[k] = std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(),
                                                        environment_.PauseClock);
                if (ConnectLink(*links[k], options_.Port[k], portPaths_[k])) {
                    stations[k].Link = links[k].get();
                }
            }
        }
        const RoundOutcome outcome = run.Round(stations);
        if (bar) {
            bar->Finish(false);
            bar.reset();
        }
        // Checked before anything was opened; told the same way should the run find otherwise.
        if (outcome.RangeRefused) {
            ReportUsageError(
                err_, CommandWord(options_.Cmd),
                Fill(msg::RangePastChip, options_.RangeText, chip_->ChipName, chip_->ChipSize - 1,
                     HexNumber(static_cast<std::uint32_t>(chip_->ChipSize - 1), AddressDigits)));
            firstFailure = firstFailure.value_or(ExitStatus::UsageError);
            break;
        }
        if (outcome.StampRefused != StampFault::None) {
            ReportUsageError(err_, CommandWord(options_.Cmd), StampRefusal());
            firstFailure = firstFailure.value_or(ExitStatus::UsageError);
            break;
        }
        if (outcome.SerialRefused) {
            Fail(SerialUnfit(outcome.UnfitNumber));
            firstFailure = firstFailure.value_or(ExitStatus::UsageError);
            break;
        }
        for (const ChipReport& chip : outcome.Chips) {
            showLine(chip);
            interrupted = interrupted || (!chip.Ok() && StopRequested());
            if (!chip.Ok() && !firstFailure) {
                firstFailure = ChipStatus(chip);
            }
            if (!chip.CounterStatus.Ok()) {
                Fail(Fill(msg::CounterNotAdvanced, *options_.SerialFile,
                          chip.CounterStatus.ErrorText, chip.Serial.value_or(0)));
                fileFault = true;
            }
            if (!chip.LogStatus.Ok()) {
                Fail(Fill(msg::LogRowLost, chip.ChipNumber, *options_.Log,
                          chip.LogStatus.ErrorText));
                fileFault = true;
            }
        }
        // What follows on a line in doubt cannot be trusted: closed, and connected afresh for
        // the next round.
        for (std::size_t k = 0; k < count && k < outcome.Chips.size(); ++k) {
            if (stations[k].Link != nullptr && outcome.Chips[k].Job.LinkInDoubt()) {
                stations[k].Link->DisconnectBridge();
                stations[k].Link = nullptr;
            }
        }
        // A counter or log that cannot be written ends the run: a number could be handed out
        // twice, a chip go unrecorded.
        if (!batch || StopRequested() || fileFault || Ask() != Answer::Next) {
            break;
        }
    }
    for (Station& station : stations) {
        if (station.Link != nullptr) {
            station.Link->DisconnectBridge();
        }
    }
    if (batch) {
        BatchSummary(run);
    }
    // A signal during a chip gives its status, as it does to write; one between chips ends the
    // batch as q does.
    if (interrupted) {
        return StopStatus();
    }
    if (firstFailure) {
        return *firstFailure;
    }
    // Every chip verified, but it is not recorded as it should be.
    return fileFault ? ExitStatus::FileError : ExitStatus::Done;
}

} // namespace

ExitStatus RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  const CliEnvironment& environment) {
    const ParsedLine parsed = ParseCommandLine(args);
    switch (parsed.Result) {
    case ParseResult::MainHelp:
        out << msg::MainHelp;
        return ExitStatus::Done;
    case ParseResult::Version:
        out << msg::ProgramName << ' ' << ProgramVersion << '\n';
        return ExitStatus::Done;
    case ParseResult::UsageError:
        ReportUsageError(err, parsed.CommandName, parsed.Error);
        return ExitStatus::UsageError;
    case ParseResult::Run:
        break;
    }
    if (parsed.Options.Help) {
        out << CommandHelp(parsed.Options.Cmd);
        return ExitStatus::Done;
    }
    Session session(parsed.Options, out, err, environment);
    return session.Run();
}

} // namespace kestrin::cli
