#include "DataSheets.h"

#include <algorithm>

namespace kestrin::sim {

namespace {

using std::chrono::microseconds;

constexpr DataSheet Sheet(std::string_view name, AddressScheme scheme, std::int32_t size,
                          int pageBuffer, int addrBytes, std::uint8_t blockMask,
                          microseconds writeCycle = DefaultWriteCycle,
                          bool readWrapsInBlock = false) {
    return {.Name = name,
            .Chip = {.Scheme = scheme,
                     .MemorySize = size,
                     .AddrBytes = addrBytes,
                     .PageBuffer = pageBuffer,
                     .BlockMask = blockMask,
                     .ReadWrapsInBlock = readWrapsInBlock,
                     .WriteCycle = writeCycle}};
}

constexpr AddressScheme First = AddressScheme::WordInFirstByte;
constexpr AddressScheme Std = AddressScheme::Standard;
constexpr AddressScheme Sda = AddressScheme::Sda;

} // namespace

// The X24C01's counter rolls over inside four bytes. The SDA parts latch eight bytes like the
// other 2 Kbit parts of their time; the PCF parts need twice the write cycle of the others.
const std::array<DataSheet, DataSheetCount> DataSheets = {
    //    name, address scheme, size, page buffer, word-address bytes, block-select bits
    Sheet("X24C01", First, 128, 4, 1, 0),
    Sheet("AT24C01A", Std, 128, 8, 1, 0),
    Sheet("AT24C02", Std, 256, 8, 1, 0),
    Sheet("AT24C04", Std, 512, 16, 1, 0b0010),
    Sheet("AT24C08A", Std, 1024, 16, 1, 0b0110),
    Sheet("AT24C16A", Std, 2048, 16, 1, 0b1110),
    Sheet("SDA2516", Sda, 128, 8, 1, 0),
    Sheet("SDA2526", Sda, 256, 8, 1, 0),
    Sheet("SDA2546", Sda, 512, 8, 1, 0b0100),
    Sheet("SDA2586", Sda, 1024, 8, 1, 0b1100),
    Sheet("SDA3526", Sda, 256, 8, 1, 0),
    Sheet("24E16/25E16", Std, 2048, 8, 2, 0),
    Sheet("AT24C32", Std, 4096, 32, 2, 0),
    Sheet("AT24C64", Std, 8192, 32, 2, 0),
    Sheet("AT24C128", Std, 16384, 64, 2, 0),
    Sheet("AT24C256", Std, 32768, 64, 2, 0),
    Sheet("AT24C512", Std, 65536, 128, 2, 0),
    Sheet("PCF8582-C2", Std, 256, 8, 1, 0, PcfWriteCycle),
    Sheet("PCF8594-C2", Std, 512, 8, 1, 0b0010, PcfWriteCycle),
    Sheet("PCF8598-C2", Std, 1024, 8, 1, 0b0110, PcfWriteCycle),
    // A16 as bit 1 (pins A2 A1 left), A16 as bit 3 behind the pins A1 A0 and a sequential read
    // that stays inside its half, A17 A16 as bits 2 and 1 (pin A2 left).
    Sheet("AT24CM01", Std, 131072, 256, 2, 0b0010),
    Sheet("24xx1025", Std, 131072, 128, 2, 0b1000, DefaultWriteCycle, true),
    Sheet("AT24CM02", Std, 262144, 256, 2, 0b0110),
};

std::optional<ChipModelParams> FindDataSheet(std::string_view name) {
    const auto it = std::find_if(DataSheets.begin(), DataSheets.end(),
                                 [&](const DataSheet& sheet) { return sheet.Name == name; });
    if (it == DataSheets.end()) {
        return std::nullopt;
    }
    return it->Chip;
}

ChipModelParams DataSheetOf(const ChipParams& hostChip) {
    return FindDataSheet(hostChip.ChipName).value();
}

} // namespace kestrin::sim
