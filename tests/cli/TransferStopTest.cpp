// Where kestrin-cli says a write stopped, from the count of progress calls. (A read stops at
// the count itself; the fault tests on the simulator show it.)
#include "TransferStop.h"

#include <gtest/gtest.h>

namespace kestrin::cli {
namespace {

struct StopCase {
    std::string_view Chip;
    WriteMode Mode;
    std::int32_t Begun;
    std::int32_t Stopped;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.Chip << (c.Mode == WriteMode::Page ? " page" : " byte") << " mode, " << c.Begun
         << " begun";
}

class WriteStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(WriteStop, IsTheFirstByteOfTheTransactionOfTheLastByteBegun) {
    const StopCase& c = GetParam();
    EXPECT_EQ(WriteStopByte(c.Begun, c.Mode, FindChip(c.Chip)->Chip), c.Stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStop,
    ::testing::Values(
        // Nothing begun: not even the first transaction's address was sent.
        StopCase{"AT24C02", WriteMode::Page, 0, 0}, StopCase{"AT24C02", WriteMode::Page, 1, 0},
        StopCase{"AT24C02", WriteMode::Page, 8, 0},
        // Page 0 was complete when page 1 was begun.
        StopCase{"AT24C02", WriteMode::Page, 9, 8}, StopCase{"AT24C02", WriteMode::Page, 41, 40},
        StopCase{"AT24C512", WriteMode::Page, 256, 128},
        StopCase{"AT24C512", WriteMode::Page, 257, 256},
        StopCase{"X24C01", WriteMode::Page, 128, 124}, StopCase{"AT24C02", WriteMode::Byte, 0, 0},
        StopCase{"AT24C02", WriteMode::Byte, 1, 0}, StopCase{"AT24C02", WriteMode::Byte, 11, 10},
        StopCase{"SDA2546", WriteMode::Byte, 512, 511}));

} // namespace
} // namespace kestrin::cli
