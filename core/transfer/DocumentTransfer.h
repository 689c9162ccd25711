// The chip and the page documents: a complete read of the whole chip makes the page match the
// chip, and so does a write of the whole chip that a verify confirmed; either moves the page's
// saved point. A failed, cancelled, unconfirmed or partial one leaves the saved point where it
// was.
#pragma once

#include "dump/PageDocument.h"
#include "transfer/ChipJob.h"

namespace kestrin {

// RunChipJob on the document's page. After a verify, and a write's verify, that ran to its end,
// the differing bytes are marked on the page (the marks before are cleared).
[[nodiscard]] JobOutcome RunDocumentJob(BridgeLink& link, const ChipParams& chip,
                                        PageDocument& document, const ChipJob& job,
                                        const JobEvents& events);

} // namespace kestrin
