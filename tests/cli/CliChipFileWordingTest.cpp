// kestrin-cli and tolvane-sim read the same chip files and tell a problem of one in the same
// words: a refused entry with its line and reason, a file that cannot be read, one that is not a
// regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "SimCommandLine.h"

namespace kestrin::cli::testing {
namespace {

struct WordingCase {
    const char* Name;
    const char* Content; // none: the chip file is made by Make
    // Makes the chip file at path when Content is none.
    void (*Make)(const std::string& path);
    const char* Expected; // the reason, after "<file>" in the text
};

void MakeFolder(const std::string& path) {
    std::filesystem::create_directory(path);
}
void MakeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

class ChipFileWording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(ChipFileWording, KestrinCliAndTheSimulatorTellItAlike) {
    const WordingCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder.File("chips.conf");
    if (c.Content != nullptr) {
        WriteFileBytes(file, c.Content);
    } else {
        c.Make(file);
    }

    kestrin::testing::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    CliEnvironment environment{clock};
    environment.ChipFiles = {file};
    ASSERT_EQ(RunCli(std::vector<std::string>{"chips"}, out, err, environment), ExitStatus::Done);

    const std::string_view simArgs[] = {"--chip-file", file, "--chip", "AT24C02"};
    const sim::ParsedCommandLine sim = sim::ParseSimCommandLine(simArgs);
    ASSERT_TRUE(sim.Options) << sim.Error;
    ASSERT_EQ(sim.Options->Notes.size(), 1u);

    const std::string expected = Fill(c.Expected, file);
    EXPECT_EQ(sim.Options->Notes[0], expected);
    EXPECT_EQ(err.str(), "kestrin-cli: " + expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Problems, ChipFileWording,
    ::testing::Values(
        WordingCase{"BadSize", "[MINE]\nlike = AT24C02\nsize = 100\n", nullptr,
                    "{} line 3: entry refused: size 100: give a power of two from 128 to 262144"},
        WordingCase{"KeyTwice", "[MINE]\nlike = AT24C02\nlike = AT24C04\n", nullptr,
                    "{} line 3: entry refused: 'like' given twice"},
        WordingCase{"NotALine", "[MINE]\nlike = AT24C02\nwhat\n", nullptr,
                    "{} line 3: entry refused: not a [name], key = value, comment or blank line"},
        WordingCase{"Folder", nullptr, MakeFolder,
                    "the chip file {} is a folder, not a regular file: not read"},
        WordingCase{"Fifo", nullptr, MakeFifo,
                    "the chip file {} is a FIFO, not a regular file: not read"}),
    [](const ::testing::TestParamInfo<WordingCase>& info) { return info.param.Name; });

} // namespace
} // namespace kestrin::cli::testing
