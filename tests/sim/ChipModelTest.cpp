// The simulated chips against their data-sheet rules, every kind of the catalogue, and the
// host's catalogue against the chips' data sheets.
#include "ChipModel.h"

#include <gtest/gtest.h>

#include <bit>
#include <numeric>

#include "DataSheets.h"
#include "bridge/Frames.h"

namespace kestrin::sim {
namespace {

using namespace std::chrono_literals;

// The bus master's side of one chip: addressing as the data sheets give it.
class Bus {
public:
    explicit Bus(const ChipParams& chip) : chip_(chip), model_(DataSheetOf(chip)) {}

    ChipModel& Model() { return model_; }
    SimTime Now() const { return now_; }
    void Wait(SimTime d) { now_ += d; }

    // Start and address the byte at offset for writing; false when nothing acknowledged.
    bool Address(std::int32_t offset) {
        model_.Start(now_);
        if (KindGroupOf(chip_) == KindGroup::X24C01) {
            return model_.Transmit(X24C01AddressByte(offset, false), now_);
        }
        const std::int32_t unit = AddrBytes(chip_) == 2 ? 65536 : 256;
        const auto block = static_cast<std::uint8_t>(offset / unit);
        bool ack = model_.Transmit(DeviceWriteAddress(chip_, block), now_);
        if (AddrBytes(chip_) == 2) {
            ack = model_.Transmit(WordAddressHigh(offset), now_) && ack;
        }
        return model_.Transmit(WordAddressLow(offset % unit), now_) && ack;
    }

    // One write transaction; true when every byte was acknowledged.
    bool Write(std::int32_t offset, const std::vector<std::uint8_t>& data) {
        bool ack = Address(offset);
        for (const std::uint8_t b : data) {
            ack = model_.Transmit(b, now_) && ack;
        }
        model_.Stop(now_);
        return ack;
    }

    // A sequential read of count bytes from offset.
    std::vector<std::uint8_t> Read(std::int32_t offset, int count) {
        std::vector<std::uint8_t> bytes;
        if (KindGroupOf(chip_) == KindGroup::X24C01) {
            model_.Start(now_);
            model_.Transmit(X24C01AddressByte(offset, true), now_);
        } else {
            Address(offset);
            model_.Start(now_);
            const std::int32_t unit = AddrBytes(chip_) == 2 ? 65536 : 256;
            model_.Transmit(DeviceReadAddress(chip_, static_cast<std::uint8_t>(offset / unit)),
                            now_);
        }
        for (int k = 0; k < count; ++k) {
            bytes.push_back(model_.Receive(k + 1 < count, now_));
        }
        model_.Stop(now_);
        return bytes;
    }

    std::uint8_t At(std::int32_t i) const { return model_.Memory()[static_cast<std::size_t>(i)]; }

private:
    ChipParams chip_;
    ChipModel model_;
    SimTime now_{1s};
};

std::vector<std::uint8_t> Sequence(std::uint8_t first, int count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class EveryChip : public ::testing::TestWithParam<std::string_view> {
protected:
    const ChipParams& Chip() const { return FindChip(GetParam())->Chip; }
    // The chip's own page buffer, which a page write may fill.
    int Page() const { return DataSheetOf(Chip()).PageBuffer; }
};

TEST_P(EveryChip, PageWriteWithinAPage) {
    Bus bus(Chip());
    const int page = Page();
    const std::int32_t offset = Chip().ChipSize - 2 * page; // the last page but one
    ASSERT_TRUE(bus.Write(offset, Sequence(0x10, page)));
    for (int k = 0; k < page; ++k) {
        EXPECT_EQ(bus.At(offset + k), static_cast<std::uint8_t>(0x10 + k)) << k;
    }
    EXPECT_EQ(bus.At(offset - 1), 0xFF);
    EXPECT_EQ(bus.At(offset + page), 0xFF);
}

TEST_P(EveryChip, WriteAcrossAPageBoundaryWrapsInsideThePage) {
    Bus bus(Chip());
    const int page = Page();
    const std::int32_t pageStart = page * 3;
    const std::int32_t offset = pageStart + page - 1; // the last byte of page 3
    ASSERT_TRUE(bus.Write(offset, Sequence(0x40, 3)));
    // The first byte lands at the end of the page, the next ones wrap to its start.
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(page), 0xFF);
    for (int k = 0; k < 3; ++k) {
        expected[static_cast<std::size_t>((page - 1 + k) % page)] =
            static_cast<std::uint8_t>(0x40 + k);
    }
    for (int k = 0; k < page; ++k) {
        EXPECT_EQ(bus.At(pageStart + k), expected[static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_EQ(bus.At(pageStart + page), 0xFF); // the next page is untouched
}

TEST_P(EveryChip, BlockSelectReachesEveryBlockAndNoOther) {
    Bus bus(Chip());
    const std::int32_t blockLength = BlockLength(Chip());
    const int blocks = BlockCount(Chip());
    for (int b = 0; b < blocks; ++b) {
        ASSERT_TRUE(bus.Write(b * blockLength + 5, {static_cast<std::uint8_t>(0xB0 + b)})) << b;
        bus.Wait(20ms);
    }
    for (int b = 0; b < blocks; ++b) {
        EXPECT_EQ(bus.At(b * blockLength + 5), 0xB0 + b) << b;
        EXPECT_EQ(bus.Read(b * blockLength + 5, 1),
                  std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xB0 + b)})
            << b;
    }
    if (KindGroupOf(Chip()) == KindGroup::X24C01) {
        return; // no device address: every first byte is a word address
    }
    // The device address with the lowest bit above the blocks set is another chip's (or no
    // EEPROM's): nobody acknowledges, and a read gives the idle bus.
    std::uint8_t beyond = 0x02;
    const bool sda = KindGroupOf(Chip()) == KindGroup::Sda;
    while ((beyond & (Chip().BlockBits | (sda ? 0x02 : 0))) != 0) {
        beyond = static_cast<std::uint8_t>(beyond << 1);
    }
    ChipModel& model = bus.Model();
    model.Start(bus.Now());
    EXPECT_FALSE(model.Transmit(DeviceReadAddress(Chip(), 0) | beyond, bus.Now()));
    EXPECT_EQ(model.Receive(false, bus.Now()), IdleBusByte);
    model.Stop(bus.Now());
    model.Start(bus.Now());
    EXPECT_FALSE(model.Transmit(0x50, bus.Now())); // not an EEPROM address at all
    model.Stop(bus.Now());
}

// A sequential read rolls over at the end of memory; the 1025s' stays inside its 64 KiB half,
// rolling over to the half's start.
TEST_P(EveryChip, SequentialReadRollsOverAtTheEndOfMemory) {
    Bus bus(Chip());
    const std::int32_t last = Chip().ChipSize - 1;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(Chip().ChipSize));
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7 + 3 + i / 65536);
    }
    bus.Model().Load(image);
    const bool inBlock = DataSheetOf(Chip()).ReadWrapsInBlock;
    EXPECT_EQ(inBlock, Chip().ChipName == "24xx1025");
    const std::int32_t to = inBlock ? Chip().ChipSize - BlockLength(Chip()) : 0;
    EXPECT_EQ(bus.Read(last - 1, 4),
              (std::vector<std::uint8_t>{image[last - 1], image[last], image[to], image[to + 1]}));
    if (inBlock) {
        // From the end of the lower half back to its start, never into the upper half.
        EXPECT_EQ(bus.Read(0xFFFF, 2), (std::vector<std::uint8_t>{image[0xFFFF], image[0]}));
        return;
    }
    // A whole-chip read from 0 gives the image.
    EXPECT_EQ(bus.Read(0, Chip().ChipSize), image);
}

TEST_P(EveryChip, BusyDuringTheWriteCycleLosesWrites) {
    Bus bus(Chip());
    const SimTime cycle = DataSheetOf(Chip()).WriteCycle;
    ASSERT_TRUE(bus.Write(0, {0x11}));
    bus.Wait(cycle - 1us);
    EXPECT_TRUE(bus.Model().Busy(bus.Now()));
    EXPECT_FALSE(bus.Write(Chip().PageSize, {0x22})); // nothing acknowledged
    EXPECT_EQ(bus.At(Chip().PageSize), 0xFF);
    EXPECT_EQ(bus.Read(0, 1), std::vector<std::uint8_t>{IdleBusByte}); // nobody sends
    bus.Wait(1us);
    EXPECT_FALSE(bus.Model().Busy(bus.Now()));
    EXPECT_TRUE(bus.Write(Chip().PageSize, {0x22}));
    EXPECT_EQ(bus.At(0), 0x11);
    EXPECT_EQ(bus.At(Chip().PageSize), 0x22);
}

std::vector<std::string_view> ChipNames() {
    std::vector<std::string_view> names;
    for (const CatalogueLine* line : CatalogueChips()) {
        names.push_back(line->Chip.ChipName);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryChip, ::testing::ValuesIn(ChipNames()),
                         [](const auto& info) {
                             std::string name(info.param);
                             std::replace(name.begin(), name.end(), '/', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The host's catalogue against the data sheets: the same memory, addressing and blocks; the
// host's page fits the chip's page buffer (a smaller page that divides it is the host's choice,
// like byte writes for the SDA parts); the host's pause after a write outlasts the write cycle;
// the address schemes match the host's kind groups.
TEST(DataSheets, TheHostCatalogueAgreesWithTheChips) {
    ASSERT_EQ(DataSheets.size(), static_cast<std::size_t>(ChipCount));
    for (std::size_t k = 0; k < DataSheets.size(); ++k) {
        const DataSheet& sheet = DataSheets[k];
        SCOPED_TRACE(std::string(sheet.Name));
        const CatalogueLine* line = FindChip(sheet.Name);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line, CatalogueChips()[k]) << "menu order";
        const ChipParams& host = line->Chip;
        const ChipModelParams& chip = sheet.Chip;
        EXPECT_EQ(host.ChipSize, chip.MemorySize);
        EXPECT_EQ(AddrBytes(host), chip.AddrBytes);
        EXPECT_EQ(host.BlockBits, chip.BlockMask);
        EXPECT_TRUE(std::has_single_bit(static_cast<unsigned>(chip.PageBuffer)));
        EXPECT_LE(host.PageSize, chip.PageBuffer);
        EXPECT_EQ(chip.PageBuffer % host.PageSize, 0);
        if (host.PageWriteAllowed == 0) {
            EXPECT_EQ(host.PageSize, 1);
        }
        EXPECT_GT(PageDelay(host), chip.WriteCycle);
        EXPECT_EQ(chip.Scheme == AddressScheme::WordInFirstByte,
                  KindGroupOf(host) == KindGroup::X24C01);
        EXPECT_EQ(chip.Scheme == AddressScheme::Sda, KindGroupOf(host) == KindGroup::Sda);
    }
    EXPECT_FALSE(FindDataSheet("AT24C03"));
}

// An access during the write cycle: a strict chip ignores it, a lenient one carries it out and
// remembers how long after the stop it came.
TEST(ChipModel, AccessDuringTheWriteCycle) {
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        Bus bus(FindChip("AT24C02")->Chip);
        bus.Model().SetStrictWriteCycle(strict);
        ASSERT_TRUE(bus.Write(0, {0x11}));
        bus.Wait(2300us);
        EXPECT_EQ(bus.Write(8, {0x22}), !strict);
        EXPECT_EQ(bus.At(8), strict ? 0xFF : 0x22);
        EXPECT_EQ(bus.Model().TakeEarlyAccess(),
                  strict ? std::nullopt : std::optional<SimTime>(2300us));
        EXPECT_EQ(bus.Model().TakeEarlyAccess(), std::nullopt); // told once
        EXPECT_EQ(bus.Model().EarlyAccesses(), strict ? 0u : 1u);
        // The lenient chip's cycle ended with that access; the next one starts at its stop.
        bus.Wait(5ms);
        EXPECT_TRUE(bus.Write(16, {0x33}));
        EXPECT_EQ(bus.Model().TakeEarlyAccess(), std::nullopt);
    }
}

TEST(ChipModel, WriteAbandonedByARepeatedStartIsNotProgrammed) {
    Bus bus(FindChip("AT24C02")->Chip);
    ChipModel& model = bus.Model();
    bus.Address(8);
    model.Transmit(0x77, bus.Now());
    model.Start(bus.Now()); // no stop: the write never starts
    model.Stop(bus.Now());
    EXPECT_EQ(bus.At(8), 0xFF);
    EXPECT_FALSE(model.Busy(bus.Now()));
}

TEST(ChipModel, AddressOnlyWriteSetsTheCounterWithoutAWriteCycle) {
    Bus bus(FindChip("AT24C512")->Chip);
    std::vector<std::uint8_t> image(65536, 0);
    image[0x1234] = 0x5C;
    bus.Model().Load(image);
    ChipModel& model = bus.Model();
    bus.Address(0x1234);
    model.Stop(bus.Now());
    EXPECT_FALSE(model.Busy(bus.Now()));
    model.Start(bus.Now());
    ASSERT_TRUE(model.Transmit(0xA1, bus.Now())); // current-address read
    EXPECT_EQ(model.Receive(false, bus.Now()), 0x5C);
    // After the master's no-acknowledge the chip sends nothing more.
    EXPECT_EQ(model.Receive(false, bus.Now()), IdleBusByte);
}

TEST(ChipModel, X24C01ReadWithTheDeviceAddressByteStartsAtWord0x50) {
    // Why the X24C01 is read with 0x01: the byte 0xA1 is the word address 0x50 with the read bit.
    Bus bus(FindChip("X24C01")->Chip);
    std::vector<std::uint8_t> image(128);
    std::iota(image.begin(), image.end(), 0);
    bus.Model().Load(image);
    ChipModel& model = bus.Model();
    model.Start(bus.Now());
    ASSERT_TRUE(model.Transmit(0xA1, bus.Now()));
    EXPECT_EQ(model.Receive(false, bus.Now()), 0x50);
    EXPECT_EQ(bus.Read(0, 2), (std::vector<std::uint8_t>{0x00, 0x01}));
}

TEST(ChipModel, LoadTakesTheFirstBytesAndErasesTheRest) {
    ChipModel model(DataSheetOf(FindChip("AT24C01A")->Chip));
    const std::vector<std::uint8_t> shortImage = {1, 2, 3};
    model.Load(shortImage);
    EXPECT_EQ(model.Memory()[2], 3);
    EXPECT_EQ(model.Memory()[3], 0xFF);
    const std::vector<std::uint8_t> longImage(300, 0x42);
    model.Load(longImage);
    EXPECT_EQ(model.Memory().size(), 128u);
    EXPECT_EQ(model.Memory()[127], 0x42);
}

} // namespace
} // namespace kestrin::sim
