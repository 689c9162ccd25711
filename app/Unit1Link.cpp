// The bridge link and the chip transfers of the main window: Connect, Disconnect, a change of
// the port text, Read Chip and Write Chip.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QString>

#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "bridge/PosixSerialPort.h"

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
    CreateLBar();
    const TransferResult result = ReadChip(*Link, CurrentChip, Pages.ActivePage(),
                                           [this](int position) { LBar->SetPosition(position); });
    if (result == TransferResult::Done) {
        MarkActivePageClean();
    }
    FinishTransfer(result, msg::ReadDone);
}

void TForm1::Button2Click() {
    CreateLBar();
    const WriteMode mode = CheckBox2->isChecked() ? WriteMode::Page : WriteMode::Byte;
    const TransferResult result = WriteChip(*Link, CurrentChip, Pages.ActivePage(), mode,
                                            [this](int position) { LBar->SetPosition(position); });
    if (result == TransferResult::Done) {
        MarkActivePageClean();
    }
    FinishTransfer(result, msg::WriteDone);
}

void TForm1::FinishTransfer(TransferResult result, const char* doneText) {
    switch (result) {
    case TransferResult::Done:
        FreeLBar();
        Ui.Message(this, QString::fromUtf8(doneText), QString::fromLatin1(msg::CaptionOk));
        return;
    case TransferResult::SendFailed:
        // The progress window stays up while the box is shown.
        ShowError(msg::SendFailed);
        break;
    case TransferResult::ReceiveFailed:
        ShowError(msg::ReceiveFailed);
        break;
    }
    FreeLBar();
    DisconnectBridge();
}

} // namespace kestrin
