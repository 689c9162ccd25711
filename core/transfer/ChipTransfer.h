// What the chip job's transfers share: how one ended, the write modes, a cancel request, the
// ranges of bytes they work on and the differences a comparison finds.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "chips/ChipCatalogue.h"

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
    // On a bus that hears acknowledges (JobOutcome::Device names the address):
    NoChip,          // nothing answers at the chip's address; the job did nothing
    NotAcknowledged, // the chip stopped acknowledging at StoppedAt
    Held,            // a kernel driver holds the address (JobOutcome::Bus.Holder names it)
    Refused,         // the adapter cannot carry the kind's transactions (JobOutcome::Bus.Why)
    BusFailed,       // the adapter or its driver reported an error (JobOutcome::Bus.Errno)
};

enum class WriteMode {
    Page, // one transaction of PageSize bytes per page, then the page's write-cycle pause
    Byte, // one transaction per byte, then the kind's byte write cycle (ByteCycle)
};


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

// One byte where the chip differs from what it was compared with.
struct ByteDifference {
    std::int32_t Address = 0;
    std::uint8_t Expected = 0; // the page's (or the image's) value
    std::uint8_t Read = 0;     // the chip's
    friend bool operator==(const ByteDifference&, const ByteDifference&) = default;
};

} // namespace kestrin
