// The chip and the page documents. A complete read of the whole chip makes the page the chip's:
// it matches the chip, its saved point moves and it has no file any more. A read that brought
// bytes into the page otherwise (cancelled, failed, or of some bytes) leaves a mixture that
// neither the page's home nor the chip holds: its edits are at stake, and the page remembers
// which bytes came from the chip. A write of the whole chip that a verify confirmed keeps the
// edits of a page without a file; a page with a file is kept only by saving it there. A failed,
// cancelled, unconfirmed or partial write leaves the saved point where it was.
#pragma once

#include <span>
#include <string>

#include "dump/DumpPages.h"
#include "dump/PageDocument.h"
#include "transfer/ChipJob.h"

namespace kestrin {

// RunChipJob on a page: a read that began clears the page's marks and writes the bytes it
// brought into the page (nothing else of it changes); a verify and a write take the page's bytes
// once, without moving its caret; an erase and a blank check leave the page alone.
[[nodiscard]] JobOutcome RunPageJob(I2cBus& bus, const ChipParams& chip, PageText& page,
                                    const ChipJob& job, const JobEvents& events);

// RunPageJob on the document's page, whose chip sits behind bus on port. After a
// verify, and a write's verify, that ran to its end, the differing bytes are marked on the page
// (the marks before are cleared). After a read the caret is on the first hex digit of the first
// byte of its range.
[[nodiscard]] JobOutcome RunDocumentJob(I2cBus& bus, const ChipParams& chip, PageDocument& document,
                                        const ChipJob& job, const JobEvents& events,
                                        const std::string& port);

// RunDocumentJob on the active page of pages. A write or an erase that began changes the chip,
// which may have kept another page (or, erased, the active one): each page the chip kept (no
// file, unmodified, not the untouched blank page) whose bytes in the job's range differ from
// what the job put there is kept nowhere any more, and its bytes are at stake.
[[nodiscard]] JobOutcome RunPagesJob(I2cBus& bus, const ChipParams& chip, DumpPages& pages,
                                     const ChipJob& job, const JobEvents& events,
                                     const std::string& port);

// The chip's bytes in range were changed to put (the chip's whole image; empty when not known,
// as for a production run's stamped chip): each page the chip kept (no file, unmodified, not the
// untouched blank page) whose bytes there differ, or every one when put is empty, is kept nowhere
// any more.
void ChipChanged(DumpPages& pages, ByteRange range, std::span<const std::uint8_t> put);

// The bytes a read job that stopped, or one of some bytes, brought from the chip into the page:
// none when it read the whole chip to its end, was refused, or stopped before its first byte.
[[nodiscard]] std::optional<ChipBytes> BytesFromChip(const ChipParams& chip, const ChipJob& job,
                                                     const JobOutcome& outcome);

// Whether every byte of the page in range is FF: a read of them found an erased chip, or none
// answering at the bus address.
[[nodiscard]] bool ReadAllBlank(PageText& page, ByteRange range);

} // namespace kestrin
