/*
 * Drives the Open, Save and Save As commands of the main window against real files in a temporary
 * folder and checks pages, status line, current file name and message boxes. A test calls Start
 * first, because the other fixture helpers work through the form it creates. File dialogs and
 * questions are answered from queues in prompts, so an answer has to be in place before the action
 * is triggered. The same object records the questions, messages and filters that came up, and
 * these records pile up over a test. Tests that loop over a case table therefore clear the records
 * they count exactly.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "PageImages.h"
#include "Unit2.h"
#include "files/FileIo.h"
#include "files/IntelHex.h"

namespace kestrin::test {
namespace {

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// An existing file is emptied first, so a name reused from case to case holds just the newest
// bytes. The ASSERT macros return from this helper alone: a failed write marks the test as failed,
// but the caller runs on.
void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// A file that can't be opened gives the text "(missing)" instead of an empty string, so a
// comparison can tell an absent file from an empty one. FailedOpenKeepsTheCurrentFile relies on
// that text for the names it never creates.
std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "(missing)";
    }
    return file.readAll().toStdString();
}

// Takes the expected text from freshly built pages of the given size, so the tests need no copy of
// the page layout.
std::string BlankPageText(std::int32_t chipSize) {
    return testing::BlankPages(chipSize).Page(0).Text();
}

using testing::AsBytes;
using testing::PageImage;
using testing::RandomBytes;

// Adds to the application fixture the menu steps and the checks that the tests share. The helpers
// reach the window through form, while the tests mostly use the reference that Start returns.
class FileMenu : public AppFixture {
protected:
    TForm1& Start() {
        WriteBothPictures();
        TForm1& f = StartForm();
        f.show();
        // How the window stood whenever a message box came up.
        prompts.OnMessage = [this](const FakePrompts::Shown&) {
            // Starts as true and drops to false at the first visible page, so it stays true only
            // if every page is hidden.
            bool hidden = true;
            for (const PageText& page : form->Pages.Pages()) {
                hidden = hidden && !page.Visible();
            }
            BoxesOverProgress.push_back(form->LBar != nullptr && hidden);
        };
        return f;
    }

    // The answer is queued before the trigger because the dialog asks for it while trigger() runs.
    // When trigger() returns the file has been read or refused, so a test can check the result at
    // once.
    void Open(const QString& path, int filterIndex = 0) {
        prompts.OpenAnswers.push_back({path, filterIndex});
        form->Open1->trigger();
    }

    // Save1 is the Save As command and Save2 the plain Save. Only the first is sure to run the
    // dialog, so the answer queued here is used up by this call.
    void SaveAs(const QString& path, int filterIndex) {
        prompts.SaveAnswers.push_back({path, filterIndex});
        form->Save1->trigger();
    }

    // Every operation ends with the progress window gone and the pages shown.
    void ExpectWoundUp() {
        EXPECT_EQ(form->LBar, nullptr);
        for (const PageText& page : form->Pages.Pages()) {
            EXPECT_TRUE(page.Visible());
        }
        // isHidden() looks at the widget's own state. A view on a tab that isn't selected passes
        // as well, whereas isVisible() would be false for it.
        for (DumpPageView* view : form->RichEdits) {
            EXPECT_FALSE(view->isHidden());
        }
    }

    // Expects exactly one box since the records were last cleared, raised while the progress
    // window was still up and the pages hidden. Clear prompts.Messages and BoxesOverProgress
    // together before calling this again in a loop, or entries of earlier cases are counted too.
    // The size is asserted first because the next lines index the first message.
    void ExpectOneError(const QString& text) {
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, text);
        EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
        EXPECT_EQ(BoxesOverProgress, std::vector<bool>{true});
    }

    QString Status() const { return form->StaticText1->text(); }

    // One entry for each message box, added by the handler that Start installs: true if the
    // progress window existed and all pages were hidden at that moment.
    std::vector<bool> BoxesOverProgress;
};

// No answer is queued, which stands for the user cancelling the dialog.
TEST_F(FileMenu, OpenCancelledChangesNothing) {
    TForm1& f = Start();
    f.Open1->trigger();
    EXPECT_EQ(prompts.DialogFilters,
              std::vector<QString>{"hex files|*.hex|binary files|*.bin|All files|*"});
    EXPECT_TRUE(f.CurrentFileName().empty());
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(f.Pages.Page(0).Text(), BlankPageText(256));
    EXPECT_TRUE(prompts.Messages.empty());
    ExpectWoundUp();
}

TEST_F(FileMenu, OpenBinaryFillsTheSelectedPage) {
    TForm1& f = Start();
    const std::string bytes = RandomBytes(100, 1);
    const QString path = Path(QStringLiteral("image.bin"));
    WriteBytes(path, bytes);
    f.PageControl1->setCurrentIndex(1);
    Open(path, 2);

    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(f.CurrentFileName(), path.toStdString());
    EXPECT_EQ(Status(), path);
    // The file is shorter than the page: its 100 bytes come first and the other 156 of the 256
    // must stay FF.
    EXPECT_EQ(PageImage(f.Pages.Page(1), 256), AsBytes(bytes + std::string(156, '\xFF')));
    EXPECT_EQ(f.Pages.Page(0).Text(), BlankPageText(256));
    ExpectWoundUp();

    // The next run starts with the filter entry chosen last; a cancelled run keeps it.
    f.Open1->trigger();
    f.Open1->trigger();
    // Three runs are recorded. The first starts on entry 1 and is answered with 2, the second
    // starts on 2 and is cancelled, and the third still starts on 2.
    EXPECT_EQ(prompts.PreselectedFilters, (std::vector<int>{1, 2, 2}));
}

TEST_F(FileMenu, OpenHexKeepsLowercaseDigits) {
    TForm1& f = Start();
    const QString path = Path(QStringLiteral("image.HEX"));
    // One data byte AB at address 3, with its digits in lower case. The checksum brings the
    // record's sum to zero modulo 256: 01 + 00 + 03 + 00 + AB = AF, and AF + 51 = 100 hex.
    WriteBytes(path, ":01000300ab51\r\n:00000001FF\r\n");
    Open(path);
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(Status(), path);
    // The hex cell must show the digits as the file spells them, while the character cell holds
    // the byte value itself.
    EXPECT_EQ(f.Pages.Page(0).Text().substr(static_cast<std::size_t>(HexCellPos(3)), 2), "ab");
    EXPECT_EQ(f.Pages.Page(0).Text()[static_cast<std::size_t>(CharCellPos(3))], '\xAB');
    EXPECT_EQ(f.Pages.Page(0).SelStart(), 6);
    ExpectWoundUp();
}

// Records are placed as they are read, so a good first record stays on the page when a later one
// is refused. In the table that record puts 11 at address 0. The records after it have type 03,
// type 05, type 06, or a count of two with only one data byte following; the last two texts lack
// the end record.
TEST_F(FileMenu, HexImportErrorsKeepEarlierDataAndTheStatusLine) {
    struct Case {
        const char* text;
        const char* message;
        bool firstBytePlaced;
    };
    const Case cases[] = {
        {":0100000011EE\n:0400000300001234B3\n:00000001FF\n", msg::Hex8086, true},
        {":0100000011EE\n:04000005000000FFF8\n:00000001FF\n", msg::Hex80386, true},
        {":0100000011EE\n:00000006FA\n:00000001FF\n", msg::BadFileFormat, true},
        {":0100000011EE\n:0200010011\n:00000001FF\n", msg::BadFileFormat, true},
        {":0100000011EE\n", msg::NoEndRecord, true},
        {"", msg::NoEndRecord, false},
    };
    TForm1& f = Start();
    const QString good = Path(QStringLiteral("good.bin"));
    // An empty binary file gives the window a current name and leaves the page blank, so the first
    // byte shows whether the bad file placed anything.
    WriteBytes(good, "");
    for (const Case& c : cases) {
        // Choosing the chip again blanks the page, so an 11 left by the case before can't be taken
        // for this one's.
        f.SelectChip(*FindChip("AT24C02"));
        Open(good);
        ASSERT_EQ(Status(), good);
        prompts.Messages.clear();
        BoxesOverProgress.clear();

        const QString bad = Path(QStringLiteral("bad.hex"));
        WriteBytes(bad, c.text);
        Open(bad);
        ExpectOneError(Utf8(c.message));
        EXPECT_EQ(f.CurrentFileName(), good.toStdString()) << c.text;
        EXPECT_EQ(Status(), good) << c.text;
        // The first byte's two hex digits start at offset 6 of the page text.
        EXPECT_EQ(f.Pages.Page(0).Text().substr(6, 2), c.firstBytePlaced ? "11" : "FF") << c.text;
        ExpectWoundUp();
    }
}

TEST_F(FileMenu, OpenFailuresNameTheFileAndWindUp) {
    enum class Make { Nothing, Folder, HugeFile };
    struct Case {
        const char* name;
        Make make;
        const char* message;
        const char* reason; // empty: the box has no line for it
    };
    const Case cases[] = {
        {"none.hex", Make::Nothing, msg::FileOpenFailed, "No such file or directory"},
        {"none.bin", Make::Nothing, msg::FileOpenFailed, "No such file or directory"},
        // Regular files only: a folder is refused before it is read.
        {"folder.bin", Make::Folder, msg::FileNotRegular, ""},
        {"folder.hex", Make::Folder, msg::FileNotRegular, ""},
        {"huge.hex", Make::HugeFile, msg::FileTooLarge, ""},
        {"huge.bin", Make::HugeFile, msg::FileTooLarge, ""},
    };
    TForm1& f = Start();
    for (const Case& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name));
        if (c.make == Make::Folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else if (c.make == Make::HugeFile) {
            QFile huge(path);
            ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
            // One byte over the limit, the smallest size that must be refused.
            ASSERT_TRUE(huge.resize(static_cast<qint64>(MaxImageFileSize) + 1)); // sparse
        }
        prompts.Messages.clear();
        BoxesOverProgress.clear();
        Open(path);
        const QString reason = QString::fromLatin1(c.reason);
        // Only the folder message has a place to fill in, so arg() is applied to it alone.
        const QString message =
            c.make == Make::Folder ? Utf8(c.message).arg(Utf8(msg::FileIsFolder)) : Utf8(c.message);
        // The expected box has the message, then the path, then the reason on a line of its own if
        // there is one.
        ExpectOneError(message + '\n' + path +
                       (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        EXPECT_TRUE(f.CurrentFileName().empty());
        EXPECT_EQ(Status(), QString());
        EXPECT_EQ(f.Pages.Page(0).Text(), BlankPageText(256));
        ExpectWoundUp();
    }
}

// An extension is added only to a name without one, and only if the filter has one to give: "f"
// with filter 2 becomes "f.hex", while "h" with filter 3 stays "h". The kind then follows the
// final name, so "b.bin" is binary even under the hex filter.
TEST_F(FileMenu, SaveAsAppliesTheExtensionRule) {
    struct Case {
        const char* chosen;
        int filterIndex;
        const char* written;
        bool hex;
    };
    const Case cases[] =
        {
            {"a.txt", 1, "a.txt", false}, {"b.bin", 2, "b.bin", false},
            {"c.BIN", 1, "c.BIN", false}, {"d.HEX", 2, "d.HEX", true},
            {"e.hex", 1, "e.hex", true}, // a typed extension wins over the filter's
            {"f", 2, "f.hex", true},      {"g", 1, "g.bin", false},
            {"h", 3, "h", false},
        };
    TForm1& f = Start();
    for (const Case& c : cases) {
        SaveAs(Path(QString::fromLatin1(c.chosen)), c.filterIndex);
        const QString written = Path(QString::fromLatin1(c.written));
        EXPECT_EQ(f.CurrentFileName(), written.toStdString());
        EXPECT_EQ(Status(), written);
        const std::string bytes = ReadBytes(written);
        EXPECT_EQ(bytes.size(), c.hex ? HexImageLength(256) : 256u) << c.chosen;
        // A HEX file starts with a record of 16 bytes (10) at address 0000 of type 00; a binary
        // file of a blank page starts with FF bytes.
        EXPECT_EQ(bytes.substr(0, 9), c.hex ? ":10000000" : std::string(9, '\xFF')) << c.chosen;
        ExpectWoundUp();
    }
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(prompts.DialogFilters.front(), QStringLiteral("*.bin|*.bin|*.hex|*.hex|All files|*"));
    EXPECT_EQ(prompts.LastDefaultSuffix, QStringLiteral("bin"));
    // Each run starts on the filter chosen in the run before, so the list is the table's filter
    // column moved along by one after the initial 1. The 3 of the last case would show only in a
    // ninth run.
    EXPECT_EQ(prompts.PreselectedFilters, (std::vector<int>{1, 1, 2, 1, 2, 1, 2, 1}));
}

TEST_F(FileMenu, SaveAsCancelledChangesNothing) {
    TForm1& f = Start();
    f.Save1->trigger();
    EXPECT_TRUE(f.CurrentFileName().empty());
    // The folder must hold just the two pictures that Start wrote, so the cancelled save has
    // created no file.
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files),
              QStringList({"kestrin_1.jpg", "kestrin_2.jpg"}));
    ExpectWoundUp();
}

TEST_F(FileMenu, SaveWithoutANameRunsTheDialogWithoutAsking) {
    TForm1& f = Start();
    prompts.SaveAnswers.push_back({Path(QStringLiteral("first")), 1});
    f.Save2->trigger();
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("first.bin"))), std::string(256, '\xFF'));

    // Choosing a chip forgets the name: the next Save asks for one again.
    f.SelectChip(*FindChip("AT24C01A"));
    EXPECT_TRUE(f.CurrentFileName().empty());
    prompts.SaveAnswers.push_back({Path(QStringLiteral("second.hex")), 2});
    f.Save2->trigger();
    EXPECT_TRUE(prompts.Questions.empty());
    // The chip chosen last holds 128 bytes, so the saved file has to be the HEX of that size and
    // not of the 256 bytes saved before.
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("second.hex"))).size(), HexImageLength(128));
}

TEST_F(FileMenu, SaveAsksAndPicksTheKindByTheName) {
    struct Case {
        const char* name;
        bool hex;
    };
    const Case cases[] = {{"image.bin", false}, {"IMAGE.BIN", false}, {"image.hex", true},
                          {"image.HEX", true},  {"image.eep", false}, {"image", false}};
    TForm1& f = Start();
    for (const Case& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name));
        WriteBytes(path, "old");
        // The name is set directly, without opening the file. The status line therefore can't show
        // the path until the confirmed save below puts it there.
        f.CurrentFileName() = path.toStdString();
        prompts.Questions.clear();

        prompts.ConfirmAnswers = {false};
        f.Save2->trigger();
        ASSERT_EQ(prompts.Questions.size(), 1u);
        EXPECT_EQ(prompts.Questions[0].Text, Utf8(msg::OverwriteCurrentFile) + "\n" + path);
        EXPECT_EQ(prompts.Questions[0].Caption, QString());
        // A refused question must leave the old content alone; the second Save of the same case,
        // now confirmed, replaces it.
        EXPECT_EQ(ReadBytes(path), "old") << c.name;

        prompts.ConfirmAnswers = {true};
        f.Save2->trigger();
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.size(), c.hex ? HexImageLength(256) : 256u) << c.name;
        EXPECT_EQ(f.CurrentFileName(), path.toStdString()) << c.name;
        EXPECT_EQ(Status(), path);
        ExpectWoundUp();
    }
    // A current name was set in every case, so Save must never have run a file dialog.
    EXPECT_TRUE(prompts.DialogFilters.empty());
}

// A file opened under any name is saved by Save in the kind it was opened as, so that it opens
// back to the same page.
TEST_F(FileMenu, SaveWritesTheKindOpenReads) {
    struct Case {
        const char* name;
        bool hex;
    };
    // The table counts a name ending in hex as Intel HEX whatever the case of its letters, and
    // "imagehex" even without a dot.
    const Case cases[] = {{"image.eep", false},
                          {"image.rom", false},
                          {"image.txt", false},
                          {"imagehex", true},
                          {"image.Hex", true}};
    TForm1& f = Start();
    for (const Case& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name));
        const std::string original = RandomBytes(256, 7);
        WriteBytes(path, original);
        if (c.hex) {
            // The window's own Intel HEX of the same bytes.
            f.SelectChip(*FindChip("AT24C02"));
            WriteBytes(Path(QStringLiteral("source.bin")), original);
            Open(Path(QStringLiteral("source.bin")));
            SaveAs(path, 2);
        }
        f.SelectChip(*FindChip("AT24C02"));
        Open(path);
        ASSERT_EQ(PageImage(f.Pages.Page(0), 256), AsBytes(original)) << c.name;
        // Changes the page after loading, so a Save that wrote nothing would show up when the file
        // is opened again.
        WritePageByte(f.Pages.ActivePage(), 5, 0x42);
        const std::string page = f.Pages.Page(0).Text();

        prompts.ConfirmAnswers = {true};
        f.Save2->trigger();
        if (!c.hex) {
            EXPECT_EQ(AsBytes(ReadBytes(path)), PageImage(f.Pages.Page(0), 256)) << c.name;
        }
        // Blanks the pages before the file is opened again, so the text compared below has to come
        // from the file.
        f.SelectChip(*FindChip("AT24C02"));
        Open(path);
        EXPECT_EQ(f.Pages.Page(0).Text(), page) << c.name;
    }
    EXPECT_TRUE(prompts.Messages.empty());
}

// An Open that fails leaves the current file as the status line shows it: Save then writes
// there, and the file that failed to open stays as it was.
TEST_F(FileMenu, FailedOpenKeepsTheCurrentFile) {
    struct Case {
        const char* name;
        const char* text; // none: the file is missing
    };
    const Case cases[] = {
        {"missing.bin", nullptr},
        {"missing.hex", nullptr},
        {"type03.hex", ":0100000011EE\n:0400000300001234B3\n:00000001FF\n"},
        {"type05.hex", ":0100000011EE\n:04000005000000FFF8\n:00000001FF\n"},
        {"type06.hex", ":0100000011EE\n:00000006FA\n:00000001FF\n"},
        {"noend.hex", ":0100000011EE\n"},
    };
    TForm1& f = Start();
    const QString good = Path(QStringLiteral("good.bin"));
    for (const Case& c : cases) {
        // Written anew for each case, because the Save at the end of the case before replaced its
        // content.
        WriteBytes(good, RandomBytes(256, 8));
        Open(good);
        const QString bad = Path(QString::fromLatin1(c.name));
        if (c.text != nullptr) {
            WriteBytes(bad, c.text);
        }
        prompts.Messages.clear();
        Open(bad);
        EXPECT_EQ(prompts.Messages.size(), 1u) << c.name;
        EXPECT_EQ(f.CurrentFileName(), good.toStdString()) << c.name;
        EXPECT_EQ(Status(), good) << c.name;

        prompts.ConfirmAnswers = {true};
        f.Save2->trigger();
        EXPECT_EQ(ReadBytes(bad), c.text != nullptr ? std::string(c.text) : "(missing)") << c.name;
        // For the HEX cases the page is no longer what good.bin held: the first record has already
        // put 11 at address 0. Save writes the page as it stands, so the file is compared with the
        // page and not with the random bytes.
        EXPECT_EQ(AsBytes(ReadBytes(good)), PageImage(f.Pages.Page(0), 256)) << c.name;
    }
}

// The dialog sees only "a", but the file that would be replaced is "a.bin". The window has to ask
// about the longer name itself, and a refusal must leave the file, the current name and the status
// line unchanged.
TEST_F(FileMenu, AppendedExtensionAsksBeforeReplacing) {
    TForm1& f = Start();
    const QString longer = Path(QStringLiteral("a.bin"));
    WriteBytes(longer, "old");

    prompts.ConfirmAnswers = {false};
    SaveAs(Path(QStringLiteral("a")), 1);
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(prompts.Questions[0].Text, Utf8(msg::OverwriteCurrentFile) + "\n" + longer);
    EXPECT_EQ(ReadBytes(longer), "old");
    EXPECT_TRUE(f.CurrentFileName().empty());
    EXPECT_EQ(Status(), QString());

    prompts.ConfirmAnswers = {true};
    SaveAs(Path(QStringLiteral("a")), 1);
    EXPECT_EQ(ReadBytes(longer), std::string(256, '\xFF'));
    EXPECT_EQ(Status(), longer);

    // A name the dialog itself asked about is not asked about again.
    SaveAs(longer, 1);
    // One question from the refused save and one from the confirmed save; the third save added
    // none.
    EXPECT_EQ(prompts.Questions.size(), 2u);
}

TEST_F(FileMenu, SaveFailureNamesTheFileAndKeepsTheStatusLine) {
    TForm1& f = Start();
    const QString good = Path(QStringLiteral("good.bin"));
    SaveAs(good, 1);
    ASSERT_EQ(Status(), good);

    // The folder "missing" is never created, so the file in it can't be created either.
    const QString bad = Path(QStringLiteral("missing/a.bin"));
    SaveAs(bad, 1);
    ExpectOneError(Utf8(msg::FileCreateFailed) + '\n' + bad +
                   QStringLiteral("\nNo such file or directory"));
    EXPECT_EQ(f.CurrentFileName(), good.toStdString());
    EXPECT_EQ(Status(), good);
    ExpectWoundUp();
}

TEST_F(FileMenu, SaveWritesTheSelectedTabIntoItsOwnFile) {
    TForm1& f = Start();
    const QString path = Path(QStringLiteral("image.bin"));
    const QString other = Path(QStringLiteral("other.bin"));
    WriteBytes(path, RandomBytes(256, 2));
    WriteBytes(other, RandomBytes(256, 3));
    Open(path);
    f.PageControl1->setCurrentIndex(1);
    Open(other);
    WritePageByte(f.Pages.ActivePage(), 5, 0x42);
    prompts.ConfirmAnswers = {true};
    f.Save2->trigger();
    EXPECT_EQ(AsBytes(ReadBytes(other)), PageImage(f.Pages.Page(1), 256));
    EXPECT_EQ(ReadBytes(other)[5], '\x42');
    // RandomBytes gives the same bytes again for the same size and seed, so the first file's
    // content can be rebuilt here to show that it wasn't touched.
    EXPECT_EQ(ReadBytes(path), RandomBytes(256, 2));
}

// Covers a full 64 KB page, whose last addresses reach the top of the 16-bit range. Page texts are
// compared, not bytes, so the case of the hex digits has to survive the trip as well.
TEST_F(FileMenu, SavedHexOpensBackToTheSamePage) {
    TForm1& f = Start();
    f.SelectChip(*FindChip("AT24C512"));
    const QString source = Path(QStringLiteral("source.bin"));
    WriteBytes(source, RandomBytes(65536, 3));
    Open(source);
    const QString lower = Path(QStringLiteral("lower.hex"));
    // Puts four bytes in lower-case digits at FFF0 to FFF3. The file uses bare line feeds and has
    // no line break after the end record, and it has to open without a message.
    WriteBytes(lower, ":04FFF000abcdef01A5\n:00000001FF");
    Open(lower);
    const std::string page = f.Pages.Page(0).Text();

    SaveAs(Path(QStringLiteral("saved")), 2);
    f.SelectChip(*FindChip("AT24C512"));
    Open(Path(QStringLiteral("saved.hex")));
    EXPECT_EQ(f.Pages.Page(0).Text(), page);
    EXPECT_TRUE(prompts.Messages.empty());
}

// A save reads the page without touching what the user selected, in either kind of file.
TEST_F(FileMenu, SaveKeepsTheCaretAndTheSelection) {
    TForm1& f = Start();
    PageText& page = f.Pages.ActivePage();
    for (const auto& [name, filterIndex] : {std::pair{"kept.bin", 1}, std::pair{"kept.hex", 2}}) {
        // Set again for each kind of file, so the second case doesn't depend on what the first
        // save left behind.
        page.SetSelStart(HexCellPos(9));
        page.SetSelLength(HexCellPos(20) - HexCellPos(9));
        SaveAs(Path(QString::fromLatin1(name)), filterIndex);
        EXPECT_FALSE(ReadBytes(Path(QString::fromLatin1(name))).empty()) << name;
        EXPECT_EQ(page.SelStart(), HexCellPos(9)) << name;
        EXPECT_EQ(page.SelLength(), HexCellPos(20) - HexCellPos(9)) << name;
    }
}

} // namespace
} // namespace kestrin::test
