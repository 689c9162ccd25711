// The page's home through the window: what the title, the tab, the status line, the question on
// closing and Save say after an open, a read that ended or did not, and a verified write; Write
// Chip of a page nobody filled asks first; Find shows its whole match. On the scripted port with
// the simulated chip behind it.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "PageImages.h"
#include "Unit2.h"

namespace kestrin::test {
namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class PageHome : public BridgeWindowFixture {
protected:
    // A fresh window connected at "COM1" to a fresh bridge to an AT24C02 holding a random image.
    TForm1& Start(sim::Faults faults = {}) {
        form.reset();
        TForm1& f = StartOnBridge("AT24C02", faults);
        bridge->Chip().Load(chipImage);
        prompts.Messages.clear();
        prompts.Questions.clear();
        prompts.DialogFilters.clear();
        prompts.ConfirmAnswers.clear();
        f.show();
        Connect(f);
        EXPECT_TRUE(f.Link->IsOpen());
        actAtFrame = -1;
        return f;
    }

    void TypeAt(std::int32_t i, Qt::Key key = Qt::Key_5) {
        const int tab = form->PageControl1->currentIndex();
        form->Pages.Page(tab).SetSelStart(HexCellPos(i));
        QTest::keyClick(form->RichEdits[static_cast<std::size_t>(tab)], key);
    }

    QString OpenFile(const char* name) {
        const QString path = Path(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(std::string(256, '\x11').data(), 256);
        out.close();
        prompts.OpenAnswers.push_back({path, 0});
        form->Open1->trigger();
        EXPECT_EQ(form->CurrentFileName(), path.toStdString());
        return path;
    }

    std::size_t FramesSent() const { return line.Frames().size(); }

    std::vector<std::uint8_t> chipImage = kestrin::testing::RandomImage(5, 256);
};

// Title, tab, status line, the question on closing and what Save does, for each way a page can
// come to stand where it stands.
TEST_F(PageHome, TheWindowWordsTheDocumentRules) {
    enum class Op { ReadWhole, ReadCancelled, ReadFailed, WriteVerified };
    struct Case {
        const char* what;
        bool fromFile;
        Op op;
        QString title;      // the file's name stands for %1
        QString status;     // the file's path stands for %1
        bool atStake;       // " *" on title and tab, and the question on closing
        bool saveAsksAName; // else it asks to overwrite the page's own file
    };
    const QString chipPage = QString::fromUtf8("Kestrin — AT24C02 (COM1)");
    const QString readFrom = Text(msg::StatusReadFrom).arg("AT24C02", "COM1");
    const QString sep = Text(msg::StatusSeparator);
    const QString part = Text(msg::StatusFromChip).arg("0000", "0063");
    const QString failedPart = Text(msg::StatusFromChip).arg("0000", "0009");
    const Case cases[] = {
        {"new, read whole", false, Op::ReadWhole, chipPage, readFrom, false, true},
        {"file, read whole", true, Op::ReadWhole, chipPage, readFrom, false, true},
        {"new, read cancelled", false, Op::ReadCancelled, QStringLiteral("Kestrin *"), part, true,
         true},
        {"file, read cancelled", true, Op::ReadCancelled, QString::fromUtf8("Kestrin — %1 *"),
         part + sep + "%1", true, false},
        {"new, read failed", false, Op::ReadFailed, QStringLiteral("Kestrin *"), failedPart, true,
         true},
        {"file, read failed", true, Op::ReadFailed, QString::fromUtf8("Kestrin — %1 *"),
         failedPart + sep + "%1", true, false},
        {"new, typed, written and verified", false, Op::WriteVerified, QStringLiteral("Kestrin"),
         QString(), false, true},
        {"file, typed, written and verified", true, Op::WriteVerified,
         QString::fromUtf8("Kestrin — %1 *"), QStringLiteral("%1"), true, false},
    };
    for (const Case& c : cases) {
        sim::Faults faults;
        if (c.op == Op::ReadFailed) {
            faults.StopAnsweringAfter = 10;
        }
        TForm1& f = Start(faults);
        f.ReadAhead1->actions()[1]->trigger(); // one command a frame, as counted here
        QString path;
        if (c.fromFile) {
            path = OpenFile("a.bin");
        }
        DumpPageView* view = f.RichEdits[0];
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        switch (c.op) {
        case Op::ReadCancelled:
            actAtFrame = 5 + 100; // at the read command of byte 99
            act = [](TForm1& form) { form.LBar->Button1->click(); };
            [[fallthrough]];
        case Op::ReadWhole:
        case Op::ReadFailed:
            f.Button1->click();
            act = {};
            // The caret on the first digit of 0000, in view.
            EXPECT_EQ(f.Pages.Page(0).SelStart(), HexCellPos(0)) << c.what;
            EXPECT_EQ(view->TopLine(), 0) << c.what;
            break;
        case Op::WriteVerified:
            TypeAt(0);
            f.Button2->click();
            ASSERT_TRUE(prompts.Messages.back().Text.startsWith(Text(msg::WriteDone))) << c.what;
            break;
        }
        const QString name = QStringLiteral("a.bin");
        EXPECT_EQ(f.windowTitle(), c.title.contains("%1") ? c.title.arg(name) : c.title) << c.what;
        EXPECT_EQ(f.StaticText1->text(), c.status.contains("%1") ? c.status.arg(path) : c.status)
            << c.what;
        EXPECT_EQ(f.PageControl1->tabText(0), c.atStake ? "Page 1 *" : "Page 1") << c.what;
        EXPECT_EQ(f.PageControl1->tabText(1), QStringLiteral("Page 2")) << c.what;

        // Save: a name for a page without a file, the page's own file otherwise (both declined).
        prompts.Questions.clear();
        prompts.DialogFilters.clear();
        prompts.ConfirmAnswers = {false};
        f.Save2->trigger();
        EXPECT_EQ(prompts.DialogFilters.size(), c.saveAsksAName ? 1u : 0u) << c.what;
        if (!c.saveAsksAName) {
            ASSERT_EQ(prompts.Questions.size(), 1u) << c.what;
            EXPECT_EQ(prompts.Questions[0].Text, Text(msg::OverwriteCurrentFile) + "\n" + path)
                << c.what;
        }
        if (c.fromFile) { // the file as it was opened
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll().toStdString(), std::string(256, '\x11')) << c.what;
        }

        // Closing asks, naming the page, exactly when edits are at stake.
        prompts.Questions.clear();
        prompts.ConfirmAnswers = {false};
        EXPECT_EQ(f.close(), !c.atStake) << c.what;
        ASSERT_EQ(prompts.Questions.size(), c.atStake ? 1u : 0u) << c.what;
        if (c.atStake) {
            EXPECT_EQ(prompts.Questions[0].Text, Text(msg::UnsavedEdits).arg("Page 1")) << c.what;
        }
    }
}

// A read that did not end says in its box which bytes came from the chip; the page then holds
// exactly the chip's bytes there and the file's above.
TEST_F(PageHome, ACancelledReadOverAFileSaysWhatCameFromTheChip) {
    TForm1& f = Start();
    f.ReadAhead1->actions()[1]->trigger(); // one command a frame, as counted here
    OpenFile("a.bin");
    actAtFrame = 5 + 100;
    act = [](TForm1& form) { form.LBar->Button1->click(); };
    prompts.Messages.clear();
    f.Button1->click();
    act = {};
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              Text(msg::Cancelled).arg("0064") + "\n" + Text(msg::ReadPartly).arg("0000", "0063"));
    const std::vector<std::uint8_t> page = kestrin::testing::PageImage(f.Pages.Page(0), 256);
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 100, chipImage.begin()));
    EXPECT_TRUE(std::all_of(page.begin() + 100, page.end(), [](auto b) { return b == 0x11; }));
    // Saving the mixture into the file makes it the file's again.
    prompts.ConfirmAnswers = {true};
    f.Save2->trigger();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Kestrin — a.bin"));
    EXPECT_EQ(f.StaticText1->text(), Path(QStringLiteral("a.bin")));
}

// Write Chip of a blank page that nothing filled since the chip was chosen asks first, naming
// the chip and the port; Cancel sends nothing.
TEST_F(PageHome, WriteChipOfAnUntouchedPageAsksFirst) {
    struct Case {
        const char* what;
        std::function<void(TForm1&)> before;
        bool asks;
    };
    const Case cases[] = {
        {"fresh start", [](TForm1&) {}, true},
        {"typed", [this](TForm1&) { TypeAt(3); }, false},
        {"read", [](TForm1& f) { f.Button1->click(); }, false},
        {"opened", [this](TForm1&) { OpenFile("b.bin"); }, false},
        {"filled",
         [this](TForm1& f) {
             prompts.TextAnswers = {QStringLiteral("0-7"), QStringLiteral("FF")};
             f.Fill1->trigger();
         },
         false},
        {"typed, then the chip chosen again",
         [this](TForm1& f) {
             TypeAt(3);
             prompts.ConfirmAnswers = {true};
             f.SelectChip(*FindChip("AT24C02"));
         },
         true},
        {"another page typed",
         [this](TForm1&) {
             form->PageControl1->setCurrentIndex(1);
             TypeAt(3);
             form->PageControl1->setCurrentIndex(0);
         },
         true},
    };
    for (const Case& c : cases) {
        for (const bool ok : {false, true}) {
            TForm1& f = Start();
            c.before(f);
            prompts.Questions.clear();
            prompts.Messages.clear();
            prompts.ConfirmAnswers = {ok};
            const std::size_t sent = FramesSent();
            f.Button2->click();
            ASSERT_EQ(prompts.Questions.size(), c.asks ? 1u : 0u) << c.what << ", " << ok;
            if (c.asks) {
                EXPECT_EQ(prompts.Questions[0].Text,
                          Text(msg::WriteUntouchedQuestion).arg("AT24C02", "COM1"))
                    << c.what;
                EXPECT_TRUE(prompts.Questions[0].CancelFirst) << c.what;
            }
            const bool wrote = !c.asks || ok;
            EXPECT_EQ(FramesSent() > sent, wrote) << c.what << ", " << ok;
            EXPECT_EQ(prompts.Messages.size(), wrote ? 1u : 0u) << c.what << ", " << ok;
            if (!wrote) {
                EXPECT_EQ(bridge->Chip().Memory(), chipImage) << c.what;
            }
        }
    }
}

// Each tab marks its own edits at stake; the question names every page that holds some.
TEST_F(PageHome, TabsMarkTheirEditsAndTheQuestionNamesThem) {
    TForm1& f = Start();
    const auto captions = [&f] {
        QStringList texts;
        for (int n = 0; n < 3; ++n) {
            texts << f.PageControl1->tabText(n);
        }
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_EQ(captions(), QStringLiteral("Page 1|Page 2|Page 3"));
    f.PageControl1->setCurrentIndex(1);
    TypeAt(0);
    f.PageControl1->setCurrentIndex(2);
    TypeAt(0);
    EXPECT_EQ(captions(), QStringLiteral("Page 1|Page 2 *|Page 3 *"));
    f.Undo1->trigger(); // page 3 back to its saved point
    EXPECT_EQ(captions(), QStringLiteral("Page 1|Page 2 *|Page 3"));
    f.Redo1->trigger();

    prompts.ConfirmAnswers = {false};
    EXPECT_FALSE(f.close());
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(prompts.Questions[0].Text, Text(msg::UnsavedEdits).arg("Page 2, Page 3"));
    // Read Chip over page 1 drops only its own edits: none, so it asks nothing.
    f.PageControl1->setCurrentIndex(0);
    prompts.Questions.clear();
    f.Button1->click();
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_EQ(captions(), QStringLiteral("Page 1|Page 2 *|Page 3 *"));
}

// A bus address other than the usual one shows in the status line, and a read of FF alone names
// it as where a chip may be missing.
TEST_F(PageHome, AnUnusualBusAddressIsShown) {
    TForm1& f = Start();
    bridge->Chip().Load(std::vector<std::uint8_t>(256, 0xFF));
    QAction* other = nullptr;
    for (QAction* action : f.BusAddressGroup->actions()) {
        if (action->data().toInt() == 0x52) {
            other = action;
        }
    }
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(f.StaticText1->text(), QString());
    other->trigger();
    EXPECT_EQ(f.StaticText1->text(), Text(msg::StatusBusAddress).arg("52"));
    prompts.Messages.clear();
    f.Button1->click();
    ASSERT_FALSE(prompts.Messages.empty());
    EXPECT_TRUE(prompts.Messages[0].Text.endsWith(Text(msg::ReadAllFF).arg("52")))
        << prompts.Messages[0].Text.toStdString();
}

// Find scrolls so that the whole match is in view, not only its first byte.
TEST_F(PageHome, FindShowsTheWholeMatch) {
    TForm1& f = Start();
    f.SelectChip(*FindChip("AT24C16A"));
    DumpPageView* view = f.RichEdits[0];
    const int visible = view->VisibleLines();
    ASSERT_GT(visible, 2);
    // A match of three bytes from the last byte of the first line below the view.
    const std::int32_t first = visible * BytesPerLine + 7;
    for (std::int32_t i = 0; i < 3; ++i) {
        WritePageByte(f.Pages.Page(0), first + i, static_cast<std::uint8_t>(0xA1 + i));
    }
    f.Pages.Page(0).SetSelStart(HexCellPos(0));
    prompts.TextAnswers = {QStringLiteral("A1 A2 A3")};
    f.Find1->trigger();
    ASSERT_EQ(f.Pages.Page(0).SelectedBytes(), (ByteSelection{first + 2, first}));
    const int top = view->TopLine();
    EXPECT_LE(top, first / BytesPerLine);
    EXPECT_GT(top + visible, (first + 2) / BytesPerLine);
}

} // namespace
} // namespace kestrin::test
