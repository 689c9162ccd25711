// Which devices answer on a bus: one-byte reads at the EEPROM addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chips/ChipCatalogue.h"
#include "i2c/I2cBus.h"

namespace kestrin {

// The addresses a scan probes, ascending: the EEPROM range 0x50 to 0x57 and every address
// one of the kinds can sit at.
std::vector<std::uint8_t> ScanAddresses(std::span<const ChipParams* const> kinds);
std::vector<std::uint8_t> ScanAddresses(); // of the built-in kinds

struct ScanResult {
    std::vector<std::uint8_t> Answering; // ascending
    // Addresses a kernel driver holds, not probed, with who holds each.
    std::vector<std::pair<std::uint8_t, DriverHold>> Held;
    // Why the scan stopped early: the bus cannot probe, or the adapter failed.
    std::optional<BusResult> Stopped;
    std::optional<std::uint8_t> StoppedAt;
};

ScanResult ScanBus(I2cBus& bus, std::span<const std::uint8_t> addresses);

} // namespace kestrin
