#include "RunCli.h"

#include <csignal>

#include <algorithm>
#include <climits>
#include <functional>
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

    // Checks the chip and port options and builds the blank pages; UsageError on a bad one.
    std::optional<ExitStatus> Prepare();
    // Connects to the bridge; false after reporting why not.
    bool Connect();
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
    std::int32_t ReadAhead() const { return options_.ReadAhead.value_or(StrictReadAhead); }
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

    const CliOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    const CliEnvironment& environment_;
    UserChips userChips_;              // the kinds of the chip files
    const ChipParams* chip_ = nullptr; // chosen_, once a chip was named
    ChipParams chosen_;                // the named kind at the bus address given
    std::string portPath_;
    std::optional<ByteRange> range_; // --range, once it was found to fit the chip
    DumpPages pages_;
    std::unique_ptr<BridgeLink> link_;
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
    if (options_.Port) {
        const std::optional<std::string> path = PortPathFor(*options_.Port);
        if (!path) {
            return usage(Fill(msg::BadPortName, *options_.Port, MaxPortNameLength));
        }
        portPath_ = *path;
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
        BuildBlankPages(pages_, chip_->ChipSize, {});
    }
    return std::nullopt;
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
    const ConnectResult result = link_->ConnectBridge(*options_.Port);
    std::string_view pattern;
    switch (result) {
    case ConnectResult::Connected:
        if (const std::optional<LatencyTimer> timer = SlowLatencyTimer(portPath_)) {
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
    link_->DisconnectBridge();
    std::string text = Fill(pattern, *options_.Port, portPath_);
    if (const std::string reason = ReasonText(link_->LastFailure()); !reason.empty()) {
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

JobOutcome Session::RunJob(ChipJob job, const std::function<void(const JobOutcome&)>& summary) {
    job.ReadAhead = ReadAhead();
    job.Range = range_;
    std::optional<ProgressBar> bar;
    JobEvents events;
    events.Cancel = environment_.Stop != nullptr ? &environment_.Stop->Flag : nullptr;
    events.Progress = [&bar](int /*position*/) { bar->Step(); };
    events.PhaseBegins = [&](JobPhase phase, std::int32_t bytes) {
        bar.emplace(err_, environment_.PauseClock, ShowProgress(), PhaseWhat(phase), bytes);
    };
    events.PhaseEnds = [&](const JobOutcome& sofar) {
        bar->Finish(true);
        bar.reset();
        if (summary) {
            summary(sofar);
        }
    };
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
        Summary(Fill(msg::VerifyMatch, chip_->ChipName, *options_.Port, fileName, Bytes()));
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
    Fail(Fill(msg::TransferStopped, what, chip_->ChipName, *options_.Port, portPath_, at,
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
    Summary(
        Fill(msg::ReadDone, Bytes(), chip_->ChipName, *options_.Port, fileName, KindName(kind)));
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
    ChipJob job = JobOf(JobKind::Write, mode, !options_.NoVerify);
    job.ChangedOnly = options_.ChangedOnly;
    const std::string_view modeName =
        mode == WriteMode::Page ? msg::PageModeName : msg::ByteModeName;
    const auto changedSummary = [&](const JobOutcome& sofar) {
        Summary(Fill(msg::WroteChanged, sofar.Written, TransactionsWord(mode, sofar.Written),
                     fileName, chip_->ChipName, *options_.Port, modeName));
    };
    const JobOutcome outcome = RunJob(job, [&](const JobOutcome& sofar) {
        if (sofar.Phase != JobPhase::Write) {
            return;
        }
        if (job.ChangedOnly) {
            changedSummary(sofar);
        } else {
            Summary(
                Fill(msg::WriteDone, Bytes(), fileName, chip_->ChipName, *options_.Port, modeName));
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
        Summary(Fill(msg::BlankChip, chip_->ChipName, *options_.Port, Bytes()));
        return ExitStatus::Done;
    }
    out_ << Fill(msg::NotBlank, compared.Differences.size(), chip_->ChipName, *options_.Port)
         << '\n';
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
            Summary(Fill(msg::EraseDone, chip_->ChipName, *options_.Port,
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
