/*
 * Checks how adapter names become port names and paths, which addresses a bus scan touches, and
 * how a byte range is cut into bus transfers. The port list is built from temporary folders laid
 * out like /dev and /sys, so the adapters expected are the ones the test made. The scans open a
 * LinuxI2cBus over a simulated adapter and then go through the adapter's call log, which shows
 * what went on the bus as well as what was reported. The tests of cutting and addressing need no
 * bus: they pass limits set by hand and compare plain numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "TestFiles.h"
#include "bridge/PortNames.h"
#include "chips/BusAddress.h"
#include "i2c/BusScan.h"
#include "i2c/ChipOnBus.h"
#include "i2c/I2cPorts.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin {
namespace {

using testing::FakeI2cAdapter;
using testing::VirtualClock;

TEST(I2cPorts, NamesOfAdapters) {
    struct Case {
        std::string_view name;
        bool adapter;
        std::string_view bare;
    };
    const Case cases[] = {
        {"i2c-1", true, "i2c-1"},
        {"/dev/i2c-12", true, "/dev/i2c-12"},
        {"i2c-1 (CP2112 SMBus Bridge)", true, "i2c-1"},
        {"/dev/i2c-3 (i2c-tiny-usb at bus 001 device 004)", true, "/dev/i2c-3"},
        {"i2c-", false, "i2c-"},
        {"i2c-1x", false, "i2c-1x"},
        {"ttyUSB0", false, "ttyUSB0"},
        {"ttyUSB0 (CP2112)", false, "ttyUSB0 (CP2112)"}, // a name only an adapter's has
        {"COM1", false, "COM1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsI2cDevice(c.name), c.adapter) << c.name;
        EXPECT_EQ(WithoutAdapterName(c.name), c.bare) << c.name;
    }
    // A label picked from the list leads back to a device path: the bracketed name goes and /dev/
    // is put in front.
    EXPECT_EQ(PortPathFor("i2c-1 (CP2112 SMBus Bridge)"), "/dev/i2c-1");
    EXPECT_EQ(PortPathFor("i2c-4"), "/dev/i2c-4");
}

TEST(I2cPorts, TheListEndsWithEachAdapterAndItsName) {
    const testing::TempFolder root;
    const std::filesystem::path dev = root.Path() / "dev";
    const std::filesystem::path sys = root.Path() / "sys";
    std::filesystem::create_directories(dev);
    for (const char* name : {"i2c-10", "i2c-2", "i2c-1", "ttyUSB0"}) {
        // Links to /dev/null pass for device nodes, since following them leads to a character
        // device. The expected list has i2c-2 before i2c-10, which sorting the names as text would
        // turn round.
        std::filesystem::create_symlink("/dev/null", dev / name);
    }
    std::ofstream(dev / "i2c-3") << "a plain file is no adapter";
    // The adapters' names: i2c-dev's class first, the bus's device otherwise, none for i2c-10.
    std::filesystem::create_directories(sys / "class/i2c-dev/i2c-1");
    // The line end in the file must not reach the label, whose bracket closes right after the
    // name.
    std::ofstream(sys / "class/i2c-dev/i2c-1/name") << "CP2112 SMBus Bridge\n";
    std::filesystem::create_directories(sys / "bus/i2c/devices/i2c-1");
    std::ofstream(sys / "bus/i2c/devices/i2c-1/name") << "not this one\n";
    std::filesystem::create_directories(sys / "bus/i2c/devices/i2c-2");
    std::ofstream(sys / "bus/i2c/devices/i2c-2/name") << "SMBus I801 adapter at efa0\n";

    const std::vector<std::string> ports = PortList(dev, sys);
    // Entries ahead of the last four are left unchecked. Stopping here on a shorter list keeps
    // ports.end() - 4 inside the vector.
    ASSERT_GE(ports.size(), 4u);
    const std::vector<std::string> tail(ports.end() - 4, ports.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ttyUSB0", "i2c-1 (CP2112 SMBus Bridge)",
                                              "i2c-2 (SMBus I801 adapter at efa0)", "i2c-10"}));
    for (const std::string& port : tail) {
        EXPECT_TRUE(port == "ttyUSB0" || IsI2cDevice(port)) << port;
    }
}

// The name must be one the catalogue has, as the pointer found is followed at once.
const ChipParams& Kind(std::string_view name) {
    return FindChip(name)->Chip;
}

TEST(BusScan, TheAddressesAreTheEepromRangeAndTheKinds) {
    const std::vector<std::uint8_t> addresses = ScanAddresses();
    const std::vector<std::uint8_t> range = {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57};
    EXPECT_EQ(addresses, range);
    // Every address a kind can sit at is among them.
    for (const CatalogueLine* line : CatalogueChips()) {
        for (const std::uint8_t a : BusAddresses(line->Chip)) {
            EXPECT_NE(std::find(addresses.begin(), addresses.end(), a), addresses.end());
        }
    }
}

TEST(BusScan, ListsWhatAnswersWithReadsOnly) {
    // These three adapters probe in different ways (combined, current bytes, byte data), and the
    // scan must find the same chips by each.
    for (const unsigned long funcs :
         {testing::PlainI2cFuncs, testing::StubFuncs, testing::ByteDataFuncs}) {
        VirtualClock clock;
        FakeI2cAdapter adapter(clock, funcs);
        sim::ChipModelParams at50 = sim::DataSheetOf(Kind("AT24C02"));
        sim::ChipModelParams at53 = at50;
        // Other pins move the second chip to 0x53, so the two do not share an address.
        at53.Pins = 0x06;
        adapter.AddChip(at50);
        adapter.AddChip(at53);
        adapter.Hold(0x56); // a kernel driver's: not probed
        LinuxBusOpenError error;
        auto bus = LinuxI2cBus::Open(adapter, "/dev/i2c-7", clock, {}, error);
        ASSERT_NE(bus, nullptr);
        const ScanResult scan = ScanBus(*bus, ScanAddresses());
        EXPECT_EQ(scan.Answering, (std::vector<std::uint8_t>{0x50, 0x53}));
        ASSERT_EQ(scan.Held.size(), 1u);
        EXPECT_EQ(scan.Held[0].first, 0x56);
        EXPECT_FALSE(scan.Stopped);
        for (const auto& call : adapter.Calls()) {
            // A read, or (byte data) the one command byte before it: nothing is written.
            const auto& last = call.Messages.back();
            EXPECT_TRUE(last.Read);
            EXPECT_LE(call.Messages.size(), 2u);
            EXPECT_TRUE(call.Messages.size() == 1 || call.Messages.front().Length == 1);
        }
        // Eight addresses less the held one make seven calls, so each address is tried once,
        // whether a chip sits there or not.
        EXPECT_EQ(adapter.Calls().size(), 7u) << "every address but the held one";
    }
}

TEST(BusScan, ABusThatCannotProbeStopsTheScan) {
    VirtualClock clock;
    // Quick commands alone give the plan no way to probe, so the scan must report a refusal, not
    // an empty bus.
    FakeI2cAdapter adapter(clock, I2C_FUNC_SMBUS_QUICK);
    LinuxBusOpenError error;
    auto bus = LinuxI2cBus::Open(adapter, "/dev/i2c-7", clock, {}, error);
    ASSERT_NE(bus, nullptr);
    const ScanResult scan = ScanBus(*bus, ScanAddresses());
    ASSERT_TRUE(scan.Stopped);
    EXPECT_EQ(scan.Stopped->Why, BusRefusal::CannotProbe);
    EXPECT_TRUE(scan.Answering.empty());
}

TEST(ChipOnBus, PiecesKeepToBlocksPagesAndTheBusLimits) {
    BusAbilities wide;
    // The index is the number of word address bytes. 8192 is more than any piece expected below,
    // so with these limits only pages, blocks and the write mode do the cutting.
    for (int w = 0; w < 3; ++w) {
        wide.MaxRead[w] = 8192;
        wide.MaxWrite[w] = 8192;
    }
    BusAbilities narrow = wide;
    narrow.MaxWrite[1] = narrow.MaxWrite[2] = 5;
    narrow.MaxRead[1] = 32;
    const auto firsts = [](const std::vector<BusPiece>& pieces) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const BusPiece& p : pieces) {
            out.emplace_back(p.First, p.Count);
        }
        return out;
    };
    using Pieces = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // AT24C16A: 16-byte pages, 256-byte blocks.
    const ChipParams& c16 = Kind("AT24C16A");
    EXPECT_EQ(firsts(WritePieces(c16, {10, 40}, WriteMode::Page, wide)),
              (Pieces{{10, 6}, {16, 16}, {32, 9}}));
    // The limit of 5 cuts inside each page and starts afresh at the next: the 6 bytes left in the
    // first page go as 5 and 1, a full page as 5, 5, 5 and 1.
    EXPECT_EQ(firsts(WritePieces(c16, {10, 40}, WriteMode::Page, narrow)),
              (Pieces{{10, 5}, {15, 1}, {16, 5}, {21, 5}, {26, 5}, {31, 1}, {32, 5}, {37, 4}}));
    EXPECT_EQ(firsts(WritePieces(c16, {10, 12}, WriteMode::Byte, wide)),
              (Pieces{{10, 1}, {11, 1}, {12, 1}}));
    // Reads run across pages but stop at blocks: 200 to 255 is 56 bytes, and 512 to 600, both ends
    // counted, is 89.
    EXPECT_EQ(firsts(ReadPieces(c16, {200, 600}, wide)),
              (Pieces{{200, 56}, {256, 256}, {512, 89}}));
    EXPECT_EQ(firsts(ReadPieces(c16, {0, 70}, narrow)), (Pieces{{0, 32}, {32, 32}, {64, 7}}));
    // Each block at its own device address, the word address inside it.
    EXPECT_EQ(TargetOf(c16, 0x2F5), (ChipTarget{0x52, {1, 0xF5}}));
    EXPECT_EQ(TargetOf(Kind("AT24C512"), 0xABCD), (ChipTarget{0x50, {2, 0xABCD}}));
    // The X24C01's word address is its 7-bit address.
    EXPECT_EQ(TargetOf(Kind("X24C01"), 0x45), (ChipTarget{0x45, {0, 0}}));
}

} // namespace
} // namespace kestrin
