// A window that fits: the main window within a small screen's available area, dialogs as wide
// as their captions, and the status line cut in the middle.
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "QtPrompts.h"
#include "StatusLabel.h"
#include "WindowPlacement.h"

namespace kestrin::test {
namespace {

// The frame's margins count towards the space a window takes: a 401x406 client with margins 2, 20,
// 2, 2 needs 405x428. On the 1920x1080 screen that leaves 1515 and 652 spare, halved to 757 and
// 326, and the client starts one margin further in, at 759, 346.
TEST(WindowPlacement, CentresWhatFitsAndCutsWhatDoesNot) {
    const QMargins frame(2, 20, 2, 2);
    // 1024x600 at QT_SCALE_FACTOR=2: 512x300 device-independent pixels.
    const QRect small(0, 0, 512, 300);
    // The framed width of 405 fits in 512, so half the spare 107 goes to the left, rounded down to
    // 53. The framed height of 428 does not fit in 300, so the frame starts at 0 and the client
    // keeps 300 - 22 = 278 rows.
    const QRect placed = FittedWindowGeometry(small, QSize(401, 406), frame);
    EXPECT_EQ(placed.marginsAdded(frame), QRect(53, 0, 405, 300));
    EXPECT_TRUE(small.contains(placed.marginsAdded(frame)));
    // A large screen: centred at its size. An available area beside a panel: inside it.
    EXPECT_EQ(FittedWindowGeometry(QRect(0, 0, 1920, 1080), QSize(401, 406), frame),
              QRect(759, 346, 401, 406));
    // The area starts at y = 30, so a result computed from the size alone, as if from 0, would
    // fail here. A height of 700 also forces the cut.
    const QRect besidePanel(0, 30, 800, 570);
    EXPECT_TRUE(besidePanel.contains(
        FittedWindowGeometry(besidePanel, QSize(401, 700), frame).marginsAdded(frame)));
}

TEST_F(AppFixture, MainWindowShrinksItsPagesToFitASmallScreen) {
    WriteBothPictures();
    TForm1& f = StartForm();
    // Both values are taken before FitWithin, as the checks below compare against the layout at
    // its full size.
    const QRect read = f.Button1->geometry();
    const int pagesBefore = f.PageControl1->height();
    const QMargins frame(2, 20, 2, 2);
    const QRect small(0, 0, 512, 300);
    f.FitWithin(small, frame);
    f.show();
    // geometry() leaves out the window frame, so the margins are added back before comparing with
    // the screen.
    EXPECT_TRUE(small.contains(f.geometry().marginsAdded(frame)))
        << f.geometry().x() << "," << f.geometry().y() << " " << f.width() << "x" << f.height();
    EXPECT_LT(f.PageControl1->height(), pagesBefore);
    // The text view has to shrink along with its page; at its old height its last lines would be
    // clipped by the page's edge.
    EXPECT_LT(f.RichEdits[0]->height(), f.PageControl1->height());
    // The status line is inside the window, below the pages; the controls keep their places.
    const QWidget* client = f.centralWidget();
    EXPECT_LE(f.Panel2->geometry().bottom(), client->height());
    EXPECT_GE(f.Panel2->geometry().top(), f.PageControl1->geometry().bottom());
    EXPECT_EQ(f.Button1->geometry(), read);
    // The page still shows lines and scrolls to the rest.
    EXPECT_GE(f.RichEdits[0]->VisibleLines(), 3);
}

TEST_F(AppFixture, MainWindowOnALargeScreenIsAsBefore) {
    WriteBothPictures();
    TForm1& f = StartForm();
    const QSize before = f.size();
    f.FitWithin(QRect(0, 0, 1920, 1080), QMargins(2, 20, 2, 2));
    EXPECT_EQ(f.size(), before);
    // A minimum equal to the full size keeps the user from dragging the window smaller than its
    // layout.
    EXPECT_EQ(f.minimumSize(), before);
    EXPECT_EQ(f.centralWidget()->size(), QSize(401, 385));
}

TEST(DialogWidth, MessageBoxesAndInputsShowTheirCaptionsWhole) {
    for (const QString& caption : {QStringLiteral("Page information"), QStringLiteral("OK"),
                                  QStringLiteral("Compare pages")}) {
        QMessageBox box(QMessageBox::NoIcon, caption, QStringLiteral("Done"), QMessageBox::Ok);
        WidenForCaption(box);
        box.show();
        const QFontMetrics metrics(box.font());
        EXPECT_GE(box.width(), WidthForCaption(caption, QApplication::font()));
        // The width must exceed the bare text, since a title bar holds more than the caption.
        EXPECT_GT(WidthForCaption(caption, QApplication::font()),
                  metrics.horizontalAdvance(caption));
    }
    QtPrompts prompts;
    // Stays 0 if the timer finds no input dialog, which makes the last check fail.
    int width = 0;
    // ChooseItem blocks until its dialog closes, so the timer is set first and fires inside the
    // dialog's own event loop. It reads the width while the dialog is up, then rejects it, which
    // lets ChooseItem return with nullopt.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            width = dialog->width();
            dialog->reject();
        }
    });
    EXPECT_EQ(prompts.ChooseItem(nullptr, QStringLiteral("Compare pages"), QStringLiteral("With:"),
                                 {QStringLiteral("Page 1")}),
              std::nullopt);
    EXPECT_GE(width, WidthForCaption(QStringLiteral("Compare pages"), QApplication::font()));
}

TEST(StatusLine, CutsInTheMiddleAndKeepsTheFileName) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("/home/someone/projects/boards/rev-c/eeprom/images/"
                                        "controller-settings.bin");
    // Twice the name's width leaves room for the whole name, the ellipsis (U+2026) and some of the
    // leading folders.
    const int width = metrics.horizontalAdvance(QStringLiteral("controller-settings.bin")) * 2;
    const QString cut = ElidePath(path, metrics, width);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("/controller-settings.bin"))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("/home"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(cut), width);
    // What fits stays; a name too long alone is cut in its own middle.
    EXPECT_EQ(ElidePath(QStringLiteral("/a/b.bin"), metrics, width), QStringLiteral("/a/b.bin"));
    // A quarter of that width is half of what the name needs, so the folders go entirely and the
    // name itself loses its middle.
    const QString name = ElidePath(path, metrics, width / 4);
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_TRUE(name.startsWith(QStringLiteral("con"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".bin"))) << name.toStdString();
    // Plain text with no folders to drop: the cut keeps the beginning and the end of the sentence.
    const QString note = QString::fromUtf8("Поиск продолжен с начала страницы");
    const QString middle = ElideMiddle(note, metrics, metrics.horizontalAdvance(note) / 2);
    EXPECT_TRUE(middle.startsWith(QString::fromUtf8("Поиск")));
    EXPECT_TRUE(middle.endsWith(QString::fromUtf8("ницы"))) << middle.toStdString();
    EXPECT_TRUE(middle.contains(QChar(0x2026)));
}

TEST_F(AppFixture, StatusLineShowsTheFileNameOfALongPath) {
    WriteBothPictures();
    TForm1& f = StartForm();
    const QString path = QStringLiteral("/home/someone/projects/boards/rev-c/eeprom/images/"
                                        "controller-settings.bin");
    f.StaticText1->setText(path);
    EXPECT_EQ(f.StaticText1->text(), path); // whole, for whoever reads it
    // The label keeps the full text and the shortened one apart, so eliding never alters what
    // text() returns.
    EXPECT_TRUE(f.StaticText1->ShownText().endsWith(QStringLiteral("controller-settings.bin")))
        << f.StaticText1->ShownText().toStdString();
    EXPECT_NE(f.StaticText1->ShownText(), path);
}

} // namespace
} // namespace kestrin::test
