#include "i2c/BusScan.h"

#include <algorithm>

#include "chips/BusAddress.h"

namespace kestrin {

namespace {

constexpr std::uint8_t EepromLowest = 0x50;
constexpr std::uint8_t EepromHighest = 0x57;

} // namespace

std::vector<std::uint8_t> ScanAddresses(std::span<const ChipParams* const> kinds) {
    std::vector<std::uint8_t> addresses;
    for (int a = EepromLowest; a <= EepromHighest; ++a) {
        addresses.push_back(static_cast<std::uint8_t>(a));
    }
    for (const ChipParams* kind : kinds) {
        const std::vector<std::uint8_t> own = BusAddresses(*kind);
        addresses.insert(addresses.end(), own.begin(), own.end());
    }
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

std::vector<std::uint8_t> ScanAddresses() {
    std::vector<const ChipParams*> kinds;
    for (const CatalogueLine* line : CatalogueChips()) {
        kinds.push_back(&line->Chip);
    }
    return ScanAddresses(kinds);
}

ScanResult ScanBus(I2cBus& bus, std::span<const std::uint8_t> addresses) {
    ScanResult result;
    for (const std::uint8_t address : addresses) {
        const BusResult r = bus.Probe(address);
        switch (r.Status) {
        case BusStatus::Acknowledged:
            result.Answering.push_back(address);
            break;
        case BusStatus::NotAcknowledged:
            break;
        case BusStatus::Held:
            result.Held.emplace_back(address, r.Holder);
            break;
        case BusStatus::Sent:
        case BusStatus::Refused:
        case BusStatus::Failed:
        case BusStatus::Cancelled:
        case BusStatus::SendFailed:
        case BusStatus::ReceiveFailed:
        case BusStatus::TrailingReply:
            result.Stopped = r;
            result.StoppedAt = address;
            return result;
        }
    }
    return result;
}

} // namespace kestrin
