// A user's own chip kinds from a chip file: good entries load, each malformed one is refused
// with its line and reason while the rest still load.
#include "chips/ChipFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "TestFiles.h"

namespace kestrin {
namespace {

// Keeps the order of Lines(), so comparing the result checks the order of loading as well as which
// entries were accepted.
std::vector<std::string> Names(const UserChips& chips) {
    std::vector<std::string> names;
    for (const CatalogueLine& line : chips.Lines()) {
        names.emplace_back(line.Chip.ChipName);
    }
    return names;
}

// One text covers the accepted syntax: blank lines, comments opened by ; or #, a comment after a
// value, and names in any case after like. The five entries differ in where their values come
// from: taken over whole, taken over with one key replaced, or spelled out without like.
TEST(ChipFile, GoodEntriesLoadAsTheirRowsSay) {
    UserChips chips;
    chips.AddText("; my chips\n"
                  "[24LC32A]\n"
                  "like = AT24C32\n"
                  "\n"
                  "[M24C02]\n"
                  "like = at24c02   ; any case\n"
                  "page = 16\n"
                  "# a part of my own\n"
                  "[CAT24C08]\n"
                  "size = 1024\n"
                  "address-bytes = 1\n"
                  "page = 16\n"
                  "block-bits = 1, 2\n"
                  "write-cycle = 6\n"
                  "[BIG1025]\n"
                  "size = 131072\n"
                  "address-bytes = 2\n"
                  "page = 0\n"
                  "block-bits = 3\n"
                  "[M24C02B]\n"
                  "like = M24C02\n",
                  "chips.conf");
    EXPECT_TRUE(chips.Problems().empty());
    ASSERT_EQ(Names(chips),
              (std::vector<std::string>{"24LC32A", "M24C02", "CAT24C08", "BIG1025", "M24C02B"}));
    const ChipParams& a32 = chips.Lines()[0].Chip;
    const ChipParams& at24c32 = FindChip("AT24C32")->Chip;
    EXPECT_EQ(a32.ChipSize, at24c32.ChipSize);
    EXPECT_EQ(a32.PageSize, at24c32.PageSize);
    EXPECT_EQ(a32.Group, KindGroup::TwoByte);
    // The first entry of the file gets UserKindBase itself, not the kind number of the chip named
    // by like.
    EXPECT_EQ(a32.ChipKind, UserKindBase);

    const ChipParams& m02 = chips.Lines()[1].Chip;
    EXPECT_EQ(m02.ChipSize, 256);
    // The entry's own page key wins over the value taken from AT24C02, while size and page writing
    // stay as taken over.
    EXPECT_EQ(m02.PageSize, 16);
    EXPECT_EQ(m02.PageWriteAllowed, 1);

    const ChipParams& c08 = chips.Lines()[2].Chip;
    // Without like, the group follows from address-bytes: 1 gives OneByte24C.
    EXPECT_EQ(c08.Group, KindGroup::OneByte24C);
    // The key lists bit positions, not a mask: 1 and 2 become (1 << 1) | (1 << 2) = 0x06. Two bits
    // number four blocks, which matches 1024 / 256.
    EXPECT_EQ(c08.BlockBits, 0x06);
    EXPECT_EQ(BlockCount(c08), 4);
    EXPECT_EQ(BlockLength(c08), 256);
    // The single write-cycle key sets both the page and the byte delay.
    EXPECT_EQ(c08.PageCycle, std::chrono::milliseconds(6));
    EXPECT_EQ(c08.ByteCycle, std::chrono::milliseconds(6));

    const ChipParams& big = chips.Lines()[3].Chip;
    // 131072 bytes over a reach of 65536 make two blocks, so the one bit given, bit 3, is enough.
    EXPECT_EQ(BlockCount(big), 2);
    // page = 0 is a valid value that turns page writing off; it is not refused as a bad page.
    EXPECT_EQ(big.PageWriteAllowed, 0);
    // No write-cycle key was given, so the standard delay applies.
    EXPECT_EQ(big.PageCycle, StandardPageDelay);

    // The 16 comes from M24C02's own page key, so like sees the finished entry and not just the
    // catalogue chip behind it.
    EXPECT_EQ(chips.Lines()[4].Chip.PageSize, 16); // like an entry before it
    // Addresses are compared, so Find must return the stored line itself, not a copy. It ignores
    // case and falls through to the built-in catalogue for names the user has not defined.
    EXPECT_EQ(chips.Find("cat24c08"), &chips.Lines()[2]);
    EXPECT_EQ(chips.Find("AT24C02"), FindChip("AT24C02"));
}

TEST(ChipFile, EachMalformedEntryIsRefusedWithItsLineAndReason) {
    struct Case {
        const char* text; // one entry after a good one, then another good one
        int line;         // of the entry's text, counted from its first line
        ChipFileFault fault;
        std::string detail;
    };
    // Several rows sit just past a limit. page = 512 is refused although 4096 is a multiple of it,
    // so dividing the size is not enough. 1024 bytes with one address byte need four blocks, hence
    // two block bits, and giving none is BlocksDoNotFit; 262144 bytes with two address bytes also
    // need two bits, and one is given. SDA2546 may not use bit 1, while other kinds may. In the
    // X24C01 row the new size of 256 no longer fits the blocks of the chip taken over.
    const Case cases[] = {
        {"[A]\nsize 1024\naddress-bytes = 1\n", 2, ChipFileFault::NotALine, ""},
        {"[A\nsize = 1024\n", 1, ChipFileFault::NotALine, ""},
        {"[]\nlike = AT24C02\n", 1, ChipFileFault::BadName, ""},
        {"[A VERY LONG NAME OF A CHIP KIND]\nlike = AT24C02\n", 1, ChipFileFault::BadName,
         "A VERY LONG NAME OF A CHIP KIND"},
        {"[at24c02]\nlike = AT24C04\n", 1, ChipFileFault::NameTaken, "at24c02"},
        {"[GOOD1]\nlike = AT24C04\n", 1, ChipFileFault::NameTaken, "GOOD1"},
        {"[A]\nlike = AT24C02\ncolour = red\n", 3, ChipFileFault::UnknownKey, "colour"},
        {"[A]\nlike = AT24C02\npage = 8\npage = 16\n", 4, ChipFileFault::KeyTwice, "page"},
        {"[A]\nlike = AT24C03\n", 2, ChipFileFault::UnknownLike, "AT24C03"},
        {"[A]\nsize = 3000\naddress-bytes = 2\n", 2, ChipFileFault::BadSize, "3000"},
        {"[A]\nsize = 524288\naddress-bytes = 2\n", 2, ChipFileFault::BadSize, "524288"},
        {"[A]\nsize = 64\naddress-bytes = 1\n", 2, ChipFileFault::BadSize, "64"},
        {"[A]\nsize = 4096\naddress-bytes = 3\n", 3, ChipFileFault::BadAddressBytes, "3"},
        {"[A]\nlike = AT24C32\naddress-bytes = 1\n", 3, ChipFileFault::BadAddressBytes, "1"},
        {"[A]\nsize = 4096\naddress-bytes = 2\npage = 24\n", 4, ChipFileFault::BadPage, "24"},
        {"[A]\nsize = 4096\naddress-bytes = 2\npage = 512\n", 4, ChipFileFault::BadPage, "512"},
        {"[A]\nsize = 128\naddress-bytes = 1\npage = 256\n", 4, ChipFileFault::BadPage, "256"},
        {"[A]\nlike = SDA2516\npage = 8\n", 3, ChipFileFault::BadPage, "8"},
        {"[A]\nsize = 1024\naddress-bytes = 1\nblock-bits = 4\n", 4, ChipFileFault::BadBlockBits,
         "4"},
        {"[A]\nsize = 1024\naddress-bytes = 1\nblock-bits = 1 1\n", 4, ChipFileFault::BadBlockBits,
         "1 1"},
        {"[A]\nlike = SDA2546\nblock-bits = 1\n", 3, ChipFileFault::BadBlockBits, "1"},
        {"[A]\nlike = AT24C02\nwrite-cycle = 0\n", 3, ChipFileFault::BadWriteCycle, "0"},
        {"[A]\nlike = AT24C02\nwrite-cycle = fast\n", 3, ChipFileFault::BadWriteCycle, "fast"},
        {"[A]\naddress-bytes = 1\n", 1, ChipFileFault::MissingKey, "size"},
        {"[A]\nsize = 1024\n", 1, ChipFileFault::MissingKey, "address-bytes"},
        {"[A]\nsize = 1024\naddress-bytes = 1\n", 1, ChipFileFault::BlocksDoNotFit, ""},
        {"[A]\nsize = 262144\naddress-bytes = 2\nblock-bits = 1\n", 1,
         ChipFileFault::BlocksDoNotFit, ""},
        // A page or a block taken over from like must still fit the size given.
        {"[A]\nlike = AT24CM01\nsize = 256\n", 1, ChipFileFault::BadPage, "256"},
        {"[A]\nlike = X24C01\nsize = 256\n", 1, ChipFileFault::BlocksDoNotFit, ""},
        // Of two faults the one on the earlier line is told, whichever was found first.
        {"[A B]\nlike = AT24C02\nnonsense\n", 1, ChipFileFault::BadName, "A B"},
        {"[A]\nsize = 3000\naddress-bytes = 2\nnonsense\n", 2, ChipFileFault::BadSize, "3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh object for each case: entries left from the last round would make GOOD1 a taken
        // name.
        UserChips chips;
        chips.AddText(std::string("[GOOD1]\nlike = AT24C02\n") + c.text +
                          "[GOOD2]\nlike = AT24C64\n",
                      "my.conf");
        // Both neighbours must survive, which shows that the parser drops only the faulty entry
        // and picks up again at the next header.
        EXPECT_EQ(Names(chips), (std::vector<std::string>{"GOOD1", "GOOD2"}));
        // Exactly one problem even for the rows with two faults; the index below relies on it too.
        ASSERT_EQ(chips.Problems().size(), 1u);
        const ChipFileProblem& p = chips.Problems()[0];
        EXPECT_EQ(p.File, "my.conf");
        EXPECT_EQ(p.Line, 2 + c.line);
        EXPECT_EQ(p.Fault, c.fault);
        // An empty detail in the table means that the text is not compared, not that it must be
        // empty.
        if (!c.detail.empty()) {
            EXPECT_EQ(p.Detail, c.detail);
        }
    }
}

TEST(ChipFile, KeysBeforeAnyEntryAreRefusedAndTheEntriesStillLoad) {
    UserChips chips;
    // The stray key is reported and not carried into [A], which takes its size from AT24C02.
    chips.AddText("size = 1024\n[A]\nlike = AT24C02\n", "x.conf");
    EXPECT_EQ(Names(chips), std::vector<std::string>{"A"});
    ASSERT_EQ(chips.Problems().size(), 1u);
    EXPECT_EQ(chips.Problems()[0].Line, 1);
    EXPECT_EQ(chips.Problems()[0].Fault, ChipFileFault::OutsideAnEntry);
}

// The share folder's file first, then the user's; a missing file is no problem, a folder in
// its place is.
TEST(ChipFile, FilesAreReadFromTheShareFolderThenTheUsers) {
    testing::TempFolder folder;
    // The share folder is looked for beside the program's folder, so bin and share need the same
    // parent.
    const std::string bin = folder.File("bin");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(folder.File("share/kestrin"));
    // Makes a folder named chips.conf where the user's file would be.
    std::filesystem::create_directories(folder.File("config/Kestrin/chips.conf"));
    std::ofstream(folder.File("share/kestrin/chips.conf")) << "[SHARED]\nlike = AT24C02\n";
    // The environment belongs to the whole process, so the variable is removed again at the end of
    // the test.
    setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
    const UserChips chips = LoadUserChips(bin);
    // A problem with the user's file does not cost the entries already read from the shared one.
    EXPECT_EQ(Names(chips), std::vector<std::string>{"SHARED"});
    ASSERT_EQ(chips.Problems().size(), 1u);
    EXPECT_EQ(chips.Problems()[0].Fault, ChipFileFault::NotRegular);
    EXPECT_EQ(chips.Problems()[0].Type, FileType::Folder);
    EXPECT_EQ(chips.Problems()[0].File, folder.File("config") + "/Kestrin/chips.conf");

    // remove() deletes a folder only when it is empty, as this one is; the name is then free for a
    // real file.
    std::filesystem::remove(folder.File("config/Kestrin/chips.conf"));
    // MINE can resolve like = SHARED only if the shared file was read first, so this line checks
    // the order of reading. The unnamed stream closes at the end of the statement, which puts the
    // text on disk before the load.
    std::ofstream(folder.File("config/Kestrin/chips.conf")) << "[MINE]\nlike = SHARED\n";
    const UserChips both = LoadUserChips(bin);
    EXPECT_EQ(Names(both), (std::vector<std::string>{"SHARED", "MINE"}));
    EXPECT_TRUE(both.Problems().empty());
    unsetenv("XDG_CONFIG_HOME");
}

// A chip file that is not a regular file is refused unread: a FIFO whose writer never writes
// (or never closes) would keep every program waiting at start.
TEST(ChipFile, OnlyRegularFilesAreRead) {
    testing::TempFolder folder;
    const std::string fifo = testing::MakeFifo(folder, "chips.conf");
    // Opening for both reading and writing does not wait for a partner on Linux. While this end
    // stays open, a read of the empty FIFO would block instead of finding the end of the file.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The writer goes after a while, so that a reader of the FIFO would end, finding nothing.
    std::thread leaves([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::close(writer);
    });
    const struct {
        std::string path;
        // /dev/zero is the opposite case to the FIFO: it always has data and never ends, so
        // reading it to the end would not return.
        FileType type;
    } cases[] = {{fifo, FileType::Fifo}, {"/dev/zero", FileType::Device}};
    for (const auto& c : cases) {
        UserChips chips;
        chips.AddFile(c.path);
        ASSERT_EQ(chips.Problems().size(), 1u) << c.path;
        EXPECT_EQ(chips.Problems()[0].Fault, ChipFileFault::NotRegular) << c.path;
        EXPECT_EQ(chips.Problems()[0].Type, c.type) << c.path;
        EXPECT_EQ(chips.Problems()[0].Line, 0) << c.path;
        EXPECT_TRUE(chips.Lines().empty());
    }
    // A std::thread that is still joinable when destroyed ends the program, so the thread is
    // joined first.
    leaves.join();
}

} // namespace
} // namespace kestrin
