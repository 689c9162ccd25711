/*
 * Runs chip jobs on pages in three layers, each calling the one below and then settling what
 * follows from the outcome. The innermost moves bytes between page and image, the middle one
 * updates the document's marks, caret and saved state, and the outermost checks which pages the
 * chip still keeps after a write or an erase. The outcome passes up unchanged, and its Began,
 * Checked, Result and StoppedAt decide each step.
 */
#include "transfer/DocumentTransfer.h"

#include <algorithm>
#include <utility>

#include "dump/DumpPages.h"

namespace kestrin {

JobOutcome RunPageJob(I2cBus& bus, const ChipParams& chip, PageText& page, const ChipJob& job,
                      const JobEvents& events) {
    const bool reads = job.Job == JobKind::Read;
    // Only a verify and a write compare with the page or take from it; the page cannot change
    // while the job runs, so its bytes are taken once.
    const bool fromPage = job.Job == JobKind::Verify || job.Job == JobKind::Write;
    // RunChipJob needs ChipSize bytes whatever the job, so the other jobs get zeros; a read copies
    // back only the bytes before its stop, so these zeros stay out of the page.
    std::vector<std::uint8_t> image =
        fromPage ? PageBytes(std::as_const(page), chip.ChipSize)
                 : std::vector<std::uint8_t>(static_cast<std::size_t>(chip.ChipSize));
    JobOutcome outcome = RunChipJob(bus, chip, image, job, events);
    // A refused range never begins, so this test also keeps the loop below from indexing past the
    // image.
    if (reads && outcome.Began) {
        page.ClearMarks();
        const ByteRange range = JobRange(chip, job);
        // The end is exclusive, as the byte at StoppedAt was not completed: a read of 16 to 31
        // stopped at 20 copies bytes 16 to 19.
        const std::int32_t end =
            outcome.Result == TransferResult::Done ? range.End() : outcome.StoppedAt;
        for (std::int32_t i = range.First; i < end; ++i) {
            WritePageByte(page, i, image[static_cast<std::size_t>(i)]);
        }
    }
    return outcome;
}

JobOutcome RunDocumentJob(I2cBus& bus, const ChipParams& chip, PageDocument& document,
                          const ChipJob& job, const JobEvents& events, const std::string& port) {
    JobOutcome outcome = RunPageJob(bus, chip, document.Text, job, events);
    const ByteRange range = JobRange(chip, job);
    const bool wholeChip = range == WholeChip(chip);
    const bool done = outcome.Result == TransferResult::Done && !outcome.RangeRefused;
    switch (job.Job) {
    case JobKind::Read:
        if (!outcome.Began) {
            break;
        }
        if (done && wholeChip) {
            // The page equals the chip: no edits of it are at stake, and no file holds it.
            document.MarkReadFrom({std::string(chip.ChipName), port});
        } else if (const std::optional<ChipBytes> read = BytesFromChip(chip, job, outcome)) {
            // Skipped when the read began but brought no byte, so the document keeps the state it
            // had.
            document.MarkChipBytes(*read);
        }
        document.Text.SetSelStart(HexCellPos(range.First));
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
            wholeChip && document.KeptByChip()) {
            document.MarkSaved();
        }
        break;
    case JobKind::Erase:
    case JobKind::BlankCheck:
        break;
    }
    return outcome;
}

JobOutcome RunPagesJob(I2cBus& bus, const ChipParams& chip, DumpPages& pages, const ChipJob& job,
                       const JobEvents& events, const std::string& port) {
    if (job.Job != JobKind::Write && job.Job != JobKind::Erase) {
        return RunDocumentJob(bus, chip, pages.ActiveDocument(), job, events, port);
    }
    // What the job puts into the chip: FF, or the active page's bytes.
    const std::vector<std::uint8_t> put =
        job.Job == JobKind::Erase
            ? std::vector<std::uint8_t>(static_cast<std::size_t>(chip.ChipSize), 0xFF)
            : PageBytes(std::as_const(pages.ActivePage()), chip.ChipSize);
    JobOutcome outcome = RunDocumentJob(bus, chip, pages.ActiveDocument(), job, events, port);
    if (!outcome.Began) {
        return outcome;
    }
    // A write that began but stopped early counts for its whole range, since how far it got is not
    // looked at here.
    ChipChanged(pages, JobRange(chip, job), put);
    return outcome;
}

void ChipChanged(DumpPages& pages, ByteRange range, std::span<const std::uint8_t> put) {
    for (PageDocument& document : pages.Documents()) {
        if (!document.KeptByChip() || document.Modified() || document.Untouched()) {
            continue;
        }
        const std::vector<std::uint8_t> bytes = PageBytes(document.Text, range.End());
        // The empty case must come first, because the comparison reads put from First on; a put
        // that is not empty has to hold at least range.End() bytes.
        if (put.empty() ||
            !std::equal(bytes.begin() + range.First, bytes.end(), put.begin() + range.First)) {
            document.MarkUnkept();
        }
    }
}

std::optional<ChipBytes> BytesFromChip(const ChipParams& chip, const ChipJob& job,
                                       const JobOutcome& outcome) {
    const ByteRange range = JobRange(chip, job);
    if (job.Job != JobKind::Read || outcome.RangeRefused) {
        return std::nullopt;
    }
    const bool done = outcome.Result == TransferResult::Done;
    if (done && range == WholeChip(chip)) {
        return std::nullopt;
    }
    // With a range of 16 to 31 stopped at 16, last becomes 15, below First, so no bytes are
    // reported.
    const std::int32_t last = done ? range.Last : outcome.StoppedAt - 1;
    if (last < range.First) {
        return std::nullopt;
    }
    return ChipBytes{range.First, last};
}

bool ReadAllBlank(PageText& page, ByteRange range) {
    // The bytes are taken from 0 on, so for 16 to 31 there are 32, of which the first 16 are
    // dropped.
    const std::vector<std::uint8_t> bytes = PageBytes(page, range.End());
    return AllBlank(std::span(bytes).subspan(static_cast<std::size_t>(range.First)));
}

} // namespace kestrin
