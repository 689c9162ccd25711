// Detect over the fake adapter: the simulator's chips of every kind, read only.
#include <gtest/gtest.h>

#include <map>

#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "PageImages.h"
#include "i2c/ChipOnBus.h"
#include "i2c/Detect.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin {
namespace {

using testing::FakeI2cAdapter;
using testing::VirtualClock;

struct Placed {
    std::string_view Kind;
    std::uint8_t Pins = 0;
    bool Blank = false;
};

struct Outcome {
    DetectResult Result;
    std::vector<std::string> Names; // the kinds that remain, each as "NAME@0xAA"
};

std::string NameAt(const DetectedKind& k) {
    char at[8];
    std::snprintf(at, sizeof at, "@0x%02X", k.Address.value_or(0));
    return std::string(k.Kind->ChipName) + (k.Address ? at : "");
}

// Runs detect on an adapter of the functionality with the chips placed, and checks that nothing
// but word addresses was ever sent to them and that their contents are as before.
Outcome Detect(unsigned long funcs, std::initializer_list<Placed> chips,
               std::optional<std::uint8_t> address = std::nullopt) {
    VirtualClock clock;
    FakeI2cAdapter adapter(clock, funcs);
    std::vector<sim::ChipModel*> models;
    std::vector<std::vector<std::uint8_t>> before;
    std::uint32_t seed = 7;
    // The word-address bytes of the chip at each address: the most a write to it may carry.
    std::map<std::uint8_t, std::size_t> wordBytes;
    for (const Placed& p : chips) {
        sim::ChipModelParams params = sim::DataSheetOf(FindChip(p.Kind)->Chip);
        params.Pins = p.Pins;
        sim::ChipModel& model = adapter.AddChip(params);
        if (!p.Blank) {
            model.Load(testing::RandomImage(seed++, params.MemorySize));
        }
        models.push_back(&model);
        before.push_back(model.Memory());
        ChipParams kind = FindChip(p.Kind)->Chip;
        kind.BusPins = p.Pins;
        for (std::int32_t i = 0; i < kind.ChipSize; i += BlockLength(kind)) {
            const ChipTarget at = TargetOf(kind, i);
            wordBytes[at.Device] = at.Word.Bytes;
        }
        if (KindGroupOf(kind) == KindGroup::X24C01) {
            for (int a = 0; a < 0x80; ++a) {
                wordBytes[static_cast<std::uint8_t>(a)] = 0;
            }
        }
    }
    LinuxBusOpenError error;
    auto bus = LinuxI2cBus::Open(adapter, "/dev/i2c-7", clock, {}, error);
    EXPECT_NE(bus, nullptr);
    Outcome out{DetectChip(*bus, address), {}};
    for (const DetectedKind& k : out.Result.Proposal.Remaining) {
        out.Names.push_back(NameAt(k));
    }
    for (const testing::BusCall& call : adapter.Calls()) {
        for (const auto& m : call.Messages) {
            const auto chip = wordBytes.find(m.Address); // nothing to write into elsewhere
            EXPECT_TRUE(m.Read || chip == wordBytes.end() || m.Length <= chip->second)
                << "a write of " << m.Length << " bytes to 0x" << std::hex << int(m.Address);
        }
    }
    for (std::size_t i = 0; i < models.size(); ++i) {
        EXPECT_EQ(models[i]->Memory(), before[i]) << "chip " << i << " was written";
    }
    return out;
}

using Names = std::vector<std::string>;

// With contents that differ from place to place every kind is told as exactly as reads can
// tell it: the PCF parts and the SDA parts at 0x51 read like the 24C kinds of their addresses
// and sizes (they differ in write cycles and pages only), so those are named together.
TEST(Detect, EveryKindWithContentsIsToldByItsAddressesWidthAndWrapAround) {
    struct Case {
        std::string_view kind;
        Names expected;
    };
    const Case cases[] = {
        {"X24C01", {"X24C01"}},
        {"AT24C01A", {"AT24C01A@0x50"}},
        {"AT24C02", {"AT24C02@0x50", "PCF8582-C2@0x50"}},
        {"AT24C04", {"AT24C04@0x50", "PCF8594-C2@0x50"}},
        {"AT24C08A", {"AT24C08A@0x50", "PCF8598-C2@0x50"}},
        {"AT24C16A", {"AT24C16A@0x50"}},
        {"SDA2516", {"AT24C01A@0x51", "SDA2516@0x51"}},
        {"SDA2526", {"AT24C02@0x51", "SDA2526@0x51", "SDA3526@0x51", "PCF8582-C2@0x51"}},
        {"SDA2546", {"SDA2546@0x51"}},
        {"SDA2586", {"SDA2586@0x51"}},
        {"SDA3526", {"AT24C02@0x51", "SDA2526@0x51", "SDA3526@0x51", "PCF8582-C2@0x51"}},
        {"24E16/25E16", {"24E16/25E16@0x50"}},
        {"AT24C32", {"AT24C32@0x50"}},
        {"AT24C64", {"AT24C64@0x50"}},
        {"AT24C128", {"AT24C128@0x50"}},
        {"AT24C256", {"AT24C256@0x50"}},
        {"AT24C512", {"AT24C512@0x50"}},
        {"PCF8582-C2", {"AT24C02@0x50", "PCF8582-C2@0x50"}},
        {"PCF8594-C2", {"AT24C04@0x50", "PCF8594-C2@0x50"}},
        {"PCF8598-C2", {"AT24C08A@0x50", "PCF8598-C2@0x50"}},
        {"AT24CM01", {"AT24CM01@0x50"}},
        {"24xx1025", {"24xx1025@0x50"}},
        {"AT24CM02", {"AT24CM02@0x50"}},
    };
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(ChipCount));
    // Combined transfers, and i2c-stub's SMBus calls (two-byte reads set the address with a
    // byte-data write and go on with current-address reads).
    for (const unsigned long funcs : {testing::PlainI2cFuncs, testing::StubFuncs}) {
        for (const Case& c : cases) {
            const Outcome out = Detect(funcs, {{c.kind}});
            EXPECT_EQ(out.Result.Status, DetectStatus::Proposed) << c.kind;
            EXPECT_EQ(out.Names, c.expected) << c.kind << " funcs " << funcs;
            EXPECT_FALSE(out.Result.Proposal.ContentsSilent) << c.kind;
        }
    }
}

TEST(Detect, ABlankChipLeavesTheKindsItsAddressesAllow) {
    const Names oneAddress = {"AT24C01A@0x50", "AT24C02@0x50",  "24E16/25E16@0x50",
                              "AT24C32@0x50",  "AT24C64@0x50",  "AT24C128@0x50",
                              "AT24C256@0x50", "AT24C512@0x50", "PCF8582-C2@0x50"};
    for (const std::string_view kind : {"AT24C02", "AT24C512"}) {
        const Outcome out = Detect(testing::PlainI2cFuncs, {{kind, 0, true}});
        EXPECT_EQ(out.Names, oneAddress) << kind;
        EXPECT_EQ(out.Result.Proposal.Width, WidthFinding::Unknown);
        EXPECT_TRUE(out.Result.Proposal.ContentsSilent);
        EXPECT_EQ(out.Result.Proposal.Proposed(), nullptr);
    }
    // Two addresses: the kinds with two blocks of either width.
    const Outcome two = Detect(testing::StubFuncs, {{"AT24C04", 0, true}});
    EXPECT_EQ(two.Names, (Names{"AT24C04@0x50", "PCF8594-C2@0x50", "AT24CM01@0x50"}));
    // Eight addresses tell the kind alone.
    const Outcome eight = Detect(testing::StubFuncs, {{"AT24C16A", 0, true}});
    EXPECT_EQ(eight.Names, (Names{"AT24C16A@0x50"}));
    EXPECT_TRUE(eight.Result.Proposal.ContentsSilent);
}

TEST(Detect, AChipAtAnotherAddressAndEitherHalfOfA1025) {
    EXPECT_EQ(Detect(testing::PlainI2cFuncs, {{"AT24C32", 0x0A}}).Names, (Names{"AT24C32@0x55"}));
    EXPECT_EQ(Detect(testing::StubFuncs, {{"AT24C02", 0x06}}).Names,
              (Names{"AT24C02@0x53", "PCF8582-C2@0x53"}));
    // Two chips: the lowest address, or the one asked for.
    EXPECT_EQ(Detect(testing::PlainI2cFuncs, {{"AT24C02", 0x0C}, {"AT24C256", 0x04}}).Names,
              (Names{"AT24C256@0x52"}));
    EXPECT_EQ(Detect(testing::PlainI2cFuncs, {{"AT24C02", 0x0C}, {"AT24C256", 0x04}}, 0x56).Names,
              (Names{"AT24C02@0x56", "PCF8582-C2@0x56"}));
    // The 1025's halves answer at 0x50 and 0x54 (its pins at 0x51: 0x51 and 0x55); each half
    // reads round within itself, and asking at the upper half finds the whole chip.
    for (const std::uint8_t pins : {0, 2}) {
        const std::uint8_t low = 0x50 | pins >> 1;
        const Names whole = {low == 0x50 ? "24xx1025@0x50" : "24xx1025@0x51"};
        EXPECT_EQ(Detect(testing::PlainI2cFuncs, {{"24xx1025", pins}}).Names, whole);
        EXPECT_EQ(Detect(testing::StubFuncs, {{"24xx1025", pins}}, low | 4).Names, whole);
    }
}

TEST(Detect, NoChipAHeldAddressAndABusThatCannotProbe) {
    EXPECT_EQ(Detect(testing::PlainI2cFuncs, {}).Result.Status, DetectStatus::NoChip);
    const Outcome elsewhere = Detect(testing::PlainI2cFuncs, {{"AT24C02"}}, 0x52);
    EXPECT_EQ(elsewhere.Result.Status, DetectStatus::NoChip);
    EXPECT_EQ(elsewhere.Result.At, 0x52);

    VirtualClock clock;
    FakeI2cAdapter adapter(clock, testing::PlainI2cFuncs);
    adapter.AddChip(sim::DataSheetOf(FindChip("AT24C02")->Chip));
    adapter.Hold(0x50);
    LinuxBusOpenError error;
    auto bus = LinuxI2cBus::Open(adapter, "/dev/i2c-7", clock, {}, error);
    const DetectResult held = DetectChip(*bus, std::nullopt);
    EXPECT_EQ(held.Status, DetectStatus::Held);
    EXPECT_EQ(held.At, 0x50);

    // A driver bound at one block's address (as at24 after new_device) leaves the chip whole.
    FakeI2cAdapter sixteen(clock, testing::StubFuncs, "/dev/i2c-9");
    sixteen.AddChip(sim::DataSheetOf(FindChip("AT24C16A")->Chip))
        .Load(testing::RandomImage(3, 2048));
    sixteen.Hold(0x53);
    auto sixteenBus = LinuxI2cBus::Open(sixteen, "/dev/i2c-9", clock, {}, error);
    const DetectResult whole = DetectChip(*sixteenBus, std::nullopt);
    EXPECT_EQ(whole.Seen.Held, (std::vector<std::pair<std::uint8_t, DriverHold>>{{0x53, {}}}));
    ASSERT_NE(whole.Proposal.Proposed(), nullptr);
    EXPECT_EQ(whole.Proposal.Proposed()->Kind->ChipName, "AT24C16A");
    EXPECT_EQ(DetectChip(*sixteenBus, 0x53).Status, DetectStatus::Held);

    FakeI2cAdapter quick(clock, I2C_FUNC_SMBUS_QUICK, "/dev/i2c-8");
    auto quickBus = LinuxI2cBus::Open(quick, "/dev/i2c-8", clock, {}, error);
    EXPECT_EQ(DetectChip(*quickBus, std::nullopt).Status, DetectStatus::CannotProbe);
}

// An adapter with byte-data calls only cannot read with two address bytes: a chip that is no
// one-byte chip is still told as a two-byte one, of a size the contents cannot give.
TEST(Detect, AByteDataAdapterTellsTheWidthWithoutTwoByteReads) {
    const Outcome out = Detect(testing::ByteDataFuncs, {{"AT24C64"}});
    EXPECT_EQ(out.Result.Proposal.Width, WidthFinding::Two);
    EXPECT_FALSE(out.Result.Seen.TwoByte.Done());
    EXPECT_EQ(out.Names, (Names{"24E16/25E16@0x50", "AT24C32@0x50", "AT24C64@0x50", "AT24C128@0x50",
                                "AT24C256@0x50", "AT24C512@0x50"}));
    EXPECT_EQ(Detect(testing::ByteDataFuncs, {{"AT24C02"}}).Names,
              (Names{"AT24C02@0x50", "PCF8582-C2@0x50"}));
}

// The reasoning alone, over sightings made up by hand.
TEST(Detect, ReadsThatDisagreeRuleAOneByteChipOutAndContentsThatRepeatTellTheBlock) {
    std::vector<std::uint8_t> ramp(32);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<std::uint8_t>(i);
    }
    WidthReads agreeing;
    agreeing.First = ramp;
    agreeing.Again = ramp;
    agreeing.Second.assign(ramp.begin() + 16, ramp.end());
    EXPECT_TRUE(OneByteChipPossible(agreeing));
    WidthReads moving = agreeing; // a two-byte chip reads on from its counter
    moving.Again[0] ^= 1;
    EXPECT_FALSE(OneByteChipPossible(moving));

    DetectSightings seen;
    seen.Answering = {0x50};
    seen.Examined = 0x50;
    seen.OneByte = moving;
    EXPECT_EQ(WidthOf(seen), WidthFinding::Two);
    seen.TwoByte = moving;
    EXPECT_EQ(WidthOf(seen), WidthFinding::Inconsistent);
    EXPECT_TRUE(ProposeKinds(seen, {}).Remaining.empty());

    const std::int32_t lengths[] = {2048, 4096, 8192};
    WidthReads wraps = agreeing;
    wraps.Wraps = {{2048, std::vector<std::uint8_t>(32, 0)}, {4096, ramp}};
    EXPECT_EQ(BlockLengthOf(wraps, lengths), 4096);
    wraps.Wraps[1].Bytes[3] = 0;
    EXPECT_EQ(BlockLengthOf(wraps, lengths), 8192) << "no wrap below the largest";
    wraps.First.assign(32, 0xFF);
    EXPECT_EQ(BlockLengthOf(wraps, lengths), std::nullopt) << "blank: cannot tell";
}

} // namespace
} // namespace kestrin
