#include "CliProduction.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliMessages.h"
#include "CliOutcomeText.h"
#include "CliText.h"
#include "bridge/PosixSerialPort.h"
#include "files/FileIo.h"
#include "production/ProductionRun.h"

namespace kestrin::cli {

namespace {

class ProductionSession {
public:
    ProductionSession(Session& session, bool batch) : s_(session), batch_(batch) {}

    ExitStatus Run();

private:
    // What the user answered between two chips of a batch.
    enum class Answer { Next, End, Stopped };

    // A station for each port: with the progress bar of write for one, cancelled by a stop on
    // threads of their own for several.
    void MakeStations();
    // A bridge not connected (at the start, or closed after a failure) is tried again before
    // each round; one that cannot be reached gets no chip.
    void ConnectStations();
    // Tells the round's chips and notes the first failure, a stop and a lost log row.
    void TellChips(const RoundOutcome& outcome);
    // What follows on a line in doubt cannot be trusted: closed, and connected afresh for the
    // next round.
    void CloseLinksInDoubt(const RoundOutcome& outcome);
    void CloseLinks();
    // The status of the whole session once the rounds are over.
    ExitStatus FinalStatus() const;

    // Tells why a production run did not start (started false) or a round wrote nothing, and
    // gives the exit status.
    ExitStatus TellRefusal(const RunRefused& refused, bool started);
    // The exit status a chip of a production run gives.
    ExitStatus ChipStatus(const ChipReport& chip) const;
    Answer Ask();
    // The next line of standard input (or of the environment's In), without its line break;
    // none at its end or once a stop was asked for.
    std::optional<std::string> ReadAnswer();
    // The end of a batch: the chips written and failed, the numbers on each.
    void BatchSummary(const ProductionRun& run);

    Session& s_;
    const bool batch_;
    std::vector<PortBus> ports_; // of each station
    std::vector<Station> stations_;
    // One bridge: the progress bar of write; several: their jobs run on threads of their own.
    std::optional<ProgressBar> bar_;
    std::optional<ExitStatus> firstFailure_;
    bool fileFault_ = false;   // a log row was lost
    bool interrupted_ = false; // a stop ended a chip
    // Standard input, for the answers of a batch, and what was read of it past the last line.
    std::optional<ReadOnlyFile> input_;
    std::string inputLeft_;
    bool inputEnded_ = false;
};

ExitStatus ProductionSession::Run() {
    s_.Pages().SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed = s_.OpenWritten(s_.Options().Files.front())) {
        return *failed;
    }
    const CliOptions& options = s_.Options();
    ProductionSettings settings;
    settings.Stamp = {options.Serial, options.Checksum};
    settings.Job = s_.WriteJob();
    settings.Serials = {options.SerialFile, options.SerialStart.value_or(0),
                        options.SerialStep.value_or(1)};
    settings.LogFile = options.Log.value_or(std::string());
    ProductionStart started =
        ProductionRun::Start(s_.Chip(), PageBytes(s_.Pages().ActivePage(), s_.Chip().ChipSize),
                             std::move(settings), s_.Environment().PauseClock);
    if (started.Refused) {
        return TellRefusal(started.Refused, false);
    }
    ProductionRun& run = *started.Run;
    MakeStations();
    for (;;) {
        ConnectStations();
        const RoundOutcome outcome = run.Round(stations_);
        if (bar_) {
            bar_->Finish(false);
            bar_.reset();
        }
        if (outcome.Refused) {
            const ExitStatus refused = TellRefusal(outcome.Refused, true);
            firstFailure_ = firstFailure_.value_or(refused);
            break;
        }
        TellChips(outcome);
        CloseLinksInDoubt(outcome);
        // A log that cannot be written ends the run: a chip would go unrecorded.
        if (!batch_ || s_.StopRequested() || fileFault_ || Ask() != Answer::Next) {
            break;
        }
    }
    CloseLinks();
    if (batch_) {
        BatchSummary(run);
    }
    return FinalStatus();
}

void ProductionSession::MakeStations() {
    const std::vector<std::string>& ports = s_.Options().Port;
    ports_.resize(ports.size());
    stations_.resize(ports.size());
    for (std::size_t k = 0; k < ports.size(); ++k) {
        stations_[k].Port = ports[k];
        if (ports.size() == 1) {
            stations_[k].Events = s_.BarEvents(bar_, {});
        } else {
            const StopRequest* stop = s_.Environment().Stop;
            stations_[k].Events.Cancel = stop != nullptr ? &stop->Flag : nullptr;
        }
    }
}

void ProductionSession::ConnectStations() {
    for (std::size_t k = 0; k < stations_.size(); ++k) {
        if (stations_[k].Bus == nullptr &&
            s_.ConnectPort(ports_[k], s_.Options().Port[k], s_.PortPaths()[k])) {
            stations_[k].Bus = ports_[k].Bus();
        }
    }
}

void ProductionSession::TellChips(const RoundOutcome& outcome) {
    const ChipJob writeJob = s_.WriteJob();
    const bool colour = s_.Environment().ErrIsTerminal;
    for (const ChipReport& chip : outcome.Chips) {
        if (chip.Ok()) {
            s_.Summary(ResultLine(chip, writeJob, colour));
        } else {
            s_.Err() << ResultLine(chip, writeJob, colour) << '\n';
        }
        interrupted_ = interrupted_ || (!chip.Ok() && s_.StopRequested());
        if (!chip.Ok() && !firstFailure_) {
            firstFailure_ = ChipStatus(chip);
        }
        if (!chip.LogStatus.Ok()) {
            s_.Fail(Fill(msg::LogRowLost, chip.ChipNumber, *s_.Options().Log,
                         chip.LogStatus.ErrorText));
            fileFault_ = true;
        }
    }
}

void ProductionSession::CloseLinksInDoubt(const RoundOutcome& outcome) {
    for (std::size_t k = 0; k < stations_.size() && k < outcome.Chips.size(); ++k) {
        if (stations_[k].Bus != nullptr && outcome.Chips[k].Job.LinkInDoubt()) {
            ports_[k].Close();
            stations_[k].Bus = nullptr;
        }
    }
}

void ProductionSession::CloseLinks() {
    for (PortBus& port : ports_) {
        port.Close();
    }
}

ExitStatus ProductionSession::FinalStatus() const {
    // A signal during a chip gives its status, as it does to write; one between chips ends the
    // batch as q does.
    if (interrupted_) {
        return s_.StopStatus();
    }
    if (firstFailure_) {
        return *firstFailure_;
    }
    // Every chip verified, but it is not recorded as it should be.
    return fileFault_ ? ExitStatus::FileError : ExitStatus::Done;
}

ExitStatus ProductionSession::TellRefusal(const RunRefused& refused, bool started) {
    const auto usage = [this](const std::string& text) { return s_.Usage(text); };
    const auto fileFault = [this](const std::string& text) {
        s_.Fail(text);
        return ExitStatus::FileError;
    };
    const std::string counter = s_.Options().SerialFile.value_or(std::string());
    switch (refused.Kind) {
    case RunRefusal::None:
        break;
    case RunRefusal::Range:
        return usage(RangePastChip(s_.Options(), s_.Chip()));
    case RunRefusal::Stamp:
        return usage(StampRefusal(s_.Options(), s_.Chip(), JobRange(s_.Chip(), s_.WriteJob())));
    case RunRefusal::SerialDoesNotFit:
    case RunRefusal::SerialsRunOut:
        // A first number is a bad setting; a later one ends a run that went well so far.
        if (!started) {
            return usage(SerialUnfit(s_.Options(), refused.Number));
        }
        s_.Fail(SerialUnfit(s_.Options(), refused.Number));
        return ExitStatus::UsageError;
    case RunRefusal::Counter:
        switch (refused.Counter) {
        case CounterFault::None:
        case CounterFault::CannotOpen:
            break;
        case CounterFault::InUse:
            return fileFault(Fill(msg::CounterInUse, counter));
        case CounterFault::NotANumber:
            return fileFault(Fill(msg::CounterNotANumber, counter));
        }
        return fileFault(Fill(msg::CounterCannotOpen, counter, refused.Detail));
    case RunRefusal::CounterNotAdvanced:
        return fileFault(Fill(msg::CounterNotAdvanced, counter, refused.Detail));
    case RunRefusal::StartLogged:
        return usage(Fill(msg::StartLogged, s_.Options().SerialStart.value_or(0),
                          s_.Options().Log.value_or(std::string()), refused.Number.value_or(0)));
    case RunRefusal::Log:
        return fileFault(
            Fill(msg::LogCannotOpen, s_.Options().Log.value_or(std::string()), refused.Detail));
    }
    return ExitStatus::Done;
}

ExitStatus ProductionSession::ChipStatus(const ChipReport& chip) const {
    switch (chip.Result) {
    case ChipResult::Verified:
    case ChipResult::Unverified:
        return ExitStatus::Done;
    case ChipResult::Differs:
        return ExitStatus::Differences;
    case ChipResult::LinkFailure:
        // A stop asked for while a reply was awaited gives the signal's status.
        return s_.StopRequested() ? s_.StopStatus() : ExitStatus::LinkFailure;
    case ChipResult::Cancelled:
        return s_.StopStatus();
    case ChipResult::NoBridge:
    case ChipResult::NoChip:
        return ExitStatus::LinkFailure;
    }
    return ExitStatus::LinkFailure;
}

std::optional<std::string> ProductionSession::ReadAnswer() {
    if (s_.Environment().In != nullptr) {
        std::string line;
        if (!std::getline(*s_.Environment().In, line)) {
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
        if (inputEnded_ || s_.StopRequested()) {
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
    if (inputLeft_.empty() || s_.StopRequested()) {
        return std::nullopt;
    }
    std::string line = std::move(inputLeft_);
    inputLeft_.clear();
    return line;
}

ProductionSession::Answer ProductionSession::Ask() {
    // Keys pressed on a terminal while the chips were written do not answer for the next one,
    // which the user has not put in yet.
    if (s_.Environment().In == nullptr && ::isatty(STDIN_FILENO) == 1) {
        ::tcflush(STDIN_FILENO, TCIFLUSH);
        inputLeft_.clear();
    }
    for (;;) {
        s_.Err() << msg::BatchPrompt << std::flush;
        std::optional<std::string> line = ReadAnswer();
        if (s_.StopRequested() || !line) {
            // The prompt's line is ended before the summary.
            s_.Err() << '\n';
            return s_.StopRequested() ? Answer::Stopped : Answer::End;
        }
        std::erase_if(*line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
        if (line->empty()) {
            return Answer::Next;
        }
        if (*line == "q" || *line == "Q") {
            return Answer::End;
        }
        s_.Err() << msg::BatchAnswerAgain << '\n';
    }
}

void ProductionSession::BatchSummary(const ProductionRun& run) {
    s_.Err() << Fill(msg::BatchSummary, run.ChipsOk(),
                     run.ChipsOk() == 1 ? msg::ChipWord : msg::ChipsWord, run.ChipsFailed())
             << '\n';
    if (!run.Serials()) {
        return;
    }
    const std::uint64_t step = s_.Options().SerialStep.value_or(1);
    s_.Err() << (run.NumbersOk().empty()
                     ? std::string(msg::SerialsUsedNone)
                     : Fill(msg::SerialsUsed, NumbersText(run.NumbersOk(), step)))
             << '\n';
    if (!run.NumbersFailed().empty()) {
        s_.Err() << Fill(msg::SerialsOfFailed, NumbersText(run.NumbersFailed(), step)) << '\n';
    }
}

} // namespace

ExitStatus RunProduction(Session& session, bool batch) {
    ProductionSession production(session, batch);
    return production.Run();
}

} // namespace kestrin::cli
