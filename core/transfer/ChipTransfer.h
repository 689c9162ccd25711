// Reading a whole chip into a dump page, and writing a dump page into a chip.
//
// The engines drive the bridge frame by frame through the link and move bytes one at a time
// between the bus and the page they are given. They touch no window: the caller shows the
// progress and the outcome, and closes the link after a failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "bridge/BridgeLink.h"
#include "chips/ChipCatalogue.h"
#include "dump/DumpPages.h"

namespace kestrin {

// How a transfer ended. A failed one stops at once, without a stop condition on the bus.
enum class TransferResult {
    Done,
    SendFailed,    // a frame was not written
    ReceiveFailed, // no reply came to a read command
};

enum class WriteMode {
    Page, // one transaction of PageSize bytes per page, then the page's write-cycle pause
    Byte, // one transaction per byte, then ByteWriteDelay
};

// Between the two word-address bytes of a two-address-byte chip.
inline constexpr std::chrono::milliseconds WordAddressPause{1};
// After each byte written in byte mode.
inline constexpr std::chrono::milliseconds ByteWriteDelay{11};

// Called with the position of the progress bar, 0 to 99, before each byte.
using TransferProgress = std::function<void(int position)>;

// Reads the chip block by block into page: every byte is written into the page as it arrives.
// Each block but the X24C01's starts by setting the chip's address counter to its start.
[[nodiscard]] TransferResult ReadChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                                      const TransferProgress& progress);

// Writes page into the chip in ascending order, each byte taken from the page just before it is
// sent. Nothing is read back.
[[nodiscard]] TransferResult WriteChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                                       WriteMode mode, const TransferProgress& progress);

} // namespace kestrin
