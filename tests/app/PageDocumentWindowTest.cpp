// Each page is a document of its own: the title, the status line and the Undo and Redo items
// follow the shown page's file and saved point; Save writes the page's own file; a write counts
// as kept only when the chip read back matches; Erase asks first; the chip kind and "Enable Page
// Write" are remembered. On the scripted port with the simulated chip behind it.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "Messages.h"
#include "PageImages.h"
#include "StartOptions.h"
#include "VirtualClock.h"

namespace kestrin::test {
namespace {

using kestrin::testing::FakeLine;
using kestrin::testing::FakeSerialPort;
using kestrin::testing::InMemoryBridge;
using kestrin::testing::VirtualClock;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

class PageDocuments : public BridgeWindowFixture {
protected:
    // The window on the simulated busChip at "COM1", connected.
    TForm1& Start(std::string_view busChip = "AT24C02") {
        TForm1& f = StartOnBridge(busChip);
        f.show();
        Connect(f);
        EXPECT_TRUE(f.Link->IsOpen());
        return f;
    }

    // Types a hex digit into byte 0 of the shown page, as a user does.
    void Type(Qt::Key key = Qt::Key_5) {
        const int tab = form->PageControl1->currentIndex();
        form->Pages.Page(tab).SetSelStart(HexCellPos(0));
        QTest::keyClick(form->RichEdits[static_cast<std::size_t>(tab)], key);
    }

    void WriteBytes(const QString& path, const std::string& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    std::string ReadBytes(const QString& path) {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll().toStdString();
    }

    QString Title() const { return form->windowTitle(); }
};

TEST_F(PageDocuments, UndoBackToTheSavedPointLeavesNothingAtStake) {
    TForm1& f = Start();
    EXPECT_FALSE(f.Undo1->isEnabled());
    EXPECT_FALSE(f.Redo1->isEnabled());
    const std::string blank = f.Pages.Page(0).Text();

    Type();
    EXPECT_EQ(Title(), QStringLiteral("Kestrin *"));
    EXPECT_TRUE(f.Undo1->isEnabled());
    EXPECT_EQ(f.Undo1->text(), QStringLiteral("Undo typing"));

    f.Undo1->trigger();
    EXPECT_EQ(f.Pages.Page(0).Text(), blank);
    EXPECT_EQ(Title(), QStringLiteral("Kestrin"));
    EXPECT_FALSE(f.Undo1->isEnabled());
    EXPECT_EQ(f.Undo1->text(), QStringLiteral("Undo"));
    EXPECT_EQ(f.Redo1->text(), QStringLiteral("Redo typing"));

    f.Redo1->trigger();
    EXPECT_EQ(Title(), QStringLiteral("Kestrin *"));
    f.Undo1->trigger();
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST_F(PageDocuments, UndoNamesTheCommand) {
    TForm1& f = Start();
    prompts.TextAnswers = {QStringLiteral("0-7"), QStringLiteral("AA")};
    f.Fill1->trigger();
    EXPECT_EQ(f.Undo1->text(), QStringLiteral("Undo Fill"));
    // The other page has its own history.
    f.PageControl1->setCurrentIndex(1);
    EXPECT_FALSE(f.Undo1->isEnabled());
    EXPECT_EQ(Title(), QStringLiteral("Kestrin"));
    f.PageControl1->setCurrentIndex(0);
    EXPECT_EQ(Title(), QStringLiteral("Kestrin *"));
    f.Undo1->trigger();
    EXPECT_EQ(f.Redo1->text(), QStringLiteral("Redo Fill"));
    // A chip read rewrites the page: its steps are forgotten.
    f.Button1->click();
    EXPECT_FALSE(f.Undo1->isEnabled());
    EXPECT_FALSE(f.Redo1->isEnabled());
}

// Write Chip keeps the page's edits at stake unless a verify confirmed the chip holds them; its
// message says whether the chip was verified.
TEST_F(PageDocuments, OnlyAConfirmedWriteKeepsTheEdits) {
    struct Case {
        const char* what;
        std::string_view busChip;
        bool verify;
        bool stillModified;
        QString message;
    };
    const Case cases[] = {
        {"verified", "AT24C02", true, false,
         Utf8(msg::WriteDone) + "\n" + Utf8(msg::WriteVerified)},
        {"not verified", "AT24C02", false, true,
         Utf8(msg::WriteDone) + "\n" + Utf8(msg::WriteNotVerified)},
        {"verify differs", "SDA2516", true, true, Utf8(msg::VerifyDiffers).left(12)},
    };
    for (const Case& c : cases) {
        form.reset();
        line.Devices.clear();
        prompts.Messages.clear();
        prompts.Questions.clear();
        TForm1& f = Start(c.busChip);
        f.VerifyAfterWrite1->setChecked(c.verify);
        Type();
        f.Button2->click();
        ASSERT_EQ(prompts.Messages.size(), 1u) << c.what;
        EXPECT_TRUE(prompts.Messages[0].Text.startsWith(c.message))
            << c.what << ": " << prompts.Messages[0].Text.toStdString();
        EXPECT_EQ(Title().endsWith(QStringLiteral(" *")), c.stillModified) << c.what;
        prompts.ConfirmAnswers = {false};
        EXPECT_EQ(f.close(), !c.stillModified) << c.what;
        EXPECT_EQ(prompts.Questions.size(), c.stillModified ? 1u : 0u) << c.what;
    }
}

// Write Chip, its verify, Verify, Blank check and saving into a file read the page byte by
// byte; afterwards the caret is where it was and the status line shows its byte, not the last
// byte they read.
TEST_F(PageDocuments, CommandsThatReadThePageLeaveTheCaretWhereItWas) {
    TForm1& f = Start();
    f.VerifyAfterWrite1->setChecked(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    Type(); // byte 0 is 5F, the caret on its second digit
    QCoreApplication::processEvents();
    const std::int32_t caret = f.Pages.ActivePage().SelStart();
    const QString before = f.StaticText2->text();
    EXPECT_EQ(before, QStringLiteral("0000: 5F (95) _"));
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Verify", [&] { f.Verify1->trigger(); }},
        {"Blank check", [&] { f.Blank1->trigger(); }},
        {"Write Chip", [&] { f.Button2->click(); }},
        {"Save as .bin",
         [&] {
             prompts.SaveAnswers.push_back({Path(QStringLiteral("caret.bin")), 1});
             f.Save1->trigger();
         }},
        {"Save as .hex",
         [&] {
             prompts.SaveAnswers.push_back({Path(QStringLiteral("caret.hex")), 2});
             f.Save1->trigger();
         }},
    };
    for (const Case& c : cases) {
        c.run();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.Pages.ActivePage().SelStart(), caret) << c.what;
        EXPECT_EQ(f.StaticText2->text(), before) << c.what;
    }
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("caret.hex"))));
}

TEST_F(PageDocuments, EraseAsksFirstNamingTheChipAndThePort) {
    TForm1& f = Start();
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(7, 256);
    bridge->Chip().Load(image);
    for (const bool ok : {false, true}) {
        prompts.Questions.clear();
        prompts.ConfirmAnswers = {ok};
        f.Erase1->trigger();
        ASSERT_EQ(prompts.Questions.size(), 1u) << ok;
        EXPECT_EQ(prompts.Questions[0].Text,
                  Utf8(msg::EraseQuestion).arg(QStringLiteral("AT24C02"), QStringLiteral("COM1")));
        EXPECT_TRUE(prompts.Questions[0].CancelFirst);
        EXPECT_EQ(bridge->Chip().Memory(), ok ? std::vector<std::uint8_t>(256, 0xFF) : image);
    }
}

TEST_F(PageDocuments, EachPageSavesItsOwnFile) {
    TForm1& f = Start();
    const QString first = Path(QStringLiteral("first.bin"));
    const QString second = Path(QStringLiteral("second.bin"));
    WriteBytes(first, std::string(256, '\x11'));
    prompts.OpenAnswers.push_back({first, 2});
    f.Open1->trigger();
    EXPECT_EQ(Title(), QString::fromUtf8("Kestrin — first.bin"));

    // Page 2 has no file: Save runs the dialog, and page 1's file stays as it was.
    f.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(Title(), QStringLiteral("Kestrin"));
    EXPECT_EQ(f.StaticText1->text(), QString());
    Type();
    prompts.SaveAnswers.push_back({second, 1});
    f.Save2->trigger();
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_EQ(ReadBytes(first), std::string(256, '\x11'));
    EXPECT_EQ(ReadBytes(second).substr(0, 1), "\x5F");
    EXPECT_EQ(Title(), QString::fromUtf8("Kestrin — second.bin"));

    // Back on page 1: its own file, named by the question.
    f.PageControl1->setCurrentIndex(0);
    EXPECT_EQ(f.StaticText1->text(), first);
    Type(Qt::Key_7);
    prompts.ConfirmAnswers = {true};
    f.Save2->trigger();
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(prompts.Questions[0].Text, Utf8(msg::OverwriteCurrentFile) + "\n" + first);
    EXPECT_EQ(ReadBytes(first).substr(0, 2), "\x71\x11");

    // Recent files opens into the shown page.
    f.PageControl1->setCurrentIndex(2);
    f.RecentFileClick(first);
    EXPECT_EQ(f.Pages.Document(2).FileName, first.toStdString());
    EXPECT_EQ(f.Pages.Document(1).FileName, second.toStdString());
}

TEST_F(PageDocuments, SaveAsksBeforeShorteningALongerFile) {
    TForm1& f = Start();
    const QString path = Path(QStringLiteral("long.bin"));
    const std::string old(1000, '\x22');
    for (const bool ok : {false, true}) {
        WriteBytes(path, old);
        f.CurrentFileName() = path.toStdString();
        prompts.Questions.clear();
        prompts.ConfirmAnswers = {true, ok};
        f.Save2->trigger();
        ASSERT_EQ(prompts.Questions.size(), 2u) << ok;
        EXPECT_EQ(prompts.Questions[1].Text,
                  Utf8(msg::ReplaceLongerFile).arg(path).arg(1000).arg(256));
        EXPECT_TRUE(prompts.Questions[1].CancelFirst);
        EXPECT_EQ(ReadBytes(path).size(), ok ? 256u : 1000u) << ok;
    }
    // Save as onto it asks too (the dialog asked about replacing it already).
    WriteBytes(path, old);
    prompts.Questions.clear();
    prompts.ConfirmAnswers = {false};
    prompts.SaveAnswers.push_back({path, 1});
    f.Save1->trigger();
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_TRUE(prompts.Questions[0].CancelFirst);
    EXPECT_EQ(ReadBytes(path), old);
}

TEST_F(PageDocuments, ChipAndPageWriteAreRemembered) {
    {
        TForm1& f = StartForm();
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("AT24C02"));
        f.SelectChip(*FindChip("AT24C16A"));
        f.CheckBox2->setChecked(false);
    }
    form.reset();
    TForm1& f = StartForm();
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("AT24C16A"));
    EXPECT_EQ(f.CurrentChip.ChipSize, 2048);
    EXPECT_FALSE(f.CheckBox2->isChecked());
    EXPECT_EQ(f.Pages.Page(0).Length(), PageLength(2048));

    // --chip wins, and is remembered in turn; forgetting the settings starts afresh.
    StartOptions options;
    options.Chip = QStringLiteral("AT24C04");
    form.reset();
    form = std::make_unique<TForm1>(prompts, options.Chip);
    EXPECT_EQ(ApplyStartOptions(*form, options), QString());
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("AT24C04"));
    form.reset();
    EXPECT_EQ(StartForm().Edit1->text(), QStringLiteral("AT24C04"));
    form.reset();
    Settings().Clear();
    EXPECT_EQ(StartForm().Edit1->text(), QStringLiteral("AT24C02"));
    EXPECT_TRUE(form->CheckBox2->isChecked());
}

} // namespace
} // namespace kestrin::test
