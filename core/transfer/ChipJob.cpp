#include "transfer/ChipJob.h"

#include <algorithm>
#include <utility>

#include "dump/DumpPages.h"
#include "i2c/ChipOnBus.h"

namespace kestrin {

namespace {

// The bytes of the transactions, those that touch read back as one range.
std::vector<ByteRange> Joined(const std::vector<BusPiece>& pieces) {
    std::vector<ByteRange> joined;
    for (const BusPiece& piece : pieces) {
        const ByteRange r{piece.First, piece.First + piece.Count - 1};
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

TransferResult ResultOf(BusStatus status) {
    switch (status) {
    case BusStatus::Acknowledged:
    case BusStatus::Sent:
        return TransferResult::Done;
    case BusStatus::NotAcknowledged:
        return TransferResult::NotAcknowledged;
    case BusStatus::Held:
        return TransferResult::Held;
    case BusStatus::Refused:
        return TransferResult::Refused;
    case BusStatus::Failed:
        return TransferResult::BusFailed;
    case BusStatus::Cancelled:
        return TransferResult::Cancelled;
    case BusStatus::SendFailed:
        return TransferResult::SendFailed;
    case BusStatus::ReceiveFailed:
        return TransferResult::ReceiveFailed;
    case BusStatus::TrailingReply:
        return TransferResult::TrailingReply;
    }
    return TransferResult::BusFailed;
}

// Where the bytes of a reading phase go: byte i of the chip, read as v.
using ByteSink = std::function<void(std::int32_t i, std::uint8_t v)>;
// The byte a write or a comparison wants at byte i of the chip.
using ByteOf = std::function<std::uint8_t(std::int32_t i)>;

// One run of a job: its phases in order, each with its own progress count.
class JobRun {
public:
    JobRun(I2cBus& bus, const ChipParams& chip, std::span<std::uint8_t> image, const ChipJob& job,
           const JobEvents& events)
        : bus_(bus), abilities_(bus.Abilities()), chip_(chip), image_(image), job_(job),
          events_(events), range_(JobRange(chip, job)) {}

    JobOutcome Run() {
        if (job_.Range && FitOf(chip_, *job_.Range) != RangeFit::Fits) {
            outcome_.RangeRefused = true;
            return std::move(outcome_);
        }
        outcome_.Phase = FirstPhase();
        if (!Admitted() || !Present()) {
            return std::move(outcome_);
        }
        switch (job_.Job) {
        case JobKind::Read:
            Read();
            break;
        case JobKind::Verify:
            Compare(JobPhase::Verify, {range_}, FromImage());
            break;
        case JobKind::Write:
            Write();
            break;
        case JobKind::Erase:
            Erase();
            break;
        case JobKind::BlankCheck:
            Compare(JobPhase::BlankCheck, {range_}, Blank);
            break;
        }
        if (outcome_.Result == TransferResult::Done) {
            outcome_.StoppedAt = range_.End();
        }
        return std::move(outcome_);
    }

private:
    JobPhase FirstPhase() const {
        switch (job_.Job) {
        case JobKind::Read:
            return JobPhase::Read;
        case JobKind::Verify:
            return JobPhase::Verify;
        case JobKind::Write:
            return job_.ChangedOnly ? JobPhase::Read : JobPhase::Write;
        case JobKind::Erase:
            return JobPhase::Erase;
        case JobKind::BlankCheck:
            return JobPhase::BlankCheck;
        }
        return JobPhase::Read;
    }

    bool Writes() const { return job_.Job == JobKind::Write || job_.Job == JobKind::Erase; }

    // Records how a bus transaction at device ended; false when the job ends with it, stopped at
    // byte at.
    bool Took(const BusResult& r, std::uint8_t device, std::int32_t at) {
        if (Succeeded(r)) {
            return true;
        }
        outcome_.Result = ResultOf(r.Status);
        outcome_.StoppedAt = at;
        outcome_.Device = device;
        outcome_.Bus = r;
        return false;
    }

    // The bus can carry the kind's transactions.
    bool Admitted() {
        if (const std::optional<BusRefusal> why = ChipRefusal(chip_, abilities_, Writes())) {
            BusResult refused;
            refused.Status = BusStatus::Refused;
            refused.Why = *why;
            return Took(refused, TargetOf(chip_, range_.First).Device, range_.First);
        }
        return true;
    }

    // On a bus that hears acknowledges, the chip answers where the job begins: a read never
    // takes the bytes of a chip that is not there for blank ones, and a write never goes to an
    // address nobody listens on.
    bool Present() {
        if (!abilities_.CanProbe) {
            return true;
        }
        if (!Answers(TargetOf(chip_, range_.First).Device)) {
            return false;
        }
        // A write answers for every block it reaches before its first byte: one a driver holds or
        // nobody answers on would otherwise leave the chip half written.
        if (Writes() && BlockCount(chip_) > 1) {
            const std::int32_t length = BlockLength(chip_);
            for (std::int32_t block = range_.First / length + 1; block * length <= range_.Last;
                 ++block) {
                if (!Answers(TargetOf(chip_, block * length).Device)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Probes the device before the job's first byte: false when the job ends there.
    bool Answers(std::uint8_t device) {
        const BusResult r = bus_.Probe(device);
        if (r.Status == BusStatus::Refused) {
            return true; // the first transaction tells
        }
        if (!Took(r, device, range_.First)) {
            if (r.Status == BusStatus::NotAcknowledged) {
                outcome_.Result = TransferResult::NoChip;
            }
            return false;
        }
        return true;
    }

    // Starts a phase of bytes bytes: the caller's display first, then the bus cleared of what
    // an earlier run left on it.
    void Begin(JobPhase phase, std::int32_t bytes) {
        outcome_.Phase = phase;
        outcome_.Began = true;
        done_ = 0;
        shown_ = -1;
        total_ = std::max(bytes, 1);
        if (events_.PhaseBegins) {
            events_.PhaseBegins(phase, bytes);
        }
        bus_.BeginRun();
    }

    // Tells the caller that done of the phase's bytes are done (once for each count, never the
    // whole phase: its end tells that).
    void Show(std::int32_t done) {
        if (done == shown_ || done >= total_) {
            return;
        }
        shown_ = done;
        if (events_.Progress) {
            events_.Progress(static_cast<int>(static_cast<std::int64_t>(done) * 100 / total_));
        }
        if (events_.BytesDone) {
            events_.BytesDone(done);
        }
    }

    // The watch of a transaction whose first byte is the phase's done_-th.
    BusWatch Watch() {
        BusWatch watch;
        watch.Progress = [this, base = done_](std::int32_t done) { Show(base + done); };
        watch.StopRequested = [this] { return CancelRequested(); };
        return watch;
    }

    bool CancelRequested() const {
        return events_.Cancel != nullptr && events_.Cancel->Requested();
    }

    // A cancel asked for before a transaction ends the job there.
    bool Cancelled(std::int32_t at) {
        if (!CancelRequested()) {
            return false;
        }
        outcome_.Result = TransferResult::Cancelled;
        outcome_.StoppedAt = at;
        return true;
    }

    // Tells the caller that the phase ended Done.
    void PhaseDone() {
        if (events_.PhaseEnds) {
            events_.PhaseEnds(outcome_);
        }
    }

    // Reads the ranges, transaction by transaction, into sink; then the bus makes sure nothing
    // came that no read asked for. False when the job ends with it.
    bool ReadAll(const std::vector<ByteRange>& ranges, const ByteSink& sink) {
        std::vector<std::uint8_t> bytes;
        for (const ByteRange& range : ranges) {
            for (const BusPiece& piece : ReadPieces(chip_, range, abilities_)) {
                if (Cancelled(piece.First)) {
                    return false;
                }
                bytes.resize(static_cast<std::size_t>(piece.Count));
                const BusResult r =
                    bus_.Read(piece.Target.Device, piece.Target.Word, bytes, Watch());
                const std::int32_t read = Succeeded(r) ? piece.Count : r.Done;
                for (std::int32_t k = 0; k < read; ++k) {
                    sink(piece.First + k, bytes[static_cast<std::size_t>(k)]);
                }
                done_ += read;
                if (!Took(r, piece.Target.Device, piece.First + read)) {
                    return false;
                }
            }
        }
        return ranges.empty() || Took(bus_.EndReads(), TargetOf(chip_, ranges.back().Last).Device,
                                      ranges.back().Last);
    }

    // Writes the transactions, their bytes from source; false when the job ends with it.
    bool WriteAll(JobPhase phase, const std::vector<BusPiece>& pieces, const ByteOf& source) {
        std::int32_t bytes = 0;
        for (const BusPiece& piece : pieces) {
            bytes += piece.Count;
        }
        Begin(phase, bytes);
        const Clock::Duration cycle = WriteCycleOf(chip_, job_.Mode);
        std::vector<std::uint8_t> data;
        for (const BusPiece& piece : pieces) {
            if (Cancelled(piece.First)) {
                return false;
            }
            Show(done_);
            data.resize(static_cast<std::size_t>(piece.Count));
            for (std::int32_t k = 0; k < piece.Count; ++k) {
                data[static_cast<std::size_t>(k)] = source(piece.First + k);
            }
            const std::uint8_t device = piece.Target.Device;
            if (!Took(bus_.Write(device, piece.Target.Word, data, Watch()), device, piece.First) ||
                !Took(bus_.AwaitWriteCycle(device, cycle), device, piece.First)) {
                return false;
            }
            done_ += piece.Count;
            ++outcome_.Written;
        }
        PhaseDone();
        return true;
    }

    void Read() {
        Begin(JobPhase::Read, range_.Count());
        if (ReadAll({range_}, [this](std::int32_t i, std::uint8_t v) {
                if (i < static_cast<std::int32_t>(image_.size())) {
                    image_[static_cast<std::size_t>(i)] = v;
                }
            })) {
            PhaseDone();
        }
    }

    std::uint8_t Expected(std::int32_t i) const {
        return i < static_cast<std::int32_t>(image_.size()) ? image_[static_cast<std::size_t>(i)]
                                                            : BlankByte;
    }
    ByteOf FromImage() const {
        return [this](std::int32_t i) { return Expected(i); };
    }

    static std::uint8_t Blank(std::int32_t /*i*/) { return BlankByte; }

    // Reads the ranges and compares them with expected: the image (Verify) or FF (BlankCheck).
    void Compare(JobPhase phase, const std::vector<ByteRange>& ranges, const ByteOf& expected) {
        Begin(phase, ByteCount(ranges));
        outcome_.Differences.clear();
        outcome_.Checked = ReadAll(ranges, [&](std::int32_t i, std::uint8_t v) {
            const std::uint8_t e = expected(i);
            if (e != v) {
                outcome_.Differences.push_back({i, e, v});
            }
        });
        if (outcome_.Checked) {
            PhaseDone();
        }
    }

    std::vector<BusPiece> Transactions() const {
        return WritePieces(chip_, range_, job_.Mode, abilities_);
    }

    // The transactions of the range whose bytes on the chip differ from the image, found by
    // reading the range first; false when that read ended the job.
    bool ChangedTransactions(std::vector<BusPiece>& changed) {
        Begin(JobPhase::Read, range_.Count());
        std::vector<std::uint8_t> onChip(static_cast<std::size_t>(range_.Count()));
        if (!ReadAll({range_}, [&](std::int32_t i, std::uint8_t v) {
                onChip[static_cast<std::size_t>(i - range_.First)] = v;
            })) {
            return false;
        }
        PhaseDone();
        for (const BusPiece& t : Transactions()) {
            for (std::int32_t i = t.First; i < t.First + t.Count; ++i) {
                if (Expected(i) != onChip[static_cast<std::size_t>(i - range_.First)]) {
                    changed.push_back(t);
                    break;
                }
            }
        }
        return true;
    }

    void Write() {
        std::vector<BusPiece> transactions;
        if (!job_.ChangedOnly) {
            transactions = Transactions();
        } else if (!ChangedTransactions(transactions)) {
            return;
        } else if (transactions.empty()) {
            // The read found the chip equal to the image throughout the range.
            outcome_.Checked = true;
            return;
        }
        if (WriteAll(JobPhase::Write, transactions, FromImage()) && job_.Check) {
            Compare(JobPhase::Verify, Joined(transactions), FromImage());
        }
    }

    void Erase() {
        if (WriteAll(JobPhase::Erase, Transactions(), Blank) && job_.Check) {
            Compare(JobPhase::BlankCheck, {range_}, Blank);
        }
    }

    I2cBus& bus_;
    BusAbilities abilities_;
    const ChipParams& chip_;
    std::span<std::uint8_t> image_;
    const ChipJob& job_;
    const JobEvents& events_;
    ByteRange range_;
    JobOutcome outcome_;
    std::int32_t done_ = 0;   // bytes of the phase taken up
    std::int32_t total_ = 1;  // bytes of the phase
    std::int32_t shown_ = -1; // the count last told to the caller
};

} // namespace

ByteRange JobRange(const ChipParams& chip, const ChipJob& job) {
    return job.Range.value_or(WholeChip(chip));
}

JobOutcome RunChipJob(I2cBus& bus, const ChipParams& chip, std::span<std::uint8_t> image,
                      const ChipJob& job, const JobEvents& events) {
    return JobRun(bus, chip, image, job, events).Run();
}

} // namespace kestrin
