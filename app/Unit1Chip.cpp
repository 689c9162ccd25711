// The "Chip" menu of the main window: Verify, and whether Write Chip verifies what it wrote.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"

namespace kestrin {

namespace {
constexpr int AddressDigits = 4;
constexpr int ByteDigits = 2;
} // namespace

QString TForm1::HexDigits(std::int32_t value, int digits) {
    return QString::number(static_cast<std::uint32_t>(value), 16)
        .toUpper()
        .rightJustified(digits, QLatin1Char('0'));
}

void TForm1::BuildChipMenu() {
    Chip1 = menuBar()->addMenu(QStringLiteral("Chip"));
    Verify1 = Chip1->addAction(QStringLiteral("Verify"));
    Verify1->setObjectName(QStringLiteral("Verify1"));
    Verify1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Verify1->setEnabled(false);
    connect(Verify1, &QAction::triggered, this, &TForm1::Verify1Click);
    VerifyAfterWrite1 = Chip1->addAction(QStringLiteral("Verify after write"));
    VerifyAfterWrite1->setObjectName(QStringLiteral("VerifyAfterWrite1"));
    VerifyAfterWrite1->setCheckable(true);
    VerifyAfterWrite1->setChecked(true);
}

void TForm1::Verify1Click() {
    if (!Link->IsOpen()) {
        return;
    }
    BeginTransfer(msg::VerifyPhase);
    VerifyBehindLBar(msg::VerifyEqual);
}

void TForm1::VerifyBehindLBar(const char* equalText) {
    PageText& page = Pages.ActivePage();
    TransferControl control = LBarControl();
    const CompareResult compared =
        VerifyChip(*Link, CurrentChip, page, LBarProgress(), &control);
    if (compared.Result != TransferResult::Done) {
        FinishTransfer(compared.Result, control.StoppedAt, nullptr);
        return;
    }
    page.ClearMarks();
    for (const ByteDifference& d : compared.Differences) {
        page.MarkByte(d.Address);
    }
    if (compared.Differences.empty()) {
        FinishTransfer(TransferResult::Done, control.StoppedAt, equalText);
        return;
    }
    FreeLBar();
    const ByteDifference& first = compared.Differences.front();
    Ui.Message(this,
               QString::fromUtf8(msg::VerifyDiffers)
                   .arg(compared.Differences.size())
                   .arg(HexDigits(first.Address, AddressDigits))
                   .arg(HexDigits(first.Expected, ByteDigits))
                   .arg(HexDigits(first.Read, ByteDigits)),
               QString::fromLatin1(msg::CaptionError));
}

} // namespace kestrin
