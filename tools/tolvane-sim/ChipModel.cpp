#include "ChipModel.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace kestrin::sim {

namespace {
constexpr std::uint8_t DeviceTypeMask = 0xF0;
constexpr std::uint8_t DeviceType = 0xA0; // 1010 in the top four bits
constexpr std::uint8_t SdaFixedBit = 0x02;
constexpr std::uint8_t ReadBitMask = 0x01;
constexpr std::uint8_t AddressPinBits = 0x0E; // bits 1 to 3
constexpr std::uint8_t SdaBlockBits = 0x0C;   // bits 2 and 3

// The bits of value under mask, packed from the lowest up.
int Extract(std::uint8_t value, std::uint8_t mask) {
    int out = 0;
    int k = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((mask >> bit & 1) != 0) {
            out |= (value >> bit & 1) << k++;
        }
    }
    return out;
}
} // namespace

std::optional<std::uint8_t> PinsFor(const ChipModelParams& chip, int busAddress) {
    const int device = busAddress << 1;
    if ((device & DeviceTypeMask) != DeviceType || device > 0xFF) {
        return std::nullopt;
    }
    const auto bits = static_cast<std::uint8_t>(device & AddressPinBits);
    switch (chip.Scheme) {
    case AddressScheme::WordInFirstByte:
        return std::nullopt;
    case AddressScheme::Standard:
        break;
    case AddressScheme::Sda:
        // Bit 1 is always set; the SDA parts have no address pins.
        return bits == SdaFixedBit ? std::optional<std::uint8_t>(0) : std::nullopt;
    }
    if ((bits & chip.BlockMask) != 0) {
        return std::nullopt;
    }
    return bits;
}

ChipModel::ChipModel(const ChipModelParams& params)
    : params_(params), memory_(static_cast<std::size_t>(params.MemorySize), 0xFF) {}

void ChipModel::Load(std::span<const std::uint8_t> image) {
    std::fill(memory_.begin(), memory_.end(), std::uint8_t{0xFF});
    std::copy_n(image.begin(), std::min(image.size(), memory_.size()), memory_.begin());
}

void ChipModel::Start(SimTime) {
    latched_.clear();
    phase_ = Phase::Address;
}

void ChipModel::Stop(SimTime t) {
    if (phase_ == Phase::WriteData && !latched_.empty()) {
        for (const auto& [address, value] : latched_) {
            memory_[static_cast<std::size_t>(address)] = value;
        }
        busyUntil_ = t + params_.WriteCycle;
        cycleStart_ = t;
    }
    latched_.clear();
    phase_ = Phase::Idle;
}

bool ChipModel::SelectedBy(std::uint8_t deviceAddress, int& block) const {
    if ((deviceAddress & DeviceTypeMask) != DeviceType) {
        return false;
    }
    std::uint8_t pinBits = 0; // the address bits left to the hardware pins
    switch (params_.Scheme) {
    case AddressScheme::WordInFirstByte:
        return true;
    case AddressScheme::Standard:
        pinBits = AddressPinBits & ~params_.BlockMask;
        break;
    case AddressScheme::Sda:
        if ((deviceAddress & SdaFixedBit) == 0) {
            return false;
        }
        pinBits = SdaBlockBits & ~params_.BlockMask;
        break;
    }
    block = Extract(deviceAddress, params_.BlockMask);
    return (deviceAddress & pinBits) == (params_.Pins & pinBits);
}

std::int32_t ChipModel::BlockLength() const {
    return params_.MemorySize >> std::popcount(params_.BlockMask);
}

bool ChipModel::Available(SimTime t) {
    if (!Busy(t)) {
        return true;
    }
    if (params_.StrictWriteCycle) {
        lostAccess_ = t - cycleStart_;
        ++ignoredAccesses_;
        return false;
    }
    // Taken as if the cycle had ended: the access is remembered, the rest of it goes through.
    earlyAccess_ = t - cycleStart_;
    ++earlyAccesses_;
    busyUntil_ = t;
    return true;
}

std::optional<SimTime> ChipModel::TakeEarlyAccess() {
    return std::exchange(earlyAccess_, std::nullopt);
}

std::optional<SimTime> ChipModel::TakeLostAccess() {
    return std::exchange(lostAccess_, std::nullopt);
}

bool ChipModel::Transmit(std::uint8_t b, SimTime t) {
    if (!Available(t)) {
        // A chip in its write cycle ignores the bus: the byte is lost, nothing is acknowledged.
        phase_ = Phase::Idle;
        latched_.clear();
        return false;
    }
    switch (phase_) {
    case Phase::Idle:
    case Phase::ReadData:
        return false;
    case Phase::Address: {
        const bool read = (b & ReadBitMask) != 0;
        if (params_.Scheme == AddressScheme::WordInFirstByte) {
            counter_ = Wrap(b >> 1);
            pageStart_ = counter_;
            dataBytes_ = 0;
            phase_ = read ? Phase::ReadData : Phase::WriteData;
            return true;
        }
        int block = 0;
        if (!SelectedBy(b, block)) {
            phase_ = Phase::Idle;
            return false;
        }
        block_ = block;
        if (read) {
            phase_ = Phase::ReadData; // reads on from the address counter
        } else {
            phase_ = params_.AddrBytes == 2 ? Phase::WordHigh : Phase::WordLow;
        }
        return true;
    }
    case Phase::WordHigh:
        wordHigh_ = b;
        phase_ = Phase::WordLow;
        return true;
    case Phase::WordLow: {
        // The word address reaches within one block; the block number comes from the device
        // address.
        const std::int32_t word = params_.AddrBytes == 2 ? (wordHigh_ << 8 | b) : b;
        counter_ = Wrap(block_ * BlockLength() + (word & (BlockLength() - 1)));
        pageStart_ = counter_;
        dataBytes_ = 0;
        phase_ = Phase::WriteData;
        return true;
    }
    case Phase::WriteData: {
        // The low address bits count inside the page and wrap there; the high ones stay. A
        // byte beyond the page's length replaces the one latched for the same cell.
        const std::int32_t pageMask = params_.PageBuffer - 1;
        const std::int32_t address =
            (pageStart_ & ~pageMask) | ((pageStart_ + dataBytes_) & pageMask);
        const auto slot = static_cast<std::size_t>(dataBytes_ % params_.PageBuffer);
        if (slot < latched_.size()) {
            latched_[slot] = {address, b};
        } else {
            latched_.emplace_back(address, b);
        }
        ++dataBytes_;
        counter_ = (pageStart_ & ~pageMask) | ((address + 1) & pageMask);
        return true;
    }
    }
    return false;
}

std::uint8_t ChipModel::Receive(bool ack, SimTime t) {
    if (phase_ != Phase::ReadData || !Available(t)) {
        return IdleBusByte;
    }
    const std::uint8_t v = memory_[static_cast<std::size_t>(counter_)];
    if (params_.ReadWrapsInBlock) {
        const std::int32_t inBlock = BlockLength() - 1;
        counter_ = (counter_ & ~inBlock) | ((counter_ + 1) & inBlock);
    } else {
        counter_ = Wrap(counter_ + 1);
    }
    if (!ack) {
        phase_ = Phase::Idle;
    }
    return v;
}

} // namespace kestrin::sim
