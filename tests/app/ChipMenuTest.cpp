// The Chip Select menu marks the current chip, and the chip box shows every name whole.
#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>

#include "AppFixture.h"
#include "ChipMenu.h"

namespace kestrin::test {
namespace {

using ChipMenu = AppFixture;

QStringList CheckedChips(const TForm1& f) {
    QStringList checked;
    for (const QAction* action : f.ChipSelect1->actions()) {
        if (action->isChecked()) {
            checked << action->text();
        }
    }
    return checked;
}

TEST_F(ChipMenu, MarksTheCurrentChipOnly) {
    WriteBothPictures();
    TForm1& f = StartForm();
    EXPECT_EQ(CheckedChips(f), QStringList{QStringLiteral("AT24C02")});
    for (const char* name : {"SDA2546", "24E16/25E16", "PCF8598-C2", "X24C01"}) {
        f.ChipSelect1
            ->findChild<QAction*>(QString::fromLatin1(ChipMenuNamesOf(*FindChip(name)).MenuItem))
            ->trigger();
        EXPECT_EQ(CheckedChips(f), QStringList{QString::fromLatin1(name)});
        EXPECT_TRUE(f.ChipGroup->isExclusive());
    }
}

TEST_F(ChipMenu, ChipBoxShowsEveryNameWhole) {
    WriteBothPictures();
    TForm1& f = StartForm();
    EXPECT_EQ(f.Edit1->geometry(), QRect(160, 40, 81, 24));
    QStyleOptionFrame option;
    option.initFrom(f.Edit1);
    option.lineWidth =
        f.Edit1->hasFrame()
            ? f.Edit1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, f.Edit1)
            : 0;
    const QRect contents =
        f.Edit1->style()->subElementRect(QStyle::SE_LineEditContents, &option, f.Edit1);
    // A line edit draws its text inside its contents, less its text margins and its own
    // padding of 2 pixels on each side.
    constexpr int Padding = 2;
    const QMargins margins = f.Edit1->textMargins();
    const int room = contents.width() - margins.left() - margins.right() - 2 * Padding;
    for (const CatalogueLine* line : CatalogueChips()) {
        f.SelectChip(*line);
        const QString name = QString::fromLatin1(line->Chip.ChipName);
        EXPECT_LE(f.Edit1->fontMetrics().horizontalAdvance(name), room) << name.toStdString();
        EXPECT_EQ(f.Edit1->text(), name);
        EXPECT_EQ(f.Edit1->cursorPosition(), 0) << "the start of the name is shown";
    }
}

} // namespace
} // namespace kestrin::test
