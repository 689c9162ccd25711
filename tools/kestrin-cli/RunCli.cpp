/*
 * Turns a command line into the run of one command and its exit status. RunCli answers help,
 * version and usage errors by itself; otherwise it builds a Session, which RunCommand prepares and
 * passes to the function that CommandRunners holds for the command. Commands that read an image
 * file open it before they connect, so a file that cannot be used ends them before the port is
 * touched. A job that does not end Done goes to JobStopped, which gives the status; the others
 * close the session and then judge what the job found.
 */
#include "RunCli.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliImages.h"
#include "CliMessages.h"
#include "CliOutcomeText.h"
#include "CliProduction.h"
#include "CliScan.h"
#include "CliSession.h"
#include "CliText.h"
#include "KestrinVersion.h"
#include "bridge/PortNames.h"
#include "chips/SmallerChip.h"
#include "dump/DumpPages.h"

namespace kestrin::cli {

namespace {

// Least widths of the columns in the chips list. Padding never cuts, so a longer name pushes the
// rest of its own line to the right.
constexpr std::size_t ChipNameWidth = 12;
constexpr std::size_t ChipSizeWidth = 6;
constexpr std::size_t PageSizeWidth = 3;
// Verify lists this many differences at most.
constexpr std::size_t ListedDifferences = 16;

// The first ListedDifferences of differences, one a line, as line gives them.
template <typename Line>
void ListFirst(std::ostream& out, const std::vector<ByteDifference>& differences,
               const Line& line) {
    // The callers print the full count first: with 40 differences the heading says 40 and 16 lines
    // follow; with 3, all 3 are listed.
    const std::size_t listed = std::min(differences.size(), ListedDifferences);
    for (std::size_t k = 0; k < listed; ++k) {
        out << line(differences[k]) << '\n';
    }
}

// The outcome of a verify (of the active page, the image of fileName) that ended Done: Done
// when they agree, Differences after listing them.
ExitStatus VerifyOutcome(Session& s, const JobOutcome& outcome, const std::string& fileName) {
    if (outcome.Differences.empty()) {
        s.Summary(Fill(msg::VerifyMatch, s.Chip().ChipName, s.Port(), fileName, s.Bytes()));
        return ExitStatus::Done;
    }
    s.Out() << Fill(msg::VerifyDiffer, outcome.Differences.size(), fileName) << '\n';
    ListFirst(s.Out(), outcome.Differences, [](const ByteDifference& d) {
        // The address goes through an unsigned type, so that widening it to HexNumber's 64 bits
        // adds zeros and never copies of a sign bit.
        return Fill(msg::VerifyDifference,
                    HexNumber(static_cast<std::uint32_t>(d.Address), AddressDigits),
                    HexNumber(d.Expected, ByteDigits), HexNumber(d.Read, ByteDigits));
    });
    return ExitStatus::Differences;
}

// The outcome of a blank check that ended Done: Done, or Differences after listing the bytes
// that are not FF.
ExitStatus BlankOutcome(Session& s, const JobOutcome& compared) {
    if (compared.Differences.empty()) {
        s.Summary(Fill(msg::BlankChip, s.Chip().ChipName, s.Port(), s.Bytes()));
        return ExitStatus::Done;
    }
    s.Out() << Fill(msg::NotBlank, compared.Differences.size(), s.Chip().ChipName, s.Port())
            << '\n';
    ListFirst(s.Out(), compared.Differences, [](const ByteDifference& d) {
        // Only the byte read is shown, since the expected value is FF on each line.
        return Fill(msg::NotBlankByte,
                    HexNumber(static_cast<std::uint32_t>(d.Address), AddressDigits),
                    HexNumber(d.Read, ByteDigits));
    });
    return ExitStatus::Differences;
}

ExitStatus ListChips(Session& s) {
    // Collects pointers only; the lines stay with the catalogue and the session. The user's own
    // kinds follow the built-in ones.
    std::vector<const CatalogueLine*> lines(CatalogueChips().begin(), CatalogueChips().end());
    for (const CatalogueLine& line : s.UserKinds().Lines()) {
        lines.push_back(&line);
    }
    for (const CatalogueLine* line : lines) {
        const ChipParams& c = line->Chip;
        s.Out() << Fill(msg::ChipLine, PadRight(std::string(c.ChipName), ChipNameWidth),
                        PadLeft(Text(c.ChipSize), ChipSizeWidth), AddrBytes(c),
                        AddrBytes(c) == 1 ? msg::AddressByte : msg::AddressBytes,
                        PadLeft(Text(c.PageSize), PageSizeWidth), BlockCount(c),
                        BlockCount(c) == 1 ? msg::Block : msg::Blocks,
                        c.PageWriteAllowed == 1 ? msg::Yes : msg::No)
                << '\n';
    }
    return ExitStatus::Done;
}

// Finding no port is no failure: nothing is printed and the status is Done.
ExitStatus ListPorts(Session& s) {
    for (const std::string& port : PortList(s.Environment().DevDir, s.Environment().SysDir)) {
        s.Out() << port << '\n';
    }
    return ExitStatus::Done;
}

// Reads the chip into the active page and saves the page only after the job has ended Done, so a
// transfer that fails or is stopped does not get as far as SaveImage. Output is dereferenced
// without a check: the options must hold it before this runs.
ExitStatus ReadChip(Session& s) {
    const std::string& fileName = *s.Options().Output;
    // A format given on the command line wins; the file name decides only without one.
    const FileKind kind = s.Options().Format.value_or(KindForName(fileName));
    s.Pages().SetTabIndex(FileTab);
    if (!s.Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::Read);
    if (const JobOutcome outcome = s.RunJob(job); outcome.Result != TransferResult::Done) {
        return s.JobStopped(job, outcome);
    }
    // The chip's part is over here: saving works from the page alone.
    s.Close();
    // A stop asked for after the last byte still keeps the output as it was.
    if (s.StopRequested()) {
        return s.StopStatus();
    }
    // A range is saved alone.
    if (const std::string failed =
            s.Range() ? SaveImageRange(s.Pages().ActivePage(), s.Range()->First, s.Range()->Last,
                                       fileName, kind)
                      : SaveImage(s.Pages().ActivePage(), s.Chip(), fileName, kind);
        !failed.empty()) {
        // Both save functions return the error text, and an empty string for success.
        s.Fail(failed);
        return ExitStatus::FileError;
    }
    s.Summary(
        Fill(msg::ReadDone, s.Bytes(), s.Chip().ChipName, s.Port(), fileName, KindName(kind)));
    // No guess is made from a range: it covers only part of the chip, while the guess looks at the
    // page over the whole chip size.
    if (const std::optional<SmallerChipGuess> guess =
            s.Range() ? std::nullopt
                      : GuessSmallerChip(s.Chip(),
                                         PageBytes(s.Pages().ActivePage(), s.Chip().ChipSize))) {
        std::string kinds;
        for (const ChipParams* k : guess->Kinds) {
            // The separator goes before each name but the first, so two kinds read "A or B" and
            // one stands alone.
            kinds += (kinds.empty() ? "" : " or ") + std::string(k->ChipName);
        }
        s.Note(
            Fill(msg::NoteSmallerChip, s.Chip().ChipSize, guess->Period, kinds, s.Chip().ChipName));
    }
    return ExitStatus::Done;
}

// Writes one file to one chip. Several ports, or any of Serial, Checksum and Log, make it a
// production run instead, which takes over before this function opens a file or connects.
ExitStatus WriteChip(Session& s) {
    if (s.Options().Port.size() > 1 || s.Options().Serial || s.Options().Checksum ||
        s.Options().Log) {
        return RunProduction(s, false);
    }
    const std::string& fileName = s.Options().Files.front();
    const WriteMode mode = s.Mode();
    s.Pages().SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed = s.OpenWritten(fileName)) {
        return *failed;
    }
    if (!s.Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = s.WriteJob();
    // The views point at message constants, and the lambdas below use modeName by reference, which
    // holds because RunJob is called while it is in scope.
    const std::string_view modeName =
        mode == WriteMode::Page ? msg::PageModeName : msg::ByteModeName;
    // Shared by the two ways a changed-only write can end: after a write phase, from the callback
    // below, or without one, after the job. Written counts the transactions sent, so it is not the
    // size of the image.
    const auto changedSummary = [&](const JobOutcome& sofar) {
        s.Summary(Fill(msg::WroteChanged, sofar.Written, TransactionsWord(mode, sofar.Written),
                       fileName, s.Chip().ChipName, s.Port(), modeName));
    };
    // Tells of the write as its own step, before the job's final outcome is known: when a later
    // check finds differences or stops, the summary of the write has been given already.
    const JobOutcome outcome = s.RunJob(job, [&](const JobOutcome& sofar) {
        if (sofar.Phase != JobPhase::Write) {
            return;
        }
        if (job.ChangedOnly) {
            changedSummary(sofar);
        } else {
            s.Summary(
                Fill(msg::WriteDone, s.Bytes(), fileName, s.Chip().ChipName, s.Port(), modeName));
        }
    });
    if (outcome.Result != TransferResult::Done) {
        // Comes before the changed-only test below, so a job that stopped in its Read phase is not
        // told as a chip that matched.
        return s.JobStopped(job, outcome);
    }
    // The chip matched the image already: no write phase told it.
    if (job.ChangedOnly && outcome.Phase == JobPhase::Read) {
        changedSummary(outcome);
    }
    s.Close();
    // The bridge never tells whether a chip took a byte: only reading it back does.
    return outcome.Checked ? VerifyOutcome(s, outcome, fileName) : ExitStatus::Done;
}

// Compares the chip with a file. A job that ended Done has only finished comparing; whether the
// two agree is decided by VerifyOutcome from the list of differences.
ExitStatus VerifyChip(Session& s) {
    const std::string& fileName = s.Options().Files.front();
    s.Pages().SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed = s.Open(fileName, {.Input = true})) {
        return *failed;
    }
    if (!s.Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::Verify);
    const JobOutcome outcome = s.RunJob(job);
    if (outcome.Result != TransferResult::Done) {
        return s.JobStopped(job, outcome);
    }
    s.Close();
    return VerifyOutcome(s, outcome, fileName);
}

// Erases the chip and, unless NoVerify is set, has the job check it afterwards. The option is
// negative and JobOf's argument positive, hence the negation. Checked in the outcome then chooses
// between the blank report and a plain Done.
ExitStatus EraseChip(Session& s) {
    const WriteMode mode = s.Mode();
    if (!s.Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::Erase, mode, !s.Options().NoVerify);
    const JobOutcome outcome = s.RunJob(job, [&](const JobOutcome& sofar) {
        if (sofar.Phase == JobPhase::Erase) {
            s.Summary(Fill(msg::EraseDone, s.Chip().ChipName, s.Port(),
                           mode == WriteMode::Page ? msg::PageModeName : msg::ByteModeName));
        }
    });
    if (outcome.Result != TransferResult::Done) {
        return s.JobStopped(job, outcome);
    }
    s.Close();
    return outcome.Checked ? BlankOutcome(s, outcome) : ExitStatus::Done;
}

// Shares BlankOutcome with the erase command, so both report leftover bytes alike and end with
// Differences for them.
ExitStatus CheckBlank(Session& s) {
    if (!s.Connect()) {
        return ExitStatus::LinkFailure;
    }
    const ChipJob job = JobOf(JobKind::BlankCheck);
    const JobOutcome outcome = s.RunJob(job);
    if (outcome.Result != TransferResult::Done) {
        return s.JobStopped(job, outcome);
    }
    s.Close();
    return BlankOutcome(s, outcome);
}

// Works on files alone and never connects. The input passes through the active page, and Format
// applies to the output, Files[1]; both entries must exist, as the indexing does not check.
ExitStatus ConvertImage(Session& s) {
    const std::string& in = s.Options().Files[0];
    const std::string& out = s.Options().Files[1];
    const FileKind kind = s.Options().Format.value_or(KindForName(out));
    s.Pages().SetTabIndex(FileTab);
    if (const std::optional<ExitStatus> failed = s.Open(in)) {
        return *failed;
    }
    if (const std::string failed = SaveImage(s.Pages().ActivePage(), s.Chip(), out, kind);
        !failed.empty()) {
        s.Fail(failed);
        return ExitStatus::FileError;
    }
    s.Summary(Fill(msg::ConvertDone, in, out, KindName(kind), s.Chip().ChipSize));
    return ExitStatus::Done;
}

// The flag is the only difference from the production run that WriteChip starts, which passes
// false.
ExitStatus RunBatch(Session& s) {
    return RunProduction(s, true);
}

// Does not call Connect: the port's name and path go to RunScan, which also gets the streams and
// the environment.
ExitStatus ScanPort(Session& s) {
    return RunScan(s.Port(), s.PortPath(), s.Out(), s.Err(), s.Environment());
}

// Address is passed on as the options hold it.
ExitStatus DetectChip(Session& s) {
    return RunDetect(s.Port(), s.PortPath(), s.Options().Address, s.Out(), s.Err(),
                     s.Environment());
}

// What runs each command, once its options were checked.
struct CommandRunner {
    Command Cmd;
    // A plain function pointer, so the table below can be constexpr.
    ExitStatus (*Run)(Session&);
};

// Searched by command, so the order of the entries has no meaning. A new command needs an entry
// here, or RunCommand ends it with UsageError.
constexpr std::array CommandRunners{
    CommandRunner{Command::Chips, ListChips},   CommandRunner{Command::Ports, ListPorts},
    CommandRunner{Command::Read, ReadChip},     CommandRunner{Command::Write, WriteChip},
    CommandRunner{Command::Verify, VerifyChip}, CommandRunner{Command::Erase, EraseChip},
    CommandRunner{Command::Blank, CheckBlank},  CommandRunner{Command::Convert, ConvertImage},
    CommandRunner{Command::Batch, RunBatch},    CommandRunner{Command::Scan, ScanPort},
    CommandRunner{Command::Detect, DetectChip},
};

// Prepare comes first for each command; a status from it ends the run before any runner is called.
ExitStatus RunCommand(Session& session) {
    if (const std::optional<ExitStatus> failed = session.Prepare()) {
        return *failed;
    }
    for (const CommandRunner& runner : CommandRunners) {
        if (runner.Cmd == session.Options().Cmd) {
            return runner.Run(session);
        }
    }
    return ExitStatus::UsageError;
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
    // Answered before a Session exists, so help for a command needs no port, file or valid chip.
    if (parsed.Options.Help) {
        out << CommandHelp(parsed.Options.Cmd);
        return ExitStatus::Done;
    }
    // parsed is declared before the session and so outlives it, along with the options handed over
    // here.
    Session session(parsed.Options, out, err, environment);
    return RunCommand(session);
}

} // namespace kestrin::cli
