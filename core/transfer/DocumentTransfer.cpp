#include "transfer/DocumentTransfer.h"

namespace kestrin {

JobOutcome RunDocumentJob(BridgeLink& link, const ChipParams& chip, PageDocument& document,
                          const ChipJob& job, const JobEvents& events) {
    JobOutcome outcome = RunChipJob(link, chip, document.Text, job, events);
    const bool wholeChip = JobRange(chip, job) == WholeChip(chip);
    const bool done = outcome.Result == TransferResult::Done && !outcome.RangeRefused;
    switch (job.Job) {
    case JobKind::Read:
        // The page equals the chip: no edits of it are at stake.
        if (done && wholeChip) {
            document.MarkSaved();
        }
        break;
    case JobKind::Verify:
    case JobKind::Write:
        if (outcome.Checked) {
            document.Text.ClearMarks();
            for (const ByteDifference& d : outcome.Differences) {
                document.Text.MarkByte(d.Address);
            }
        }
        // The bridge never says whether the chip took a byte: only reading it back does.
        if (job.Job == JobKind::Write && done && outcome.Checked && outcome.Differences.empty() &&
            wholeChip) {
            document.MarkSaved();
        }
        break;
    case JobKind::Erase:
    case JobKind::BlankCheck:
        break;
    }
    return outcome;
}

} // namespace kestrin
