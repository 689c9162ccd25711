// Keyboard edits are the user's own work: the window title marks them, and every way of dropping
// them asks first; pages that came from a chip or a file, unchanged since, are dropped unasked.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "Messages.h"
#include "PageImages.h"
#include "VirtualClock.h"

namespace kestrin::test {
namespace {

using kestrin::testing::FakeLine;
using kestrin::testing::FakeSerialPort;
using kestrin::testing::InMemoryBridge;
using kestrin::testing::VirtualClock;

enum class Way { ChooseChip, Exit, CloseWindow, ReadChip, Open };
enum class EditOn { None, ActivePage, OtherPage };

const char* Name(Way way) {
    switch (way) {
    case Way::ChooseChip:
        return "choose chip";
    case Way::Exit:
        return "exit";
    case Way::CloseWindow:
        return "close window";
    case Way::ReadChip:
        return "read chip";
    case Way::Open:
        return "open";
    }
    return "";
}

class UnsavedEdits : public BridgeWindowFixture {
protected:
    // A fresh window on a fresh simulated AT24C02, not connected.
    TForm1& Start() {
        TForm1& f = StartOnBridge();
        bridge->Chip().Load(kestrin::testing::RandomImage(1, 256));
        f.show();
        return f;
    }

    // Types a hex digit into the first cell of the page of tab, as a user does.
    void TypeInto(int tab, Qt::Key key = Qt::Key_5) {
        form->PageControl1->setCurrentIndex(tab);
        form->Pages.Page(tab).SetSelStart(HexCellPos(0));
        QTest::keyClick(form->RichEdits[static_cast<std::size_t>(tab)], key);
        form->PageControl1->setCurrentIndex(0);
    }

    QAction* ChipAction(const char* name) {
        for (QAction* action : form->ChipSelect1->actions()) {
            if (action->text() == QLatin1String(name)) {
                return action;
            }
        }
        return nullptr;
    }

    QString Title() const { return form->windowTitle(); }
};

TEST_F(UnsavedEdits, EachWayOfDroppingThemAsksFirst) {
    struct Case {
        Way way;
        EditOn edit;
        bool ok;
    };
    std::vector<Case> cases;
    for (const Way way : {Way::ChooseChip, Way::Exit, Way::CloseWindow, Way::ReadChip, Way::Open}) {
        cases.push_back({way, EditOn::None, true});
        for (const EditOn edit : {EditOn::ActivePage, EditOn::OtherPage}) {
            cases.push_back({way, edit, true});
            cases.push_back({way, edit, false});
        }
    }
    const QString file = Path(QStringLiteral("image.bin"));
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(2, 256);
    const std::string fileBytes(image.begin(), image.end());
    for (const Case& c : cases) {
        const std::string what = std::string(Name(c.way)) + (c.ok ? ", OK" : ", Cancel") +
                                 ", edit on " + std::to_string(static_cast<int>(c.edit));
        form.reset();
        Settings().Clear(); // each case starts with the default chip
        prompts.Questions.clear();
        prompts.Messages.clear();
        prompts.DialogFilters.clear();
        TForm1& f = Start();
        f.ComboBox1->setCurrentText(QStringLiteral("COM1"));
        f.Button3->click();
        ASSERT_TRUE(f.Link->IsOpen()) << what;
        if (c.edit != EditOn::None) {
            TypeInto(c.edit == EditOn::ActivePage ? 0 : 1);
        }
        const std::string page0 = f.Pages.Page(0).Text();
        const bool allPages =
            c.way == Way::ChooseChip || c.way == Way::Exit || c.way == Way::CloseWindow;
        const bool asked =
            c.edit == EditOn::ActivePage || (c.edit == EditOn::OtherPage && allPages);
        prompts.ConfirmAnswers = {c.ok};

        bool proceeded = false;
        switch (c.way) {
        case Way::ChooseChip:
            ChipAction("AT24C04")->trigger();
            proceeded = f.Edit1->text() == QStringLiteral("AT24C04");
            break;
        case Way::Exit:
            f.Exit1->trigger();
            proceeded = !f.isVisible();
            break;
        case Way::CloseWindow:
            proceeded = f.close();
            EXPECT_EQ(f.isVisible(), !proceeded) << what;
            break;
        case Way::ReadChip:
            f.Button1->click();
            proceeded = !prompts.Messages.empty() &&
                        prompts.Messages.back().Text == QString::fromUtf8(msg::ReadDone);
            break;
        case Way::Open: {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(fileBytes.data(), static_cast<qint64>(fileBytes.size()));
            out.close();
            prompts.OpenAnswers.push_back({file, 0});
            f.Open1->trigger();
            proceeded = f.CurrentFileName() == file.toStdString();
            break;
        }
        }

        ASSERT_EQ(prompts.Questions.size(), asked ? 1u : 0u) << what;
        if (asked) {
            // It names the page that holds them.
            EXPECT_EQ(prompts.Questions[0].Text,
                      QString::fromUtf8(msg::UnsavedEdits)
                          .arg(c.edit == EditOn::ActivePage ? QStringLiteral("Page 1")
                                                            : QStringLiteral("Page 2")))
                << what;
            // Enter keeps the edits: dropping them takes a deliberate choice.
            EXPECT_TRUE(prompts.Questions[0].CancelFirst) << what;
        }
        EXPECT_EQ(proceeded, !asked || c.ok) << what;
        if (!proceeded) {
            EXPECT_EQ(f.Pages.Page(0).Text(), page0) << what;
            EXPECT_TRUE(f.Link->IsOpen()) << what;
            EXPECT_TRUE(f.isVisible()) << what;
            // The title marks the shown page: the edited one.
            f.PageControl1->setCurrentIndex(c.edit == EditOn::ActivePage ? 0 : 1);
            EXPECT_TRUE(Title().endsWith(QStringLiteral(" *"))) << what;
        }
    }
}

TEST_F(UnsavedEdits, TitleNamesTheFileAndMarksEdits) {
    TForm1& f = Start();
    EXPECT_EQ(Title(), QStringLiteral("Kestrin"));
    TypeInto(0, Qt::Key_Right); // a caret move is no edit
    EXPECT_EQ(Title(), QStringLiteral("Kestrin"));
    TypeInto(0);
    EXPECT_EQ(Title(), QStringLiteral("Kestrin *"));

    prompts.SaveAnswers.push_back({Path(QStringLiteral("image")), 1});
    f.Save1->trigger();
    EXPECT_EQ(Title(), QString::fromUtf8("Kestrin — image.bin"));

    TypeInto(0); // the same digit again: the page is as saved
    EXPECT_EQ(Title(), QString::fromUtf8("Kestrin — image.bin"));
    TypeInto(0, Qt::Key_6);
    TypeInto(1);
    EXPECT_EQ(Title(), QString::fromUtf8("Kestrin — image.bin *"));
    // Saving one page leaves the other's edits at stake; the title shows the shown page's.
    prompts.ConfirmAnswers = {true};
    f.Save2->trigger();
    EXPECT_EQ(Title(), QString::fromUtf8("Kestrin — image.bin"));
    f.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(Title(), QStringLiteral("Kestrin *"));
    // Writing the other page into the chip, confirmed by the verify, makes it match the chip.
    f.ComboBox1->setCurrentText(QStringLiteral("COM1"));
    f.Button3->click();
    f.Button2->click();
    EXPECT_TRUE(prompts.Messages.back().Text.startsWith(QString::fromUtf8(msg::WriteDone)));
    EXPECT_EQ(Title(), QStringLiteral("Kestrin"));
    f.PageControl1->setCurrentIndex(0);

    // With nothing at stake, choosing a chip asks nothing and forgets the file.
    ChipAction("AT24C02")->trigger();
    EXPECT_EQ(Title(), QStringLiteral("Kestrin"));
    EXPECT_EQ(prompts.Questions.size(), 1u); // the one of Save
}

} // namespace
} // namespace kestrin::test
