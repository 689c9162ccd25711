/*
 * Writes stamped copies of one image to chips and records the outcome of every chip in a CSV log.
 * Start checks the settings from the job's range through to the log and hands out a run only when
 * all of them pass; Round then settles the serial numbers, runs the jobs, on threads when there
 * are several stations, and goes back to the calling thread to count and log. The image, settings
 * and clock are shared by those threads, while each thread fills its own report. The log helpers
 * depend on one column order: LogRow writes it, the header names it and HighestLoggedSerial reads
 * the serial back from it.
 */
#include "production/ProductionRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <thread>
#include <utility>

#include "dump/DumpPages.h"
#include "files/FileIo.h"

namespace kestrin {

namespace {

constexpr std::string_view Header = "time,chip,port,serial,result,crc32,seconds";
constexpr char LineBreak = '\n';
constexpr char FieldSeparator = ',';
constexpr char Quote = '"';
constexpr std::string_view NeedsQuotes = ",\"\r\n";
constexpr std::string_view TimeFormat = "%Y-%m-%dT%H:%M:%SZ";
// The sizeof counts the terminating null too: 20 characters and the null make 21, just what
// strftime needs to succeed.
constexpr std::size_t TimeLength = sizeof "2026-12-19T17:30:05Z";

struct ResultName {
    ChipResult Result;
    std::string_view Word;
};

constexpr ResultName ResultWords[] = {
    {ChipResult::Verified, "OK"},         {ChipResult::Unverified, "UNVERIFIED"},
    {ChipResult::Differs, "DIFFERS"},     {ChipResult::LinkFailure, "LINK FAILURE"},
    {ChipResult::Cancelled, "CANCELLED"}, {ChipResult::NoBridge, "NO BRIDGE"},
    {ChipResult::NoChip, "NO CHIP"},
};

// Quotes a field only when it holds a separator, quote or line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c".
std::string Field(std::string_view text) {
    if (text.find_first_of(NeedsQuotes) == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted(1, Quote);
    for (const char c : text) {
        quoted += c;
        if (c == Quote) {
            quoted += Quote;
        }
    }
    return quoted + Quote;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[TimeLength] = {};
    std::strftime(text, sizeof text, TimeFormat.data(), &utc);
    return text;
}

// Reads errno, so it must be called before any other system call can change it.
FileStatus Failure(FileResult result) {
    return {result, std::strerror(errno)};
}

// The file's last byte, when it can be read.
std::optional<char> LastByte(const std::string& fileName, off_t size) {
    // A descriptor of its own, because the one that appends is write-only and cannot be read from.
    // The caller has ruled out an empty file, so size - 1 is never negative.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    char last = 0;
    const bool read = ::pread(fd, &last, 1, size - 1) == 1;
    ::close(fd);
    return read ? std::optional<char>(last) : std::nullopt;
}

// The fields of a log row, RFC 4180 quoting undone.
std::vector<std::string> RowFields(std::string_view row) {
    // Starts with one empty field, so an empty row yields one field rather than none.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t k = 0; k < row.size(); ++k) {
        const char c = row[k];
        // A doubled quote inside quotes stands for one quote and must be tested before the single
        // quote, which would end the quoting. The row x,"a""b,c",y gives x, then a"b,c, then y:
        // the comma inside the quotes does not split.
        if (quoted && c == Quote && k + 1 < row.size() && row[k + 1] == Quote) {
            fields.back() += Quote;
            ++k;
        } else if (c == Quote) {
            quoted = !quoted;
        } else if (c == FieldSeparator && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The transfer's end is judged first, and the comparison counts only after Done. The switch has no
// default, so a TransferResult added later without a case here would fall through and be reported
// as if it were Done.
ChipResult ResultOf(const JobOutcome& job) {
    switch (job.Result) {
    case TransferResult::Done:
        break;
    case TransferResult::Cancelled:
        return ChipResult::Cancelled;
    case TransferResult::NoChip:
        return ChipResult::NoChip;
    case TransferResult::SendFailed:
    case TransferResult::ReceiveFailed:
    case TransferResult::TrailingReply:
    case TransferResult::NotAcknowledged:
    case TransferResult::Held:
    case TransferResult::Refused:
    case TransferResult::BusFailed:
        return ChipResult::LinkFailure;
    }
    if (!job.Checked) {
        return ChipResult::Unverified;
    }
    return job.Differences.empty() ? ChipResult::Verified : ChipResult::Differs;
}

} // namespace

std::string_view ResultWord(ChipResult result) {
    for (const ResultName& r : ResultWords) {
        if (r.Result == result) {
            return r.Word;
        }
    }
    // Reached only for a value missing from ResultWords; a new ChipResult needs its row there, or
    // the log gets an empty result.
    return {};
}

std::string_view LogHeader() {
    return Header;
}

std::string Crc32Text(std::uint32_t crc) {
    // Eight digits and the null. Smaller values are padded with zeros, so 0x1A2B gives 00001A2B.
    char text[sizeof "FFFFFFFF"] = {};
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

std::string SecondsText(double seconds) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// The fields must stay in the order of Header, with the serial fourth, since HighestLoggedSerial
// finds it by position. A missing serial or CRC-32 leaves its field empty but keeps its comma, so
// later columns do not shift.
std::string LogRow(const ChipReport& chip) {
    // Nothing was written without a bridge: no CRC-32 to give.
    const bool written = chip.Result != ChipResult::NoBridge;
    std::string row = Field(chip.Time);
    for (const std::string& field :
         {std::to_string(chip.ChipNumber), Field(chip.Port),
          chip.Serial ? std::to_string(*chip.Serial) : std::string(),
          std::string(ResultWord(chip.Result)), written ? Crc32Text(chip.Crc32) : std::string(),
          SecondsText(chip.Seconds)}) {
        row += FieldSeparator + field;
    }
    return row;
}

// Opens the log for appending (never waiting for a FIFO's reader) and writes the line, after
// the header when the file is new or empty, or after a line break when the file does not end
// with one (a row cut short before); an empty line writes only that header. A regular file is
// locked meanwhile, so that two runs sharing a log never interleave, and a write cut short (a
// full disk) is taken back: the row goes in whole or not at all.
FileStatus AppendLogLine(const std::string& fileName, std::string_view line) {
    const int fd =
        ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        return Failure(FileResult::CannotCreate);
    }
    // Whether the file is regular decides the rest: a pipe or a terminal gets no lock, header,
    // added line break, sync or truncation.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size is read again once the lock is held, because another run may have appended while
    // this one waited. The header, the line break and the truncation below all rely on that size.
    if (regular && (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0)) {
        FileStatus failed = Failure(FileResult::WriteError);
        ::close(fd);
        return failed;
    }
    std::string text;
    if (regular && st.st_size == 0) {
        text = std::string(Header) + LineBreak;
    } else if (regular && !line.empty() &&
               LastByte(fileName, st.st_size).value_or(LineBreak) != LineBreak) {
        // If the last byte could not be read, it is taken to be a line break and nothing is added
        // here.
        text += LineBreak;
    }
    if (!line.empty()) {
        text += std::string(line) + LineBreak;
    }
    // One write a row, on the disk before the next chip.
    bool written = ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND) == 0;
    // Clearing O_NONBLOCK first lets the write wait for a slow reader instead of failing with
    // EAGAIN. WriteAll returns its error number, which goes into errno for Failure to pick up.
    if (const int error = written ? WriteAll(fd, text) : 0; error != 0) {
        errno = error;
        written = false;
    }
    written = written && (!regular || ::fsync(fd) == 0);
    // The status is built before the truncation, whose own calls could overwrite errno.
    FileStatus status = written ? FileStatus{} : Failure(FileResult::WriteError);
    // Cuts back to the size seen under the lock, which removes this call's bytes and no row of
    // another run that takes the same lock.
    if (!written && regular && ::ftruncate(fd, st.st_size) == 0) {
        (void)::fsync(fd);
    }
    if (::close(fd) != 0 && written) {
        status = Failure(FileResult::WriteError);
    }
    return status;
}

// Counts rows of every result, since a number used on a failed chip is spent as well. An
// unreadable log and a log without numbers both give nothing, so the caller cannot tell them
// apart.
std::optional<std::uint64_t> HighestLoggedSerial(const std::string& fileName) {
    std::string text;
    if (!ReadWholeFile(fileName, text, true).Ok()) {
        return std::nullopt;
    }
    // Zero-based position of the serial in Header: time 0, chip 1, port 2, serial 3.
    constexpr std::size_t SerialField = 3;
    std::optional<std::uint64_t> highest;
    std::istringstream lines(text);
    for (std::string row; std::getline(lines, row);) {
        // getline removes only the line feed, so a log saved with CRLF line ends would keep a
        // carriage return in its last field.
        if (!row.empty() && row.back() == '\r') {
            row.pop_back();
        }
        const std::vector<std::string> fields = RowFields(row);
        if (fields.size() <= SerialField) {
            continue;
        }
        const std::optional<std::uint64_t> serial = NumberOf<std::uint64_t>(fields[SerialField]);
        if (serial && (!highest || *serial > *highest)) {
            highest = serial;
        }
    }
    return highest;
}

ProductionStart ProductionRun::Start(const ChipParams& chip, std::vector<std::uint8_t> image,
                                     ProductionSettings settings, Clock& clock) {
    ProductionStart start;
    // Returns start with Run still null, so a caller can test either Run or Refused.
    const auto refuse = [&start](RunRefused refused) {
        start.Refused = std::move(refused);
        return std::move(start);
    };
    // Must come before the stamp check, which works from the range that JobRange gives for this
    // job.
    if (settings.Job.Range && FitOf(chip, *settings.Job.Range) != RangeFit::Fits) {
        return refuse({.Kind = RunRefusal::Range});
    }
    if (const StampFault fault =
            CheckStamps(settings.Stamp, chip.ChipSize, JobRange(chip, settings.Job));
        fault != StampFault::None) {
        return refuse({.Kind = RunRefusal::Stamp, .Stamp = fault});
    }
    // Stays empty without a serial stamp; Round takes that as the sign that chips get no numbers.
    std::optional<SerialNumbers> serials;
    if (settings.Stamp.Serial) {
        const SerialSource& source = settings.Serials;
        if (source.CounterFile) {
            serials.emplace(*source.CounterFile, source.Step);
            if (serials->Fault() != CounterFault::None) {
                return refuse({.Kind = RunRefusal::Counter,
                               .Counter = serials->Fault(),
                               .Detail = serials->FaultDetail()});
            }
        } else {
            serials.emplace(source.Start, source.Step);
        }
        const std::optional<std::uint64_t> first = serials->Next();
        if (!first) {
            return refuse({.Kind = RunRefusal::SerialsRunOut});
        }
        // Only the first number is tested here. Later ones may outgrow the field as the run goes
        // on, so Round tests its own numbers again.
        if (!SerialBytes(*settings.Stamp.Serial, *first)) {
            return refuse({.Kind = RunRefusal::SerialDoesNotFit, .Number = first});
        }
        // With Start at 100, a log whose highest serial is 120 refuses the run and reports 120,
        // while a highest of 99 lets it start. A counter file skips this test.
        if (!source.CounterFile && settings.StartAfterLog && !settings.LogFile.empty()) {
            if (const std::optional<std::uint64_t> logged = HighestLoggedSerial(settings.LogFile);
                logged && *logged >= source.Start) {
                return refuse({.Kind = RunRefusal::StartLogged, .Number = logged});
            }
        }
    }
    // Comes last because it can create the log and write its header, which a run refused for
    // another reason must not do. The empty line adds no row.
    if (!settings.LogFile.empty()) {
        if (const FileStatus opened = AppendLogLine(settings.LogFile, {}); !opened.Ok()) {
            return refuse({.Kind = RunRefusal::Log, .Detail = opened.ErrorText});
        }
    }
    // The constructor is private, so make_unique could not call it.
    start.Run.reset(
        new ProductionRun(chip, std::move(image), std::move(settings), std::move(serials), clock));
    return start;
}

ProductionRun::ProductionRun(const ChipParams& chip, std::vector<std::uint8_t> image,
                             ProductionSettings settings, std::optional<SerialNumbers> serials,
                             Clock& clock)
    : chip_(chip), image_(std::move(image)), settings_(std::move(settings)),
      serials_(std::move(serials)), clock_(clock) {
    // Makes the image exactly as long as the chip: a 200-byte image for a 256-byte chip gains 56
    // BlankBytes, and a longer one is cut. Round takes the written range out of this buffer and
    // needs it to reach the chip's end.
    image_.resize(static_cast<std::size_t>(chip_.ChipSize), BlankByte);
}

RoundOutcome ProductionRun::Round(std::span<Station> stations, const std::function<void()>& taken) {
    RoundOutcome round;
    const ByteRange written = JobRange(chip_, settings_.Job);
    // Each chip with a bridge gets its number before any is written: all of them fit their
    // field and are taken (a counter file advanced past them, on the disk), or the round
    // writes nothing.
    std::vector<std::optional<std::uint64_t>> numbers(stations.size());
    if (serials_) {
        // Stations without a bridge use up no number. With three stations, the second without a
        // bridge, wanted is 2; if 10 and 11 come next, numbers becomes 10, none, 11.
        const auto wanted = static_cast<std::size_t>(std::count_if(
            stations.begin(), stations.end(), [](const Station& s) { return s.Bus != nullptr; }));
        const std::vector<std::uint64_t> coming = serials_->Coming(wanted);
        if (coming.size() < wanted) {
            round.Refused.Kind = RunRefusal::SerialsRunOut;
            return round;
        }
        // All numbers are tested before Take, so one that does not fit leaves the whole set
        // untaken. The serial stamp is present here because Start creates serials_ only with one.
        for (const std::uint64_t number : coming) {
            if (!SerialBytes(*settings_.Stamp.Serial, number)) {
                round.Refused = {.Kind = RunRefusal::SerialDoesNotFit, .Number = number};
                return round;
            }
        }
        if (const FileStatus took = serials_->Take(wanted); !took.Ok()) {
            round.Refused = {.Kind = RunRefusal::CounterNotAdvanced, .Detail = took.ErrorText};
            return round;
        }
        auto next = coming.begin();
        for (std::size_t k = 0; k < stations.size(); ++k) {
            if (stations[k].Bus != nullptr) {
                numbers[k] = *next++;
            }
        }
    }
    // Called once the numbers are settled and before any job starts, also in a run without serial
    // numbers.
    if (taken) {
        taken();
    }

    // Sized before the threads start, so that each writes to its own element and none moves.
    round.Chips.resize(stations.size());
    const auto runOne = [&](std::size_t k) {
        ChipReport& report = round.Chips[k];
        report.Port = stations[k].Port;
        report.Serial = numbers[k];
        if (stations[k].Bus == nullptr) {
            report.Result = ChipResult::NoBridge;
            report.Time = UtcNow();
            return;
        }
        // Each chip stamps its own copy; stamping image_ would race between threads and carry one
        // chip's stamps into the next.
        std::vector<std::uint8_t> image = image_;
        ApplyStamps(settings_.Stamp, numbers[k], image);
        // Covers only the range the job writes, taken after stamping, so chips with different
        // serial numbers normally differ here.
        report.Crc32 = Crc32Of(std::span(image).subspan(static_cast<std::size_t>(written.First),
                                                        static_cast<std::size_t>(written.Count())));
        const Clock::Duration start = clock_.Now();
        report.Job = RunChipJob(*stations[k].Bus, chip_, image, settings_.Job, stations[k].Events);
        report.Seconds = std::chrono::duration<double>(clock_.Now() - start).count();
        report.Time = UtcNow();
        report.Result = ResultOf(report.Job);
    };
    // A single station runs on the caller's thread, and so do its events.
    if (stations.size() == 1) {
        runOne(0);
    } else {
        // The jthreads join when this block ends, so every report is complete before the loop
        // below reads it.
        std::vector<std::jthread> threads;
        threads.reserve(stations.size());
        for (std::size_t k = 0; k < stations.size(); ++k) {
            threads.emplace_back(runOne, k);
        }
    }

    // Back on one thread, so the counters and the log rows need no locking within the run.
    // ChipNumber has to be set before LogRow reads it. A row that cannot be appended is noted in
    // LogStatus and changes neither the chip's result nor the counts.
    for (ChipReport& report : round.Chips) {
        report.ChipNumber = ++tried_;
        if (report.Ok()) {
            ++ok_;
        }
        if (report.Serial) {
            (report.Ok() ? numbersOk_ : numbersFailed_).push_back(*report.Serial);
        }
        if (!settings_.LogFile.empty()) {
            report.LogStatus = AppendLogLine(settings_.LogFile, LogRow(report));
        }
    }
    return round;
}

} // namespace kestrin
