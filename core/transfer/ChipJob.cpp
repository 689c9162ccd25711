#include "transfer/ChipJob.h"

#include <algorithm>
#include <utility>

#include "dump/PageEdit.h"

namespace kestrin {

namespace {

// Ranges that touch are read back as one.
std::vector<ByteRange> Joined(const std::vector<ByteRange>& ranges) {
    std::vector<ByteRange> joined;
    for (const ByteRange& r : ranges) {
        if (!joined.empty() && joined.back().End() == r.First) {
            joined.back().Last = r.Last;
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

std::int32_t ByteCount(const std::vector<ByteRange>& ranges) {
    std::int32_t count = 0;
    for (const ByteRange& r : ranges) {
        count += r.Count();
    }
    return count;
}

// One run of a job: its phases in order, each with its own progress count.
class JobRun {
public:
    JobRun(BridgeLink& link, const ChipParams& chip, PageText& page, const ChipJob& job,
           const JobEvents& events)
        : link_(link), chip_(chip), page_(page), job_(job), events_(events),
          range_(JobRange(chip, job)), control_{events.Cancel, 0} {}

    JobOutcome Run() {
        if (job_.Range && FitOf(chip_, *job_.Range) != RangeFit::Fits) {
            outcome_.RangeRefused = true;
            return std::move(outcome_);
        }
        switch (job_.Job) {
        case JobKind::Read:
            Read();
            break;
        case JobKind::Verify:
            Compare(JobPhase::Verify, {range_}, FromPage());
            break;
        case JobKind::Write:
            Write();
            break;
        case JobKind::Erase:
            Erase();
            break;
        case JobKind::BlankCheck:
            Compare(JobPhase::BlankCheck, {range_}, Blank());
            break;
        }
        if (outcome_.Result == TransferResult::Done) {
            outcome_.StoppedAt = range_.End();
        }
        return std::move(outcome_);
    }

private:
    // Starts a phase of bytes bytes: the caller's display first, then the line cleared of
    // bytes a bridge still sends for an earlier run.
    void Begin(JobPhase phase, std::int32_t bytes) {
        outcome_.Phase = phase;
        done_ = 0;
        total_ = std::max(bytes, 1);
        if (events_.PhaseBegins) {
            events_.PhaseBegins(phase, bytes);
        }
        link_.DiscardStaleInput();
    }

    ByteProgress Progress() {
        return [this](std::int32_t /*i*/) {
            if (events_.Progress) {
                events_.Progress(static_cast<int>(static_cast<std::int64_t>(done_) * 100 / total_));
            }
            if (events_.BytesDone) {
                events_.BytesDone(done_);
            }
            ++done_;
        };
    }

    // Records how the phase ended; false when the job ends with it.
    bool Ended(TransferResult result) {
        outcome_.Result = result;
        outcome_.StoppedAt = control_.StoppedAt;
        return result == TransferResult::Done;
    }

    // Tells the caller that the phase ended Done.
    void PhaseDone() {
        if (events_.PhaseEnds) {
            events_.PhaseEnds(outcome_);
        }
    }

    void Read() {
        Begin(JobPhase::Read, range_.Count());
        page_.ClearMarks();
        const ByteRange ranges[] = {range_};
        if (Ended(ReadRanges(
                link_, chip_, ranges, job_.ReadAhead,
                [this](std::int32_t i, std::uint8_t v) { WritePageByte(page_, i, v); }, Progress(),
                &control_))) {
            PhaseDone();
        }
    }

    // The page's bytes, taken from its text once per job without moving its caret: the page
    // cannot change while the job runs.
    ByteSource FromPage() {
        if (image_.empty()) {
            image_ = PageBytes(std::as_const(page_), chip_.ChipSize);
        }
        return [this](std::int32_t i) { return image_[static_cast<std::size_t>(i)]; };
    }

    static ByteSource Blank() {
        return [](std::int32_t /*i*/) { return BlankByte; };
    }

    // Reads the ranges and compares them with expected: the page (Verify) or FF (BlankCheck).
    void Compare(JobPhase phase, const std::vector<ByteRange>& ranges, const ByteSource& expected) {
        Begin(phase, ByteCount(ranges));
        outcome_.Differences.clear();
        const TransferResult result = ReadRanges(
            link_, chip_, ranges, job_.ReadAhead,
            [&](std::int32_t i, std::uint8_t v) {
                const std::uint8_t e = expected(i);
                if (e != v) {
                    outcome_.Differences.push_back({i, e, v});
                }
            },
            Progress(), &control_);
        outcome_.Checked = Ended(result);
        if (outcome_.Checked) {
            PhaseDone();
        }
    }

    // Writes the transactions, their bytes from source; false when the job ends with it.
    bool WriteAll(JobPhase phase, const std::vector<ByteRange>& transactions,
                  const ByteSource& source) {
        Begin(phase, ByteCount(transactions));
        const bool done = Ended(
            WriteRanges(link_, chip_, transactions, job_.Mode, source, Progress(), &control_));
        outcome_.Written = static_cast<std::int32_t>(
            std::count_if(transactions.begin(), transactions.end(), [&](const ByteRange& t) {
                return done || t.End() <= outcome_.StoppedAt;
            }));
        if (done) {
            PhaseDone();
        }
        return done;
    }

    // The transactions of the range whose bytes on the chip differ from the page, found by
    // reading the range first; false when that read ended the job.
    bool ChangedTransactions(std::vector<ByteRange>& changed) {
        Begin(JobPhase::Read, range_.Count());
        std::vector<std::uint8_t> onChip(static_cast<std::size_t>(range_.Count()));
        const ByteRange ranges[] = {range_};
        const TransferResult result = ReadRanges(
            link_, chip_, ranges, job_.ReadAhead,
            [&](std::int32_t i, std::uint8_t v) {
                onChip[static_cast<std::size_t>(i - range_.First)] = v;
            },
            Progress(), &control_);
        if (!Ended(result)) {
            return false;
        }
        PhaseDone();
        const ByteSource fromPage = FromPage();
        for (const ByteRange& t : WriteTransactions(chip_, ranges, job_.Mode)) {
            for (std::int32_t i = t.First; i <= t.Last; ++i) {
                if (fromPage(i) != onChip[static_cast<std::size_t>(i - range_.First)]) {
                    changed.push_back(t);
                    break;
                }
            }
        }
        return true;
    }

    void Write() {
        const ByteRange ranges[] = {range_};
        std::vector<ByteRange> transactions;
        if (!job_.ChangedOnly) {
            transactions = WriteTransactions(chip_, ranges, job_.Mode);
        } else if (!ChangedTransactions(transactions)) {
            return;
        } else if (transactions.empty()) {
            // The read found the chip equal to the page throughout the range.
            outcome_.Checked = true;
            return;
        }
        if (WriteAll(JobPhase::Write, transactions, FromPage()) && job_.Check) {
            Compare(JobPhase::Verify, Joined(transactions), FromPage());
        }
    }

    void Erase() {
        const ByteRange ranges[] = {range_};
        if (WriteAll(JobPhase::Erase, WriteTransactions(chip_, ranges, job_.Mode),
                     [](std::int32_t /*i*/) { return BlankByte; }) &&
            job_.Check) {
            Compare(JobPhase::BlankCheck, {range_}, Blank());
        }
    }

    BridgeLink& link_;
    const ChipParams& chip_;
    PageText& page_;
    const ChipJob& job_;
    const JobEvents& events_;
    ByteRange range_;
    TransferControl control_;
    JobOutcome outcome_;
    std::vector<std::uint8_t> image_; // the page's bytes, once FromPage took them
    std::int32_t done_ = 0;           // bytes of the phase taken up
    std::int32_t total_ = 1;          // bytes of the phase
};

} // namespace

ByteRange JobRange(const ChipParams& chip, const ChipJob& job) {
    return job.Range.value_or(WholeChip(chip));
}

JobOutcome RunChipJob(BridgeLink& link, const ChipParams& chip, PageText& page, const ChipJob& job,
                      const JobEvents& events) {
    return JobRun(link, chip, page, job, events).Run();
}

} // namespace kestrin
