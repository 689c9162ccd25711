// A Linux I2C adapter as the window's port. Connect opens it once to see that it can be used and
// closes it again; each chip job then opens it for itself, alone, and closes it after, so that
// i2c tools and other programs can use it between jobs. On a bridge the job runs on the link,
// which stays open from Connect to Disconnect.
#include <QMenu>

#include "BusText.h"
#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "bridge/BridgeBus.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin {

bool TForm1::ConnectAdapter(const std::string& path) {
    LinuxBusOpenError error;
    if (OpenAdapter(path, Link->TheClock(), error) == nullptr) {
        Ui.Message(this, AdapterOpenFailure(QString::fromStdString(path), error),
                   msg::Tr(msg::CaptionError));
        return false;
    }
    ConnectedAdapter = path;
    SetConnectedButtons();
    LinkConnected();
    ShowStatus();
    return true;
}

std::unique_ptr<I2cBus> TForm1::OpenJobBus(QWidget* parent) {
    if (!ConnectedAdapter) {
        return std::make_unique<BridgeBus>(*Link, CheckedReadAhead());
    }
    LinuxBusOpenError error;
    std::unique_ptr<LinuxI2cBus> bus = OpenAdapter(*ConnectedAdapter, Link->TheClock(), error);
    if (bus == nullptr) {
        Ui.Message(parent, AdapterOpenFailure(QString::fromStdString(*ConnectedAdapter), error),
                   msg::Tr(msg::CaptionError));
        DisconnectBridge();
    }
    return bus;
}

} // namespace kestrin
