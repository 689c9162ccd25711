// The simulator's --image file: what it refuses, what it takes, and how it writes it back.
#include "ImageFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "PageImages.h"
#include "TestFiles.h"

namespace kestrin::sim {
namespace {

namespace fs = std::filesystem;
using kestrin::testing::AsBytes;
using kestrin::testing::RandomBytes;
using kestrin::testing::ReadFileBytes;
using kestrin::testing::TempFolder;
using kestrin::testing::WriteFileBytes;

// Runs OpenImage and SaveImage on real files, each case in a temporary folder of its own. Opening
// gives either a File together with the bytes for the chip and perhaps a note, or no File and an
// error; that File is what the save takes, so a test must check it before going on. After the
// calls the tests look at the disk itself: the file's bytes, its link and permissions, and the
// folder's entries, where a leftover would show.
constexpr std::int32_t Chip = 256;

TEST(ImageFile, RefusesWhatIsNoImageOfTheChip) {
    struct Case {
        std::string name;
        std::function<std::string(const TempFolder&)> make; // gives the path to pass
        // True in the cases where size is not the matter, to show that leave to resize does not
        // make a folder, a device or a loop acceptable.
        bool resize;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"folder", [](const TempFolder& t) { return t.Path().string(); }, true, "is a folder"},
        {"device", [](const TempFolder&) { return std::string("/dev/null"); }, true, "is a device"},
        {"FIFO",
         [](const TempFolder& t) {
             ::mkfifo(t.File("fifo").c_str(), 0600);
             return t.File("fifo");
         },
         true, "is a FIFO"},
        {"shorter",
         [](const TempFolder& t) {
             WriteFileBytes(t.File("short.bin"), std::string(100, 'a'));
             return t.File("short.bin");
         },
         false, "holds 100 bytes, the chip 256: give a file of the chip's size, or --resize-image"},
        {"longer",
         [](const TempFolder& t) {
             WriteFileBytes(t.File("long.bin"), std::string(257, 'a'));
             return t.File("long.bin");
         },
         false, "holds 257 bytes, the chip 256"},
        {"link loop",
         [](const TempFolder& t) {
             fs::create_symlink("b", t.Path() / "a");
             fs::create_symlink("a", t.Path() / "b");
             return t.File("a");
         },
         true, "a loop"},
        {"missing folder", [](const TempFolder& t) { return t.File("no/chip.bin"); }, true,
         "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = c.make(folder);
        // Taken after make has put its file there, so the comparison below shows that a refused
        // open adds and removes nothing.
        const std::vector<std::string> before = folder.Entries();
        const OpenedImage opened = OpenImage(path, Chip, c.resize);
        EXPECT_FALSE(opened.File);
        EXPECT_NE(opened.Error.find(c.error), std::string::npos) << opened.Error;
        EXPECT_EQ(folder.Entries(), before);
    }
}

TEST(ImageFile, TakesAndWritesBackTheChip) {
    const std::string memory = RandomBytes(Chip, 3);
    struct Case {
        std::string name;
        std::string existing; // the file's bytes; nothing: no file yet
        // Tells a missing file from an empty one, as existing is empty for "no file yet".
        bool exists;
        bool resize;
        // May be shorter than the chip: a ten-byte file gives ten bytes, without padding.
        std::string loaded; // the chip's contents taken from it
        // Bytes past the chip's 256 survive: the longer file has 256 + 15 = 271 bytes, of which
        // the save replaces the first 256.
        std::string saved;  // the file after the save
    };
    const std::string file = RandomBytes(Chip, 4);
    const std::string tail = "beyond the chip";
    const std::vector<Case> cases = {
        {"chip size", file, true, false, file, memory},
        {"no file yet", "", false, false, "", memory},
        {"shorter, resized", file.substr(0, 10), true, true, file.substr(0, 10), memory},
        {"longer, resized", file + tail, true, true, file, memory + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("chip.bin");
        if (c.exists) {
            WriteFileBytes(path, c.existing);
        }
        const OpenedImage opened = OpenImage(path, Chip, c.resize);
        ASSERT_TRUE(opened.File) << opened.Error;
        EXPECT_EQ(opened.Contents, AsBytes(c.loaded));
        // Only a file of exactly 256 bytes is taken without a note; a missing one counts as 0
        // bytes here and so needs one.
        EXPECT_EQ(opened.Note.empty(), c.existing.size() == static_cast<std::size_t>(Chip));
        ASSERT_TRUE(SaveImage(*opened.File, AsBytes(memory)).Ok);
        EXPECT_EQ(ReadFileBytes(path), c.saved);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"chip.bin"}); // no temporary left
    }
}

TEST(ImageFile, ALinkIsFollowedAndStays) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a file");
        TempFolder folder;
        fs::create_directory(folder.Path() / "store");
        const std::string target = folder.File("store/chip.bin");
        if (!dangling) {
            WriteFileBytes(target, std::string(Chip, 'x'));
            ::chmod(target.c_str(), 0640);
        }
        // The target is relative to the link's own folder. When it dangles, store exists but
        // chip.bin in it does not, and the save must create it there.
        fs::create_symlink("store/chip.bin", folder.Path() / "chip.bin");
        const OpenedImage opened = OpenImage(folder.File("chip.bin"), Chip, false);
        ASSERT_TRUE(opened.File) << opened.Error;
        ASSERT_TRUE(SaveImage(*opened.File, AsBytes(std::string(Chip, 'y'))).Ok);
        // symlink_status looks at the link itself, where status would follow it; a save that put a
        // plain file in the link's place would fail here.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path() / "chip.bin")));
        EXPECT_EQ(ReadFileBytes(target), std::string(Chip, 'y'));
        if (!dangling) { // the file keeps its permissions
            EXPECT_EQ(fs::status(target).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
    }
}

TEST(ImageFile, AFailedSaveLeavesNoTemporaryFileAndSaysWhy) {
    TempFolder folder;
    fs::create_directory(folder.Path() / "gone");
    const std::string path = folder.File("gone/chip.bin");
    const OpenedImage opened = OpenImage(path, Chip, false);
    ASSERT_TRUE(opened.File) << opened.Error;
    // remove throws on a folder that is not empty, so this also shows that opening a file that
    // does not exist yet has not created it.
    fs::remove(folder.Path() / "gone");
    const SavedImage saved = SaveImage(*opened.File, AsBytes(std::string(Chip, 'z')));
    EXPECT_FALSE(saved.Ok);
    EXPECT_NE(saved.Error.find("cannot write into the folder of " + path), std::string::npos)
        << saved.Error;
    EXPECT_TRUE(folder.Entries().empty());
}

// "-" is a file like any other here, never standard input or output.
TEST(ImageFile, AFileNamedDashIsAFile) {
    TempFolder folder;
    WriteFileBytes(folder.File("-"), std::string(Chip, 'a'));
    const fs::path before = fs::current_path();
    fs::current_path(folder.Path());
    const OpenedImage opened = OpenImage("-", Chip, false);
    // File is tested first because the ASSERT on it waits until the directory is restored.
    const bool saved = opened.File && SaveImage(*opened.File, AsBytes(std::string(Chip, 'b'))).Ok;
    // The working directory belongs to the whole process, and a failed ASSERT leaves the test at
    // once, so it is restored before any check.
    fs::current_path(before);
    ASSERT_TRUE(opened.File) << opened.Error;
    EXPECT_EQ(opened.Contents, AsBytes(std::string(Chip, 'a')));
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFileBytes(folder.File("-")), std::string(Chip, 'b'));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"-"});
}

} // namespace
} // namespace kestrin::sim
