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
#include <vector>

#include "transfer/ChipTransfer.h"

namespace kestrin {

enum class JobKind {
    Read,       // the chip into the page
    Verify,     // the chip against the page
    Write,      // the page into the chip, then (Check) a verify of what was written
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
    // After a complete write: read back what was written and compare it with the page; after
    // a complete erase: check that what was erased is blank.
    bool Check = true;
    // Read commands in flight during each reading phase (1 to MaxReadAhead).
    std::int32_t ReadAhead = StrictReadAhead;
    // The bytes the job works on; none: the whole chip. One that does not fit the chip (FitOf)
    // is refused before anything is sent.
    std::optional<ByteRange> Range;
    // A write reads the range first and writes only the pages that differ from the page (in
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
    // A write's or erase's transactions sent whole: pages in page mode, bytes in byte mode.
    std::int32_t Written = 0;
    // A failure (not a cancel): what follows on the line cannot be trusted, so the caller closes
    // the link once it has told the user.
    bool LinkInDoubt() const {
        return Result != TransferResult::Done && Result != TransferResult::Cancelled;
    }
    // The range did not fit the chip: nothing was done.
    bool RangeRefused = false;
};

struct JobEvents {
    // Before each phase: the phase and how many bytes it takes up.
    std::function<void(JobPhase phase, std::int32_t bytes)> PhaseBegins;
    // After each phase that ended Done, with the outcome so far (its Phase is that phase).
    std::function<void(const JobOutcome& sofar)> PhaseEnds;
    // Within a phase, the position of the bar, 0 to 99, before each byte.
    TransferProgress Progress;
    // Within a phase, before each byte: how many of the phase's bytes are done.
    std::function<void(std::int32_t done)> BytesDone;
    const CancelFlag* Cancel = nullptr; // none: the job runs to its end or a failure
};

// The bytes a job works on.
[[nodiscard]] ByteRange JobRange(const ChipParams& chip, const ChipJob& job);

// Runs the job on the chip behind link. A read writes the bytes of its range into page as they
// arrive (its marks cleared first); a verify, a write and its verify compare with page; an erase
// and a blank check leave page alone. A failure ends the job at once, without a stop condition
// on the bus, and leaves the link in doubt; a cancel ends the bus transaction it is in (a write
// the page or byte it is in) and leaves the link as usable as before. What a stopped job leaves
// behind: a read the page's bytes before StoppedAt, a write or an erase the chip's transactions
// before it.
[[nodiscard]] JobOutcome RunChipJob(BridgeLink& link, const ChipParams& chip, PageText& page,
                                    const ChipJob& job, const JobEvents& events);

} // namespace kestrin
