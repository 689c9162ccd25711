// The chip and the page documents: a complete read makes the page match the chip, and so does a
// write that a verify confirmed; either moves the page's saved point. A failed, cancelled or
// unconfirmed one leaves the saved point where it was.
#pragma once

#include <functional>

#include "dump/PageDocument.h"
#include "transfer/ChipTransfer.h"

namespace kestrin {

// ReadChip into the document's page.
[[nodiscard]] TransferResult ReadChipIntoDocument(BridgeLink& link, const ChipParams& chip,
                                                  PageDocument& document,
                                                  const TransferProgress& progress,
                                                  TransferControl* control = nullptr);

struct DocumentWrite {
    TransferResult Result = TransferResult::Done; // of the write, then of the verify
    bool Verified = false;                        // a verify ran to its end
    std::vector<ByteDifference> Differences;      // what the verify found; marked on the page
};

// WriteChip from the document's page; after a complete write, when verify is set, calls
// beforeVerify (when given) and reads the chip back with VerifyChip. The differing bytes are
// marked on the page. The page counts as saved only when the verify found no difference.
[[nodiscard]] DocumentWrite WriteChipFromDocument(BridgeLink& link, const ChipParams& chip,
                                                  PageDocument& document, WriteMode mode,
                                                  bool verify, const TransferProgress& progress,
                                                  const std::function<void()>& beforeVerify,
                                                  TransferControl* control = nullptr);

} // namespace kestrin
