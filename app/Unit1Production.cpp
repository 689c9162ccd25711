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
    }
    return {};
}

QString CounterFaultText(const SerialNumbers& serials) {
    const char* text = msg::CounterCannotOpen;
    switch (serials.Fault()) {
    case CounterFault::None:
    case CounterFault::CannotOpen:
        break;
    case CounterFault::InUse:
        text = msg::CounterInUse;
        break;
    case CounterFault::NotANumber:
        text = msg::CounterNotANumber;
        break;
    }
    return WithFile(msg::Tr(text), serials.FileName(), serials.FaultDetail());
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

std::unique_ptr<ProductionRun> TForm1::BuildProductionRun(ProductionDialog& box) {
    const auto tell = [this, &box](const QString& text) {
        Ui.Message(&box, text, msg::Tr(msg::CaptionError));
    };
    const ChoicesRead read = box.ReadChoices();
    if (!read.Choices) {
        tell(read.Problem);
        if (read.Field != nullptr) {
            read.Field->setFocus();
        }
        return nullptr;
    }
    const ProductionChoices& choices = *read.Choices;
    // The write as Write Chip would run it.
    ProductionSettings settings;
    settings.Stamp = choices.Stamp;
    settings.Job = MenuWriteJob();
    settings.Job.ReadAhead = CheckedReadAhead();
    settings.LogFile = choices.LogFile;
    const StampFault fault =
        CheckStamps(settings.Stamp, CurrentChip.ChipSize, JobRange(CurrentChip, settings.Job));
    if (fault != StampFault::None) {
        tell(StampFaultText(fault, settings.Stamp));
        return nullptr;
    }
    std::optional<SerialNumbers> serials;
    if (settings.Stamp.Serial && choices.CounterFile) {
        if (!settings.Job.Check) {
            tell(msg::Tr(msg::ProductionCounterNeedsVerify));
            return nullptr;
        }
        serials.emplace(*choices.CounterFile, choices.Step);
        if (serials->Fault() != CounterFault::None) {
            tell(CounterFaultText(*serials));
            return nullptr;
        }
    } else if (settings.Stamp.Serial) {
        serials.emplace(choices.Start, choices.Step);
    }
    // The page is not touched: each chip gets a stamped copy of its bytes.
    auto run = std::make_unique<ProductionRun>(
        CurrentChip, PageBytes(Pages.ActivePage(), CurrentChip.ChipSize), std::move(settings),
        std::move(serials), TheSystemClock());
    if (!run->Settings().LogFile.empty()) {
        const FileStatus opened = run->OpenLog();
        if (!opened.Ok()) {
            tell(WithFile(msg::Tr(msg::LogCannotOpen), run->Settings().LogFile, opened.ErrorText));
            return nullptr;
        }
    }
    return run;
}

void TForm1::WriteNextChip() {
    if (ProductionBox == nullptr) {
        return;
    }
    ProductionDialog& box = *ProductionBox;
    const auto tell = [this, &box](const QString& text) {
        Ui.Message(&box, text, msg::Tr(msg::CaptionError));
    };
    // A link closed after a failed chip (or never opened) is opened on the window's port as
    // Connect opens it: the operator puts in the next chip and presses Enter again.
    if (!Link->IsOpen()) {
        ConnectBridge();
        if (!Link->IsOpen()) {
            return; // ConnectBridge told why
        }
    }
    if (box.Run() == nullptr) {
        std::unique_ptr<ProductionRun> run = BuildProductionRun(box);
        if (!run) {
            return;
        }
        box.StartRun(std::move(run));
    }
    ProductionRun& run = *box.Run();
    BeginTransfer(msg::WritePhase);
    Station station{ComboBox1->currentText().toStdString(), Link.get(), TransferEvents()};
    const RoundOutcome round = run.Round(std::span<Station>(&station, 1));
    if (round.RangeRefused || round.StampRefused != StampFault::None || round.SerialRefused ||
        round.Chips.empty()) {
        FreeLBar();
        QString refused = msg::Tr(msg::SerialsRunOut);
        if (round.RangeRefused) {
            // The window's runs write the whole chip: not expected, but told if it comes.
            refused = msg::Tr(msg::BadRange);
        } else if (round.StampRefused != StampFault::None) {
            refused = StampFaultText(round.StampRefused, run.Settings().Stamp);
        } else if (round.UnfitNumber) {
            refused = msg::Tr(msg::SerialDoesNotFit).arg(*round.UnfitNumber);
        }
        // Refused before the first chip: the settings can still be mended.
        if (run.ChipsTried() == 0) {
            box.EndRun();
        }
        tell(refused);
        return;
    }
    const ChipReport& chip = round.Chips.front();
    box.ShowChip(chip);
    // After every chip, so that a program ended with the dialog open still goes on after the
    // last number used.
    Remembered.SetProduction(box.Values());
    if (chip.Job.LinkInDoubt()) {
        // As after Write Chip: the progress window stays up while the box is shown, then the
        // link is closed.
        tell(msg::Tr(chip.Job.Result == TransferResult::SendFailed ? msg::SendFailed
                                                                   : msg::ReceiveFailed));
        FreeLBar();
        DisconnectBridge();
    } else {
        FreeLBar();
    }
    if (!chip.LogStatus.Ok()) {
        tell(WithFile(msg::Tr(msg::LogRowNotWritten).arg(chip.ChipNumber), run.Settings().LogFile,
                      chip.LogStatus.ErrorText));
    }
    if (!chip.CounterStatus.Ok()) {
        const QString text = WithFile(msg::Tr(msg::CounterNotAdvanced).arg(chip.ChipNumber),
                                      run.Serials() ? run.Serials()->FileName() : std::string(),
                                      chip.CounterStatus.ErrorText);
        // The file would give this chip's number again: the run ends here.
        box.EndRun();
        tell(text);
    }
    // The progress window gave the activation to this window: Enter goes to the dialog again.
    box.raise();
    box.activateWindow();
}

} // namespace kestrin
