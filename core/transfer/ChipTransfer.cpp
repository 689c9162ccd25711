/*
 * Classifies a range against a chip, testing for reversal first, so a reversed range outside it is
 * Reversed.
 */
#include "transfer/ChipTransfer.h"

namespace kestrin {

RangeFit FitOf(const ChipParams& chip, ByteRange range) {
    if (range.Last < range.First) {
        return RangeFit::Reversed;
    }
    if (range.First < 0 || range.Last >= chip.ChipSize) {
        return RangeFit::PastChip;
    }
    return RangeFit::Fits;
}

} // namespace kestrin
