#include "bridge/Frames.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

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
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.write.size(), Chip(c.chip).BlockCount) << c.chip;
        for (std::size_t b = 0; b < c.write.size(); ++b) {
            const auto block = static_cast<std::uint8_t>(b);
            EXPECT_EQ(DeviceWriteAddress(Chip(c.chip), block), c.write[b]) << c.chip << " " << b;
            EXPECT_EQ(DeviceReadAddress(Chip(c.chip), block), c.write[b] | 1) << c.chip << " " << b;
        }
    }
}

TEST(Frames, X24C01TakesItsWordAddressInTheFirstByte) {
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
    EXPECT_EQ(WordAddressHigh(384), 0x01);
    EXPECT_EQ(WordAddressLow(384), 0x80);
}

} // namespace
} // namespace kestrin
