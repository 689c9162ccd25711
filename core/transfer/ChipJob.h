// A whole chip job: read, verify, write (with its verify), erase (with its blank check) or blank
// check, of the whole chip or a range of it, run from options that are data.
//
// The window and kestrin-cli each call RunChipJob (or RunDocumentJob, DocumentTransfer.h) once
// per command and only word its outcome: the job drops stale input before each phase, runs the
// phases in their order, stops at a failure or a cancel and says how far it got.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "i2c/I2cBus.h"
#include "transfer/ChipTransfer.h"

namespace kestrin {

enum class JobKind {
    Read,       // the chip into the image
    Verify,     // the chip against the image
    Write,      // the image into the chip, then (Check) a verify of what was written
    Erase,      // FF into the chip, then (Check) a blank check of what was erased
    BlankCheck, // the chip against all FF
};

// The phases a job runs through, in this order: a changed-only write reads first.
enum class JobPhase {
    Read,
    Write,
    Erase,
    Verify,
    BlankCheck,
};

struct ChipJob {
    JobKind Job = JobKind::Read;
    WriteMode Mode = WriteMode::Page;
    // After a complete write: read back what was written and compare it with the image; after
    // a complete erase: check that what was erased is blank.
    bool Check = true;
    // The bytes the job works on; none: the whole chip. One that does not fit the chip (FitOf)
    // is refused before anything is sent.
    std::optional<ByteRange> Range;
    // A write reads the range first and writes only the pages that differ from the image (in
    // byte mode: the bytes); its verify reads back only those.
    bool ChangedOnly = false;
};

// A job of the whole chip; the range and changed-only are set on it where wanted.
inline ChipJob JobOf(JobKind kind, WriteMode mode = WriteMode::Page, bool check = true) {
    ChipJob job;
    job.Job = kind;
    job.Mode = mode;
    job.Check = check;
    return job;
}

struct JobOutcome {
    TransferResult Result = TransferResult::Done;
    JobPhase Phase = JobPhase::Read; // the last phase begun
    // In that phase, the first byte not completed (see TransferControl); the range's end, one
    // past its last byte, when Done.
    std::int32_t StoppedAt = 0;
    // A verify's or blank check's differing bytes, ascending (of the bytes read when not Done).
    std::vector<ByteDifference> Differences;
    // A verify or blank check ran to its end (a changed-only write that found nothing to write
    // has compared every byte of its range).
    bool Checked = false;
    // A write's or erase's transactions sent whole: pages in page mode (or the parts of a page
    // the bus carries at most), bytes in byte mode.
    std::int32_t Written = 0;
    // The 7-bit address the job addressed when it ended: the one that did not answer, or that
    // a driver holds.
    std::uint8_t Device = 0;
    // What the bus said of the transaction that ended the job.
    BusResult Bus;
    // The line or the adapter failed: what follows on it cannot be trusted, so the caller closes
    // the link once it has told the user. A cancel, a chip that did not answer, a held address
    // and a refusal leave it as usable as before.
    bool LinkInDoubt() const {
        switch (Result) {
        case TransferResult::SendFailed:
        case TransferResult::ReceiveFailed:
        case TransferResult::TrailingReply:
        case TransferResult::BusFailed:
            return true;
        case TransferResult::Done:
        case TransferResult::Cancelled:
        case TransferResult::NoChip:
        case TransferResult::NotAcknowledged:
        case TransferResult::Held:
        case TransferResult::Refused:
            return false;
        }
        return true;
    }
    // The range did not fit the chip: nothing was done.
    bool RangeRefused = false;
    // A phase began: false when the job ended before it touched the chip's bytes (the range
    // refused, the bus unable to carry the kind, nothing answering, the address held).
    bool Began = false;
};

struct JobEvents {
    // Before each phase: the phase and how many bytes it takes up.
    std::function<void(JobPhase phase, std::int32_t bytes)> PhaseBegins;
    // After each phase that ended Done, with the outcome so far (its Phase is that phase).
    std::function<void(const JobOutcome& sofar)> PhaseEnds;
    // Within a phase, the position of the bar, 0 to 99, as bytes are taken up (on the bridge
    // before each byte, on an adapter before each transaction and after each read).
    TransferProgress Progress;
    // Within a phase, at the same moments: how many of the phase's bytes are done.
    std::function<void(std::int32_t done)> BytesDone;
    const CancelFlag* Cancel = nullptr; // none: the job runs to its end or a failure
};

// The bytes a job works on.
[[nodiscard]] ByteRange JobRange(const ChipParams& chip, const ChipJob& job);

// Runs the job on the chip behind bus. image holds ChipSize bytes: a read writes the bytes of
// its range into it, a verify, a write and its verify compare with it or take from it; an erase
// and a blank check leave it alone. On a bus that can probe, the job first addresses the chip
// (a one-byte read) and ends NoChip when nothing answers; after each write transaction the bus
// awaits the chip's write cycle. A failure ends the job at once, without a stop condition on
// the bus (the line failing leaves the link in doubt); a cancel ends the bus transaction it is
// in (a write the transaction it is in) and leaves the link as usable as before. What a stopped
// job leaves behind: a read the image's bytes from the range's first before StoppedAt (the
// others as they were), a write or an erase the chip's transactions before it.
[[nodiscard]] JobOutcome RunChipJob(I2cBus& bus, const ChipParams& chip,
                                    std::span<std::uint8_t> image, const ChipJob& job,
                                    const JobEvents& events);

} // namespace kestrin
