// Chip, Production run...: the main window's side of the production dialog. The dialog holds
// the settings and the run; the window gives it the page, the chip, the write settings of the
// Chip menu and the link, and words what the core's run reports.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <span>

#include "Messages.h"
#include "ProductionDialog.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "dump/PageEdit.h"
#include "transfer/DocumentTransfer.h"

namespace kestrin {

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message, then the file's name and the reason, each on a line of its own.
QString WithFile(const QString& text, const std::string& fileName, const std::string& reason) {
    QString shown = text + QLatin1Char('\n') + Utf8(fileName);
    if (!reason.empty()) {
        shown += QLatin1Char('\n') + Utf8(reason);
    }
    return shown;
}

QString StampFaultText(StampFault fault, const Stamps& stamps) {
    switch (fault) {
    case StampFault::None:
        return {};
    case StampFault::SerialLength: {
        const SerialStamp& serial = *stamps.Serial;
        return msg::Tr(msg::StampSerialLength)
            .arg(serial.Length)
            .arg(Utf8(SerialFormatName(serial.Format)))
            .arg(MaxSerialLength(serial.Format));
    }
    case StampFault::SerialPastChip:
        return msg::Tr(msg::StampSerialPastChip);
    case StampFault::ChecksumPastChip:
        return msg::Tr(msg::StampChecksumPastChip);
    case StampFault::ChecksumRangeReversed:
        return msg::Tr(msg::StampChecksumRangeReversed);
    case StampFault::ChecksumRangePastChip:
        return msg::Tr(msg::StampChecksumRangePastChip);
    case StampFault::ChecksumInsideRange:
        return msg::Tr(msg::StampChecksumInsideRange);
    case StampFault::ChecksumOverSerial:
        return msg::Tr(msg::StampChecksumOverSerial);
    case StampFault::OutsideWrite:
        return msg::Tr(msg::StampOutsideWrite);
    case StampFault::ChecksumOverUnwritten:
        return msg::Tr(msg::StampChecksumOverUnwritten);
    }
    return {};
}

QString CounterFaultText(CounterFault fault) {
    switch (fault) {
    case CounterFault::None:
    case CounterFault::CannotOpen:
        break;
    case CounterFault::InUse:
        return msg::Tr(msg::CounterInUse);
    case CounterFault::NotANumber:
        return msg::Tr(msg::CounterNotANumber);
    }
    return msg::Tr(msg::CounterCannotOpen);
}

// Why the run of these settings did not start, or its round wrote nothing.
QString RefusalText(const RunRefused& refused, const ProductionSettings& settings) {
    const std::string counter = settings.Serials.CounterFile.value_or(std::string());
    switch (refused.Kind) {
    case RunRefusal::None:
        break;
    case RunRefusal::Range:
        // The window's runs write the whole chip: not expected, but told if it comes.
        return msg::Tr(msg::BadRange);
    case RunRefusal::Stamp:
        return StampFaultText(refused.Stamp, settings.Stamp);
    case RunRefusal::SerialDoesNotFit:
        return msg::Tr(msg::SerialDoesNotFit).arg(refused.Number.value_or(0));
    case RunRefusal::SerialsRunOut:
        return msg::Tr(msg::SerialsRunOut);
    case RunRefusal::Counter:
        return WithFile(CounterFaultText(refused.Counter), counter, refused.Detail);
    case RunRefusal::CounterNotAdvanced:
        return WithFile(msg::Tr(msg::CounterNotAdvanced), counter, refused.Detail);
    case RunRefusal::StartLogged:
        return WithFile(msg::Tr(msg::ProductionStartLogged)
                            .arg(settings.Serials.Start)
                            .arg(refused.Number.value_or(0)),
                        settings.LogFile, {});
    case RunRefusal::Log:
        return WithFile(msg::Tr(msg::LogCannotOpen), settings.LogFile, refused.Detail);
    }
    return {};
}

} // namespace

void TForm1::ProductionRun1Click() {
    if (ProductionBox == nullptr) {
        ProductionBox = new ProductionDialog(Ui, this);
        ProductionBox->SetValues(Remembered.Production());
        connect(ProductionBox, &ProductionDialog::WriteNextClicked, this, &TForm1::WriteNextChip);
        // Closed: the settings as they stand, the start past the last number used.
        connect(ProductionBox, &QDialog::finished, this,
                [this] { Remembered.SetProduction(ProductionBox->Values()); });
    }
    // Modal to this window, returning at once.
    ProductionBox->open();
    ProductionBox->WriteNext->setFocus();
}

void TForm1::WriteNextChip() {
    if (ProductionBox == nullptr) {
        return;
    }
    ProductionDialog& box = *ProductionBox;
    if (!OpenProductionLink() || (box.Run() == nullptr && !StartProductionRun(box))) {
        return;
    }
    const std::unique_ptr<I2cBus> bus = OpenJobBus(&box);
    if (bus == nullptr) {
        return;
    }
    const RoundOutcome round = WriteProductionRound(box, *bus);
    if (round.Refused || round.Chips.empty()) {
        TellRoundRefused(box, round);
        return;
    }
    ReportProductionChip(box, round.Chips.front());
    // The progress window gave the activation to this window: Enter goes to the dialog again.
    box.raise();
    box.activateWindow();
}

void TForm1::TellProduction(const QString& text) {
    Ui.Message(ProductionBox, text, msg::Tr(msg::CaptionError));
}

bool TForm1::OpenProductionLink() {
    // A link closed after a failed chip (or never opened) is opened on the window's port as
    // Connect opens it: the operator puts in the next chip and presses Enter again.
    if (!Connected()) {
        ConnectBridge();
    }
    return Connected(); // ConnectBridge told why not
}

ProductionSettings TForm1::ProductionSettingsOf(const ProductionChoices& choices) const {
    // The write as Write Chip would run it; the page is not touched: each chip gets a stamped
    // copy of its bytes.
    ProductionSettings settings;
    settings.Stamp = choices.Stamp;
    settings.Job = MenuWriteJob();
    settings.Serials = choices.Serials;
    settings.LogFile = choices.LogFile;
    // A start typed in (or remembered) never repeats a number the chosen log records.
    settings.StartAfterLog = true;
    return settings;
}

bool TForm1::StartProductionRun(ProductionDialog& box) {
    const ChoicesRead read = box.ReadChoices();
    if (!read.Choices) {
        TellProduction(read.Problem);
        if (read.Field != nullptr) {
            read.Field->setFocus();
        }
        return false;
    }
    const ProductionSettings settings = ProductionSettingsOf(*read.Choices);
    ProductionStart started =
        ProductionRun::Start(CurrentChip, PageBytes(Pages.ActivePage(), CurrentChip.ChipSize),
                             settings, TheSystemClock());
    if (started.Refused) {
        TellProduction(RefusalText(started.Refused, settings));
        if (started.Refused.Kind == RunRefusal::StartLogged) {
            box.SerialStart->setFocus();
        }
        return false;
    }
    box.StartRun(std::move(started.Run));
    return true;
}

RoundOutcome TForm1::WriteProductionRound(ProductionDialog& box, I2cBus& bus) {
    BeginTransfer(msg::WritePhase);
    Station station{ComboBox1->currentText().toStdString(), &bus, TransferEvents()};
    // Remembered as soon as the number is taken, before the chip is written: a program ended
    // during the write still goes on after it.
    RoundOutcome round = box.Run()->Round(std::span<Station>(&station, 1), [this, &box] {
        box.ShowTaken();
        Remembered.SetProduction(box.Values());
    });
    // The chip now holds the stamped image, which no page is.
    if (!round.Chips.empty() && round.Chips.front().Job.Began) {
        ChipChanged(Pages, JobRange(CurrentChip, box.Run()->Settings().Job), {});
    }
    return round;
}

void TForm1::TellRoundRefused(ProductionDialog& box, const RoundOutcome& round) {
    FreeLBar();
    const ProductionRun& run = *box.Run();
    const QString refused = RefusalText(round.Refused, run.Settings());
    // Refused before the first chip: the settings can still be mended; a counter file that
    // cannot be advanced ends the run.
    if (run.ChipsTried() == 0 || round.Refused.Kind == RunRefusal::CounterNotAdvanced) {
        box.EndRun();
    }
    TellProduction(refused);
}

void TForm1::ReportProductionChip(ProductionDialog& box, const ChipReport& chip) {
    // The settings were remembered when the chip's number was taken (WriteProductionRound).
    box.ShowChip(chip);
    // As after Write Chip: the progress window stays up while the box is shown, then a link in
    // doubt is closed.
    if (chip.Job.Result != TransferResult::Done && chip.Job.Result != TransferResult::Cancelled) {
        TellProduction(JobFailureText(chip.Job));
    }
    FreeLBar();
    if (chip.Job.LinkInDoubt()) {
        DisconnectBridge();
    }
    if (!chip.LogStatus.Ok()) {
        TellProduction(WithFile(msg::Tr(msg::LogRowNotWritten).arg(chip.ChipNumber),
                                box.Run()->Settings().LogFile, chip.LogStatus.ErrorText));
    }
}

} // namespace kestrin
