// The bridge link and the chip transfers of the main window: Connect, Disconnect, a change of
// the port text, Read Chip and Write Chip.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "bridge/PosixSerialPort.h"
#include "chips/SmallerChip.h"
#include "transfer/DocumentTransfer.h"

namespace kestrin {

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

void TForm1::ComboBox1Change() {
    if (Link->IsOpen()) {
        DisconnectBridge();
    }
}

void TForm1::ConnectBridge() {
    // Port names are file names here: UTF-8.
    const std::string portName = ComboBox1->currentText().toStdString();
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
    SetDisconnectedButtons();
}

void TForm1::Button1Click() {
    if (!MayDropEdits(EditsAt::ActivePage)) {
        return;
    }
    BeginTransfer(msg::ReadPhase);
    TransferControl control = LBarControl();
    // A complete read makes the page match the chip: no edits of it are at stake then.
    const TransferResult result =
        ReadChipIntoDocument(*Link, CurrentChip, Pages.ActiveDocument(), LBarProgress(), &control);
    ShowStatus();
    FinishTransfer(result, control.StoppedAt, msg::ReadDone);
    if (result == TransferResult::Done) {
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
        kinds << QString::fromLatin1(kind->ChipName.data(),
                                     static_cast<int>(kind->ChipName.size()));
    }
    Ui.Message(this,
               QString::fromUtf8(msg::ReadLooksSmaller)
                   .arg(guess->Period)
                   .arg(kinds.join(QStringLiteral(", ")))
                   .arg(QString::fromLatin1(CurrentChip.ChipName.data(),
                                            static_cast<int>(CurrentChip.ChipName.size()))),
               QString::fromLatin1(msg::CaptionWarning));
}

void TForm1::Button2Click() {
    BeginTransfer(msg::WritePhase);
    TransferControl control = LBarControl();
    // The write reads the page byte by byte through the caret: the caret is put back after it.
    const std::int32_t caret = Pages.ActivePage().SelStart();
    // The bridge never says whether the chip took a byte: only reading it back does. The page's
    // edits count as kept only when the chip read back matches it.
    const DocumentWrite written = WriteChipFromDocument(
        *Link, CurrentChip, Pages.ActiveDocument(), CheckedWriteMode(),
        VerifyAfterWrite1->isChecked(), LBarProgress(),
        [this] {
            LBar->SetPhase(QString::fromUtf8(msg::VerifyPhase));
            LBar->SetPosition(0);
        },
        &control);
    Pages.ActivePage().SetSelStart(caret);
    ShowStatus();
    if (written.Result != TransferResult::Done) {
        FinishTransfer(written.Result, control.StoppedAt, nullptr);
        return;
    }
    if (!written.Differences.empty()) {
        ShowDifferences(written.Differences);
        return;
    }
    FreeLBar();
    Ui.Message(this,
               QString::fromUtf8(msg::WriteDone) + QLatin1Char('\n') +
                   QString::fromUtf8(written.Verified ? msg::WriteVerified : msg::WriteNotVerified),
               QString::fromLatin1(msg::CaptionOk));
}

WriteMode TForm1::CheckedWriteMode() const {
    return CheckBox2->isChecked() ? WriteMode::Page : WriteMode::Byte;
}

void TForm1::BeginTransfer(const char* phase) {
    LBar = std::make_unique<TLBar>(true);
    LBar->SetPhase(QString::fromUtf8(phase));
    LBar->ShowNow();
    Link->SetReadAhead(CheckedReadAhead());
    Link->DiscardStaleInput();
}

TransferProgress TForm1::LBarProgress() {
    return [this](int position) { LBar->SetPosition(position); };
}

TransferControl TForm1::LBarControl() {
    return {&LBar->CancelRequest(), 0};
}

void TForm1::FinishTransfer(TransferResult result, std::int32_t stoppedAt, const char* doneText) {
    switch (result) {
    case TransferResult::Done:
        FreeLBar();
        Ui.Message(this, QString::fromUtf8(doneText), QString::fromLatin1(msg::CaptionOk));
        return;
    case TransferResult::Cancelled:
        FreeLBar();
        Ui.Message(this, QString::fromUtf8(msg::Cancelled).arg(AddressOf(stoppedAt)),
                   QString::fromLatin1(msg::CaptionOk));
        return;
    case TransferResult::SendFailed:
        // The progress window stays up while the box is shown.
        ShowError(msg::SendFailed);
        break;
    case TransferResult::ReceiveFailed:
    case TransferResult::TrailingReply:
        ShowError(msg::ReceiveFailed);
        break;
    }
    FreeLBar();
    DisconnectBridge();
}

} // namespace kestrin
