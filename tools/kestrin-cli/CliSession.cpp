/*
 * Carries the state of one command from its checked options to its exit status. Prepare must
 * succeed first, since it fills in the chip, range, port paths and blank pages that the other
 * methods read. Connect then makes the bus ready, Open puts an image on the active page, and
 * RunJob passes that page and the bus to the transfer, with a progress bar for each phase. Methods
 * that can refuse report the reason themselves and return a status or false, so callers only pass
 * the result on. JobStopped closes the port, so the bus is not for use after it.
 */
#include "CliSession.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "ChipFileText.h"
#include "CliImages.h"
#include "CliOutcomeText.h"
#include "CliText.h"
#include "bridge/LatencyTimer.h"
#include "bridge/PortNames.h"
#include "bridge/PosixSerialPort.h"
#include "chips/BusAddress.h"
#include "files/FileIo.h"
#include "i2c/I2cPorts.h"
#include "transfer/DocumentTransfer.h"

namespace kestrin::cli {

// The options, streams and environment are kept as references and must outlive the session.
Session::Session(const CliOptions& options, std::ostream& out, std::ostream& err,
                 const CliEnvironment& environment)
    : options_(options), out_(out), err_(err), environment_(environment) {
    for (const std::string& file : environment.ChipFiles) {
        userChips_.AddFile(file);
    }
    // A user's file with a mistake is told on every run, --quiet or not.
    for (const ChipFileProblem& problem : userChips_.Problems()) {
        Fail(texts::ChipFileProblemText(problem));
    }
}

ExitStatus Session::Usage(const std::string& text) const {
    ReportUsageError(err_, CommandWord(options_.Cmd), text);
    return ExitStatus::UsageError;
}

// Meant to run once, as it appends to portPaths_. An empty result means that all the checks
// passed.
std::optional<ExitStatus> Session::Prepare() {
    if (options_.Chip) {
        const CatalogueLine* line = userChips_.Find(*options_.Chip);
        const ChipParams* named = line != nullptr ? &line->Chip : nullptr;
        if (named == nullptr) {
            return Usage(Fill(msg::UnknownChip, *options_.Chip));
        }
        // Copied because SetBusAddress changes the parameters, and the catalogue's entry has to
        // stay as it is. chip_ then points into this session.
        chosen_ = *named;
        chip_ = &chosen_;
        if (options_.Address && !SetBusAddress(chosen_, *options_.Address)) {
            return Usage(BusAddressRefusal(chosen_, *options_.Address));
        }
    }
    std::vector<std::string> devices;
    for (const std::string& port : options_.Port) {
        const std::optional<std::string> path = PortPathFor(port);
        if (!path) {
            return Usage(Fill(msg::BadPortName, port, MaxPortNameLength));
        }
        // Two names of one device (COM1 and /dev/ttyS0, a link under /dev/serial/by-id).
        std::error_code unresolved;
        // Links are resolved so that different names of one device compare equal, and the path
        // need not exist yet. If resolving fails, the plain path is compared instead.
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(*path, unresolved);
        const std::string device = unresolved ? *path : resolved.string();
        const auto same = std::find(devices.begin(), devices.end(), device);
        if (same != devices.end()) {
            // devices gains one entry for each port that passes, so its index is also the index of
            // the option. If the third port matches the second device, the distance is 1 and
            // Port[1] is the name to tell.
            const std::string& first =
                options_.Port[static_cast<std::size_t>(same - devices.begin())];
            return Usage(first == port ? Fill(msg::PortTwice, port)
                                       : Fill(msg::PortsAlike, first, port, device));
        }
        devices.push_back(device);
        portPaths_.push_back(*path);
    }
    if (chip_ != nullptr && options_.Range) {
        const auto [first, last] = *options_.Range;
        const std::string& given = options_.RangeText;
        // Clamped before narrowing, as a plain cast would wrap: 4294967296 would become 0 and
        // could pass as a valid address, while clamped it is 2147483647. The message uses the text
        // as given, not the clamped numbers.
        const ByteRange range{static_cast<std::int32_t>(std::min<std::int64_t>(first, INT32_MAX)),
                              static_cast<std::int32_t>(std::min<std::int64_t>(last, INT32_MAX))};
        switch (FitOf(*chip_, range)) {
        case RangeFit::Fits:
            range_ = range;
            break;
        case RangeFit::Reversed:
            return Usage(Fill(msg::RangeReversed, given));
        case RangeFit::PastChip:
            return Usage(RangePastChip(options_, *chip_));
        }
    }
    // Has to follow the range check, because WriteJob reads range_ and the stamps are judged
    // against the bytes that job covers.
    if (chip_ != nullptr) {
        if (const std::string refused =
                StampRefusal(options_, *chip_, JobRange(*chip_, WriteJob()));
            !refused.empty()) {
            return Usage(refused);
        }
        // The first number counted from the start; a counter file's is known once it is open.
        if (options_.Serial && options_.SerialStart &&
            !SerialBytes(*options_.Serial, *options_.SerialStart)) {
            return Usage(SerialUnfit(options_, options_.SerialStart));
        }
        // Pages are built only when a chip is named, so Open and RunJob are for commands that take
        // one.
        BuildBlankPages(pages_, chip_->ChipSize, {});
    }
    return std::nullopt;
}

ChipJob Session::WriteJob() const {
    ChipJob job = JobOf(JobKind::Write, Mode(), !options_.NoVerify);
    job.ChangedOnly = options_.ChangedOnly;
    job.Range = range_;
    return job;
}

bool Session::Connect() {
    return ConnectPort(port_, Port(), PortPath());
}

// An adapter is opened in place inside bus. A bridge link is built apart and handed over only once
// it is connected, so a failed attempt is dropped here and bus keeps no half-ready link.
bool Session::ConnectPort(PortBus& bus, const std::string& port, const std::string& path) {
    if (IsI2cDevice(port)) {
        return OpenAdapter(bus.AdapterToOpen(), path, environment_,
                           [this](const std::string& message) { Fail(message); });
    }
    auto link =
        std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), environment_.PauseClock);
    if (!ConnectLink(*link, port, path)) {
        return false;
    }
    bus.UseBridge(std::move(link), ReadAhead());
    return true;
}

// Success returns from inside the switch. Each failure only picks its message there and goes on to
// the shared end, which disconnects and reports.
bool Session::ConnectLink(BridgeLink& link, const std::string& port, const std::string& path) {
    const ConnectResult result = link.ConnectBridge(port);
    std::string_view pattern;
    switch (result) {
    case ConnectResult::Connected:
        // A slow timer costs speed but does not stop the work, so it is a note that --quiet hides.
        // The read-ahead hint is added only when the strict setting is in use.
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

// The handlers hold bar by reference, so it must outlive the returned events. Progress uses the
// bar without a test, so PhaseBegins has to come before the first byte of a phase.
JobEvents Session::BarEvents(std::optional<ProgressBar>& bar,
                             const std::function<void(const JobOutcome&)>& summary) {
    JobEvents events;
    events.Cancel = environment_.Stop != nullptr ? &environment_.Stop->Flag : nullptr;
    events.Progress = [&bar](int /*position*/) { bar->Step(); };
    events.PhaseBegins = [this, &bar](JobPhase phase, std::int32_t bytes) {
        bar.emplace(err_, environment_.PauseClock, ShowProgress(), PhaseWhat(phase), bytes);
    };
    events.PhaseEnds = [&bar, summary](const JobOutcome& sofar) {
        // Finished before the summary is called, since both write to the error stream and the
        // summary needs a line of its own.
        bar->Finish(true);
        bar.reset();
        if (summary) {
            summary(sofar);
        }
    };
    return events;
}

// The session's own range replaces whatever range the job was passed with.
JobOutcome Session::RunJob(ChipJob job, const std::function<void(const JobOutcome&)>& summary) {
    job.Range = range_;
    std::optional<ProgressBar> bar;
    const JobEvents events = BarEvents(bar, summary);
    JobOutcome outcome = RunPageJob(Bus(), *chip_, pages_.ActivePage(), job, events);
    // The bar is still there only if a phase began and did not end. Finishing it as incomplete
    // keeps the count it reached and ends its line, so the failure message starts on a new one.
    if (bar) {
        bar->Finish(false);
    }
    return outcome;
}

ExitStatus Session::JobStopped(const ChipJob& job, const JobOutcome& outcome) {
    port_.Close();
    const std::int32_t at = outcome.StoppedAt;
    Fail(Fill(msg::TransferStopped, PhaseWhat(outcome.Phase), chip_->ChipName, Port(), PortPath(),
              at, HexNumber(static_cast<std::uint32_t>(at), AddressDigits), chip_->ChipSize,
              CauseText(outcome, PortPath()), PhaseLeaves(job, outcome)));
    // A stop asked for while the transfer waited (for a reply that never came, say) gives the
    // exit status, whatever the wait ended in.
    return outcome.Result == TransferResult::Cancelled || StopRequested() ? StopStatus()
                                                                          : ExitStatus::LinkFailure;
}

// The checks run after the active page has been handed to OpenImage, so its contents are not for
// use once a status comes back. Their order decides which reason is told when a file has several
// faults.
std::optional<ExitStatus> Session::Open(const std::string& fileName, OpenRules rules) {
    const std::optional<FileKind> kind = rules.Input ? options_.Format : std::nullopt;
    // The span's end is one past the last byte: a range of 16 to 31 becomes 16 and 32. Files that
    // are not the command's input ignore both the range and --format.
    const std::optional<ImageSpan> span =
        rules.Input && range_ ? std::optional(ImageSpan{range_->First, range_->Last + 1})
                              : std::nullopt;
    const OpenOutcome opened = OpenImage(pages_.ActivePage(), *chip_, fileName, kind, span);
    // A stop ends a read from a pipe at once; a file read whole is not used either.
    if (StopRequested()) {
        Fail(Fill(msg::InterruptedReading, fileName));
        return StopStatus();
    }
    if (!opened.Ok) {
        Fail(opened.Message);
        return ExitStatus::FileError;
    }
    // Text written into a chip as its bytes, verified and counted as if it were the image.
    if (opened.IntelHexText && !kind) {
        if (rules.Input) {
            Fail(fileName == StandardStreamName ? std::string(msg::HexTextOnInputRefused)
                                                : Fill(msg::HexTextRefused, fileName));
            return ExitStatus::FileError;
        }
        Note(Fill(msg::NoteHexText, fileName));
    }
    // range_ is read without a test, which relies on a wrong length being reported only when a
    // span was passed in.
    if (opened.WrongLength) {
        Fail(Fill(msg::RangeFileLength, fileName, *opened.WrongLength, options_.RangeText,
                  range_->Count(), chip_->ChipName, chip_->ChipSize));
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
    // The bytes of the range a file leaves out would be written (or verified) as FF.
    if (opened.FirstMissing && !rules.TakeMissing) {
        for (const std::string& note : opened.Notes) {
            Note(note);
        }
        Fail(Fill(msg::RangeNotGiven, fileName,
                  HexNumber(static_cast<std::uint32_t>(*opened.FirstMissing), AddressDigits),
                  options_.RangeText) +
             std::string(options_.Cmd == Command::Verify ? "" : msg::RangeNotGivenHint));
        return ExitStatus::FileError;
    }
    // The refusals that tell the notes have returned by now, so no note appears twice.
    for (const std::string& note : opened.Notes) {
        Note(note);
    }
    return std::nullopt;
}

} // namespace kestrin::cli
