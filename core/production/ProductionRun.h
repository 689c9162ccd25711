// A production run: the same image, each chip with its own serial number and checksum, written
// and verified on one bridge or on several at once, each chip recorded in a CSV log.
//
// The window's "Production run..." dialog and kestrin-cli's write and batch commands each start
// one ProductionRun (ProductionRun::Start, which gives the run or one refusal) and call Round
// once per chip (per set of chips, with several bridges); they only word its reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/Clock.h"
#include "files/FileStatus.h"
#include "production/SerialNumbers.h"
#include "production/Stamps.h"
#include "transfer/ChipJob.h"

namespace kestrin {

// One bridge (or adapter) of a round, with a chip on its bus.
struct Station {
    std::string Port;      // as the user named it: for the log and the result line
    I2cBus* Bus = nullptr; // ready for the job; none: the bridge or adapter could not be reached
    JobEvents Events;      // its progress and cancel; with several stations, on their threads
};

enum class ChipResult : std::uint8_t {
    Verified,   // written, read back and found equal
    Unverified, // written without a verify
    Differs,    // written, but read back different
    // The transfer stopped: no reply, a frame not sent, a stray byte; on an adapter the chip
    // stopped acknowledging, the address is held, the adapter refused or failed.
    LinkFailure,
    Cancelled, // stopped on request
    NoBridge,  // the station had no bridge: nothing was sent
    NoChip,    // on an adapter, nothing answered at the chip's address: nothing was written
};

// The log's word for the result: "OK", "UNVERIFIED", "DIFFERS", "LINK FAILURE", "CANCELLED",
// "NO BRIDGE", "NO CHIP".
[[nodiscard]] std::string_view ResultWord(ChipResult result);

struct ChipReport {
    std::int32_t ChipNumber = 0; // 1 for the run's first chip, counting every chip tried
    std::string Port;
    // The number stamped into this chip: taken before its first byte was sent, and never handed
    // out again, whatever the result.
    std::optional<std::uint64_t> Serial;
    ChipResult Result = ChipResult::NoBridge;
    JobOutcome Job;          // what the write job did
    std::uint32_t Crc32 = 0; // of the bytes the job writes, stamped (0 without a bridge)
    double Seconds = 0;      // from the job's start to its end
    std::string Time;        // when it ended, ISO 8601 in UTC ("2026-12-19T17:30:05Z")
    FileStatus LogStatus;    // the log row of this chip could not be appended
    bool Ok() const { return Result == ChipResult::Verified || Result == ChipResult::Unverified; }
};

// Why a run does not start, or a round writes nothing.
enum class RunRefusal : std::uint8_t {
    None,
    Range,              // the job's range does not fit the chip (FitOf)
    Stamp,              // the stamps do not fit the chip or the write (Stamp: CheckStamps)
    SerialDoesNotFit,   // Number does not fit in the serial field
    SerialsRunOut,      // no number is left (past 64 bits)
    Counter,            // the counter file cannot be used (Counter, Detail)
    CounterNotAdvanced, // the counter file could not be advanced past the round's numbers
    StartLogged,        // the start is at or below Number, which the log already records
    Log,                // the log cannot be opened (Detail)
};

struct RunRefused {
    RunRefusal Kind = RunRefusal::None;
    StampFault Stamp = StampFault::None;
    std::optional<std::uint64_t> Number{};
    CounterFault Counter = CounterFault::None;
    std::string Detail{}; // the system's reason
    explicit operator bool() const { return Kind != RunRefusal::None; }
};

struct RoundOutcome {
    // SerialDoesNotFit, SerialsRunOut or CounterNotAdvanced: nothing was written and no number
    // taken.
    RunRefused Refused;
    std::vector<ChipReport> Chips; // in station order
};

// Where the serial numbers come from, with a serial stamp.
struct SerialSource {
    std::optional<std::string> CounterFile; // from this counter file, or (none) from Start
    std::uint64_t Start = 1;
    std::uint64_t Step = 1;
};

struct ProductionSettings {
    Stamps Stamp;
    // A write (with its mode, range, changed-only, verify and read-ahead).
    ChipJob Job = JobOf(JobKind::Write);
    SerialSource Serials;
    std::string LogFile; // empty: no log
    // A start counted from Serials.Start at or below a serial number the log already records
    // is refused (StartLogged).
    bool StartAfterLog = false;
};

// The log's first line: "time,chip,port,serial,result,crc32,seconds".
[[nodiscard]] std::string_view LogHeader();
// A CRC-32 as the log and the result lines give it: 8 uppercase hexadecimal digits.
[[nodiscard]] std::string Crc32Text(std::uint32_t crc);
// Seconds with two decimals.
[[nodiscard]] std::string SecondsText(double seconds);
// One chip's row, RFC 4180 quoting where a field needs it, without the line break.
[[nodiscard]] std::string LogRow(const ChipReport& chip);
// Appends a line to the log, whole or not at all, the header first when the file is new or
// empty, on a line of its own when the file does not end with a line break; the line is on the
// disk when it returns Done.
FileStatus AppendLogLine(const std::string& fileName, std::string_view line);
// The highest serial number the log's rows record; none without a file or a numbered row.
[[nodiscard]] std::optional<std::uint64_t> HighestLoggedSerial(const std::string& fileName);

class ProductionRun;

// A run started, or why not (Run none).
struct ProductionStart {
    std::unique_ptr<ProductionRun> Run;
    RunRefused Refused;
};

class ProductionRun {
public:
    // The one way to start a run: the chip, the image, and the settings (the write, the stamps,
    // where the numbers come from, the log). Refused, in this order, for a range that does not
    // fit, stamps that cannot be applied, a counter file that cannot be used, a first number
    // that does not fit or is not there, a start the log records (with StartAfterLog), and a
    // log that cannot be opened; then nothing was written anywhere. A new or empty log gets its
    // header.
    [[nodiscard]] static ProductionStart Start(const ChipParams& chip,
                                               std::vector<std::uint8_t> image,
                                               ProductionSettings settings, Clock& clock);

    // Writes and verifies one chip on each station, at once (one thread a station when there are
    // several): takes a number for each station with a bridge (a counter file is advanced past
    // them, on the disk, before anything is sent; taken is called then), stamps a copy of the
    // image, runs the write job, then appends the log rows, in station order. A round whose
    // numbers do not fit their field or cannot be taken writes nothing.
    RoundOutcome Round(std::span<Station> stations, const std::function<void()>& taken = {});

    const ChipParams& Chip() const { return chip_; }
    const ProductionSettings& Settings() const { return settings_; }
    const std::optional<SerialNumbers>& Serials() const { return serials_; }
    std::int32_t ChipsTried() const { return tried_; }
    std::int32_t ChipsOk() const { return ok_; }
    std::int32_t ChipsFailed() const { return tried_ - ok_; }
    // The numbers stamped into chips written well, and into chips that failed, in the order
    // they were taken.
    const std::vector<std::uint64_t>& NumbersOk() const { return numbersOk_; }
    const std::vector<std::uint64_t>& NumbersFailed() const { return numbersFailed_; }

private:
    ProductionRun(const ChipParams& chip, std::vector<std::uint8_t> image,
                  ProductionSettings settings, std::optional<SerialNumbers> serials, Clock& clock);

    ChipParams chip_;
    std::vector<std::uint8_t> image_;
    ProductionSettings settings_;
    std::optional<SerialNumbers> serials_;
    Clock& clock_;
    std::int32_t tried_ = 0;
    std::int32_t ok_ = 0;
    std::vector<std::uint64_t> numbersOk_;
    std::vector<std::uint64_t> numbersFailed_;
};

} // namespace kestrin
