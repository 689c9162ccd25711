// The page as a document: whether it is modified follows the undo history's saved point through
// typing, undo, redo, saves and opens (real files in a temporary folder), and rewrites of the
// page by anyone else.
#include "dump/PageDocument.h"
#include "files/DocumentFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PageImages.h"
#include "TestFiles.h"

namespace kestrin {
namespace {

using testing::BlankPages;
using testing::TempFolder;
using testing::WriteFileBytes;

// Four rows of 16 bytes.
constexpr std::int32_t Chip = 64;

enum class Act { Type, Undo, Redo, Save, SaveFails, Open, OpenFails, Rewrite, MarkSaved };

// Members are initialised in the order they are declared: doc refers into pages, and good and bad
// are built from folder, so those two have to come first.
struct Journey {
    DumpPages pages = BlankPages(Chip);
    PageDocument& doc = pages.Document(0);
    TempFolder folder;
    std::string good = (folder.Path() / "image.bin").string();
    // The folder "missing" is never created, so saving and opening both fail on this path.
    std::string bad = (folder.Path() / "missing" / "image.bin").string();
    // Raised before each write, so the first byte is 11 and each later write puts in a new value.
    std::uint8_t next = 0x10;

    void Do(Act act) {
        switch (act) {
        case Act::Type: {
            // Must be read before the write. The byte is written while Record's arguments are
            // evaluated, so reading the revision there as well would leave it open which comes
            // first.
            const std::uint64_t revision = doc.Text.Revision();
            doc.Journal.Record(doc.Text, revision, {WritePageByteRecorded(doc.Text, 1, ++next)},
                               EditKind::Typing);
            return;
        }
        // The result is dropped because some journeys undo when the journal has nothing to offer.
        case Act::Undo:
            (void)doc.Journal.Undo(doc.Text);
            return;
        case Act::Redo:
            (void)doc.Journal.Redo(doc.Text);
            return;
        case Act::Save:
            EXPECT_TRUE(SaveDocumentFile(doc, Chip, good, std::nullopt, {}).Ok());
            return;
        case Act::SaveFails:
            EXPECT_FALSE(SaveDocumentFile(doc, Chip, bad, std::nullopt, {}).Ok());
            return;
        case Act::Open:
            // Replaces whatever an earlier save left, with exactly as many bytes as the chip
            // holds.
            WriteFileBytes(good, std::string(Chip, '\x5A'));
            EXPECT_TRUE(OpenDocumentFile(doc, Chip, good, {}).Ok());
            return;
        case Act::OpenFails:
            EXPECT_FALSE(OpenDocumentFile(doc, Chip, bad, {}).Ok());
            return;
        // No Record call follows, so the page's text moves on without the journal, and the steps
        // recorded earlier no longer fit it.
        case Act::Rewrite: // a cancelled chip read, say: written past the journal
            WritePageByte(doc.Text, 2, ++next);
            return;
        case Act::MarkSaved: // a complete chip read, or a write a verify confirmed
            doc.MarkSaved();
            return;
        }
    }
};

TEST(PageDocument, ModifiedFollowsTheSavedPoint) {
    struct Case {
        const char* what;
        std::vector<Act> acts;
        bool modified;
        bool hasFile;
    };
    using enum Act;
    // In Type, Save, Undo, Type the saved point lies one step in. The undo goes back to step 0 and
    // the new typing discards the branch that held the saved point, so the page stays modified
    // even though it is one step in again, and a further undo does not help. A rewrite past the
    // journal keeps the state it finds: clean stays clean, edited stays edited.
    const Case cases[] = {
        {"fresh page", {}, false, false},
        {"typed", {Type}, true, false},
        {"typed, undone", {Type, Undo}, false, false},
        {"typed, undone, redone", {Type, Undo, Redo}, true, false},
        {"typed twice, undone once", {Type, Type, Undo}, true, false},
        {"saved", {Type, Save}, false, true},
        {"saved, undone past it", {Type, Save, Undo}, true, true},
        {"saved, undone, redone back to it", {Type, Save, Undo, Redo}, false, true},
        {"saved, undone, typed: the saved point is gone", {Type, Save, Undo, Type}, true, true},
        {"... and undone again", {Type, Save, Undo, Type, Undo}, true, true},
        {"save failed", {Type, SaveFails}, true, false},
        {"opened", {Type, Open}, false, true},
        {"opened, typed, undone", {Open, Type, Undo}, false, true},
        {"open failed", {Type, OpenFails}, true, false},
        {"clean page rewritten by someone else", {Rewrite}, false, false},
        {"edited page rewritten by someone else", {Type, Rewrite}, true, false},
        {"edited page rewritten, then undo has nothing", {Type, Rewrite, Undo}, true, false},
        {"read whole or written and verified", {Type, MarkSaved}, false, false},
        {"read, typed, undone", {Type, MarkSaved, Type, Undo}, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own pages, journal and folder, so no saved point or file carries
        // over.
        Journey run;
        for (const Act act : c.acts) {
            run.Do(act);
        }
        EXPECT_EQ(run.doc.Modified(), c.modified) << c.what;
        // Only a save or open that succeeded gives the document a file name; a failed one and
        // MarkSaved leave it empty.
        EXPECT_EQ(!run.doc.FileName.empty(), c.hasFile) << c.what;
        // The neighbouring page must not pick up any of this.
        EXPECT_FALSE(run.pages.Document(1).Modified()) << c.what;
    }
}

TEST(PageDocument, UndoAndRedoNameTheirStep) {
    Journey run;
    PageDocument& doc = run.doc;
    EXPECT_EQ(doc.Journal.NextUndo(doc.Text), std::nullopt);
    run.Do(Act::Type);
    const std::uint64_t revision = doc.Text.Revision();
    // Recorded directly because Do only makes typing steps; a second kind is needed to tell the
    // two steps apart.
    doc.Journal.Record(doc.Text, revision, {WritePageByteRecorded(doc.Text, 5, 0)}, EditKind::Fill);
    EXPECT_EQ(doc.Journal.NextUndo(doc.Text), EditKind::Fill);
    EXPECT_EQ(doc.Journal.NextRedo(doc.Text), std::nullopt);
    run.Do(Act::Undo);
    EXPECT_EQ(doc.Journal.NextUndo(doc.Text), EditKind::Typing);
    EXPECT_EQ(doc.Journal.NextRedo(doc.Text), EditKind::Fill);
    // At this point one step can be undone and one redone, so the rewrite has to take away both.
    run.Do(Act::Rewrite);
    EXPECT_EQ(doc.Journal.NextUndo(doc.Text), std::nullopt);
    EXPECT_EQ(doc.Journal.NextRedo(doc.Text), std::nullopt);
}

// The size that counts is that of the file the save would write, so the same chip has a different
// limit for each format. A given kind overrides the file name: 65 bytes in long.txt are fewer than
// the HEX image needs and raise no question.
TEST(PageDocument, SaveAsksOnlyBeforeShorteningALongerFile) {
    struct Case {
        const char* name;
        std::size_t fileBytes; // 0: no file
        std::optional<FileKind> kind;
        std::optional<std::uint64_t> asked; // the image's bytes when asked
    };
    // An Intel HEX record of 16 bytes takes 43 characters, 45 with CR LF, and ":00000001FF" takes
    // 11. For 64 bytes that makes 4 * 45 + 11 = 191.
    const std::uint64_t hexBytes = Chip / 16 * 45 + 11;
    const Case cases[] = {
        {"none.bin", 0, std::nullopt, std::nullopt},
        {"same.bin", Chip, std::nullopt, std::nullopt},
        {"shorter.bin", Chip - 1, std::nullopt, std::nullopt},
        {"longer.bin", Chip + 1, std::nullopt, Chip},
        {"long.hex", hexBytes + 1, std::nullopt, hexBytes},
        {"same.hex", hexBytes, std::nullopt, std::nullopt},
        {"long.txt", Chip + 1, FileKind::IntelHex, std::nullopt},
        {"hex.txt", hexBytes + 1, FileKind::IntelHex, hexBytes},
    };
    TempFolder folder;
    DumpPages pages = BlankPages(Chip);
    PageText& page = pages.Page(0);
    // Puts the caret on a cell of its own, so the check at the end of each case notices if
    // measuring the image moved it.
    page.SetSelStart(HexCellPos(3));
    for (const Case& c : cases) {
        const std::string path = (folder.Path() / c.name).string();
        if (c.fileBytes != 0) {
            WriteFileBytes(path, std::string(c.fileBytes, 'x'));
        }
        const std::optional<LongerFile> longer = ReplacesLongerFile(page, Chip, path, c.kind);
        // Stops the test on a mismatch, so asked surely has a value where it is dereferenced
        // below.
        ASSERT_EQ(longer.has_value(), c.asked.has_value()) << c.name;
        if (longer) {
            EXPECT_EQ(longer->FileBytes, c.fileBytes) << c.name;
            EXPECT_EQ(longer->ImageBytes, *c.asked) << c.name;
        }
        EXPECT_EQ(page.SelStart(), HexCellPos(3)) << c.name;
    }
}

} // namespace
} // namespace kestrin
