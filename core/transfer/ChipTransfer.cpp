#include "transfer/ChipTransfer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "bridge/Frames.h"

namespace kestrin {

namespace {

bool Send(BridgeLink& link, std::uint8_t command) {
    const std::array<std::uint8_t, 1> frame = {command};
    return link.SendFrame(frame);
}

bool Transmit(BridgeLink& link, std::uint8_t b) {
    return link.SendFrame(WriteFrame(b));
}

// The word address after the device address: the high byte, a pause and the low byte for
// two-address-byte chips, the low byte alone for the others.
bool SendWordAddress(BridgeLink& link, const ChipParams& chip, std::int32_t w) {
    if (AddrBytes(chip) == 2) {
        if (!Transmit(link, WordAddressHigh(w))) {
            return false;
        }
        link.PauseAfterWire(WordAddressPause);
    }
    return Transmit(link, WordAddressLow(w));
}

// Start and address word w of block b for writing.
bool BeginWrite(BridgeLink& link, const ChipParams& chip, std::uint8_t b, std::int32_t w) {
    if (!Send(link, CMD_START)) {
        return false;
    }
    if (KindGroupOf(chip) == KindGroup::X24C01) {
        return Transmit(link, X24C01AddressByte(w, false));
    }
    return Transmit(link, DeviceWriteAddress(chip, b)) && SendWordAddress(link, chip, w);
}

bool CancelRequested(const TransferControl* control) {
    return control != nullptr && control->Cancel != nullptr && control->Cancel->Requested();
}

// Records where a transfer stopped and passes its result on.
TransferResult Stopped(TransferControl* control, std::int32_t at, TransferResult result) {
    if (control != nullptr) {
        control->StoppedAt = at;
    }
    return result;
}

// Writes the bytes first .. first+count-1, each asked from source just before it is sent, then
// stops and pauses for the chip's write cycle.
bool WriteData(BridgeLink& link, const ByteSource& source, std::int32_t first, std::int32_t count,
               Clock::Duration pause, const ByteProgress& progress) {
    for (std::int32_t i = first; i < first + count; ++i) {
        progress(i);
        if (!Transmit(link, source(i))) {
            return false;
        }
    }
    if (!Send(link, CMD_STOP)) {
        return false;
    }
    link.DrainAndSleep(pause);
    return true;
}

// One write transaction: start, the address of its first byte (block and word), its bytes and
// the stop with its pause. A cancel is looked at before it begins, never inside it.
TransferResult WriteTransaction(BridgeLink& link, const ChipParams& chip, ByteRange t,
                                Clock::Duration pause, const ByteSource& source,
                                const ByteProgress& progress, TransferControl* control) {
    if (CancelRequested(control)) {
        return Stopped(control, t.First, TransferResult::Cancelled);
    }
    // The word address reaches one block (256 bytes for one address byte, 64 KiB for two); a
    // larger chip spreads over blocks selected by its device address.
    const std::int32_t unit = BlockLength(chip);
    const auto s = static_cast<std::uint8_t>(t.First / unit);
    const std::int32_t w = t.First - unit * s;
    if (!BeginWrite(link, chip, s, w) ||
        !WriteData(link, source, t.First, t.Count(), pause, progress)) {
        return Stopped(control, t.First, TransferResult::SendFailed);
    }
    return TransferResult::Done;
}

// A cancelled sequential read: the byte before was acknowledged, so the chip is about to send
// another. Take that one without an acknowledge and stop the bus.
TransferResult EndReadEarly(BridgeLink& link, TransferControl* control, std::int32_t i) {
    if (!Send(link, CMD_READ_NACK)) {
        return Stopped(control, i, TransferResult::SendFailed);
    }
    if (!link.TakeReply()) {
        return Stopped(control, i, TransferResult::ReceiveFailed);
    }
    if (!Send(link, CMD_STOP)) {
        return Stopped(control, i, TransferResult::SendFailed);
    }
    return Stopped(control, i, TransferResult::Cancelled);
}

// One block's bytes, first .. first+length-1, after its read address has been sent. Up to
// readAhead read commands are in flight: they go out in the same order as one at a time, and
// only the waiting between them changes. The replies are taken in order, each the answer to the
// oldest command in flight.
class BlockReader {
public:
    BlockReader(BridgeLink& link, std::int32_t first, std::int32_t length, std::int32_t readAhead,
                const ByteSink& sink, const ByteProgress& progress, TransferControl* control)
        : link_(link), first_(first), length_(length), sink_(sink), progress_(progress),
          control_(control), ahead_(std::clamp(readAhead, StrictReadAhead, MaxReadAhead)) {}

    TransferResult Run() {
        while (taken_ < length_) {
            while (sent_ < length_ && sent_ - taken_ < ahead_) {
                if (CancelRequested(control_)) {
                    return Cancel();
                }
                // Every command sent has had its reply: a byte waiting now came unasked.
                if (sent_ == taken_ && link_.InputWaiting()) {
                    return Stopped(control_, first_ + sent_, TransferResult::TrailingReply);
                }
                if (!Send(link_, sent_ == length_ - 1 ? CMD_READ_NACK : CMD_READ_ACK)) {
                    return SendFailed();
                }
                ++sent_;
            }
            if (const TransferResult taken = TakeOne(); taken != TransferResult::Done) {
                return taken;
            }
        }
        // Every command of the block has had its reply; a byte left over came with the last.
        if (link_.RepliesWaiting()) {
            return Stopped(control_, first_ + length_ - 1, TransferResult::TrailingReply);
        }
        return TransferResult::Done;
    }

private:
    // Takes the reply to the oldest command in flight into the sink. Every byte received is
    // counted: more waiting than the commands still in flight means one came unasked, and the
    // reply at hand is in doubt.
    TransferResult TakeOne() {
        const std::optional<std::uint8_t> v = link_.TakeReply();
        if (!v) {
            return Stopped(control_, first_ + taken_, TransferResult::ReceiveFailed);
        }
        const auto inFlight = static_cast<std::size_t>(sent_ - taken_ - 1);
        if (link_.RepliesWaitingCount() > inFlight) {
            return Stopped(control_, first_ + taken_, TransferResult::TrailingReply);
        }
        progress_(first_ + taken_);
        sink_(first_ + taken_, *v);
        ++taken_;
        return TransferResult::Done;
    }

    // The replies to the commands in flight, so that a read that stops early has every byte
    // before the one it names. Done, or how taking one of them failed.
    TransferResult TakeInFlight() {
        while (taken_ < sent_) {
            if (const TransferResult taken = TakeOne(); taken != TransferResult::Done) {
                return taken;
            }
        }
        return TransferResult::Done;
    }

    TransferResult Cancel() {
        if (const TransferResult taken = TakeInFlight(); taken != TransferResult::Done) {
            return taken;
        }
        return EndReadEarly(link_, control_, first_ + taken_);
    }

    TransferResult SendFailed() {
        if (const TransferResult taken = TakeInFlight(); taken != TransferResult::Done) {
            return taken;
        }
        return Stopped(control_, first_ + taken_, TransferResult::SendFailed);
    }

    BridgeLink& link_;
    std::int32_t first_;
    std::int32_t length_;
    const ByteSink& sink_;
    const ByteProgress& progress_;
    TransferControl* control_;
    std::int32_t ahead_;
    std::int32_t sent_ = 0;  // read commands sent
    std::int32_t taken_ = 0; // replies taken
};

// How many round trips of one command a window's worth of replies must take before the window
// stops growing.
constexpr std::int32_t RoundTripsToStream = 4;

// How long the line must stay quiet before replies still owed count as lost: the adapter's
// latency (ReadQuietTime), or the round trip measured as the window began, if longer: an adapter
// whose latency the port does not tell holds replies that long.
Clock::Duration ReplyQuietTime(BridgeLink& link) {
    return std::max(link.ReadQuietTime(), link.LearnedDepth().RoundTrip + ReadQuietMargin);
}

// A sliding window lets its commands drain after this many, so that the count of the replies is
// confirmed (see WindowReader): one round trip per SyncBytes, and at most this many bytes read
// again after a loss.
constexpr std::int32_t SyncBytes = 4096;

// How a run of the automatic read-ahead ended.
enum class WindowEnd {
    Done,   // every byte asked for was taken
    Lost,   // replies are missing: the bridge lost read commands
    Stopped // a failure, a cancel or a byte nobody asked for: the result says which
};

// The automatic read-ahead over one bus transaction, bytes first .. first+length-1 of a block
// whose read address has been sent. Read commands go out in runs, one write each, so that at
// most the learned window of them is in flight; their replies are taken oldest first.
//
// While the window still grows, each run (a round) is awaited whole before the next: a round
// whose replies all came while the window still limits the speed (JudgeRound) is followed by one
// twice as long, up to the most allowed; the first that does not is where the gain ends. Once
// settled, the window slides: each reply makes room for a command.
//
// A reply that does not come within the reply wait after a run is a failure (a bridge that
// answers nothing). Once a reply has come after the run, the line staying quiet past the
// adapter's latency means the rest of the commands in flight were lost: a bridge's overrun drops
// read commands as they arrive, and a lost command makes no read on the bus, so the chip's
// address counter does not move and each reply that did come is the chip's next byte. But a
// reply lost on its way to the host (a byte dropped by the serial line or the host's own buffer)
// looks the same by count, and then every later reply would land one address early. So a reply
// reaches the sink only once the count has been confirmed behind it: when every command sent has
// had its reply (the end of a round, and in a sliding window every SyncBytes commands, where the
// window drains). After a loss the caller ends the transaction and goes on from the first byte
// not confirmed (Taken()): a lost command costs a re-read of the bytes since the last
// confirmation, a lost reply cannot shift a byte.
class WindowReader {
public:
    WindowReader(BridgeLink& link, std::int32_t first, std::int32_t length, const ByteSink& sink,
                 const ByteProgress& progress, TransferControl* control)
        : link_(link), depth_(link.LearnedDepth()), first_(first), length_(length), sink_(sink),
          progress_(progress), control_(control) {}

    WindowEnd Run() {
        while (taken_ < length_) {
            if (depth_.Settled || sent_ == taken_) {
                if (const WindowEnd sent = SendRun(); sent != WindowEnd::Done) {
                    return sent;
                }
            }
            if (const WindowEnd taken = TakeArrived(); taken != WindowEnd::Done) {
                return taken;
            }
            if (!depth_.Settled && sent_ == taken_) {
                JudgeRound();
            }
        }
        return WindowEnd::Done;
    }

    // The bytes handed to the sink, first .. first+Taken()-1: every one confirmed.
    std::int32_t Taken() const { return confirmed_; }
    TransferResult Result() const { return result_; }

private:
    // A stop names the first byte not handed to the sink: the replies not yet confirmed are
    // dropped, as they may be out of place.
    WindowEnd Stop(std::int32_t at, TransferResult result) {
        result_ = Stopped(control_, std::min(at, first_ + confirmed_), result);
        return WindowEnd::Stopped;
    }

    // Every command sent has had its reply: the replies taken are the bytes asked for, in order.
    void Confirm() {
        if (sent_ != taken_) {
            return;
        }
        for (std::size_t k = 0; k < unconfirmed_.size(); ++k) {
            const std::int32_t i = first_ + confirmed_ + static_cast<std::int32_t>(k);
            progress_(i);
            sink_(i, unconfirmed_[k]);
        }
        unconfirmed_.clear();
        confirmed_ = taken_;
        confirmAt_ = sent_ + SyncBytes;
    }

    // As many read commands as the window has room for, in one write.
    WindowEnd SendRun() {
        const std::int32_t room =
            std::min({depth_.Window - (sent_ - taken_), length_ - sent_, confirmAt_ - sent_});
        if (room <= 0) {
            return WindowEnd::Done;
        }
        if (CancelRequested(control_)) {
            return Cancel();
        }
        // Every command sent has had its reply: a byte waiting now came unasked.
        if (sent_ == taken_ && link_.InputWaiting()) {
            return Stop(first_ + sent_, TransferResult::TrailingReply);
        }
        std::array<std::uint8_t, MaxReadAhead> run{};
        std::fill_n(run.begin(), room, CMD_READ_ACK);
        if (sent_ + room == length_) {
            run[static_cast<std::size_t>(room - 1)] = CMD_READ_NACK;
        }
        if (sent_ == taken_) {
            // The round starts on the wire once the bytes ahead of it (an address) have left.
            roundStart_ = std::max(link_.Now(), link_.WireFreeAt());
            roundSize_ = room;
        }
        if (!link_.SendFrame(
                std::span<const std::uint8_t>(run.data(), static_cast<std::size_t>(room)))) {
            return Stop(first_ + taken_, TransferResult::SendFailed);
        }
        sent_ += room;
        replyAfterWrite_ = false;
        return WindowEnd::Done;
    }

    // Waits for replies and takes every one that has come. Every byte received is counted: more
    // waiting than the commands in flight means one came unasked.
    WindowEnd TakeArrived() {
        if (!link_.RepliesWaiting()) {
            if (!replyAfterWrite_) {
                if (!link_.AwaitReplies()) {
                    return Stop(first_ + taken_, TransferResult::ReceiveFailed);
                }
            } else {
                const Clock::Duration quietFrom = std::max(link_.LastInputAt(), link_.WireFreeAt());
                switch (link_.CollectUntil(quietFrom + ReplyQuietTime(link_))) {
                case Collected::Bytes:
                    break;
                case Collected::Quiet:
                    return WindowEnd::Lost;
                case Collected::Failed:
                    return Stop(first_ + taken_, TransferResult::ReceiveFailed);
                }
            }
            replyAfterWrite_ = true;
        }
        while (link_.RepliesWaiting()) {
            if (link_.RepliesWaitingCount() > static_cast<std::size_t>(sent_ - taken_)) {
                return Stop(first_ + taken_, TransferResult::TrailingReply);
            }
            const std::optional<std::uint8_t> v = link_.TakeReply();
            unconfirmed_.push_back(*v);
            ++taken_;
        }
        Confirm();
        return WindowEnd::Done;
    }

    // A whole round came back: twice the window while it limits the speed, else settled. The
    // first round, one command, is the round trip; a longer one takes that plus the time its
    // other replies need one after the other. Sliding, a window streams once its commands take
    // the round trip to answer: it grows while they take less than RoundTripsToStream times
    // that (a round trip under load is longer than one alone: a busy bridge, a host woken late).
    void JudgeRound() {
        if (roundSize_ < depth_.Window) {
            return; // the end of the range cut it short: it tells nothing
        }
        const Clock::Duration took = link_.Now() - roundStart_;
        const std::int32_t w = depth_.Window;
        bool limits = true;
        if (w == StrictReadAhead) {
            depth_.RoundTrip = took;
        } else {
            const Clock::Duration answering = std::max(took - depth_.RoundTrip, Clock::Duration{});
            limits = answering * w < RoundTripsToStream * depth_.RoundTrip * (w - 1);
        }
        if (limits && w < depth_.Most) {
            depth_.Window = std::min(w * 2, depth_.Most);
        } else {
            depth_.Settled = true;
        }
    }

    // The replies in flight first (or the line quiet when some were lost), so that the page
    // has every byte before the one named; then the transaction ends as a cancelled read does.
    WindowEnd Cancel() {
        while (taken_ < sent_) {
            const WindowEnd taken = TakeArrived();
            if (taken == WindowEnd::Lost) {
                break;
            }
            if (taken != WindowEnd::Done) {
                return taken;
            }
        }
        result_ = EndReadEarly(link_, control_, first_ + confirmed_);
        return WindowEnd::Stopped;
    }

    BridgeLink& link_;
    ReadAheadDepth& depth_;
    std::int32_t first_;
    std::int32_t length_;
    const ByteSink& sink_;
    const ByteProgress& progress_;
    TransferControl* control_;
    TransferResult result_ = TransferResult::Done;
    std::int32_t sent_ = 0;                 // read commands sent
    std::int32_t taken_ = 0;                // replies taken
    std::int32_t confirmed_ = 0;            // replies handed to the sink
    std::int32_t confirmAt_ = SyncBytes;    // a sliding window drains when this many were sent
    std::vector<std::uint8_t> unconfirmed_; // the replies taken since the last confirmation
    bool replyAfterWrite_ = false;          // a reply has come since the last run was written
    Clock::Duration roundStart_{};
    std::int32_t roundSize_ = 0;
};

// Sets the chip's address counter to word w of block b and begins reading there.
bool BeginRead(BridgeLink& link, const ChipParams& chip, std::uint8_t b, std::int32_t w) {
    // The X24C01 takes its word address in the read byte itself.
    const bool x24c01 = KindGroupOf(chip) == KindGroup::X24C01;
    if (!x24c01 && !BeginWrite(link, chip, b, w)) {
        return false;
    }
    const std::uint8_t readAddress =
        x24c01 ? X24C01AddressByte(w, true) : DeviceReadAddress(chip, b);
    return Send(link, CMD_START) && Transmit(link, readAddress);
}

// After commands were lost: ends the bus transaction at byte at (the first not received) and
// halves the window for as long as the port stays open. The chip may have acknowledged its
// last byte, so it takes one more without an acknowledge (not kept), and the line must then
// stay quiet: a reply that was only late, not lost, shows here and fails the read.
TransferResult StepBack(BridgeLink& link, TransferControl* control, std::int32_t at) {
    ReadAheadDepth& depth = link.LearnedDepth();
    depth.Window = std::max(StrictReadAhead, depth.Window / 2);
    depth.Most = depth.Window;
    depth.Settled = true;
    if (!Send(link, CMD_READ_NACK)) {
        return Stopped(control, at, TransferResult::SendFailed);
    }
    if (!link.TakeReply()) {
        return Stopped(control, at, TransferResult::ReceiveFailed);
    }
    if (!link.LineQuiet(ReplyQuietTime(link))) {
        return Stopped(control, at, TransferResult::TrailingReply);
    }
    if (!Send(link, CMD_STOP)) {
        return Stopped(control, at, TransferResult::SendFailed);
    }
    return TransferResult::Done;
}

// Bytes first .. first+length-1 of block b with the automatic read-ahead: one transaction, and
// after lost commands another from the first byte not received.
TransferResult ReadInBlockAutomatic(BridgeLink& link, const ChipParams& chip, std::uint8_t b,
                                    std::int32_t first, std::int32_t length, const ByteSink& sink,
                                    const ByteProgress& progress, TransferControl* control) {
    const std::int32_t end = first + length;
    for (std::int32_t at = first;;) {
        if (CancelRequested(control)) {
            return Stopped(control, at, TransferResult::Cancelled);
        }
        if (!BeginRead(link, chip, b, at - b * BlockLength(chip))) {
            return Stopped(control, at, TransferResult::SendFailed);
        }
        WindowReader reader(link, at, end - at, sink, progress, control);
        const WindowEnd ended = reader.Run();
        at += reader.Taken();
        switch (ended) {
        case WindowEnd::Done:
            if (!Send(link, CMD_STOP)) {
                return Stopped(control, end, TransferResult::SendFailed);
            }
            return TransferResult::Done;
        case WindowEnd::Stopped:
            return reader.Result();
        case WindowEnd::Lost:
            if (const TransferResult back = StepBack(link, control, at);
                back != TransferResult::Done) {
                return back;
            }
            break;
        }
    }
}

// Reads bytes first .. first+length-1, which lie in block b: sets the chip's address counter to
// the first of them, then reads them sequentially.
TransferResult ReadInBlock(BridgeLink& link, const ChipParams& chip, std::uint8_t b,
                           std::int32_t first, std::int32_t length, std::int32_t readAhead,
                           const ByteSink& sink, const ByteProgress& progress,
                           TransferControl* control) {
    if (readAhead == AutomaticReadAhead) {
        return ReadInBlockAutomatic(link, chip, b, first, length, sink, progress, control);
    }
    if (CancelRequested(control)) {
        return Stopped(control, first, TransferResult::Cancelled);
    }
    if (!BeginRead(link, chip, b, first - b * BlockLength(chip))) {
        return Stopped(control, first, TransferResult::SendFailed);
    }
    const TransferResult block =
        BlockReader(link, first, length, readAhead, sink, progress, control).Run();
    if (block != TransferResult::Done) {
        return block;
    }
    if (!Send(link, CMD_STOP)) {
        return Stopped(control, first + length, TransferResult::SendFailed);
    }
    return TransferResult::Done;
}

// The whole-chip transfers' progress: the position of byte i in the chip.
ByteProgress ChipProgress(const ChipParams& chip, const TransferProgress& progress) {
    return [&chip, &progress](std::int32_t i) {
        if (progress) {
            progress(static_cast<int>(static_cast<std::int64_t>(i) * 100 / chip.ChipSize));
        }
    };
}

TransferResult ReadWholeChip(BridgeLink& link, const ChipParams& chip, const ByteSink& sink,
                             const TransferProgress& progress, TransferControl* control) {
    const ByteRange whole[] = {WholeChip(chip)};
    return ReadRanges(link, chip, whole, link.ReadAhead(), sink, ChipProgress(chip, progress),
                      control);
}

} // namespace

RangeFit FitOf(const ChipParams& chip, ByteRange range) {
    if (range.Last < range.First) {
        return RangeFit::Reversed;
    }
    if (range.First < 0 || range.Last >= chip.ChipSize) {
        return RangeFit::PastChip;
    }
    return RangeFit::Fits;
}

TransferResult ReadRanges(BridgeLink& link, const ChipParams& chip,
                          std::span<const ByteRange> ranges, std::int32_t readAhead,
                          const ByteSink& sink, const ByteProgress& progress,
                          TransferControl* control) {
    const std::int32_t blockLength = BlockLength(chip);
    for (const ByteRange& range : ranges) {
        for (std::int32_t first = range.First; first <= range.Last;) {
            const auto b = static_cast<std::uint8_t>(first / blockLength);
            const std::int32_t end = std::min(range.End(), (b + 1) * blockLength);
            const TransferResult block =
                ReadInBlock(link, chip, b, first, end - first, readAhead, sink, progress, control);
            if (block != TransferResult::Done) {
                return block;
            }
            first = end;
        }
    }
    const std::int32_t end = ranges.empty() ? 0 : ranges.back().End();
    // Every read command has had its reply: anything still arriving answers commands this read
    // did not send, and the bytes taken may have been shifted by it. A reply held in a USB
    // adapter arrives up to its latency late, so the line must stay quiet that long.
    if (!ranges.empty() && !link.LineQuiet(link.ReadQuietTime())) {
        return Stopped(control, end - 1, TransferResult::TrailingReply);
    }
    return Stopped(control, end, TransferResult::Done);
}

std::vector<ByteRange> WriteTransactions(const ChipParams& chip, std::span<const ByteRange> ranges,
                                         WriteMode mode) {
    const std::int32_t unit =
        mode == WriteMode::Page ? std::max<std::int32_t>(chip.PageSize, 1) : 1;
    std::vector<ByteRange> transactions;
    for (const ByteRange& range : ranges) {
        for (std::int32_t first = range.First; first <= range.Last;) {
            const std::int32_t end = std::min(range.End(), (first / unit + 1) * unit);
            transactions.push_back({first, end - 1});
            first = end;
        }
    }
    return transactions;
}

TransferResult WriteRanges(BridgeLink& link, const ChipParams& chip,
                           std::span<const ByteRange> ranges, WriteMode mode,
                           const ByteSource& source, const ByteProgress& progress,
                           TransferControl* control) {
    Clock::Duration pause{};
    switch (mode) {
    case WriteMode::Page:
        pause = PageDelay(chip);
        break;
    case WriteMode::Byte:
        pause = chip.ByteCycle;
        break;
    }
    for (const ByteRange& t : WriteTransactions(chip, ranges, mode)) {
        const TransferResult result =
            WriteTransaction(link, chip, t, pause, source, progress, control);
        if (result != TransferResult::Done) {
            return result;
        }
    }
    return Stopped(control, ranges.empty() ? 0 : ranges.back().End(), TransferResult::Done);
}

TransferResult ReadChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                        const TransferProgress& progress, TransferControl* control) {
    page.ClearMarks();
    return ReadWholeChip(
        link, chip, [&page](std::int32_t i, std::uint8_t v) { WritePageByte(page, i, v); },
        progress, control);
}

TransferResult WriteChip(BridgeLink& link, const ChipParams& chip, PageText& page, WriteMode mode,
                         const TransferProgress& progress, TransferControl* control) {
    const ByteRange whole[] = {WholeChip(chip)};
    return WriteRanges(
        link, chip, whole, mode, [&page](std::int32_t i) { return ReadPageByte(page, i).Value; },
        ChipProgress(chip, progress), control);
}

CompareResult CompareChip(BridgeLink& link, const ChipParams& chip,
                          const std::vector<std::uint8_t>& expected,
                          const TransferProgress& progress, TransferControl* control) {
    CompareResult compared;
    compared.Result = ReadWholeChip(
        link, chip,
        [&](std::int32_t i, std::uint8_t v) {
            const auto k = static_cast<std::size_t>(i);
            const std::uint8_t e = k < expected.size() ? expected[k] : BlankByte;
            if (e != v) {
                compared.Differences.push_back({i, e, v});
            }
        },
        progress, control);
    return compared;
}

CompareResult VerifyChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                         const TransferProgress& progress, TransferControl* control) {
    return CompareChip(link, chip, PageBytes(page, chip.ChipSize), progress, control);
}

TransferResult EraseChip(BridgeLink& link, const ChipParams& chip, WriteMode mode,
                         const TransferProgress& progress, TransferControl* control) {
    const ByteRange whole[] = {WholeChip(chip)};
    return WriteRanges(
        link, chip, whole, mode, [](std::int32_t /*i*/) { return BlankByte; },
        ChipProgress(chip, progress), control);
}

CompareResult BlankCheck(BridgeLink& link, const ChipParams& chip, const TransferProgress& progress,
                         TransferControl* control) {
    return CompareChip(
        link, chip, std::vector<std::uint8_t>(static_cast<std::size_t>(chip.ChipSize), BlankByte),
        progress, control);
}

} // namespace kestrin
