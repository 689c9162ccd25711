// Where a chip transfer stopped. The engines report how a transfer ended, and call the
// progress callback once per byte; counting those calls tells how far they got.
#pragma once

#include <cstdint>

#include "chips/ChipCatalogue.h"
#include "transfer/ChipTransfer.h"

namespace kestrin::cli {

// A read reports each byte once it is in the page: after `reported` calls, bytes 0 to
// reported - 1 were read and the read stopped at byte `reported`.
constexpr std::int32_t ReadStopByte(std::int32_t reported) {
    return reported;
}

// A write reports each byte before sending it, and a transaction reaches the chip only with
// its stop. After `begun` calls the transaction of the last byte taken up is not known to be
// complete, while every one before it was sent to its stop: the first byte of that transaction
// is where the write stopped.
std::int32_t WriteStopByte(std::int32_t begun, WriteMode mode, const ChipParams& chip);

} // namespace kestrin::cli
