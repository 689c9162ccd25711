#include "production/ProductionRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

namespace kestrin {

namespace {

constexpr std::string_view Header = "time,chip,port,serial,result,crc32,seconds";
constexpr char LineBreak = '\n';
constexpr char FieldSeparator = ',';
constexpr char Quote = '"';
constexpr std::string_view NeedsQuotes = ",\"\r\n";
constexpr std::string_view TimeFormat = "%Y-%m-%dT%H:%M:%SZ";
constexpr std::size_t TimeLength = sizeof "2026-12-19T17:30:05Z";

struct ResultName {
    ChipResult Result;
    std::string_view Word;
};

constexpr ResultName ResultWords[] = {
    {ChipResult::Verified, "OK"},         {ChipResult::Unverified, "UNVERIFIED"},
    {ChipResult::Differs, "DIFFERS"},     {ChipResult::LinkFailure, "LINK FAILURE"},
    {ChipResult::Cancelled, "CANCELLED"}, {ChipResult::NoBridge, "NO BRIDGE"},
};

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

FileStatus Failure(FileResult result) {
    return {result, std::strerror(errno)};
}

// Writes the whole text at the end of the file.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO; // nothing taken and no reason given
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Opens the log for appending (never waiting for a FIFO's reader) and writes the line, after
// the header when the file is new or empty; an empty line writes only that header.
FileStatus AppendToLog(const std::string& fileName, std::string_view line) {
    const int fd =
        ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        return Failure(FileResult::CannotCreate);
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
        text = std::string(Header) + LineBreak;
    }
    if (!line.empty()) {
        text += std::string(line) + LineBreak;
    }
    // One write a row, on the disk before the next chip.
    const bool written = ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND) == 0 && WriteAll(fd, text) &&
                         (!S_ISREG(st.st_mode) || ::fsync(fd) == 0);
    FileStatus status = written ? FileStatus{} : Failure(FileResult::WriteError);
    if (::close(fd) != 0 && written) {
        return Failure(FileResult::WriteError);
    }
    return status;
}

// A page holding the image.
PageText PageOfImage(const std::vector<std::uint8_t>& image) {
    DumpPages pages;
    BuildBlankPages(pages, static_cast<std::int32_t>(image.size()), {});
    PageText& page = pages.ActivePage();
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (image[i] != BlankByte) {
            WritePageByte(page, static_cast<std::int32_t>(i), image[i]);
        }
    }
    return std::move(page);
}

// The page of the image with the bytes in which stamped differs from it.
PageText StampedPage(const PageText& imagePage, const std::vector<std::uint8_t>& image,
                     const std::vector<std::uint8_t>& stamped) {
    PageText page = imagePage;
    for (std::size_t i = 0; i < stamped.size(); ++i) {
        if (stamped[i] != image[i]) {
            WritePageByte(page, static_cast<std::int32_t>(i), stamped[i]);
        }
    }
    return page;
}

ChipResult ResultOf(const JobOutcome& job) {
    switch (job.Result) {
    case TransferResult::Done:
        break;
    case TransferResult::Cancelled:
        return ChipResult::Cancelled;
    case TransferResult::SendFailed:
    case TransferResult::ReceiveFailed:
    case TransferResult::TrailingReply:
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
    return {};
}

std::string_view LogHeader() {
    return Header;
}

std::string Crc32Text(std::uint32_t crc) {
    char text[sizeof "FFFFFFFF"] = {};
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

std::string SecondsText(double seconds) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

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

FileStatus AppendLogLine(const std::string& fileName, std::string_view line) {
    return AppendToLog(fileName, line);
}

ProductionRun::ProductionRun(const ChipParams& chip, std::vector<std::uint8_t> image,
                             ProductionSettings settings, std::optional<SerialNumbers> serials,
                             Clock& clock)
    : chip_(chip), image_(std::move(image)), settings_(std::move(settings)),
      serials_(std::move(serials)), clock_(clock) {
    image_.resize(static_cast<std::size_t>(chip_.ChipSize), BlankByte);
    imagePage_ = PageOfImage(image_);
}

FileStatus ProductionRun::OpenLog() {
    return settings_.LogFile.empty() ? FileStatus{} : AppendToLog(settings_.LogFile, {});
}

RoundOutcome ProductionRun::Round(std::span<Station> stations) {
    RoundOutcome round;
    if (settings_.Job.Range && FitOf(chip_, *settings_.Job.Range) != RangeFit::Fits) {
        round.RangeRefused = true;
        return round;
    }
    const ByteRange written = JobRange(chip_, settings_.Job);
    round.StampRefused = CheckStamps(settings_.Stamp, chip_.ChipSize, written);
    if (round.StampRefused != StampFault::None) {
        return round;
    }
    // Each chip with a bridge gets its number before any is written; one that does not fit
    // stops the round before anything is sent.
    const bool numbered = settings_.Stamp.Serial && serials_;
    std::vector<std::optional<std::uint64_t>> numbers(stations.size());
    for (std::size_t k = 0; numbered && k < stations.size(); ++k) {
        if (stations[k].Link == nullptr) {
            continue;
        }
        numbers[k] = serials_->Take();
        if (!numbers[k] || !SerialBytes(*settings_.Stamp.Serial, *numbers[k])) {
            round.SerialRefused = true;
            round.UnfitNumber = numbers[k];
            break;
        }
    }
    if (round.SerialRefused) {
        for (const std::optional<std::uint64_t>& n : numbers) {
            if (n) {
                serials_->GiveBack(*n);
            }
        }
        return round;
    }

    round.Chips.resize(stations.size());
    const auto runOne = [&](std::size_t k) {
        ChipReport& report = round.Chips[k];
        report.Port = stations[k].Port;
        report.Serial = numbers[k];
        if (stations[k].Link == nullptr) {
            report.Result = ChipResult::NoBridge;
            report.Time = UtcNow();
            return;
        }
        std::vector<std::uint8_t> image = image_;
        ApplyStamps(settings_.Stamp, numbers[k], image);
        report.Crc32 = Crc32Of(std::span(image).subspan(static_cast<std::size_t>(written.First),
                                                        static_cast<std::size_t>(written.Count())));
        PageText page = StampedPage(imagePage_, image_, image);
        const Clock::Duration start = clock_.Now();
        report.Job = RunChipJob(*stations[k].Link, chip_, page, settings_.Job, stations[k].Events);
        report.Seconds = std::chrono::duration<double>(clock_.Now() - start).count();
        report.Time = UtcNow();
        report.Result = ResultOf(report.Job);
    };
    if (stations.size() == 1) {
        runOne(0);
    } else {
        std::vector<std::jthread> threads;
        threads.reserve(stations.size());
        for (std::size_t k = 0; k < stations.size(); ++k) {
            threads.emplace_back(runOne, k);
        }
    }

    for (ChipReport& report : round.Chips) {
        report.ChipNumber = ++tried_;
        if (report.Ok()) {
            ++ok_;
        }
        if (report.Serial) {
            // A counter file counts verified chips only; numbers counted in memory go to every
            // chip written.
            const bool keeps = report.Result == ChipResult::Verified ||
                               (report.Ok() && serials_->FileName().empty());
            if (keeps) {
                report.CounterStatus = serials_->Used(*report.Serial);
            } else {
                serials_->GiveBack(*report.Serial);
            }
        }
        if (!settings_.LogFile.empty()) {
            report.LogStatus = AppendToLog(settings_.LogFile, LogRow(report));
        }
    }
    return round;
}

} // namespace kestrin
