// Reading a whole chip into a dump page, writing a dump page into a chip, and comparing a chip
// with a page.
//
// The engines drive the bridge frame by frame through the link and move bytes one at a time
// between the bus and the page they are given. They touch no window: the caller shows the
// progress and the outcome, and closes the link after a failure.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "bridge/BridgeLink.h"
#include "chips/ChipCatalogue.h"
#include "dump/DumpPages.h"

namespace kestrin {

// How a transfer ended. A failed one stops at once, without a stop condition on the bus; a
// cancelled one ends the bus transaction it is in first.
enum class TransferResult {
    Done,
    SendFailed,    // a frame was not written
    ReceiveFailed, // no reply came to a read command
    // A byte came that no read command asked for (before a command, beside a reply, or after
    // the last reply of a read while the line had to stay quiet): the replies may be shifted.
    // StoppedAt names the byte at hand when it showed.
    TrailingReply,
    Cancelled, // the caller asked it to stop; the link is as usable as before
};

enum class WriteMode {
    Page, // one transaction of PageSize bytes per page, then the page's write-cycle pause
    Byte, // one transaction per byte, then the kind's byte write cycle (ByteWriteDelay)
};

// Between the two word-address bytes of a two-address-byte chip.
inline constexpr std::chrono::milliseconds WordAddressPause{1};
// After each byte written in byte mode, unless a chip file gives its kind another pause.
inline constexpr std::chrono::milliseconds ByteWriteDelay = StandardByteDelay;

// Called with the position of the progress bar, 0 to 99, before each byte.
using TransferProgress = std::function<void(int position)>;

// A request to end a transfer early, from a button or a signal handler (setting it is
// async-signal-safe). The engines look at it between bytes.
class CancelFlag {
public:
    void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    void Reset() noexcept { requested_.store(false, std::memory_order_relaxed); }
    bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> requested_{false};
};

// What a caller may pass to a transfer besides the progress: a way to cancel it, and where it
// learns how far the transfer got.
struct TransferControl {
    const CancelFlag* Cancel = nullptr; // none: the transfer runs to its end or a failure
    // On return: the first byte the transfer did not complete, ChipSize when it is Done. A read
    // or verify has every byte before it; a write has sent every transaction before it up to
    // its stop (a cancelled write finishes the page or byte it is in).
    std::int32_t StoppedAt = 0;
};

// A run of bytes of the chip, First to Last, both included.
struct ByteRange {
    std::int32_t First = 0;
    std::int32_t Last = 0;
    std::int32_t Count() const { return Last - First + 1; }
    std::int32_t End() const { return Last + 1; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Every byte of the chip.
inline ByteRange WholeChip(const ChipParams& chip) {
    return {0, chip.ChipSize - 1};
}

// How a range stands against a chip.
enum class RangeFit {
    Fits,
    Reversed, // its end comes before its start
    PastChip, // it reaches beyond the chip's last byte (or before its first)
};
[[nodiscard]] RangeFit FitOf(const ChipParams& chip, ByteRange range);

// The engines beneath the public transfers and the chip job (ChipJob.h). Each works on ranges
// that are ascending, apart and within the chip, and reports each byte it is about to take up.
using ByteProgress = std::function<void(std::int32_t i)>;
// Receives byte i of the chip.
using ByteSink = std::function<void(std::int32_t i, std::uint8_t v)>;
// Gives the byte to write into byte i of the chip, asked just before it is sent.
using ByteSource = std::function<std::uint8_t(std::int32_t i)>;

// Reads the ranges, each block of each range from its first byte on, with up to readAhead read
// commands in flight (AutomaticReadAhead: as many as the link has learned the bridge holds, see
// ReadAheadDepth), then waits for the line to stay quiet once. StoppedAt: the first byte not
// read, the last range's End() when Done.
[[nodiscard]] TransferResult ReadRanges(BridgeLink& link, const ChipParams& chip,
                                        std::span<const ByteRange> ranges, std::int32_t readAhead,
                                        const ByteSink& sink, const ByteProgress& progress,
                                        TransferControl* control);

// The write transactions that write the ranges: in page mode the ranges cut at the chip's page
// boundaries (a transaction never rolls over inside a page), in byte mode one per byte.
[[nodiscard]] std::vector<ByteRange>
WriteTransactions(const ChipParams& chip, std::span<const ByteRange> ranges, WriteMode mode);

// Writes the ranges as WriteTransactions cuts them, each followed by its write-cycle pause.
// StoppedAt: the first byte of the transaction not sent, the last range's End() when Done.
[[nodiscard]] TransferResult WriteRanges(BridgeLink& link, const ChipParams& chip,
                                         std::span<const ByteRange> ranges, WriteMode mode,
                                         const ByteSource& source, const ByteProgress& progress,
                                         TransferControl* control);

// The whole-chip transfers below keep up to the link's read-ahead of read commands in flight;
// the chip job takes its read-ahead as an option instead.

// Reads the chip block by block into page: every byte is written into the page as it arrives.
// Each block but the X24C01's starts by setting the chip's address counter to its start. The
// marks of the page are cleared first.
[[nodiscard]] TransferResult ReadChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                                      const TransferProgress& progress,
                                      TransferControl* control = nullptr);

// Writes page into the chip in ascending order, each byte taken from the page just before it is
// sent. Nothing is read back (VerifyChip does that).
[[nodiscard]] TransferResult WriteChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                                       WriteMode mode, const TransferProgress& progress,
                                       TransferControl* control = nullptr);

// One byte where the chip differs from what it was compared with.
struct ByteDifference {
    std::int32_t Address = 0;
    std::uint8_t Expected = 0; // the page's (or the image's) value
    std::uint8_t Read = 0;     // the chip's
    friend bool operator==(const ByteDifference&, const ByteDifference&) = default;
};

struct CompareResult {
    TransferResult Result = TransferResult::Done;
    std::vector<ByteDifference> Differences; // ascending; of the bytes read when not Done
};

// Reads the chip as ReadChip does and compares each byte with the page, which keeps its text,
// its caret and its selection.
[[nodiscard]] CompareResult VerifyChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                                       const TransferProgress& progress,
                                       TransferControl* control = nullptr);

// Reads the chip as ReadChip does and compares each byte with expected (ChipSize bytes).
[[nodiscard]] CompareResult CompareChip(BridgeLink& link, const ChipParams& chip,
                                        const std::vector<std::uint8_t>& expected,
                                        const TransferProgress& progress,
                                        TransferControl* control = nullptr);

// Writes FF into every byte of the chip, as WriteChip writes an all-FF page; no page of the
// caller's is touched.
[[nodiscard]] TransferResult EraseChip(BridgeLink& link, const ChipParams& chip, WriteMode mode,
                                       const TransferProgress& progress,
                                       TransferControl* control = nullptr);

// Reads the chip as ReadChip does and compares it with all FF: the differences are the bytes
// that are not blank.
[[nodiscard]] CompareResult BlankCheck(BridgeLink& link, const ChipParams& chip,
                                       const TransferProgress& progress,
                                       TransferControl* control = nullptr);

} // namespace kestrin
