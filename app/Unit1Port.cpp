// The port side of the main window: the port box's text, why a connect failed, what a connect
// leaves behind, and the watch that notices an adapter pulled out while the link is idle.
#include <QLabel>
#include <QString>
#include <QTimer>

#include "DumpPageView.h"
#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "bridge/LatencyTimer.h"
#include "bridge/PortNames.h"

namespace kestrin {

namespace {

// How often an open port is checked for a hang-up while nothing else runs.
constexpr int LinkWatchIntervalMs = 250;

// The second line of a failed connect; empty when the port gave no reason.
QString ReasonText(const PortFailure& failure) {
    switch (failure.Kind) {
    case PortFailureKind::None:
        return {};
    case PortFailureKind::BadName:
        return msg::Tr(msg::PortReasonBadName).arg(MaxPortNameLength);
    case PortFailureKind::NoSuchDevice:
        return msg::Tr(msg::PortReasonNoSuchDevice);
    case PortFailureKind::InUse:
        return failure.HolderPid ? msg::Tr(msg::PortReasonInUseBy).arg(*failure.HolderPid)
                                 : msg::Tr(msg::PortReasonInUse);
    case PortFailureKind::PermissionDenied:
        return msg::Tr(msg::PortReasonPermissionDenied);
    case PortFailureKind::NotSerial:
        return msg::Tr(msg::PortReasonNotSerial);
    case PortFailureKind::Terminal:
        return failure.HolderPid ? msg::Tr(msg::PortReasonTerminalOf).arg(*failure.HolderPid)
                                 : msg::Tr(msg::PortReasonTerminal);
    case PortFailureKind::Other:
        return QString::fromLocal8Bit(failure.SystemText);
    }
    return {};
}

} // namespace

void TForm1::SetPortText(const QString& port) {
    ComboBox1->SetPortText(port);
}

void TForm1::ShowPortError(const char* text) {
    QString message = msg::Tr(text);
    if (const QString reason = ReasonText(Link->LastFailure()); !reason.isEmpty()) {
        message += QLatin1Char('\n') + reason;
    }
    Ui.Message(this, message, msg::Tr(msg::CaptionError));
}

void TForm1::LinkConnected() {
    Remembered.SetLastPort(ComboBox1->currentText());
    // A stray key in the port box would change the port name and drop the link.
    RichEdits[static_cast<std::size_t>(PageControl1->currentIndex())]->setFocus();
    ShowLatencyAdvice();
}

void TForm1::ShowLatencyAdvice() {
    QString advice;
    const std::optional<std::string> path = PortPathFor(ComboBox1->currentText().toStdString());
    if (const std::optional<LatencyTimer> timer = path ? SlowLatencyTimer(*path) : std::nullopt) {
        advice = msg::Tr(msg::LatencyTimerSlow)
                     .arg(timer->Milliseconds)
                     .arg(QString::fromStdString(LowerLatencyCommand(*timer)));
    }
    StaticText1->setToolTip(advice);
}

void TForm1::StartLinkWatch() {
    LinkWatch = new QTimer(this);
    LinkWatch->setInterval(LinkWatchIntervalMs);
    connect(LinkWatch, &QTimer::timeout, this, &TForm1::CheckLinkHangUp);
    LinkWatch->start();
}

void TForm1::CheckLinkHangUp() {
    // An operation under way finds a lost link itself and says so in its own words.
    if (LBar != nullptr || !Link->LinkHungUp()) {
        return;
    }
    DisconnectBridge();
    ShowError(msg::LinkLost);
}

} // namespace kestrin
