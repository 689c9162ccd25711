#include "transfer/ChipTransfer.h"

#include <array>

#include "bridge/Frames.h"

namespace kestrin {

namespace {

// Word addresses of one-address-byte chips reach 256 bytes; a larger chip spreads over blocks
// selected by its device address. Two-address-byte chips reach 64 KiB in one block.
constexpr std::int32_t OneByteAddressUnit = 256;
constexpr std::int32_t TwoByteAddressUnit = 65536;

bool Send(BridgeLink& link, std::uint8_t command) {
    const std::array<std::uint8_t, 1> frame = {command};
    return link.SendFrame(frame);
}

bool Transmit(BridgeLink& link, std::uint8_t b) {
    return link.SendFrame(WriteFrame(b));
}

// The word address after the device address: the high byte, a pause and the low byte for
// two-address-byte chips, the low byte alone for the others.
bool SendWordAddress(BridgeLink& link, const ChipParams& chip, std::int32_t w) {
    if (chip.AddrBytes == 2) {
        if (!Transmit(link, WordAddressHigh(w))) {
            return false;
        }
        link.Sleep(WordAddressPause);
    }
    return Transmit(link, WordAddressLow(w));
}

// Start and address word w of block b for writing.
bool BeginWrite(BridgeLink& link, const ChipParams& chip, std::uint8_t b, std::int32_t w) {
    if (!Send(link, CMD_START)) {
        return false;
    }
    if (KindGroupOf(chip) == KindGroup::X24C01) {
        return Transmit(link, X24C01AddressByte(w, false));
    }
    return Transmit(link, DeviceWriteAddress(chip, b)) && SendWordAddress(link, chip, w);
}

int ProgressPosition(std::int32_t i, const ChipParams& chip) {
    return static_cast<int>(static_cast<std::int64_t>(i) * 100 / chip.ChipSize);
}

void Report(const TransferProgress& progress, std::int32_t i, const ChipParams& chip) {
    if (progress) {
        progress(ProgressPosition(i, chip));
    }
}

// Writes image bytes first .. first+count-1, taken from the page one by one, then stops and
// pauses for the chip's write cycle.
TransferResult WriteData(BridgeLink& link, const ChipParams& chip, PageText& page,
                         std::int32_t first, std::int32_t count, Clock::Duration pause,
                         const TransferProgress& progress) {
    for (std::int32_t i = first; i < first + count; ++i) {
        Report(progress, i, chip);
        if (!Transmit(link, ReadPageByte(page, i).Value)) {
            return TransferResult::SendFailed;
        }
    }
    if (!Send(link, CMD_STOP)) {
        return TransferResult::SendFailed;
    }
    link.DrainAndSleep(pause);
    return TransferResult::Done;
}

TransferResult WritePages(BridgeLink& link, const ChipParams& chip, PageText& page,
                          const TransferProgress& progress) {
    const std::int32_t unit = chip.AddrBytes == 2 ? TwoByteAddressUnit : OneByteAddressUnit;
    const std::int32_t pageCount = chip.ChipSize / chip.PageSize;
    for (std::int32_t p = 0; p < pageCount; ++p) {
        const std::int32_t o = p * chip.PageSize;
        const auto s = static_cast<std::uint8_t>(o / unit);
        const std::int32_t w = o - unit * s;
        if (!BeginWrite(link, chip, s, w)) {
            return TransferResult::SendFailed;
        }
        const TransferResult result =
            WriteData(link, chip, page, o, chip.PageSize, PageDelay(chip), progress);
        if (result != TransferResult::Done) {
            return result;
        }
    }
    return TransferResult::Done;
}

TransferResult WriteBytes(BridgeLink& link, const ChipParams& chip, PageText& page,
                          const TransferProgress& progress) {
    const std::int32_t blockLength = BlockLength(chip);
    for (std::uint8_t b = 0; b < chip.BlockCount; ++b) {
        for (std::int32_t j = 0; j < blockLength; ++j) {
            if (!BeginWrite(link, chip, b, j)) {
                return TransferResult::SendFailed;
            }
            const TransferResult result =
                WriteData(link, chip, page, b * blockLength + j, 1, ByteWriteDelay, progress);
            if (result != TransferResult::Done) {
                return result;
            }
        }
    }
    return TransferResult::Done;
}

} // namespace

TransferResult ReadChip(BridgeLink& link, const ChipParams& chip, PageText& page,
                        const TransferProgress& progress) {
    const std::int32_t blockLength = BlockLength(chip);
    for (std::uint8_t b = 0; b < chip.BlockCount; ++b) {
        // Set the address counter to word 0 of the block; the X24C01 takes its word address
        // in the read byte itself.
        if (KindGroupOf(chip) != KindGroup::X24C01 && !BeginWrite(link, chip, b, 0)) {
            return TransferResult::SendFailed;
        }
        if (!Send(link, CMD_START) || !Transmit(link, DeviceReadAddress(chip, b))) {
            return TransferResult::SendFailed;
        }
        for (std::int32_t j = 0; j < blockLength; ++j) {
            if (!Send(link, j == blockLength - 1 ? CMD_READ_NACK : CMD_READ_ACK)) {
                return TransferResult::SendFailed;
            }
            if (!link.ReceiveReply()) {
                return TransferResult::ReceiveFailed;
            }
            const std::uint8_t v = link.RxBuffer[0]; // bytes that came with it are dropped
            const std::int32_t i = b * blockLength + j;
            Report(progress, i, chip);
            WritePageByte(page, i, v);
        }
        if (!Send(link, CMD_STOP)) {
            return TransferResult::SendFailed;
        }
    }
    return TransferResult::Done;
}

TransferResult WriteChip(BridgeLink& link, const ChipParams& chip, PageText& page, WriteMode mode,
                         const TransferProgress& progress) {
    switch (mode) {
    case WriteMode::Page:
        return WritePages(link, chip, page, progress);
    case WriteMode::Byte:
        return WriteBytes(link, chip, page, progress);
    }
    return TransferResult::Done;
}

} // namespace kestrin
