#include "bridge/BridgeBus.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "bridge/Frames.h"

namespace kestrin {

namespace {

// Receives byte i of the transaction; told before byte i is taken up.
using ByteSink = std::function<void(std::int32_t i, std::uint8_t v)>;
using ByteProgress = std::function<void(std::int32_t i)>;

// A read's watch, and on return the first byte of the transaction not handed over.
struct ReadControl {
    const BusWatch& Watch;
    std::int32_t StoppedAt = 0;
};

bool Send(BridgeLink& link, std::uint8_t command) {
    const std::array<std::uint8_t, 1> frame = {command};
    return link.SendFrame(frame);
}

bool Transmit(BridgeLink& link, std::uint8_t b) {
    return link.SendFrame(WriteFrame(b));
}

// The word address after the device address: the high byte, a pause and the low byte for two
// address bytes, the low byte alone for one.
bool SendWordAddress(BridgeLink& link, WordAddress word) {
    if (word.Bytes == 2) {
        if (!Transmit(link, WordAddressHigh(word.Value))) {
            return false;
        }
        link.PauseAfterWire(WordAddressPause);
    }
    return word.Bytes == 0 || Transmit(link, WordAddressLow(word.Value));
}

std::uint8_t WriteAddressOf(std::uint8_t device) {
    return static_cast<std::uint8_t>(device << 1);
}

// Start and the address for writing. A chip without a word address (the X24C01) takes its word
// address in place of the device address.
bool BeginWrite(BridgeLink& link, std::uint8_t device, WordAddress word) {
    return Send(link, CMD_START) && Transmit(link, WriteAddressOf(device)) &&
           SendWordAddress(link, word);
}

// Sets the chip's address counter to the word address and begins reading there; a chip without
// a word address takes it in the read byte itself.
bool BeginRead(BridgeLink& link, std::uint8_t device, WordAddress word) {
    if (word.Bytes != 0 && !BeginWrite(link, device, word)) {
        return false;
    }
    return Send(link, CMD_START) && Transmit(link, WriteAddressOf(device) | ReadBit);
}

bool CancelRequested(const ReadControl* control) {
    return control->Watch.StopRequested && control->Watch.StopRequested();
}

// Records where a read stopped and passes its result on.
BusStatus Stopped(ReadControl* control, std::int32_t at, BusStatus result) {
    control->StoppedAt = at;
    return result;
}

// A cancelled sequential read: the byte before was acknowledged, so the chip is about to send
// another. Take that one without an acknowledge and stop the bus.
BusStatus EndReadEarly(BridgeLink& link, ReadControl* control, std::int32_t i) {
    if (!Send(link, CMD_READ_NACK)) {
        return Stopped(control, i, BusStatus::SendFailed);
    }
    if (!link.TakeReply()) {
        return Stopped(control, i, BusStatus::ReceiveFailed);
    }
    if (!Send(link, CMD_STOP)) {
        return Stopped(control, i, BusStatus::SendFailed);
    }
    return Stopped(control, i, BusStatus::Cancelled);
}

// One block's bytes, first .. first+length-1, after its read address has been sent. Up to
// readAhead read commands are in flight: they go out in the same order as one at a time, and
// only the waiting between them changes. The replies are taken in order, each the answer to the
// oldest command in flight.
class BlockReader {
public:
    BlockReader(BridgeLink& link, std::int32_t first, std::int32_t length, std::int32_t readAhead,
                const ByteSink& sink, const ByteProgress& progress, ReadControl* control)
        : link_(link), first_(first), length_(length), sink_(sink), progress_(progress),
          control_(control), ahead_(std::clamp(readAhead, StrictReadAhead, MaxReadAhead)) {}

    BusStatus Run() {
        while (taken_ < length_) {
            while (sent_ < length_ && sent_ - taken_ < ahead_) {
                if (CancelRequested(control_)) {
                    return Cancel();
                }
                // Every command sent has had its reply: a byte waiting now came unasked.
                if (sent_ == taken_ && link_.InputWaiting()) {
                    return Stopped(control_, first_ + sent_, BusStatus::TrailingReply);
                }
                if (!Send(link_, sent_ == length_ - 1 ? CMD_READ_NACK : CMD_READ_ACK)) {
                    return SendFailed();
                }
                ++sent_;
            }
            if (const BusStatus taken = TakeOne(); taken != BusStatus::Sent) {
                return taken;
            }
        }
        // Every command of the block has had its reply; a byte left over came with the last.
        if (link_.RepliesWaiting()) {
            return Stopped(control_, first_ + length_ - 1, BusStatus::TrailingReply);
        }
        return BusStatus::Sent;
    }

private:
    // Takes the reply to the oldest command in flight into the sink. Every byte received is
    // counted: more waiting than the commands still in flight means one came unasked, and the
    // reply at hand is in doubt.
    BusStatus TakeOne() {
        const std::optional<std::uint8_t> v = link_.TakeReply();
        if (!v) {
            return Stopped(control_, first_ + taken_, BusStatus::ReceiveFailed);
        }
        const auto inFlight = static_cast<std::size_t>(sent_ - taken_ - 1);
        if (link_.RepliesWaitingCount() > inFlight) {
            return Stopped(control_, first_ + taken_, BusStatus::TrailingReply);
        }
        progress_(first_ + taken_);
        sink_(first_ + taken_, *v);
        ++taken_;
        if (taken_ == sent_) {
            link_.RepliesCaughtUp();
        }
        return BusStatus::Sent;
    }

    // The replies to the commands in flight, so that a read that stops early has every byte
    // before the one it names. Done, or how taking one of them failed.
    BusStatus TakeInFlight() {
        while (taken_ < sent_) {
            if (const BusStatus taken = TakeOne(); taken != BusStatus::Sent) {
                return taken;
            }
        }
        return BusStatus::Sent;
    }

    BusStatus Cancel() {
        if (const BusStatus taken = TakeInFlight(); taken != BusStatus::Sent) {
            return taken;
        }
        return EndReadEarly(link_, control_, first_ + taken_);
    }

    BusStatus SendFailed() {
        if (const BusStatus taken = TakeInFlight(); taken != BusStatus::Sent) {
            return taken;
        }
        return Stopped(control_, first_ + taken_, BusStatus::SendFailed);
    }

    BridgeLink& link_;
    std::int32_t first_;
    std::int32_t length_;
    const ByteSink& sink_;
    const ByteProgress& progress_;
    ReadControl* control_;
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
                 const ByteProgress& progress, ReadControl* control)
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
    BusStatus Result() const { return result_; }

private:
    // A stop names the first byte not handed to the sink: the replies not yet confirmed are
    // dropped, as they may be out of place.
    WindowEnd Stop(std::int32_t at, BusStatus result) {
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
        link_.RepliesCaughtUp();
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
            return Stop(first_ + sent_, BusStatus::TrailingReply);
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
            return Stop(first_ + taken_, BusStatus::SendFailed);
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
                    return Stop(first_ + taken_, BusStatus::ReceiveFailed);
                }
            } else {
                const Clock::Duration quietFrom = std::max(link_.LastInputAt(), link_.WireFreeAt());
                switch (link_.CollectUntil(quietFrom + ReplyQuietTime(link_))) {
                case Collected::Bytes:
                    break;
                case Collected::Quiet:
                    return WindowEnd::Lost;
                case Collected::Failed:
                    return Stop(first_ + taken_, BusStatus::ReceiveFailed);
                }
            }
            replyAfterWrite_ = true;
        }
        while (link_.RepliesWaiting()) {
            if (link_.RepliesWaitingCount() > static_cast<std::size_t>(sent_ - taken_)) {
                return Stop(first_ + taken_, BusStatus::TrailingReply);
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
    ReadControl* control_;
    BusStatus result_ = BusStatus::Sent;
    std::int32_t sent_ = 0;                 // read commands sent
    std::int32_t taken_ = 0;                // replies taken
    std::int32_t confirmed_ = 0;            // replies handed to the sink
    std::int32_t confirmAt_ = SyncBytes;    // a sliding window drains when this many were sent
    std::vector<std::uint8_t> unconfirmed_; // the replies taken since the last confirmation
    bool replyAfterWrite_ = false;          // a reply has come since the last run was written
    Clock::Duration roundStart_{};
    std::int32_t roundSize_ = 0;
};

// After commands were lost: ends the bus transaction at byte at (the first not received) and
// halves the window for as long as the port stays open. The chip may have acknowledged its
// last byte, so it takes one more without an acknowledge (not kept), and the line must then
// stay quiet: a reply that was only late, not lost, shows here and fails the read.
BusStatus StepBack(BridgeLink& link, ReadControl* control, std::int32_t at) {
    ReadAheadDepth& depth = link.LearnedDepth();
    depth.Window = std::max(StrictReadAhead, depth.Window / 2);
    depth.Most = depth.Window;
    depth.Settled = true;
    if (!Send(link, CMD_READ_NACK)) {
        return Stopped(control, at, BusStatus::SendFailed);
    }
    if (!link.TakeReply()) {
        return Stopped(control, at, BusStatus::ReceiveFailed);
    }
    if (!link.LineQuiet(ReplyQuietTime(link))) {
        return Stopped(control, at, BusStatus::TrailingReply);
    }
    if (!Send(link, CMD_STOP)) {
        return Stopped(control, at, BusStatus::SendFailed);
    }
    return BusStatus::Sent;
}

// Where byte at of a transaction that began at device and word is: further on in the word
// address, or for a chip without one (the X24C01) in the device address that stands for it.
struct Address {
    std::uint8_t Device;
    WordAddress Word;
};
Address Advanced(std::uint8_t device, WordAddress word, std::int32_t at) {
    if (word.Bytes == 0) {
        return {static_cast<std::uint8_t>((device + at) & 0x7F), word};
    }
    return {device, {word.Bytes, static_cast<std::uint16_t>(word.Value + at)}};
}

// The automatic read-ahead: one transaction, and after lost commands another from the first
// byte not received.
BusStatus ReadAutomatic(BridgeLink& link, std::uint8_t device, WordAddress word,
                        std::int32_t length, const ByteSink& sink, const ByteProgress& progress,
                        ReadControl* control) {
    for (std::int32_t at = 0;;) {
        if (CancelRequested(control)) {
            return Stopped(control, at, BusStatus::Cancelled);
        }
        const Address from = Advanced(device, word, at);
        if (!BeginRead(link, from.Device, from.Word)) {
            return Stopped(control, at, BusStatus::SendFailed);
        }
        WindowReader reader(link, at, length - at, sink, progress, control);
        const WindowEnd ended = reader.Run();
        at += reader.Taken();
        switch (ended) {
        case WindowEnd::Done:
            if (!Send(link, CMD_STOP)) {
                return Stopped(control, length, BusStatus::SendFailed);
            }
            return Stopped(control, length, BusStatus::Sent);
        case WindowEnd::Stopped:
            return reader.Result();
        case WindowEnd::Lost:
            if (const BusStatus back = StepBack(link, control, at); back != BusStatus::Sent) {
                return back;
            }
            break;
        }
    }
}

// A fixed number of read commands in flight.
BusStatus ReadFixed(BridgeLink& link, std::uint8_t device, WordAddress word, std::int32_t length,
                    std::int32_t readAhead, const ByteSink& sink, const ByteProgress& progress,
                    ReadControl* control) {
    if (CancelRequested(control)) {
        return Stopped(control, 0, BusStatus::Cancelled);
    }
    if (!BeginRead(link, device, word)) {
        return Stopped(control, 0, BusStatus::SendFailed);
    }
    const BusStatus block = BlockReader(link, 0, length, readAhead, sink, progress, control).Run();
    if (block != BusStatus::Sent) {
        return block;
    }
    if (!Send(link, CMD_STOP)) {
        return Stopped(control, length, BusStatus::SendFailed);
    }
    return Stopped(control, length, BusStatus::Sent);
}

BusResult ResultOf(BusStatus status, std::int32_t done) {
    BusResult r;
    r.Status = status;
    r.Done = done;
    return r;
}

} // namespace

BusAbilities BridgeBus::Abilities() const {
    // The bridge carries a transaction of any length; the chip side cuts at blocks and pages.
    constexpr std::int32_t any = 1 << 24;
    BusAbilities a;
    for (std::size_t w = 0; w < 3; ++w) {
        a.MaxWrite[w] = any;
        a.MaxRead[w] = any;
    }
    return a;
}

BusResult BridgeBus::Write(std::uint8_t device, WordAddress word,
                           std::span<const std::uint8_t> data, const BusWatch& watch) {
    if (!BeginWrite(link_, device, word)) {
        return ResultOf(BusStatus::SendFailed, 0);
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (watch.Progress) {
            watch.Progress(static_cast<std::int32_t>(i));
        }
        if (!Transmit(link_, data[i])) {
            return ResultOf(BusStatus::SendFailed, static_cast<std::int32_t>(i));
        }
    }
    if (!Send(link_, CMD_STOP)) {
        return ResultOf(BusStatus::SendFailed, static_cast<std::int32_t>(data.size()));
    }
    return ResultOf(BusStatus::Sent, static_cast<std::int32_t>(data.size()));
}

BusResult BridgeBus::Read(std::uint8_t device, WordAddress word, std::span<std::uint8_t> into,
                          const BusWatch& watch) {
    ReadControl control{watch};
    const ByteSink sink = [into](std::int32_t i, std::uint8_t v) {
        into[static_cast<std::size_t>(i)] = v;
    };
    const ByteProgress progress = [&watch](std::int32_t i) {
        if (watch.Progress) {
            watch.Progress(i);
        }
    };
    const auto length = static_cast<std::int32_t>(into.size());
    const BusStatus status =
        readAhead_ == AutomaticReadAhead
            ? ReadAutomatic(link_, device, word, length, sink, progress, &control)
            : ReadFixed(link_, device, word, length, readAhead_, sink, progress, &control);
    return ResultOf(status, control.StoppedAt);
}

BusResult BridgeBus::Probe(std::uint8_t /*device*/) {
    BusResult r;
    r.Status = BusStatus::Refused;
    r.Why = BusRefusal::CannotProbe;
    return r;
}

BusResult BridgeBus::AwaitWriteCycle(std::uint8_t /*device*/, Clock::Duration cycle) {
    link_.DrainAndSleep(cycle);
    return {};
}

BusResult BridgeBus::EndReads() {
    if (!link_.LineQuiet(link_.ReadQuietTime())) {
        return ResultOf(BusStatus::TrailingReply, 0);
    }
    return {};
}

} // namespace kestrin
