#include "transfer/ChipTransfer.h"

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
    if (chip.AddrBytes == 2) {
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

int ProgressPosition(std::int32_t i, const ChipParams& chip) {
    return static_cast<int>(static_cast<std::int64_t>(i) * 100 / chip.ChipSize);
}

void Report(const TransferProgress& progress, std::int32_t i, const ChipParams& chip) {
    if (progress) {
        progress(ProgressPosition(i, chip));
    }
}

// Writes image bytes first .. first+count-1, taken from the page one by one, then stops and
// pauses for the chip's write cycle.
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

// Writes image bytes first .. first+count-1, taken from the page one by one, then stops and
// pauses for the chip's write cycle.
bool WriteData(BridgeLink& link, const ChipParams& chip, PageText& page, std::int32_t first,
               std::int32_t count, Clock::Duration pause, const TransferProgress& progress) {
    for (std::int32_t i = first; i < first + count; ++i) {
        Report(progress, i, chip);
        if (!Transmit(link, ReadPageByte(page, i).Value)) {
            return false;
        }
    }
    if (!Send(link, CMD_STOP)) {
        return false;
    }
    link.DrainAndSleep(pause);
    return true;
}

// One write transaction: start, address of word w in block s, the bytes first .. first+count-1
// and the stop with its pause. A cancel is looked at before it begins, never inside it.
TransferResult WriteTransaction(BridgeLink& link, const ChipParams& chip, PageText& page,
                                std::uint8_t s, std::int32_t w, std::int32_t first,
                                std::int32_t count, Clock::Duration pause,
                                const TransferProgress& progress, TransferControl* control) {
    if (CancelRequested(control)) {
        return Stopped(control, first, TransferResult::Cancelled);
    }
    if (!BeginWrite(link, chip, s, w) ||
        !WriteData(link, chip, page, first, count, pause, progress)) {
        return Stopped(control, first, TransferResult::SendFailed);
    }
    return TransferResult::Done;
}

TransferResult WritePages(BridgeLink& link, const ChipParams& chip, PageText& page,
                          const TransferProgress& progress, TransferControl* control) {
    // The word address reaches one block (256 bytes for one address byte, 64 KiB for two); a
    // larger chip spreads over blocks selected by its device address.
    const std::int32_t unit = BlockLength(chip);
    const std::int32_t pageCount = chip.ChipSize / chip.PageSize;
    for (std::int32_t p = 0; p < pageCount; ++p) {
        const std::int32_t o = p * chip.PageSize;
        const auto s = static_cast<std::uint8_t>(o / unit);
        const std::int32_t w = o - unit * s;
        const TransferResult result = WriteTransaction(link, chip, page, s, w, o, chip.PageSize,
                                                       PageDelay(chip), progress, control);
        if (result != TransferResult::Done) {
            return result;
        }
    }
    return Stopped(control, chip.ChipSize, TransferResult::Done);
}

TransferResult WriteBytes(BridgeLink& link, const ChipParams& chip, PageText& page,
                          const TransferProgress& progress, TransferControl* control) {
    const std::int32_t blockLength = BlockLength(chip);
    for (std::uint8_t b = 0; b < chip.BlockCount; ++b) {
        for (std::int32_t j = 0; j < blockLength; ++j) {
            const TransferResult result = WriteTransaction(
                link, chip, page, b, j, b * blockLength + j, 1, chip.ByteCycle, progress, control);
            if (result != TransferResult::Done) {
                return result;
            }
        }
    }
    return Stopped(control, chip.ChipSize, TransferResult::Done);
}

// Receives byte i of the chip.
using ByteSink = std::function<void(std::int32_t i, std::uint8_t v)>;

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

// One block's bytes, first .. first+length-1, after its read address has been sent. Up to the
// link's read-ahead of read commands are in flight: they go out in the same order as one at a
// time, and only the waiting between them changes. The replies are taken in order, each the
// answer to the oldest command in flight.
class BlockReader {
public:
    BlockReader(BridgeLink& link, const ChipParams& chip, std::int32_t first, std::int32_t length,
                const ByteSink& sink, const TransferProgress& progress, TransferControl* control)
        : link_(link), chip_(chip), first_(first), length_(length), sink_(sink),
          progress_(progress), control_(control), ahead_(link.ReadAhead()) {}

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
        Report(progress_, first_ + taken_, chip_);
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
    const ChipParams& chip_;
    std::int32_t first_;
    std::int32_t length_;
    const ByteSink& sink_;
    const TransferProgress& progress_;
    TransferControl* control_;
    std::int32_t ahead_;
    std::int32_t sent_ = 0;  // read commands sent
    std::int32_t taken_ = 0; // replies taken
};

// Reads the chip block by block, handing each byte to sink as it arrives.
TransferResult ReadBytes(BridgeLink& link, const ChipParams& chip, const ByteSink& sink,
                         const TransferProgress& progress, TransferControl* control) {
    const std::int32_t blockLength = BlockLength(chip);
    for (std::uint8_t b = 0; b < chip.BlockCount; ++b) {
        const std::int32_t first = b * blockLength;
        if (CancelRequested(control)) {
            return Stopped(control, first, TransferResult::Cancelled);
        }
        // Set the address counter to word 0 of the block; the X24C01 takes its word address
        // in the read byte itself.
        if (KindGroupOf(chip) != KindGroup::X24C01 && !BeginWrite(link, chip, b, 0)) {
            return Stopped(control, first, TransferResult::SendFailed);
        }
        if (!Send(link, CMD_START) || !Transmit(link, DeviceReadAddress(chip, b))) {
            return Stopped(control, first, TransferResult::SendFailed);
        }
        const TransferResult block =
            BlockReader(link, chip, first, blockLength, sink, progress, control).Run();
        if (block != TransferResult::Done) {
            return block;
        }
        if (!Send(link, CMD_STOP)) {
            return Stopped(control, first + blockLength, TransferResult::SendFailed);
        }
    }
    // Every read command has had its reply: anything still arriving answers commands this read
    // did not send, and the bytes taken may have been shifted by it. A reply held in a USB
    // adapter arrives up to its latency late, so the line must stay quiet that long.
    if (!link.QuietAfterRead()) {
        return Stopped(control, chip.ChipSize - 1, TransferResult::TrailingReply);
    }
    return Stopped(control, chip.ChipSize, TransferResult::Done);
}

} // namespace

TransferResult ReadChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                        const TransferProgress& progress, TransferControl* control) {
    page.ClearMarks();
    return ReadBytes(
        link, chip, [&page](std::int32_t i, std::uint8_t v) { WritePageByte(page, i, v); },
        progress, control);
}

TransferResult WriteChip(BridgeLink& link, const ChipParams& chip, PageText& page, WriteMode mode,
                         const TransferProgress& progress, TransferControl* control) {
    switch (mode) {
    case WriteMode::Page:
        return WritePages(link, chip, page, progress, control);
    case WriteMode::Byte:
        return WriteBytes(link, chip, page, progress, control);
    }
    return TransferResult::Done;
}

CompareResult CompareChip(BridgeLink& link, const ChipParams& chip,
                          const std::vector<std::uint8_t>& expected,
                          const TransferProgress& progress, TransferControl* control) {
    CompareResult compared;
    compared.Result = ReadBytes(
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
    DumpPages blank;
    BuildBlankPages(blank, chip.ChipSize, {});
    return WriteChip(link, chip, blank.ActivePage(), mode, progress, control);
}

CompareResult BlankCheck(BridgeLink& link, const ChipParams& chip, const TransferProgress& progress,
                         TransferControl* control) {
    return CompareChip(
        link, chip, std::vector<std::uint8_t>(static_cast<std::size_t>(chip.ChipSize), BlankByte),
        progress, control);
}

} // namespace kestrin
