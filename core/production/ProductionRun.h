// A production run: the same image, each chip with its own serial number and checksum, written
// and verified on one bridge or on several at once, each chip recorded in a CSV log.
//
// The window's "Production run..." dialog and kestrin-cli's write and batch commands each build
// one ProductionRun and call Round once per chip (per set of chips, with several bridges); they
// only word its reports.
#pragma once

#include <cstdint>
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

// One bridge of a round, with a chip on its bus.
struct Station {
    std::string Port;           // as the user named it: for the log and the result line
    BridgeLink* Link = nullptr; // connected; none: the bridge could not be reached
    JobEvents Events;           // its progress and cancel; with several stations, on their threads
};

enum class ChipResult : std::uint8_t {
    Verified,    // written, read back and found equal
    Unverified,  // written without a verify
    Differs,     // written, but read back different
    LinkFailure, // the transfer stopped (no reply, a frame not sent, a stray byte)
    Cancelled,   // stopped on request
    NoBridge,    // the station had no bridge: nothing was sent
};

// The log's word for the result: "OK", "UNVERIFIED", "DIFFERS", "LINK FAILURE", "CANCELLED",
// "NO BRIDGE".
[[nodiscard]] std::string_view ResultWord(ChipResult result);

struct ChipReport {
    std::int32_t ChipNumber = 0; // 1 for the run's first chip, counting every chip tried
    std::string Port;
    std::optional<std::uint64_t> Serial; // the number stamped into this chip
    ChipResult Result = ChipResult::NoBridge;
    JobOutcome Job;          // what the write job did
    std::uint32_t Crc32 = 0; // of the bytes the job writes, stamped (0 without a bridge)
    double Seconds = 0;      // from the job's start to its end
    std::string Time;        // when it ended, ISO 8601 in UTC ("2026-12-19T17:30:05Z")
    // The counter file could not be advanced after this chip: its number would come again, so
    // the caller ends the run.
    FileStatus CounterStatus;
    FileStatus LogStatus; // the log row of this chip could not be appended
    bool Ok() const { return Result == ChipResult::Verified || Result == ChipResult::Unverified; }
};

struct RoundOutcome {
    // The job's range does not fit the chip (FitOf): nothing was written.
    bool RangeRefused = false;
    // The stamps do not fit the chip or the write (CheckStamps): nothing was written.
    StampFault StampRefused = StampFault::None;
    // A number the round would have stamped does not fit in the serial field (UnfitNumber), or
    // the numbers ran out (no UnfitNumber): nothing was written, and the numbers went back.
    bool SerialRefused = false;
    std::optional<std::uint64_t> UnfitNumber;
    std::vector<ChipReport> Chips; // in station order
};

struct ProductionSettings {
    Stamps Stamp;
    // A write (with its mode, range, changed-only, verify and read-ahead). A counter file is
    // advanced only for a verified chip: without Check its numbers are never used.
    ChipJob Job = JobOf(JobKind::Write);
    std::string LogFile; // empty: no log
};

// The log's first line: "time,chip,port,serial,result,crc32,seconds".
[[nodiscard]] std::string_view LogHeader();
// A CRC-32 as the log and the result lines give it: 8 uppercase hexadecimal digits.
[[nodiscard]] std::string Crc32Text(std::uint32_t crc);
// Seconds with two decimals.
[[nodiscard]] std::string SecondsText(double seconds);
// One chip's row, RFC 4180 quoting where a field needs it, without the line break.
[[nodiscard]] std::string LogRow(const ChipReport& chip);
// Appends a line to the log, the header first when the file is new or empty; the line is on
// the disk when it returns Done.
FileStatus AppendLogLine(const std::string& fileName, std::string_view line);

class ProductionRun {
public:
    // serials: none when the stamps have no serial field.
    ProductionRun(const ChipParams& chip, std::vector<std::uint8_t> image,
                  ProductionSettings settings, std::optional<SerialNumbers> serials, Clock& clock);

    // Before the first chip: whether the log can be written (its header is written into a new
    // or empty log).
    FileStatus OpenLog();

    // Writes and verifies one chip on each station, at once (one thread a station when there are
    // several): takes a number for each, stamps a copy of the image, runs the write job, then
    // uses or gives back the numbers and appends the log rows, in station order.
    RoundOutcome Round(std::span<Station> stations);

    const ChipParams& Chip() const { return chip_; }
    const ProductionSettings& Settings() const { return settings_; }
    const std::optional<SerialNumbers>& Serials() const { return serials_; }
    std::int32_t ChipsTried() const { return tried_; }
    std::int32_t ChipsOk() const { return ok_; }
    std::int32_t ChipsFailed() const { return tried_ - ok_; }

private:
    ChipParams chip_;
    std::vector<std::uint8_t> image_;
    PageText imagePage_; // the image as a page, built once: each chip's page is a copy of it
    ProductionSettings settings_;
    std::optional<SerialNumbers> serials_;
    Clock& clock_;
    std::int32_t tried_ = 0;
    std::int32_t ok_ = 0;
};

} // namespace kestrin
