#include "bridge/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chips/BusAddress.h"

namespace kestrin {
namespace {

// The name has to be in the catalogue, as the result of the search is used without a check. The
// reference leads into the catalogue entry itself, so a caller that wants to change the chip takes
// a copy.
const ChipParams& Chip(std::string_view name) {
    return FindChip(name)->Chip;
}

TEST(Frames, CommandBytes) {
    EXPECT_EQ(SetupFrame, (std::array<std::uint8_t, 3>{0x0A, 0x08, 0x01}));
    EXPECT_EQ(CMD_START, 0x20);
    EXPECT_EQ(CMD_STOP, 0x21);
    EXPECT_EQ(CMD_WRITE, 0x22);
    EXPECT_EQ(CMD_READ_ACK, 0x23);
    EXPECT_EQ(CMD_READ_NACK, 0x24);
    // A data byte equal to a command code travels as data behind CMD_WRITE.
    EXPECT_EQ(WriteFrame(CMD_STOP), (std::array<std::uint8_t, 2>{0x22, 0x21}));
}

TEST(Frames, DeviceAddressesOfEveryBlock) {
    struct Case {
        std::string_view chip;
        std::vector<std::uint8_t> write; // block 0, 1, ...
    };
    const Case cases[] = {
        {"AT24C01A", {0xA0}},
        {"AT24C02", {0xA0}},
        {"AT24C04", {0xA0, 0xA2}},
        {"AT24C08A", {0xA0, 0xA2, 0xA4, 0xA6}},
        {"AT24C16A", {0xA0, 0xA2, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE}},
        {"SDA2516", {0xA2}},
        {"SDA2546", {0xA2, 0xA6}},
        {"SDA2586", {0xA2, 0xA6, 0xAA, 0xAE}},
        {"SDA3526", {0xA2}},
        {"24E16/25E16", {0xA0}},
        {"AT24C512", {0xA0}},
        {"PCF8598-C2", {0xA0, 0xA2, 0xA4, 0xA6}},
        // Beyond 64 KiB: A16 in bit 1; A16 in bit 3 (the 1025s); A17 A16 in bits 2 and 1.
        {"AT24CM01", {0xA0, 0xA2}},
        {"24xx1025", {0xA0, 0xA8}},
        {"AT24CM02", {0xA0, 0xA2, 0xA4, 0xA6}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.write.size(), BlockCount(Chip(c.chip))) << c.chip;
        for (std::size_t b = 0; b < c.write.size(); ++b) {
            const auto block = static_cast<std::uint8_t>(b);
            EXPECT_EQ(DeviceWriteAddress(Chip(c.chip), block), c.write[b]) << c.chip << " " << b;
            EXPECT_EQ(DeviceReadAddress(Chip(c.chip), block), c.write[b] | 1) << c.chip << " " << b;
        }
    }
}

// The chip-select pins: the addresses each kind can have (7-bit, as i2c tools write them) and
// the device-address bytes of its blocks at each of them.
TEST(Frames, EveryBusAddressOfAKind) {
    struct Case {
        std::string_view chip;
        std::uint8_t address;
        std::vector<std::uint8_t> write; // block 0, 1, ...
    };
    const Case cases[] = {
        {"AT24C32", 0x50, {0xA0}},
        {"AT24C32", 0x51, {0xA2}},
        {"AT24C32", 0x52, {0xA4}},
        {"AT24C32", 0x53, {0xA6}},
        {"AT24C32", 0x54, {0xA8}},
        {"AT24C32", 0x55, {0xAA}},
        {"AT24C32", 0x56, {0xAC}},
        {"AT24C32", 0x57, {0xAE}},
        {"AT24C04", 0x50, {0xA0, 0xA2}},
        {"AT24C04", 0x52, {0xA4, 0xA6}},
        {"AT24C04", 0x54, {0xA8, 0xAA}},
        {"AT24C04", 0x56, {0xAC, 0xAE}},
        {"AT24C08A", 0x54, {0xA8, 0xAA, 0xAC, 0xAE}},
        {"AT24C16A", 0x50, {0xA0, 0xA2, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE}},
        {"PCF8594-C2", 0x56, {0xAC, 0xAE}},
        {"SDA2546", 0x51, {0xA2, 0xA6}},
        {"AT24CM01", 0x56, {0xAC, 0xAE}},
        {"24xx1025", 0x53, {0xA6, 0xAE}},
        {"AT24CM02", 0x54, {0xA8, 0xAA, 0xAC, 0xAE}},
    };
    for (const Case& c : cases) {
        // A copy, since setting the address changes the chip.
        ChipParams chip = Chip(c.chip);
        // The 7-bit address moves up one bit to make the byte of block 0, and the block's own bits
        // are added to it. For AT24C04 at 0x52 that is 0xA4 for block 0 and 0xA6 for block 1; for
        // 24xx1025 at 0x53 it is 0xA6 and 0xAE, as its block bit is bit 3.
        ASSERT_TRUE(SetBusAddress(chip, c.address)) << c.chip << " " << int{c.address};
        EXPECT_EQ(BusAddressOf(chip), c.address) << c.chip;
        for (std::size_t b = 0; b < c.write.size(); ++b) {
            const auto block = static_cast<std::uint8_t>(b);
            EXPECT_EQ(DeviceWriteAddress(chip, block), c.write[b]) << c.chip << " " << b;
            EXPECT_EQ(DeviceReadAddress(chip, block), c.write[b] | 1) << c.chip << " " << b;
        }
    }
    // Address bits that select a block are not free for the pins. Two blocks in the lowest bit
    // leave every second address (AT24C04), four leave 0x50 and 0x54 (AT24C08A), and eight leave
    // only 0x50 (AT24C16A). The 24xx1025 has its block bit above the pins and so keeps 0x50 to
    // 0x53. The empty list of X24C01 means that it has no bus address, so each one tried is
    // refused.
    const std::vector<std::pair<std::string_view, std::vector<std::uint8_t>>> allowed = {
        {"AT24C01A", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}},
        {"AT24C02", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}},
        {"AT24C04", {0x50, 0x52, 0x54, 0x56}},
        {"AT24C08A", {0x50, 0x54}},
        {"AT24C16A", {0x50}},
        {"AT24C32", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}},
        {"AT24C512", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}},
        {"PCF8582-C2", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}},
        {"PCF8598-C2", {0x50, 0x54}},
        {"SDA2516", {0x51}},
        {"SDA2586", {0x51}},
        {"X24C01", {}},
        {"AT24CM01", {0x50, 0x52, 0x54, 0x56}},
        {"24xx1025", {0x50, 0x51, 0x52, 0x53}},
        {"AT24CM02", {0x50, 0x54}},
    };
    for (const auto& [name, addresses] : allowed) {
        EXPECT_EQ(BusAddresses(Chip(name)), addresses) << name;
        // Runs eight addresses past either end of 0x50 to 0x57, so that those outside the range
        // are seen to be refused too.
        for (int a = 0x48; a < 0x60; ++a) {
            // A fresh copy for each address: the check for unchanged pins below would otherwise
            // see what an earlier accepted address had set.
            ChipParams chip = Chip(name);
            const bool can = std::find(addresses.begin(), addresses.end(), a) != addresses.end();
            EXPECT_EQ(SetBusAddress(chip, static_cast<std::uint8_t>(a)), can) << name << " " << a;
            if (!can) {
                EXPECT_EQ(chip.BusPins, 0) << "a refused address leaves the chip as it was";
            }
        }
    }
}

// The default address gives the frames of old: every kind's block 0 at its first address.
TEST(Frames, DefaultBusAddressIsTheKindsFirst) {
    for (const CatalogueLine* line : CatalogueChips()) {
        const ChipParams& chip = line->Chip;
        const std::vector<std::uint8_t> addresses = BusAddresses(chip);
        // A kind without a bus address, such as X24C01, has no first address to compare with.
        if (!addresses.empty()) {
            EXPECT_EQ(BusAddressOf(chip), addresses.front()) << chip.ChipName;
            EXPECT_EQ(DeviceWriteAddress(chip, 0), addresses.front() << 1) << chip.ChipName;
        }
    }
}

TEST(Frames, X24C01TakesItsWordAddressInTheFirstByte) {
    // The word address sits in the upper seven bits and the lowest bit stays 0 here: 5 becomes
    // 0x0A, and 127, the highest that fits, becomes 0xFE. Word address 16 gives 0x20, the same
    // value as CMD_START.
    EXPECT_EQ(X24C01AddressByte(5, false), 0x0A);
    EXPECT_EQ(X24C01AddressByte(127, false), 0xFE);
    EXPECT_EQ(X24C01AddressByte(16, false), 0x20);
    // Reading starts at word address 0: 0x01, not a device address.
    EXPECT_EQ(DeviceReadAddress(Chip("X24C01"), 0), 0x01);
    EXPECT_EQ(DeviceWriteAddress(Chip("X24C01"), 0), 0x00);
}

TEST(Frames, TwoByteWordAddressHighFirst) {
    EXPECT_EQ(WordAddressHigh(0x1234), 0x12);
    EXPECT_EQ(WordAddressLow(0x1234), 0x34);
    // 384 is 0x0180, so the high byte is 0x01 and the low byte 0x80.
    EXPECT_EQ(WordAddressHigh(384), 0x01);
    EXPECT_EQ(WordAddressLow(384), 0x80);
}

} // namespace
} // namespace kestrin
