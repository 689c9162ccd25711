/*
 * Starts the main window through the fixture, drives it by triggering menu actions and sending
 * keys and clicks, then compares its widgets, its three pages and the messages collected in
 * prompts with what is expected. Picture files have to be written before StartForm, because a
 * missing one is reported while the window starts and would leave an extra message behind. The
 * progress window is gone again when an action returns, so event filters installed before the
 * trigger count its Show and Paint events as they happen. Page texts are compared as strings, with
 * caret positions as offsets into the same string.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "ChipMenu.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "ProductInfo.h"
#include "Unit2.h"

namespace kestrin::test {
namespace {

// Separators become "-", so comparing the list checks the grouping and order of a menu as well as
// its wording.
QStringList ActionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// Looks the action up by object name, not by its text or position. findChild gives null when no
// child has that name, and the tests trigger the result directly, so line must be one that has a
// menu item.
QAction* ChipAction(TForm1& form, const CatalogueLine& line) {
    return form.ChipSelect1->findChild<QAction*>(
        QString::fromLatin1(ChipMenuNamesOf(line).MenuItem));
}

// Builds a set of pages apart from the window's, so the expected text cannot be affected by what a
// test did to the form. The text is returned by value because pages ends with the function.
std::string BlankPageText(std::int32_t chipSize) {
    DumpPages pages;
    BuildBlankPages(pages, chipSize, {});
    return pages.Page(0).Text();
}

// topLevelWidgets lists hidden windows too, so a count of 0 means the progress windows are
// destroyed, not merely hidden.
int ProgressWindowCount() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        count += qobject_cast<TLBar*>(w) != nullptr ? 1 : 0;
    }
    return count;
}

QString MissingPictureText() {
    return QString::fromUtf8(msg::MissingPicture) + QLatin1Char(' ') +
           QString::fromLatin1(MakerSiteAddress);
}

using MainWindow = AppFixture;

// No picture is written here, so the start has exactly one thing to report.
TEST_F(MainWindow, StartsWithDefaultsAndReportsMissingPictureFirst) {
    TForm1& f = StartForm();

    // ASSERT rather than EXPECT: the lines below index Messages[0], which must exist.
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, MissingPictureText());
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
    // The message came up before its owner window was on screen.
    EXPECT_FALSE(prompts.Messages[0].OwnerVisible);
    EXPECT_TRUE(f.Image1->pixmap().isNull());

    EXPECT_EQ(f.windowTitle(), QStringLiteral("Kestrin"));
    EXPECT_EQ(f.centralWidget()->size(), QSize(401, 385));
    EXPECT_EQ(ActionTexts(f.File1),
              QStringList({"Open...", "Save", "Save as...", "Recent files", "-", "Exit"}));
    EXPECT_EQ(ActionTexts(f.Help1), QStringList({"Language", "About"}));
    QStringList chipMenu;
    // The expected menu is derived from the catalogue in its own order, so an entry that is added,
    // dropped or moved in just one of the two shows up here.
    for (const CatalogueLine& line : ChipCatalogue) {
        chipMenu << (line.Kind == LineKind::Separator ? QStringLiteral("-")
                                                      : QString::fromLatin1(line.Chip.ChipName));
    }
    EXPECT_EQ(ActionTexts(f.ChipSelect1), chipMenu);
    // Each item and separator carries its component name; each chip entry has its handler.
    const QList<QAction*> chipActions = f.ChipSelect1->actions();
    // The loop uses one index for the actions, ChipMenuLines and ChipCatalogue, which run in
    // parallel with separators included; a different length would pair the wrong lines.
    ASSERT_EQ(chipActions.size(), static_cast<qsizetype>(ChipMenuLines.size()));
    for (std::size_t i = 0; i < ChipMenuLines.size(); ++i) {
        const ChipMenuNames& names = ChipMenuLines[i];
        EXPECT_EQ(chipActions[static_cast<qsizetype>(i)]->objectName(),
                  QString::fromLatin1(names.MenuItem));
        // A separator has an empty handler name; for a chip entry it is the component name
        // followed by "Click".
        EXPECT_EQ(names.Handler, ChipCatalogue[i].Kind == LineKind::Separator
                                     ? std::string()
                                     : std::string(names.MenuItem) + "Click");
    }
    QStringList menus;
    for (const QAction* action : f.menuBar()->actions()) {
        menus << action->text();
    }
    EXPECT_EQ(menus, QStringList({"File", "Edit", "Chip Select", "Chip", "Help"}));
    EXPECT_EQ(ActionTexts(f.Chip1),
              QStringList({"Verify", "Verify after write", "Write changes only", "Read-ahead",
                           "Bus address", "-", "Erase chip", "Blank check", "-", "Scan bus",
                           "Detect", "-", "Read selection", "Write selection", "Verify selection",
                           "-", "Production run..."}));
    // Nothing is connected yet, so these chip commands are off, as are Read, Write and Disconnect
    // below; Connect is the one button of the four that can be used.
    EXPECT_FALSE(f.Verify1->isEnabled());
    EXPECT_FALSE(f.Erase1->isEnabled());
    EXPECT_FALSE(f.Blank1->isEnabled());
    EXPECT_TRUE(f.VerifyAfterWrite1->isChecked());

    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_FALSE(f.Button2->isEnabled());
    EXPECT_TRUE(f.Button3->isEnabled());
    EXPECT_FALSE(f.Button4->isEnabled());
    EXPECT_EQ(f.Button1->text(), QStringLiteral("Read Chip"));
    EXPECT_EQ(f.Button2->text(), QStringLiteral("Write Chip"));
    EXPECT_EQ(f.Button3->text(), QStringLiteral("Connect"));
    EXPECT_EQ(f.Button4->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("COM1"));
    // The list may be longer than ten; index 9 counts from 0 and so is the tenth port.
    ASSERT_GE(f.ComboBox1->count(), 10);
    EXPECT_EQ(f.ComboBox1->itemText(9), QStringLiteral("COM10"));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("AT24C02"));
    EXPECT_TRUE(f.Edit1->isReadOnly());
    EXPECT_TRUE(f.CheckBox2->isEnabled());
    EXPECT_TRUE(f.CheckBox2->isChecked());
    EXPECT_EQ(f.CheckBox2->text(), QStringLiteral("Enable Page Write"));
    EXPECT_EQ(f.StaticText1->text(), QString());
    EXPECT_TRUE(f.CurrentFileName().empty());

    ASSERT_EQ(f.PageControl1->count(), 3);
    // Pages count from 0 while their tabs count from 1: page 0 is "Page 1". Each holds the blank
    // text for the 256 bytes of the default AT24C02.
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(f.PageControl1->tabText(n), QStringLiteral("Page %1").arg(n + 1));
        EXPECT_EQ(f.Pages.Page(n).Text(), BlankPageText(256));
        EXPECT_TRUE(f.Pages.Page(n).Visible());
    }
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.CurrentChip.ChipName, "AT24C02");
    EXPECT_EQ(ProgressWindowCount(), 0);
}

TEST_F(MainWindow, ShowsPictureOfTheChipFamily) {
    WritePicture(QStringLiteral("kestrin_1.jpg"), QSize(200, 100));
    TForm1& f = StartForm();
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(f.Image1->pixmap().size(), QSize(200, 100)); // drawn at its own size, clipped
    EXPECT_EQ(f.Image1->size(), QSize(145, 81));

    // Only kestrin_2.jpg is missing: only the SDA entries report it, and the picture goes.
    int reported = 0;
    for (const CatalogueLine* line : CatalogueChips()) {
        // Cleared on each turn so that the count below belongs to this entry alone.
        prompts.Messages.clear();
        ChipAction(f, *line)->trigger();
        const bool sda = line->Picture == WiringPicture::Sda;
        EXPECT_EQ(prompts.Messages.size(), sda ? 1u : 0u) << line->Chip.ChipName;
        // Checked for the other entries as well, so the picture has to come back when one of them
        // follows an SDA entry.
        EXPECT_EQ(f.Image1->pixmap().isNull(), sda) << line->Chip.ChipName;
        reported += sda ? 1 : 0;
    }
    // Makes sure the SDA branch really ran: with no such entry in the catalogue the loop above
    // would pass without testing it.
    EXPECT_EQ(reported, 5);
}

TEST_F(MainWindow, CorruptPictureCountsAsMissing) {
    QFile file(QStringLiteral("kestrin_1.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 not really a picture");
    // Closing flushes the bytes to disk before the window looks for the picture. The file exists
    // and can be opened, so the message can come only from its contents.
    file.close();
    StartForm();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, MissingPictureText());
}

// Every entry rebuilds the three pages for its size and sets the page-write box afresh.
TEST_F(MainWindow, EveryChipSelectionRebuildsThePages) {
    WriteBothPictures();
    TForm1& f = StartForm();
    for (const CatalogueLine* line : CatalogueChips()) {
        const ChipParams& chip = line->Chip;
        SCOPED_TRACE(chip.ChipName);
        // These four lines spoil the state that a selection has to reset, so that a value left
        // over from the previous entry cannot pass for a fresh one.
        WritePageByte(f.Pages.ActivePage(), 0, 0x12);
        // Flipped rather than set, since the right result varies by chip. After a chip that allows
        // page write the box goes from checked to unchecked and the next such chip must check it
        // again; after one that does not, it becomes checked and must be cleared.
        f.CheckBox2->setChecked(!f.CheckBox2->isChecked());
        f.CurrentFileName() = "/tmp/earlier.bin";
        f.StaticText1->setText(QStringLiteral("/tmp/earlier.bin"));

        ChipAction(f, *line)->trigger();

        EXPECT_EQ(f.CurrentChip.ChipKind, chip.ChipKind);
        EXPECT_EQ(f.Edit1->text(), QString::fromLatin1(chip.ChipName));
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(f.Pages.Page(n).Length(), PageLength(chip.ChipSize));
            EXPECT_EQ(f.Pages.Page(n).SelStart(), HexCellPos(0));
        }
        // The first hex pair of a line starts at column 6; it was 12 before the selection and must
        // be blank again.
        EXPECT_EQ(f.Pages.Page(0).Text().substr(6, 2), "FF");
        EXPECT_EQ(f.CheckBox2->isChecked(), chip.PageWriteAllowed == 1);
        EXPECT_EQ(f.CheckBox2->isEnabled(), chip.PageWriteAllowed == 1);
        EXPECT_TRUE(f.CurrentFileName().empty());
        // No file; the status line names only a bus address other than the usual 0x50 (the SDA
        // kinds sit at 0x51).
        const bool unusual = chip.ChipName.starts_with("SDA");
        EXPECT_EQ(f.StaticText1->text(),
                  unusual ? QString::fromUtf8(msg::StatusBusAddress).arg(QStringLiteral("51"))
                          : QString());
    }
    EXPECT_TRUE(prompts.Messages.empty());
    // The same entry again still discards the pages.
    WritePageByte(f.Pages.ActivePage(), 0, 0x12);
    // The last menu action and the last catalogue chip are the same entry, which the loop left
    // selected, so this chooses the current chip a second time.
    f.ChipSelect1->actions().back()->trigger();
    EXPECT_EQ(f.Pages.Page(0).Text(), BlankPageText(CatalogueChips().back()->Chip.ChipSize));
}

// Watches progress windows: each must appear with the pages hidden.
class ProgressWatch : public QObject {
public:
    // A filter on the application sees the events of its widgets, so it catches a progress window
    // that does not exist yet when the watch is made. The form has to outlive the watch.
    explicit ProgressWatch(TForm1& form) : form_(form) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    int Shown = 0;
    // Starts true and is only ever and-ed, so one bad window makes it false for good. It also
    // stays true when no window appears, which is why Shown has to be checked with it.
    bool PagesHiddenWhileShown = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<TLBar*>(watched) != nullptr) {
            ++Shown;
            for (const PageText& page : form_.Pages.Pages()) {
                PagesHiddenWhileShown = PagesHiddenWhileShown && !page.Visible();
            }
            // The form's own pointer must already refer to the window at the moment it is shown.
            PagesHiddenWhileShown = PagesHiddenWhileShown && form_.LBar.get() == watched;
        }
        // Passes the event on; returning true would keep the window from receiving it.
        return false;
    }

private:
    TForm1& form_;
};

TEST_F(MainWindow, ProgressWindowLivesOnlyDuringResetPages) {
    WriteBothPictures();
    TForm1& f = StartForm();
    f.show();
    ProgressWatch watch(f);
    ChipAction(f, *FindChip("AT24C512"))->trigger();
    EXPECT_EQ(watch.Shown, 1);
    EXPECT_TRUE(watch.PagesHiddenWhileShown);
    EXPECT_EQ(f.LBar, nullptr);
    EXPECT_EQ(ProgressWindowCount(), 0);
    // isHidden tells whether a view itself was hidden. isVisible would be false for the views on
    // the tabs behind the current one, even when they were restored correctly.
    for (DumpPageView* view : f.RichEdits) {
        EXPECT_FALSE(view->isHidden());
    }
    EXPECT_EQ(f.Pages.Page(1).Text().substr(8191 * 46, 4), "FFF8");
}

// Counts the paints of a progress window's bar that show a step past the first, beside the
// keep-alive ticks the window had run by then.
class BarPaintWatch : public QObject {
public:
    BarPaintWatch() { qApp->installEventFilter(this); }
    ~BarPaintWatch() override { qApp->removeEventFilter(this); }

    int StepPaints = 0;
    int MostTicks = 0;

protected:
    // Starting from any painted progress bar, finds the window it sits in and counts only when
    // that is a TLBar. A value of 0 is the first paint, which needs no tick and is left out.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto* bar = qobject_cast<QProgressBar*>(watched);
            const auto* window = bar != nullptr ? qobject_cast<TLBar*>(bar->window()) : nullptr;
            if (window != nullptr && bar->value() > 0) {
                ++StepPaints;
                // The tick count is sampled at each step paint and its highest value kept, because
                // the window is gone by the time the test reads it.
                MostTicks = std::max(MostTicks, window->KeepAliveCount());
            }
        }
        return false;
    }
};

TEST_F(MainWindow, ChoosingAChipPaintsTheBarAtMostOncePerKeepAliveTick) {
    WriteBothPictures();
    TForm1& f = StartForm();
    f.show();
    for (const char* chip : {"AT24C512", "AT24C02", "AT24CM02"}) {
        // A new watch for each chip starts both counts at 0, so ticks from a long rebuild cannot
        // excuse paints in a later one.
        BarPaintWatch watch;
        ChipAction(f, *FindChip(chip))->trigger();
        // Three step paints need at least three ticks by the last of them. A rebuild too quick to
        // paint a step gives 0 <= 0 and passes.
        EXPECT_LE(watch.StepPaints, watch.MostTicks) << chip;
        EXPECT_EQ(f.CurrentChip.ChipName, std::string_view(chip));
    }
}

TEST_F(MainWindow, ArrowKeysAndClicksMoveTheCaret) {
    WriteBothPictures();
    TForm1& f = StartForm();
    f.show();
    DumpPageView* view = f.RichEdits[0];
    PageText& page = f.Pages.Page(0);
    const std::string before = page.Text();

    page.SetSelStart(44); // end of line 0: Right steps over the line break
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(page.SelStart(), 46);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(page.SelStart(), 44);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(page.SelStart(), 90);
    QTest::keyClick(view, Qt::Key_Up);
    // The second Up is pressed on the top line and must leave the caret at 44.
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(page.SelStart(), 44);

    // A click puts the caret on the nearest position of the clicked line.
    const QFontMetrics metrics(view->font());
    const QPoint inLine2(2 + 6 * metrics.horizontalAdvance('0') + 1, 2 + 2 * metrics.height() + 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, inLine2);
    EXPECT_EQ(page.SelStart(), 2 * 46 + 6);
    EXPECT_EQ(page.Text(), before);
}

// Paint events of a widget, counted.
class PaintCounter : public QObject {
public:
    // Filters one widget only, so paints of other widgets are not counted.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        Paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A read stores a byte at a time; each one stored while the page is shown is painted the next
// time the event loop runs, however many came before it, and a byte put back paints as before.
TEST_F(MainWindow, EveryByteStoredInTheShownPageIsPainted) {
    WriteBothPictures();
    TForm1& f = StartForm();
    f.show();
    // Lets the paints caused by showing the window finish first, so that they are not taken for
    // the paint of a stored byte.
    QApplication::processEvents();
    DumpPageView* view = f.RichEdits[0];
    PageText& page = f.Pages.Page(0);
    // Grabbing makes the viewport paint itself, so it is done before the counter is installed, and
    // again only after the counting is over.
    const QImage blank = view->viewport()->grab().toImage();
    const PaintCounter counter(view->viewport());
    for (std::int32_t i = 0; i < 3; ++i) {
        // Taken anew on each turn: a single paint early in the loop must not satisfy the later
        // bytes. The two stores of a turn may share one paint, so the check asks for more than
        // before, not for two more.
        const int before = counter.Paints;
        WritePageByte(page, i, static_cast<std::uint8_t>('A' + i));
        WritePageByte(page, i + 16, static_cast<std::uint8_t>(0xC0 + i)); // Cyrillic, line 2
        QApplication::processEvents();
        EXPECT_GT(counter.Paints, before) << "byte " << i;
    }
    EXPECT_NE(view->viewport()->grab().toImage(), blank);
    for (std::int32_t i = 0; i < 3; ++i) {
        // 0xFF is what a blank page holds, so the six changed bytes return to their first state
        // and the image must match the first one pixel for pixel.
        WritePageByte(page, i, 0xFF);
        WritePageByte(page, i + 16, 0xFF);
    }
    QApplication::processEvents();
    EXPECT_EQ(view->viewport()->grab().toImage(), blank);
}

TEST_F(MainWindow, ExitClosesTheWindow) {
    WriteBothPictures();
    TForm1& f = StartForm();
    f.show();
    // Without this check a window that never appeared would pass the test below.
    ASSERT_TRUE(f.isVisible());
    f.Exit1->trigger();
    EXPECT_FALSE(f.isVisible());
}

} // namespace
} // namespace kestrin::test
