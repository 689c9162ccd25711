// One run of a kestrin-cli command: its options and streams, the chip and ports they name
// (checked), the pages the image goes to, the link to the bridge, and what every command does
// with them: connect, open an image, run a chip job with a progress bar, tell how it stopped.
#pragma once

#include <csignal>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CliArgs.h"
#include "CliMessages.h"
#include "CliPortBus.h"
#include "CliProgress.h"
#include "RunCli.h"
#include "bridge/BridgeLink.h"
#include "chips/ChipFile.h"
#include "dump/DumpPages.h"
#include "transfer/ChipJob.h"

namespace kestrin::cli {

// The tab the images go to.
inline constexpr int FileTab = 0;

// What a command takes from an image file besides a good image.
struct OpenRules {
    bool TakeEmpty = true;        // a file that puts no byte into the chip
    bool TakeBadChecksums = true; // an Intel HEX file with wrong checksums
    // The file is the one the command writes or verifies: the kind --format names, the range's
    // bytes alone, and Intel HEX text refused as a binary image its name alone makes it.
    bool Input = false;
    bool TakeMissing = false; // with a range: an Intel HEX file that leaves bytes of it out
};

class Session {
public:
    // Reads the chip files of the environment, telling each problem of theirs.
    Session(const CliOptions& options, std::ostream& out, std::ostream& err,
            const CliEnvironment& environment);

    // Checks the chip and port options and builds the blank pages; UsageError on a bad one.
    std::optional<ExitStatus> Prepare();

    const CliOptions& Options() const { return options_; }
    std::ostream& Out() const { return out_; }
    std::ostream& Err() const { return err_; }
    const CliEnvironment& Environment() const { return environment_; }
    const UserChips& UserKinds() const { return userChips_; }
    // The chip named and checked by Prepare; only for a command that takes one.
    const ChipParams& Chip() const { return *chip_; }
    // --range, once it was found to fit the chip.
    const std::optional<ByteRange>& Range() const { return range_; }
    DumpPages& Pages() { return pages_; }
    // The bus Connect made ready (a bridge's or an adapter's); Close ends it.
    I2cBus& Bus() { return *port_.Bus(); }
    void Close() { port_.Close(); }
    // The one port of a command that takes one (and the first of write and batch), and its
    // device path.
    const std::string& Port() const { return options_.Port.front(); }
    const std::string& PortPath() const {
        static const std::string none;
        return portPaths_.empty() ? none : portPaths_.front();
    }
    // The device path of each --port, in order.
    const std::vector<std::string>& PortPaths() const { return portPaths_; }

    // The write mode the options and the chip call for.
    WriteMode Mode() const {
        return options_.ByteMode || chip_->PageWriteAllowed == 0 ? WriteMode::Byte
                                                                 : WriteMode::Page;
    }
    // The write job of the options.
    ChipJob WriteJob() const;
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

    // Tells the usage error of the command and gives its status.
    ExitStatus Usage(const std::string& text) const;
    void Fail(const std::string& message) const {
        err_ << msg::ProgramName << ": " << message << '\n';
    }
    void Note(const std::string& message) const {
        if (!options_.Quiet) {
            err_ << msg::ProgramName << ": " << message << '\n';
        }
    }
    // On standard error, as the notes: an image may go to standard output under any of its
    // names (-, /dev/stdout, /dev/fd/1, a file it was redirected into).
    void Summary(const std::string& message) const {
        if (!options_.Quiet) {
            err_ << message << '\n';
        }
    }

    // Connects to the bridge, or opens the adapter, of the command's port; false after
    // reporting why not.
    bool Connect();
    // Makes bus ready on port (at path): a bridge connected and set up, or an I2C adapter
    // opened; false after reporting why not.
    bool ConnectPort(PortBus& bus, const std::string& port, const std::string& path);
    // Opens the file onto the active page; the exit status after reporting why not, also when
    // a stop was asked for meanwhile. For a write, a file that puts nothing into the chip is
    // refused (it would erase the chip), and so is an Intel HEX file with wrong checksums,
    // unless the options take them.
    std::optional<ExitStatus> Open(const std::string& fileName, OpenRules rules = {});
    // Opens the image that write and batch write into the chip, as the options take it.
    std::optional<ExitStatus> OpenWritten(const std::string& fileName) {
        return Open(fileName, {.TakeEmpty = options_.AllowEmpty,
                               .TakeBadChecksums = options_.IgnoreChecksums,
                               .Input = true,
                               .TakeMissing = options_.AllowEmpty});
    }
    // The events of a job on the main thread: a progress bar for each phase (kept in bar);
    // summary, when given, is called after each phase that ended Done.
    JobEvents BarEvents(std::optional<ProgressBar>& bar,
                        const std::function<void(const JobOutcome&)>& summary);
    // Runs the job on the active page (RunPageJob) with a progress bar for each phase; summary,
    // when given, is called after each phase that ended Done (the bar of that phase finished).
    JobOutcome RunJob(ChipJob job, const std::function<void(const JobOutcome&)>& summary = {});
    // Reports a job that did not end Done (what stopped where, why, and what that leaves
    // behind), closes the port and gives the exit status.
    ExitStatus JobStopped(const ChipJob& job, const JobOutcome& outcome);

private:
    // Connects link to the bridge on port (at path); false after reporting why not.
    bool ConnectLink(BridgeLink& link, const std::string& port, const std::string& path);
    bool ShowProgress() const { return environment_.ErrIsTerminal && !options_.Quiet; }

    const CliOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    const CliEnvironment& environment_;
    UserChips userChips_;                // the kinds of the chip files
    const ChipParams* chip_ = nullptr;   // chosen_, once a chip was named
    ChipParams chosen_;                  // the named kind at the bus address given
    std::vector<std::string> portPaths_; // of each --port, in order
    std::optional<ByteRange> range_;
    DumpPages pages_;
    PortBus port_;
};

} // namespace kestrin::cli
