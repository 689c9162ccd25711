// kestrin-cli, in a process of its own, writes every kind through a real pseudo-terminal to the
// simulator with the line timed and the chip's write cycle strict (a command during it is lost,
// as on a real chip): the chip holds the image, the verify passes, nothing is lost. Kinds above
// 16 KiB take 10 s of wire and more each; bench_wire_timed_write writes the AT24C512.
#include <gtest/gtest.h>

#include <cctype>

#include "PageImages.h"
#include "PtySimulator.h"
#include "SpawnProgram.h"
#include "TestFiles.h"
#include "chips/ChipCatalogue.h"

namespace kestrin {
namespace {

struct CliWrite {
    std::string chip;
    bool byteMode;
};

// The exit status of kestrin-cli run with args, its output into folder.
int RunCli(const testing::TempFolder& folder, std::vector<std::string> args) {
    const std::optional<int> status = testing::SpawnProgram(
        KESTRIN_CLI_PATH, std::move(args), folder.File("out.txt"), folder.File("err.txt"));
    if (!status) {
        ADD_FAILURE() << "cannot start " << KESTRIN_CLI_PATH;
        return -1;
    }
    return *status;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// The simulator times a byte when it reads it from the pseudo-terminal. On a loaded machine the
// kernel now and then hands one over late, and the strict chip then takes a well-timed command
// for one inside the write cycle. A host whose pauses are short loses on every attempt (thousands
// of bytes); a late hand-over loses one transaction of one attempt. So a lossy attempt is tried
// again on a fresh simulator, and the case fails only when every attempt lost something.
constexpr int Attempts = 3;

class CliWireTimedWrite : public ::testing::TestWithParam<CliWrite> {};

TEST_P(CliWireTimedWrite, ChipHoldsTheImageVerifiedWithNothingLost) {
    if (Sanitized) {
        GTEST_SKIP() << "a sanitizer slows the simulator's thread past the write cycle's margin";
    }
    const CliWrite& c = GetParam();
    const ChipParams chip = FindChip(c.chip)->Chip;
    std::string losses;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        sim::SimSettings settings;
        settings.LineTiming = true;
        settings.StrictWriteCycle = true;
        sim::PtySimulator sim(chip, settings);
        ASSERT_TRUE(sim.Start()) << sim.Error();
        testing::TempFolder folder;
        const std::vector<std::uint8_t> image = testing::RandomImage(
            static_cast<std::uint32_t>(chip.ChipSize) + 5 + attempt, chip.ChipSize);
        const std::string file = folder.File("image.bin");
        testing::WriteFileBytes(file, std::string(image.begin(), image.end()));
        std::vector<std::string> args = {"write",        "--port", sim.PortPath(), "--chip", c.chip,
                                         "--read-ahead", "16",     "--quiet",      file};
        if (c.byteMode) {
            args.insert(args.begin() + 1, "--byte-mode");
        }
        const int status = RunCli(folder, args);
        const std::uint64_t lost = sim.IgnoredAccesses();
        if (lost == 0) {
            EXPECT_EQ(status, 0) << testing::ReadFileBytes(folder.File("err.txt"))
                                 << testing::ReadFileBytes(folder.File("out.txt"));
            EXPECT_EQ(sim.Memory(), image);
            return;
        }
        losses += " " + std::to_string(lost);
    }
    ADD_FAILURE() << "every attempt lost commands in the write cycle:" << losses;
}

std::vector<CliWrite> CliWrites() {
    std::vector<CliWrite> writes;
    // Up to 16 KiB: the larger kinds take 10 s of wire and more each.
    for (const CatalogueLine* line : CatalogueChips()) {
        if (line->Chip.ChipSize <= 16384) {
            writes.push_back({std::string(line->Chip.ChipName), line->Chip.PageWriteAllowed == 0});
        }
    }
    // Byte mode for the word address in the first byte and one word-address byte besides the
    // SDA kinds, which write in it. (Two word-address bytes in byte mode, 2048 transactions, is
    // the virtual-time table's: on a pseudo-terminal of a loaded machine the kernel now and then
    // hands a byte over later than the write cycle's margin.)
    for (const std::string name : {"X24C01", "AT24C02"}) {
        writes.push_back({name, true});
    }
    return writes;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliWireTimedWrite, ::testing::ValuesIn(CliWrites()),
                         [](const ::testing::TestParamInfo<CliWrite>& info) {
                             std::string name;
                             for (const char ch : info.param.chip) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name + (info.param.byteMode ? "_ByteMode" : "_PageMode");
                         });

} // namespace
} // namespace kestrin
