#include "transfer/DocumentTransfer.h"

namespace kestrin {

TransferResult ReadChipIntoDocument(BridgeLink& link, const ChipParams& chip,
                                    PageDocument& document, const TransferProgress& progress,
                                    TransferControl* control) {
    const TransferResult result = ReadChip(link, chip, document.Text, progress, control);
    if (result == TransferResult::Done) {
        document.MarkSaved();
    }
    return result;
}

DocumentWrite WriteChipFromDocument(BridgeLink& link, const ChipParams& chip,
                                    PageDocument& document, WriteMode mode, bool verify,
                                    const TransferProgress& progress,
                                    const std::function<void()>& beforeVerify,
                                    TransferControl* control) {
    DocumentWrite outcome;
    outcome.Result = WriteChip(link, chip, document.Text, mode, progress, control);
    if (outcome.Result != TransferResult::Done || !verify) {
        return outcome;
    }
    if (beforeVerify) {
        beforeVerify();
    }
    CompareResult compared = VerifyChip(link, chip, document.Text, progress, control);
    outcome.Result = compared.Result;
    if (compared.Result != TransferResult::Done) {
        return outcome;
    }
    outcome.Verified = true;
    outcome.Differences = std::move(compared.Differences);
    document.Text.ClearMarks();
    for (const ByteDifference& d : outcome.Differences) {
        document.Text.MarkByte(d.Address);
    }
    if (outcome.Differences.empty()) {
        document.MarkSaved();
    }
    return outcome;
}

} // namespace kestrin
