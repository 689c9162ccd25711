/*
 * Works out the byte at which an interrupted write stopped.
 */
#include "TransferStop.h"

namespace kestrin::cli {

std::int32_t WriteStopByte(std::int32_t begun, WriteMode mode, const ChipParams& chip) {
    if (begun == 0) {
        return 0;
    }
    switch (mode) {
    case WriteMode::Page:
        // With 16-byte pages, 20 begun gives 19 / 16 * 16 = 16.
        return (begun - 1) / chip.PageSize * chip.PageSize;
    case WriteMode::Byte:
        return begun - 1;
    }
    return 0;
}

} // namespace kestrin::cli
