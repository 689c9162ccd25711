// The Chip Select menu marks the current chip, and the chip box shows every name whole.
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFrame>

#include "AppFixture.h"
#include "ChipMenu.h"
#include "StartOptions.h"

#include "bridge/Frames.h"
#include <fstream>

namespace kestrin::test {
namespace {

using ChipSelectMenu = AppFixture;

QStringList CheckedChips(const TForm1& f) {
    QStringList checked;
    for (const QAction* action : f.ChipSelect1->actions()) {
        if (action->isChecked()) {
            checked << action->text();
        }
    }
    return checked;
}

TEST_F(ChipSelectMenu, MarksTheCurrentChipOnly) {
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

TEST_F(ChipSelectMenu, ChipBoxShowsEveryNameWhole) {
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

// The Bus address choices of the chosen kind, as the menu shows them, and the checked one.
std::pair<QStringList, QString> BusAddressChoices(const TForm1& f) {
    QStringList shown;
    QString checked;
    for (const QAction* action : f.BusAddress1->actions()) {
        shown << action->text();
        if (action->isChecked()) {
            checked = action->text();
        }
    }
    return {shown, checked};
}

// Chip, Bus address: the addresses the kind's free pins allow; the one chosen goes into the
// frames, is remembered for the next run, and gives way to the kind's default where the kind
// cannot have it.
TEST_F(ChipSelectMenu, BusAddressFollowsTheKindAndIsRemembered) {
    WriteBothPictures();
    {
        TForm1& f = StartForm();
        const QStringList all = {"0x50 (0xA0)", "0x51 (0xA2)", "0x52 (0xA4)", "0x53 (0xA6)",
                                 "0x54 (0xA8)", "0x55 (0xAA)", "0x56 (0xAC)", "0x57 (0xAE)"};
        EXPECT_EQ(BusAddressChoices(f), std::make_pair(all, QStringLiteral("0x50 (0xA0)")));
        EXPECT_EQ(DeviceWriteAddress(f.CurrentChip, 0), 0xA0);
        f.BusAddress1->actions()[3]->trigger();
        EXPECT_EQ(BusAddressChoices(f).second, QStringLiteral("0x53 (0xA6)"));
        EXPECT_EQ(DeviceWriteAddress(f.CurrentChip, 0), 0xA6);

        f.SelectChip(*FindChip("AT24C04")); // 0x53 is a block of another address there
        EXPECT_EQ(BusAddressChoices(f), std::make_pair(QStringList{"0x50 (0xA0)", "0x52 (0xA4)",
                                                                   "0x54 (0xA8)", "0x56 (0xAC)"},
                                                       QStringLiteral("0x50 (0xA0)")));
        EXPECT_EQ(DeviceWriteAddress(f.CurrentChip, 1), 0xA2);
        f.SelectChip(*FindChip("24xx1025"));
        EXPECT_EQ(BusAddressChoices(f), std::make_pair(QStringList{"0x50 (0xA0)", "0x51 (0xA2)",
                                                                   "0x52 (0xA4)", "0x53 (0xA6)"},
                                                       QStringLiteral("0x53 (0xA6)")));
        EXPECT_EQ(DeviceWriteAddress(f.CurrentChip, 1), 0xAE);
        f.SelectChip(*FindChip("X24C01"));
        EXPECT_TRUE(f.BusAddress1->actions().isEmpty());
        EXPECT_FALSE(f.BusAddress1->isEnabled());
        f.SelectChip(*FindChip("AT24C02")); // the kind the next run starts with
    }
    TForm1& next = StartForm(); // the next run
    EXPECT_EQ(BusAddressChoices(next).second, QStringLiteral("0x53 (0xA6)"));
    EXPECT_EQ(DeviceWriteAddress(next.CurrentChip, 0), 0xA6);
}

// The user's chip file: its kinds follow the built-in ones after a separator and are chosen like
// them; its refused entries are told in one box at start naming the file.
TEST_F(ChipSelectMenu, KindsOfTheUsersChipFileFollowTheBuiltInOnes) {
    WriteBothPictures();
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kestrin");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/chips.conf");
    {
        std::ofstream out(file.toStdString());
        out << "[24LC32A]\nlike = AT24C32\n[M24C02]\nlike = AT24C02\npage = 16\n"
               "[BAD]\nsize = 3000\naddress-bytes = 2\n[BAD2]\nlike = AT24C03\n";
    }
    const auto removeFile = qScopeGuard([&file] { QFile::remove(file); });
    TForm1& f = StartForm();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              QString::fromUtf8("В файле типов микросхем %1 не приняты записи:\n"
                                "строка 7: size 3000: нужна степень двойки от 128 до 262144\n"
                                "строка 10: like = AT24C03: нет такого типа микросхемы")
                  .arg(file));
    const QList<QAction*> actions = f.ChipSelect1->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_TRUE(actions[actions.size() - 3]->isSeparator());
    EXPECT_EQ(actions[actions.size() - 2]->text(), QStringLiteral("24LC32A"));
    EXPECT_EQ(actions.back()->text(), QStringLiteral("M24C02"));
    actions.back()->trigger();
    EXPECT_EQ(CheckedChips(f), QStringList{QStringLiteral("M24C02")});
    EXPECT_EQ(f.CurrentChip.ChipName, "M24C02");
    EXPECT_EQ(f.CurrentChip.PageSize, 16);
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("M24C02"));
    EXPECT_EQ(f.Pages.ActivePage().Length(), PageLength(256));

    StartOptions options; // --chip knows the file's kinds too
    options.Chip = QStringLiteral("24lc32a");
    form.reset();
    form = std::make_unique<TForm1>(prompts, options.Chip);
    EXPECT_EQ(ApplyStartOptions(*form, options), QString());
    EXPECT_EQ(form->CurrentChip.ChipName, "24LC32A");
    EXPECT_EQ(form->CurrentChip.ChipSize, 4096);
}

} // namespace
} // namespace kestrin::test
