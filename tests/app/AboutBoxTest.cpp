/*
 * Checks the About box by sending it real mouse and key events: its look, its texts, its keyboard
 * handling, its links and how it lives beside the main window. One fixture holds a box alone, the
 * other hangs one on a started main window. Both hand the box an opener that records addresses in
 * the fixture's vector, so a test sees what a click asked for while no browser starts. Tests that
 * send input first wait until the target window is active. The address constants are checked by a
 * test of their own that needs no window.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AppFixture.h"
#include "ChipMenu.h"
#include "ProductInfo.h"
#include "Unit3.h"
#include "dump/Cp1251.h"

namespace kestrin::test {
namespace {

// The length comes from the view, so the text need not end in a zero.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Remembers every address it was asked to open.
class RecordingOpener final : public LinkOpener {
public:
    // Keeps a reference, not a copy: the box owns the opener, and the test reads the addresses
    // through its own vector, which has to outlive the box.
    explicit RecordingOpener(std::vector<QString>& opened) : Opened(opened) {}
    void Open(const QString& address) override { Opened.push_back(address); }

private:
    std::vector<QString>& Opened;
};

class AboutBoxTest : public ::testing::Test {
protected:
    AboutBoxTest() : Box(std::make_unique<TAboutBox>(std::make_unique<RecordingOpener>(Opened))) {}

    // Shows the box as Help, About does, and waits until it has the keyboard.
    void ShowActive() {
        Box->show();
        Box->raise();
        Box->activateWindow();
        // Activation comes from the window system later, so the wait runs the event loop. A fatal
        // failure here returns from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Box.get()));
    }

    // The search is recursive, which matters because the labels sit in the panel, not directly in
    // the box. Null when no label has the name.
    QLabel* LabelNamed(const char* name) const {
        return Box->findChild<QLabel*>(QString::fromLatin1(name));
    }

    // Declared before the box, so it is destroyed after it and the opener's reference stays valid
    // as long as the box lives.
    std::vector<QString> Opened;
    std::unique_ptr<TAboutBox> Box;
};

TEST_F(AboutBoxTest, IsCreatedHiddenAsAFixedDialogWithoutTitleBarButtons) {
    EXPECT_FALSE(Box->isVisible());
    EXPECT_FALSE(Box->isModal());
    EXPECT_EQ(Box->windowTitle(), QStringLiteral("About Kestrin"));
    EXPECT_EQ(Box->size(), QSize(258, 251));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    EXPECT_EQ(Box->minimumSize(), Box->maximumSize());
    const Qt::WindowFlags flags = Box->windowFlags();
    // The window type is a value in the masked bits, not a single flag: Qt::Dialog is 3 and
    // Qt::Sheet is 5, so they share a bit and only a comparison of the whole field tells them
    // apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    for (Qt::WindowType button :
         {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
        EXPECT_FALSE(flags & button) << "title-bar button flag " << button;
    }
    ASSERT_FALSE(Box->font().families().isEmpty());
    // This is the family asked for, not the face the system found for it, so the test passes where
    // the font is not installed.
    EXPECT_EQ(Box->font().families().front(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(Box->font().pointSize(), 8);
}

// Whatever face stands in for "MS Sans Serif", no text is cut off by the panel's edge and the
// two labels that share a line do not run into each other.
TEST_F(AboutBoxTest, EveryTextFitsInsideThePanel) {
    // Leaves out a two-pixel border: for a panel of 241 by 201 the area runs from 2 to 238 across
    // and from 2 to 198 down.
    const QRect inside = Box->Panel1->rect().adjusted(2, 2, -2, -2);
    for (QLabel* label : Box->Panel1->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(inside.contains(label->geometry())) << label->geometry().right();
    }
    // right() is the last column inside the label, so labels may touch but not overlap: with the
    // next one at x 80, a right edge of 79 passes and 80 fails.
    EXPECT_LT(LabelNamed("Label4")->geometry().right(), Box->Label5->x());
    EXPECT_LT(LabelNamed("Label8")->geometry().right(), LabelNamed("Label11")->x());
}

TEST_F(AboutBoxTest, PanelAndButtonSitWhereTheyBelong) {
    ASSERT_NE(Box->Panel1, nullptr);
    EXPECT_EQ(Box->Panel1->parentWidget(), Box.get());
    EXPECT_EQ(Box->Panel1->geometry(), QRect(8, 8, 241, 201));
    EXPECT_EQ(Box->Panel1->frameShadow(), QFrame::Sunken);

    ASSERT_NE(Box->OKButton, nullptr);
    EXPECT_EQ(Box->OKButton->parentWidget(), Box.get());
    EXPECT_EQ(Box->OKButton->geometry(), QRect(91, 220, 75, 25));
    EXPECT_EQ(Box->OKButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Box->OKButton->isDefault());
}

struct LabelCase {
    const char* Name;
    int Left;
    int Top;
    std::string Text; // UTF-8
};

TEST_F(AboutBoxTest, LabelsShowTheirTextsAtTheirPlaces) {
    const std::vector<LabelCase> cases{
        {"Label1", 8, 8, "Бесплатная программа для чтения/записи"},
        {"Label3", 16, 24, "микросхем EPROM с интерфейсом I2C"},
        {"Label4", 12, 40, "при помощи"},
        {"Label5", 80, 40, "шлюза Tolvane"},
        {"Label6", 24, 72, std::string(AuthorLine)},
        {"Label7", 72, 88, std::string(MakerSiteAddress)},
        {"Label2", 8, 112, "Получайте онлайн-консультации по работе"},
        {"Label9", 16, 128, "программы через нашего telegrram-бота:"},
        {"Label10", 72, 144, std::string(BotHandle)},
        {"Label8", 8, 176, "Версия: 2.0"},
        {"Label11", 156, 176, std::string(RightsNotice)},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QLabel* label = LabelNamed(c.Name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), Box->Panel1);
        EXPECT_EQ(label->text().toUtf8().toStdString(), c.Text);
        EXPECT_EQ(label->pos(), QPoint(c.Left, c.Top));
        EXPECT_EQ(label->height(), 13);
        // The width follows the text in whatever font is in use, so the table gives positions only
        // and no widths.
        EXPECT_EQ(label->width(), label->sizeHint().width());
        // Like every text of the program, it is single-byte Windows-1251.
        for (QChar ch : label->text()) {
            EXPECT_TRUE(UnicodeToCp1251(ch.unicode()).has_value()) << int{ch.unicode()};
        }
    }
    // Catches a label added to the panel without a row in the table.
    EXPECT_EQ(Box->Panel1->findChildren<QLabel*>().size(), cases.size());
}

TEST_F(AboutBoxTest, LinksAreBlueAndOnlyTheWebLinksUnderlined) {
    const QColor blue(0, 0, 255);
    struct LookCase {
        const char* Name;
        bool Link;
        bool Underlined;
    };
    for (const LookCase& c : {LookCase{"Label1", false, false}, LookCase{"Label5", true, true},
                              LookCase{"Label6", false, false}, LookCase{"Label7", true, true},
                              LookCase{"Label10", true, false}, LookCase{"Label8", false, false}}) {
        SCOPED_TRACE(c.Name);
        QLabel* label = LabelNamed(c.Name);
        ASSERT_NE(label, nullptr);
        // Compared with the flag, so a plain label that turns blue fails just as a link that is
        // not blue does.
        EXPECT_EQ(label->palette().color(QPalette::WindowText) == blue, c.Link);
        EXPECT_EQ(label->font().underline(), c.Underlined);
    }
}

TEST_F(AboutBoxTest, OKHidesTheBoxAndItCanBeShownAgain) {
    ShowActive();
    QTest::mouseClick(Box->OKButton, Qt::LeftButton);
    EXPECT_FALSE(Box->isVisible());
    // OK only hides the box, so the same object must be able to come back and take the keyboard
    // again.
    ShowActive();
    EXPECT_TRUE(Box->isVisible());
    EXPECT_TRUE(Opened.empty());
}

TEST_F(AboutBoxTest, EnterPressesOK) {
    // The main key and the one on the number pad have different key codes.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        // The pass before ended with the box hidden, so each pass shows it anew; the spy is new as
        // well and counts this pass's clicks alone.
        ShowActive();
        QSignalSpy clicks(Box->OKButton, &QPushButton::clicked);
        // Sent to the box, not the button, so it is the dialog's default-button handling that has
        // to press OK.
        QTest::keyClick(Box.get(), key);
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_FALSE(Box->isVisible());
    }
}

TEST_F(AboutBoxTest, EscapeDoesNothing) {
    ShowActive();
    QSignalSpy clicks(Box->OKButton, &QPushButton::clicked);
    // A QDialog normally rejects and hides on Escape. The key goes to the box and to the button,
    // since either may be the one to receive it.
    QTest::keyClick(Box.get(), Qt::Key_Escape);
    QTest::keyClick(Box->OKButton, Qt::Key_Escape);
    EXPECT_TRUE(Box->isVisible());
    EXPECT_EQ(clicks.count(), 0);
    // Zero is also the value of QDialog::Rejected, so this rules out an accept only; that the box
    // is still visible rules out a reject.
    EXPECT_EQ(Box->result(), 0);
}

TEST_F(AboutBoxTest, LinksOpenTheirAddressesAndLeaveTheBoxOpen) {
    struct LinkCase {
        const char* Name;
        std::string_view Address;
    };
    ShowActive();
    for (const LinkCase& c : {LinkCase{"Label5", BridgeProductUrl},
                              LinkCase{"Label7", MakerSiteUrl}, LinkCase{"Label10", BotPageUrl}}) {
        SCOPED_TRACE(c.Name);
        // Without this the count below would include the links clicked in earlier passes.
        Opened.clear();
        QTest::mouseClick(LabelNamed(c.Name), Qt::LeftButton);
        ASSERT_EQ(Opened.size(), 1u);
        EXPECT_EQ(Opened.front(), Utf8(c.Address));
        EXPECT_TRUE(Box->isVisible());
    }
}

TEST_F(AboutBoxTest, OnlyALeftClickOnALinkOpensIt) {
    ShowActive();
    QTest::mouseClick(Box->Label7, Qt::RightButton);
    QTest::mouseClick(LabelNamed("Label6"), Qt::LeftButton);
    QTest::mouseClick(LabelNamed("Label8"), Qt::LeftButton);
    // Pressed on the link, released outside it: no click.
    QTest::mousePress(Box->Label5, Qt::LeftButton);
    // The point is in the label's own coordinates, five pixels above and to the left of its
    // corner.
    QTest::mouseRelease(Box->Label5, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_TRUE(Opened.empty());
}

TEST_F(AboutBoxTest, TheHandPointerShowsOverTheLinksOnly) {
    ShowActive();
    const QList<QLabel*> labels = Box->Panel1->findChildren<QLabel*>();
    // No label has a cursor of its own until the pointer enters it; this makes the later check
    // prove that the move set it.
    for (QLabel* label : labels) {
        EXPECT_FALSE(label->testAttribute(Qt::WA_SetCursor)) << label->objectName().toStdString();
    }
    for (QLabel* label : labels) {
        QTest::mouseMove(label);
    }
    // Looked at only after the pointer has crossed all labels, so a link must keep its hand
    // pointer once the pointer has left.
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->objectName().toStdString());
        const bool link = label == Box->Label5 || label == Box->Label7 || label == Box->Label10;
        EXPECT_EQ(label->testAttribute(Qt::WA_SetCursor), link);
        EXPECT_EQ(label->cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // A widget without its own cursor shows its parent's, so a hand set on the panel or the box
    // would spread to the plain labels.
    EXPECT_EQ(Box->Panel1->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Box->cursor().shape(), Qt::ArrowCursor);
}

TEST(ProductInfoTest, AddressesLieUnderTheReservedExampleDomain) {
    for (std::string_view address : {MakerSiteUrl, BridgeProductUrl, BotPageUrl}) {
        const QUrl url(Utf8(address));
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_TRUE(url.host().endsWith(QStringLiteral(".example")));
    }
    // The site address people read is the one the browser opens, and the product page is on it.
    EXPECT_EQ(QUrl(Utf8(MakerSiteUrl)).host(), Utf8(MakerSiteAddress));
    EXPECT_EQ(QUrl(Utf8(BridgeProductUrl)).host(), Utf8(MakerSiteAddress));
    // Drops the handle's first character and expects the rest at the end of the address: a handle
    // "@abc" would need an address ending in "abc".
    EXPECT_TRUE(Utf8(BotPageUrl).endsWith(Utf8(BotHandle).mid(1)));
}

// Hidden boxes count too, and so does the fixture's own: a result of 1 means the main window made
// no second one.
int AboutBoxCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += qobject_cast<TAboutBox*>(widget) != nullptr ? 1 : 0;
    }
    return count;
}

// The main window on screen, with the About box that start-up gives it.
class MainWindowAbout : public AppFixture {
protected:
    TForm1& Start() {
        WriteBothPictures();
        TForm1& form = StartForm();
        Box = std::make_unique<TAboutBox>(std::make_unique<RecordingOpener>(Opened));
        // The window gets a plain pointer; the fixture keeps ownership.
        form.AboutBox = Box.get();
        form.show();
        // A fatal assertion needs a function returning void, and this one returns the form, so a
        // failure is recorded and the test continues.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }

    std::vector<QString> Opened;
    std::unique_ptr<TAboutBox> Box;
};

TEST_F(MainWindowAbout, HelpAboutShowsTheBoxWithoutMakingItModal) {
    TForm1& form = Start();
    EXPECT_FALSE(Box->isVisible());

    form.About1->trigger();
    EXPECT_TRUE(Box->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Box.get()));
    EXPECT_FALSE(Box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form.isEnabled());
}

TEST_F(MainWindowAbout, ASecondHelpAboutBringsTheSameBoxToTheFront) {
    TForm1& form = Start();
    form.About1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Box.get()));

    // Takes the focus away from the box first, so that the second Help, About has something to
    // bring back.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.About1->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Box.get()));
    EXPECT_TRUE(Box->isVisible());
    EXPECT_EQ(AboutBoxCount(), 1);

    // Hidden by OK, the same box comes back.
    QTest::mouseClick(Box->OKButton, Qt::LeftButton);
    EXPECT_FALSE(Box->isVisible());
    form.About1->trigger();
    EXPECT_TRUE(Box->isVisible());
    EXPECT_EQ(AboutBoxCount(), 1);
}

TEST_F(MainWindowAbout, TheMainWindowStaysUsableWhileTheBoxIsOpen) {
    TForm1& form = Start();
    form.About1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Box.get()));

    // A click through the window system reaches the main window (a modal box would block it) ...
    const bool checked = form.CheckBox2->isChecked();
    // Aims near the left end, at the indicator: Qt ignores clicks beyond a check box's text, where
    // the middle of a wide one may lie. The point is mapped because the click below is given in
    // the window's coordinates.
    const QPoint onBox = form.CheckBox2->mapTo(&form, QPoint(6, form.CheckBox2->height() / 2));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, onBox);
    EXPECT_NE(form.CheckBox2->isChecked(), checked);

    // ... and an operation started there runs to its end, the box staying open.
    const CatalogueLine* chip = FindChip("AT24C512");
    ASSERT_NE(chip, nullptr);
    form.ChipSelect1->findChild<QAction*>(QString::fromLatin1(ChipMenuNamesOf(*chip).MenuItem))
        ->trigger();
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("AT24C512"));
    EXPECT_TRUE(Box->isVisible());
    EXPECT_TRUE(Opened.empty());
}

TEST_F(MainWindowAbout, ClosingTheMainWindowEndsTheRunWhileTheBoxIsOpen) {
    TForm1& form = Start();
    form.About1->trigger();
    ASSERT_TRUE(Box->isVisible());

    // The exit has to happen inside the event loop, as a quit requested before exec() has no
    // effect. A zero timer fires once the loop runs.
    QTimer exit;
    exit.setSingleShot(true);
    QObject::connect(&exit, &QTimer::timeout, &form, [&form] { form.Exit1->trigger(); });
    // Ends a loop that does not stop by itself after five seconds, with code 1, so the test fails
    // instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    exit.start(0);
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop went on after the main window closed";
}

} // namespace
} // namespace kestrin::test
