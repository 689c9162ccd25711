// The "Chip" menu of the main window: Verify, whether Write Chip verifies what it wrote, how
// many read commands a read keeps in flight, Erase chip and Blank check. Each runs one chip job.
// Production run... is in Unit1Production.cpp.
#include <algorithm>
#include <array>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "chips/BusAddress.h"
#include "dump/AddressText.h"

namespace kestrin {

namespace {
constexpr int ByteDigits = 2;
// The Read-ahead choices. Automatic, the default, finds how many read commands the bridge can
// hold unanswered; the numbers are for those who know.
constexpr std::array<std::int32_t, 5> ReadAheadChoices = {AutomaticReadAhead, StrictReadAhead, 4,
                                                          16, 64};

// Guards the remembered setting: a stored 8, for example, is not on the list and gives false.
bool IsReadAheadChoice(int commands) {
    return std::find(ReadAheadChoices.begin(), ReadAheadChoices.end(), commands) !=
           ReadAheadChoices.end();
}
} // namespace

QString TForm1::HexDigits(std::uint64_t value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString TForm1::AddressOf(std::int32_t address) const {
    return QString::fromStdString(AddressText(address, CurrentChip.ChipSize));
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
    VerifyAfterWrite1->setChecked(Remembered.VerifyAfterWrite(true));
    connect(VerifyAfterWrite1, &QAction::toggled, this,
            [this](bool checked) { Remembered.SetVerifyAfterWrite(checked); });
    WriteChangesOnly1 = Chip1->addAction(QStringLiteral("Write changes only"));
    WriteChangesOnly1->setObjectName(QStringLiteral("WriteChangesOnly1"));
    WriteChangesOnly1->setCheckable(true);
    WriteChangesOnly1->setChecked(Remembered.WriteChangesOnly(false));
    connect(WriteChangesOnly1, &QAction::toggled, this,
            [this](bool checked) { Remembered.SetWriteChangesOnly(checked); });
    BuildReadAheadMenu();
    BuildBusAddressMenu();
    Chip1->addSeparator();
    Erase1 = Chip1->addAction(QStringLiteral("Erase chip"));
    Erase1->setObjectName(QStringLiteral("Erase1"));
    connect(Erase1, &QAction::triggered, this, &TForm1::Erase1Click);
    Blank1 = Chip1->addAction(QStringLiteral("Blank check"));
    Blank1->setObjectName(QStringLiteral("Blank1"));
    connect(Blank1, &QAction::triggered, this, &TForm1::Blank1Click);
    BuildBusItems();
    Chip1->addSeparator();
    ReadSelection1 = Chip1->addAction(QStringLiteral("Read selection"));
    ReadSelection1->setObjectName(QStringLiteral("ReadSelection1"));
    connect(ReadSelection1, &QAction::triggered, this, &TForm1::ReadSelection1Click);
    WriteSelection1 = Chip1->addAction(QStringLiteral("Write selection"));
    WriteSelection1->setObjectName(QStringLiteral("WriteSelection1"));
    connect(WriteSelection1, &QAction::triggered, this, &TForm1::WriteSelection1Click);
    VerifySelection1 = Chip1->addAction(QStringLiteral("Verify selection"));
    VerifySelection1->setObjectName(QStringLiteral("VerifySelection1"));
    connect(VerifySelection1, &QAction::triggered, this, &TForm1::VerifySelection1Click);
    Chip1->addSeparator();
    ProductionRun1 = Chip1->addAction(QStringLiteral("Production run..."));
    ProductionRun1->setObjectName(QStringLiteral("ProductionRun1"));
    connect(ProductionRun1, &QAction::triggered, this, &TForm1::ProductionRun1Click);
    EnableSelectionItems();
    connect(Chip1, &QMenu::aboutToShow, this, &TForm1::EnableSelectionItems);
}

void TForm1::BuildReadAheadMenu() {
    ReadAhead1 = Chip1->addMenu(QStringLiteral("Read-ahead"));
    ReadAhead1->setObjectName(QStringLiteral("ReadAhead1"));
    ReadAheadGroup = new QActionGroup(this);
    const int remembered = Remembered.ReadAhead(AutomaticReadAhead);
    const int chosen = IsReadAheadChoice(remembered) ? remembered : AutomaticReadAhead;
    for (const std::int32_t commands : ReadAheadChoices) {
        QAction* choice =
            ReadAhead1->addAction(commands == AutomaticReadAhead ? QStringLiteral("Automatic")
                                                                 : QString::number(commands));
        choice->setData(commands);
        choice->setCheckable(true);
        choice->setChecked(commands == chosen);
        ReadAheadGroup->addAction(choice);
    }
    connect(ReadAheadGroup, &QActionGroup::triggered, this,
            [this](QAction* choice) { Remembered.SetReadAhead(choice->data().toInt()); });
}

void TForm1::BuildBusAddressMenu() {
    BusAddress1 = Chip1->addMenu(QStringLiteral("Bus address"));
    BusAddress1->setObjectName(QStringLiteral("BusAddress1"));
    BusAddressGroup = new QActionGroup(this);
    connect(BusAddressGroup, &QActionGroup::triggered, this, [this](QAction* choice) {
        const int address = choice->data().toInt();
        if (SetBusAddress(CurrentChip, static_cast<std::uint8_t>(address))) {
            Remembered.SetBusAddress(address);
        }
        ShowStatus(); // the status line names an unusual address
    });
}

// Rebuilds the items for CurrentChip and sets its pins. It needs the group from
// BuildBusAddressMenu and has to run again when another chip is selected, since both the list and
// the pins belong to the chip.
void TForm1::FillBusAddressMenu() {
    // actions() returns a copy of the list, so items can be removed during the loop. Deleting an
    // action also takes it out of the menu.
    for (QAction* old : BusAddressGroup->actions()) {
        BusAddressGroup->removeAction(old);
        delete old;
    }
    const std::vector<std::uint8_t> addresses = BusAddresses(CurrentChip);
    const std::optional<int> remembered = Remembered.BusAddress();
    // The remembered address is tried on this chip first. When there is none, or the chip refuses
    // it, the pins go back to 0 but the setting is left alone, so it applies again on a chip that
    // accepts it.
    if (!remembered || !SetBusAddress(CurrentChip, static_cast<std::uint8_t>(*remembered))) {
        CurrentChip.BusPins = 0; // the kind's default
    }
    const std::optional<std::uint8_t> current = BusAddressOf(CurrentChip);
    // Address 0x50 is shown as "0x50 (0xA0)": the second number is the first shifted left by one
    // bit.
    for (const std::uint8_t address : addresses) {
        // The 7-bit address, and the device-address byte the frames carry.
        QAction* choice = BusAddress1->addAction(QStringLiteral("0x%1 (0x%2)")
                                                     .arg(HexDigits(address, ByteDigits))
                                                     .arg(HexDigits(address << 1, ByteDigits)));
        choice->setData(address);
        choice->setCheckable(true);
        // An empty optional equals no address, so nothing is checked when the chip reports none.
        choice->setChecked(current == address);
        BusAddressGroup->addAction(choice);
    }
    // The X24C01 has no device address.
    BusAddress1->setEnabled(!addresses.empty());
}

std::int32_t TForm1::CheckedReadAhead() const {
    const QAction* checked = ReadAheadGroup->checkedAction();
    return checked != nullptr ? checked->data().toInt() : AutomaticReadAhead;
}

void TForm1::Erase1Click() {
    if (!Connected()) {
        return;
    }
    if (!Ui.ConfirmCancelFirst(
            this,
            msg::Tr(msg::EraseQuestion)
                .arg(QString::fromLatin1(CurrentChip.ChipName), ComboBox1->currentText()),
            msg::Tr(msg::CaptionNone))) {
        return;
    }
    BeginTransfer(msg::ErasePhase);
    if (const std::optional<JobOutcome> erased =
            RunJob(JobOf(JobKind::Erase, CheckedWriteMode(), true))) {
        ShowBlankOutcome(*erased, msg::EraseDone);
    }
}

void TForm1::Blank1Click() {
    if (!Connected()) {
        return;
    }
    BeginTransfer(msg::BlankPhase);
    if (const std::optional<JobOutcome> checked = RunJob(JobOf(JobKind::BlankCheck))) {
        ShowBlankOutcome(*checked, msg::ChipBlank);
    }
}

void TForm1::ShowBlankOutcome(const JobOutcome& outcome, const char* blankText) {
    if (outcome.Result != TransferResult::Done || outcome.Differences.empty()) {
        FinishTransfer(outcome, blankText);
        return;
    }
    FreeLBar();
    const ByteDifference& first = outcome.Differences.front();
    Ui.Message(this,
               msg::Tr(msg::ChipNotBlank)
                   .arg(outcome.Differences.size())
                   .arg(AddressOf(first.Address))
                   .arg(HexDigits(first.Read, ByteDigits)),
               msg::Tr(msg::CaptionError));
}

void TForm1::Verify1Click() {
    if (!Connected()) {
        return;
    }
    VerifyChipJob(std::nullopt);
}

void TForm1::VerifyChipJob(std::optional<ByteRange> range) {
    BeginTransfer(msg::VerifyPhase);
    ChipJob job = JobOf(JobKind::Verify);
    job.Range = range;
    const std::optional<JobOutcome> ran = RunJob(job);
    if (!ran) {
        return;
    }
    const JobOutcome& compared = *ran;
    if (compared.Result != TransferResult::Done || compared.Differences.empty()) {
        FinishTransfer(compared, msg::VerifyEqual);
        return;
    }
    ShowDifferences(compared.Differences);
}

// Both ends belong to the range: a selection of bytes 16 to 31 gives {16, 31}, which is 16 bytes.
std::optional<ByteRange> TForm1::SelectedRange() {
    const std::optional<ByteSelection>& selected = Pages.ActivePage().SelectedBytes();
    if (!selected) {
        return std::nullopt;
    }
    return ByteRange{selected->First(), selected->Last()};
}

void TForm1::EnableSelectionItems() {
    const bool enabled = Connected() && SelectedRange().has_value();
    for (QAction* action : {ReadSelection1, WriteSelection1, VerifySelection1}) {
        action->setEnabled(enabled);
    }
}

void TForm1::ReadSelection1Click() {
    if (const std::optional<ByteRange> range = SelectedRange(); range && Connected()) {
        ReadChipJob(range);
    }
}

void TForm1::WriteSelection1Click() {
    if (const std::optional<ByteRange> range = SelectedRange(); range && Connected()) {
        WriteChipJob(range);
    }
}

void TForm1::VerifySelection1Click() {
    if (const std::optional<ByteRange> range = SelectedRange(); range && Connected()) {
        VerifyChipJob(range);
    }
}

void TForm1::ShowDifferences(const std::vector<ByteDifference>& differences) {
    FreeLBar();
    const ByteDifference& first = differences.front();
    Ui.Message(this,
               msg::Tr(msg::VerifyDiffers)
                   .arg(differences.size())
                   .arg(AddressOf(first.Address))
                   .arg(HexDigits(first.Expected, ByteDigits))
                   .arg(HexDigits(first.Read, ByteDigits)),
               msg::Tr(msg::CaptionError));
}

} // namespace kestrin
