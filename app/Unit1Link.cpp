// The bridge link and the chip transfers of the main window: Connect, Disconnect, a change of
// the port text, Read Chip and Write Chip, and how a chip job ended.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "BusText.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "bridge/PortNames.h"
#include "bridge/PosixSerialPort.h"
#include "chips/BusAddress.h"
#include "chips/SmallerChip.h"
#include "i2c/I2cPorts.h"
#include "i2c/LinuxI2cBus.h"
#include "transfer/DocumentTransfer.h"

namespace kestrin {

// Connects and disconnects the programmer and runs chip reads and writes, over either a serial
// bridge or an I2C adapter. A chip job first asks any question about the page, then BeginTransfer
// creates LBar, RunJob opens the bus and runs the job, and the returned outcome is turned into a
// message box. LBar has to exist before RunJob, because TransferEvents hands the job callbacks and
// a cancel flag that live in it. ConnectedAdapter is the shared mark of an adapter link: when set,
// it supplies the port name for failure texts and changes how an all-blank read is explained.
std::unique_ptr<BridgeLink> TForm1::SerialLink() {
    return std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), TheSystemClock());
}

void TForm1::BindLinkHandlers() {
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    // Every change of the text: a choice from the list or a typed character.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TForm1::ComboBox1Change);
}

void TForm1::Button3Click() {
    ConnectBridge();
}

void TForm1::Button4Click() {
    DisconnectBridge();
}

// The open link belongs to the name the box held before. RunJob and the messages read the box
// again later, so keeping the link would pair it with a different port name.
void TForm1::ComboBox1Change() {
    if (Connected()) {
        DisconnectBridge();
    }
}

void TForm1::ConnectBridge() {
    // Port names are file names here: UTF-8.
    const std::string portName = ComboBox1->currentText().toStdString();
    // A name that looks like an I2C device but yields no path falls through to the serial attempt
    // below, which then reports the failure.
    if (const std::optional<std::string> adapter =
            IsI2cDevice(portName) ? PortPathFor(portName) : std::nullopt) {
        ConnectAdapter(*adapter);
        return;
    }
    // SetConnectedButtons is passed in rather than called after the result: the SetupFrameFailed
    // case counts on the buttons having been switched by then.
    const ConnectResult result = Link->ConnectBridge(portName, [this] { SetConnectedButtons(); });
    switch (result) {
    case ConnectResult::Connected:
        LinkConnected();
        return;
    case ConnectResult::OpenFailed:
        ShowPortError(msg::PortOpenFailed);
        return;
    case ConnectResult::GetSettingsFailed:
        ShowPortError(msg::PortGetStateFailed);
        return;
    case ConnectResult::SetSettingsFailed:
        ShowPortError(msg::PortSetStateFailed);
        return;
    case ConnectResult::SetupFrameFailed:
        // The buttons are connected while the box is up; closing the link switches them back.
        ShowError(msg::BridgeSetupFailed);
        DisconnectBridge();
        return;
    }
}

void TForm1::DisconnectBridge() {
    Link->DisconnectBridge();
    // Noted before the reset, because ShowStatus may run only once ConnectedAdapter is empty;
    // otherwise the status line would name the adapter again.
    const bool adapter = ConnectedAdapter.has_value();
    ConnectedAdapter.reset();
    SetDisconnectedButtons();
    if (adapter) {
        ShowStatus(); // the status line named it
    }
}

void TForm1::Button1Click() {
    ReadChipJob(std::nullopt);
}

// Reads the given range into the active page, or the whole chip when there is no range. The
// question about unsaved edits comes before the progress window, so a refusal leaves nothing to
// tidy up.
void TForm1::ReadChipJob(std::optional<ByteRange> range) {
    if (!MayDropEdits(EditsAt::ActivePage)) {
        return;
    }
    BeginTransfer(msg::ReadPhase);
    // A complete read of the whole chip makes the page the chip's: no edits of it are at stake
    // then. Any other read that brought bytes leaves a mixture with edits at stake.
    ChipJob job = JobOf(JobKind::Read);
    job.Range = range;
    const std::optional<JobOutcome> ran = RunJob(job);
    // No outcome means the bus did not open. RunJob has freed the progress window by then, so
    // there is nothing left to finish.
    if (!ran) {
        return;
    }
    const JobOutcome& outcome = *ran;
    ShowStatus();
    ActiveView()->EnsureCaretVisible();
    QString note;
    // Bytes that arrived before a cancel or failure are already on the page, so the note says
    // which stretch is new. A read that is Done goes on to the blank test instead.
    if (const std::optional<ChipBytes> read = BytesFromChip(CurrentChip, job, outcome);
        read && outcome.Result != TransferResult::Done) {
        note = msg::Tr(msg::ReadPartly).arg(AddressOf(read->First), AddressOf(read->Last));
    } else if (outcome.Result == TransferResult::Done &&
               ReadAllBlank(Pages.ActivePage(), JobRange(CurrentChip, job))) {
        // An adapter heard the chip answer: it is blank. The bridge cannot tell it from none.
        const std::optional<std::uint8_t> bus = BusAddressOf(CurrentChip);
        // Without an adapter, the text names the bus address if the chip has one, in two hex
        // digits: 80 appears as 50.
        note = ConnectedAdapter ? msg::Tr(msg::ChipBlank)
               : bus            ? msg::Tr(msg::ReadAllFF).arg(HexDigits(*bus, 2))
                                : msg::Tr(msg::ReadAllFFNoAddress);
    }
    FinishTransfer(outcome, msg::ReadDone, note);
    // Only a complete read of the whole chip is examined. After a partial range the rest of the
    // page did not come from this read, so a repeating pattern in it would say nothing about the
    // chip.
    if (outcome.Result == TransferResult::Done && !range) {
        WarnIfSmallerChip();
    }
}

void TForm1::WarnIfSmallerChip() {
    const std::optional<SmallerChipGuess> guess =
        GuessSmallerChip(CurrentChip, PageBytes(Pages.ActivePage(), CurrentChip.ChipSize));
    if (!guess) {
        return;
    }
    QStringList kinds;
    for (const ChipParams* kind : guess->Kinds) {
        // The length is passed along, so the conversion does not depend on a terminating zero
        // after the name.
        kinds << QString::fromLatin1(kind->ChipName.data(),
                                     static_cast<int>(kind->ChipName.size()));
    }
    Ui.Message(this,
               msg::Tr(msg::ReadLooksSmaller)
                   .arg(guess->Period)
                   .arg(kinds.join(QStringLiteral(", ")))
                   .arg(QString::fromLatin1(CurrentChip.ChipName.data(),
                                            static_cast<int>(CurrentChip.ChipName.size()))),
               msg::Tr(msg::CaptionWarning));
}

void TForm1::Button2Click() {
    WriteChipJob(std::nullopt);
}

void TForm1::WriteChipJob(std::optional<ByteRange> range) {
    // A blank page nobody filled would only erase the chip.
    if (Pages.ActiveDocument().Untouched() &&
        !Ui.ConfirmCancelFirst(
            this,
            msg::Tr(msg::WriteUntouchedQuestion)
                .arg(QString::fromLatin1(CurrentChip.ChipName), ComboBox1->currentText()),
            msg::Tr(msg::CaptionNone))) {
        return;
    }
    BeginTransfer(msg::WritePhase);
    // The bridge never says whether the chip took a byte: only reading it back does. The page's
    // edits count as kept only when the chip read back matches it.
    ChipJob job = MenuWriteJob();
    // The range is set after the menu options are collected, so a partial write follows the same
    // mode, verify and changes-only settings as a full one.
    job.Range = range;
    const std::optional<JobOutcome> ran = RunJob(job);
    if (!ran) {
        return;
    }
    const JobOutcome& written = *ran;
    ShowStatus();
    if (written.Result != TransferResult::Done) {
        // The null text is allowed here because FinishTransfer uses it only for Done, which has
        // just been ruled out.
        FinishTransfer(written, nullptr);
        return;
    }
    // Done says the transfer ran to its end, not that the chip matches. Differences found on
    // reading back replace the success message.
    if (!written.Differences.empty()) {
        ShowDifferences(written.Differences);
        return;
    }
    FreeLBar();
    QString text = msg::Tr(msg::WriteDone);
    if (job.ChangedOnly) {
        // Written counts in the unit of the write mode: a value of 3 is reported as three pages in
        // Page mode and three bytes in Byte mode.
        const char* count = job.Mode == WriteMode::Page ? msg::PagesWritten : msg::BytesWritten;
        text += QLatin1Char('\n') + msg::Tr(count).arg(written.Written);
    }
    text +=
        QLatin1Char('\n') + msg::Tr(written.Checked ? msg::WriteVerified : msg::WriteNotVerified);
    Ui.Message(this, text, msg::Tr(msg::CaptionOk));
}

ChipJob TForm1::MenuWriteJob() const {
    ChipJob job = JobOf(JobKind::Write, CheckedWriteMode(), VerifyAfterWrite1->isChecked());
    job.ChangedOnly = WriteChangesOnly1->isChecked();
    return job;
}

WriteMode TForm1::CheckedWriteMode() const {
    return CheckBox2->isChecked() ? WriteMode::Page : WriteMode::Byte;
}

// Must run before RunJob. A non-null LBar also marks an operation under way, which keeps
// CheckLinkHangUp from closing the link in the middle of it.
void TForm1::BeginTransfer(const char* phase) {
    LBar = std::make_unique<TLBar>(true, Link->TheClock());
    LBar->SetPhase(msg::Tr(phase));
    LBar->ShowNow();
}

namespace {
const char* PhaseCaption(JobPhase phase) {
    switch (phase) {
    case JobPhase::Read:
        return msg::ReadPhase;
    case JobPhase::Write:
        return msg::WritePhase;
    case JobPhase::Erase:
        return msg::ErasePhase;
    case JobPhase::Verify:
        return msg::VerifyPhase;
    case JobPhase::BlankCheck:
        return msg::BlankPhase;
    }
    return msg::ReadPhase;
}
} // namespace

JobEvents TForm1::TransferEvents() {
    JobEvents events;
    // This points into LBar, so the window must not be freed until the job has returned.
    events.Cancel = &LBar->CancelRequest();
    events.Progress = [this](int position) {
        LBar->SetPosition(position);
        ShowJobPercent(position);
    };
    events.BytesDone = [this](std::int32_t done) { LBar->SetBytesDone(done); };
    events.PhaseBegins = [this](JobPhase phase, std::int32_t bytes) {
        LBar->BeginPhase(msg::Tr(PhaseCaption(phase)), bytes);
        // Each phase counts from zero again; without this, a verify after a finished write would
        // start out showing 100.
        ShowJobPercent(0);
    };
    return events;
}

// Returns nothing only when no bus could be opened; a job that fails still returns an outcome. The
// bus is owned here and is destroyed on return, before the caller shows its result.
std::optional<JobOutcome> TForm1::RunJob(const ChipJob& job) {
    const std::unique_ptr<I2cBus> bus = OpenJobBus(this);
    if (bus == nullptr) {
        FreeLBar();
        return std::nullopt;
    }
    // Port names are file names here: UTF-8.
    return RunPagesJob(*bus, CurrentChip, Pages, job, TransferEvents(),
                       ComboBox1->currentText().toStdString());
}

namespace {
const char* RefusalReason(BusRefusal why) {
    switch (why) {
    case BusRefusal::NoPlainI2c:
        return msg::RefusedNoPlainI2c;
    case BusRefusal::TwoAddressBytes:
        return msg::RefusedTwoAddressBytes;
    case BusRefusal::NoWordAddress:
        return msg::RefusedNoWordAddress;
    case BusRefusal::TooLong:
        return msg::RefusedTooLong;
    case BusRefusal::None:
    case BusRefusal::CannotProbe:
        break;
    }
    return msg::RefusedCannotProbe;
}
} // namespace

// Builds the text for outcomes that are failures. Done and Cancelled give an empty string, since
// FinishTransfer words those itself.
QString TForm1::JobFailureText(const JobOutcome& outcome) const {
    const QString stopped = AddressOf(outcome.StoppedAt);
    const QString port =
        ConnectedAdapter ? QString::fromStdString(*ConnectedAdapter) : ComboBox1->currentText();
    const QString device = BusAddressText(outcome.Device);
    switch (outcome.Result) {
    case TransferResult::Done:
    case TransferResult::Cancelled:
        break;
    case TransferResult::SendFailed:
        return msg::Tr(msg::SendFailed) + QLatin1Char('\n') +
               msg::Tr(msg::TransferStoppedAt).arg(stopped);
    case TransferResult::ReceiveFailed:
    case TransferResult::TrailingReply:
        return msg::Tr(msg::ReceiveFailed) + QLatin1Char('\n') +
               msg::Tr(msg::TransferStoppedAt).arg(stopped);
    case TransferResult::NoChip:
        // Both values go into one arg call, so a percent sequence inside a typed port name is not
        // filled in as a placeholder, as it could be with chained calls.
        return msg::Tr(msg::JobNoChip).arg(port, device);
    case TransferResult::NotAcknowledged: {
        // Erasing counts as writing, and the remaining phases as reading. A chip that stops
        // answering during the verify after a write therefore gets the read message.
        const bool writing = outcome.Phase == JobPhase::Write || outcome.Phase == JobPhase::Erase;
        return msg::Tr(writing ? msg::JobWriteNotAcknowledged : msg::JobReadNotAcknowledged)
            .arg(port, device, stopped);
    }
    case TransferResult::Held: {
        const DriverHold& hold = outcome.Bus.Holder;
        const QString client = QString::fromStdString(
            HoldingDevice(hold, ConnectedAdapter.value_or(std::string()), outcome.Device));
        return hold.Driver.empty()
                   ? msg::Tr(msg::JobHeldUnnamed).arg(port, device, client)
                   : msg::Tr(msg::JobHeld)
                         .arg(port, device, QString::fromStdString(hold.Driver), client);
    }
    case TransferResult::Refused:
        return msg::Tr(msg::JobRefused)
            .arg(port, QString::fromLatin1(CurrentChip.ChipName),
                 msg::Tr(RefusalReason(outcome.Bus.Why)));
    case TransferResult::BusFailed:
        return msg::Tr(msg::JobBusFailed)
            .arg(port, device, stopped, SystemReason(outcome.Bus.Errno));
    }
    return {};
}

// Ends a job with one message box, adding the note on its own line when there is one. doneText is
// needed only for Done.
void TForm1::FinishTransfer(const JobOutcome& outcome, const char* doneText, const QString& note) {
    const auto withNote = [&note](QString text) {
        return note.isEmpty() ? text : text + QLatin1Char('\n') + note;
    };
    switch (outcome.Result) {
    case TransferResult::Done:
        FreeLBar();
        Ui.Message(this, withNote(msg::Tr(doneText)), msg::Tr(msg::CaptionOk));
        return;
    case TransferResult::Cancelled:
        FreeLBar();
        Ui.Message(this, withNote(msg::Tr(msg::Cancelled).arg(AddressOf(outcome.StoppedAt))),
                   msg::Tr(msg::CaptionOk));
        return;
    default:
        break;
    }
    // The progress window stays up while the box is shown. A link in doubt is closed after it;
    // a chip that did not answer leaves the port as usable as before.
    Ui.Message(this, withNote(JobFailureText(outcome)), msg::Tr(msg::CaptionError));
    // Freed only after the box closes: while LBar is set, the idle link watch stays quiet and
    // cannot put its own lost-link message on top of this one.
    FreeLBar();
    if (outcome.LinkInDoubt()) {
        DisconnectBridge();
    }
}

} // namespace kestrin
