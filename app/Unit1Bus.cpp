// The "Chip" menu's Scan bus and Detect: the port box's Linux I2C adapter, opened for the moment
// of the scan and closed after it; the window's bridge link stays as it is. A bridge port cannot
// tell whether a chip answers, so it cannot scan.
#include <QAction>
#include <QMenu>
#include <QStringList>

#include "BusText.h"
#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "bridge/Clock.h"
#include "bridge/PortNames.h"
#include "chips/BusAddress.h"
#include "i2c/BusScan.h"
#include "i2c/Detect.h"
#include "i2c/I2cPorts.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin {

namespace {

QString HeldText(const std::string& path, std::uint8_t a, const DriverHold& hold) {
    return msg::Tr(msg::BusHeld)
        .arg(BusAddressText(a), QString::fromStdString(hold.Driver),
             QString::fromStdString(HoldingDevice(hold, path, a)));
}

QString FailureText(const QString& path, const BusResult& r, std::uint8_t at) {
    return r.Status == BusStatus::Refused
               ? msg::Tr(msg::BusCannotProbe).arg(path)
               : msg::Tr(msg::BusFailed).arg(path, BusAddressText(at), SystemReason(r.Errno));
}

QString SeenText(const DetectProposal& proposal) {
    const QString untold = msg::Tr(msg::DetectUntold);
    const bool widthTold =
        proposal.Width == WidthFinding::One || proposal.Width == WidthFinding::Two;
    return msg::Tr(msg::DetectSeen)
        .arg(QString::number(proposal.Blocks),
             widthTold ? QString::number(proposal.Width == WidthFinding::One ? 1 : 2) : untold,
             proposal.BlockLength ? QString::number(*proposal.BlockLength) : untold);
}

} // namespace

void TForm1::BuildBusItems() {
    Chip1->addSeparator();
    ScanBus1 = Chip1->addAction(QStringLiteral("Scan bus"));
    ScanBus1->setObjectName(QStringLiteral("ScanBus1"));
    connect(ScanBus1, &QAction::triggered, this, &TForm1::ScanBus1Click);
    Detect1 = Chip1->addAction(QStringLiteral("Detect"));
    Detect1->setObjectName(QStringLiteral("Detect1"));
    connect(Detect1, &QAction::triggered, this, &TForm1::Detect1Click);
}

std::unique_ptr<LinuxI2cBus> TForm1::OpenPortAdapter(std::string& path) {
    const std::string port = ComboBox1->currentText().toStdString();
    const std::optional<std::string> found = IsI2cDevice(port) ? PortPathFor(port) : std::nullopt;
    if (!found) {
        Ui.Message(this, msg::Tr(msg::BusBridgeCannotScan), msg::Tr(msg::CaptionNone));
        return nullptr;
    }
    path = *found;
    LinuxBusOpenError error;
    std::unique_ptr<LinuxI2cBus> bus = OpenAdapter(path, TheSystemClock(), error);
    if (bus == nullptr) {
        Ui.Message(this, AdapterOpenFailure(QString::fromStdString(path), error),
                   msg::Tr(msg::CaptionError));
    }
    return bus;
}

std::unique_ptr<LinuxI2cBus> TForm1::OpenAdapter(const std::string& path, Clock& clock,
                                                 LinuxBusOpenError& error) {
    static SystemI2cDev kernel;
    LinuxBusOptions options;
    options.SysDir = I2cSysDir;
    return LinuxI2cBus::Open(I2cDevices != nullptr ? *I2cDevices : kernel, path, clock, options,
                             error);
}

void TForm1::ScanBus1Click() {
    std::string path;
    std::unique_ptr<LinuxI2cBus> bus = OpenPortAdapter(path);
    if (bus == nullptr) {
        return;
    }
    const ScanResult scan = ScanBus(*bus, ScanAddresses());
    bus.reset();
    const QString adapter = QString::fromStdString(path);
    QStringList lines;
    lines << msg::Tr(scan.Answering.empty() ? msg::BusNoneAnswer : msg::BusAnswering).arg(adapter);
    for (const std::uint8_t a : scan.Answering) {
        lines << BusAddressText(a);
    }
    for (const auto& [a, hold] : scan.Held) {
        lines << HeldText(path, a, hold);
    }
    if (scan.Stopped) {
        lines << FailureText(adapter, *scan.Stopped, scan.StoppedAt.value_or(0));
    }
    Ui.Message(this, lines.join(QLatin1Char('\n')), msg::Tr(msg::CaptionNone));
}

void TForm1::Detect1Click() {
    std::string path;
    std::unique_ptr<LinuxI2cBus> bus = OpenPortAdapter(path);
    if (bus == nullptr) {
        return;
    }
    std::vector<const ChipParams*> kinds;
    for (const CatalogueLine* line : CatalogueChips()) {
        kinds.push_back(&line->Chip);
    }
    for (const CatalogueLine& line : UserKinds.Lines()) {
        kinds.push_back(&line.Chip);
    }
    const DetectResult detect = DetectChip(*bus, std::nullopt, kinds);
    bus.reset();
    const QString adapter = QString::fromStdString(path);
    const QString none = msg::Tr(msg::CaptionNone);
    const QString at = BusAddressText(detect.Seen.Examined);
    const DetectProposal& proposal = detect.Proposal;
    switch (detect.Status) {
    case DetectStatus::Proposed:
        break;
    case DetectStatus::NoChip:
        Ui.Message(this, msg::Tr(msg::DetectNoChip).arg(adapter), none);
        return;
    case DetectStatus::Held:
        Ui.Message(this, HeldText(path, detect.At, detect.Failure.Holder), none);
        return;
    case DetectStatus::CannotProbe:
    case DetectStatus::Failed:
        Ui.Message(this, FailureText(adapter, detect.Failure, detect.At),
                   msg::Tr(msg::CaptionError));
        return;
    }
    if (proposal.Remaining.empty()) {
        Ui.Message(this, msg::Tr(msg::DetectNoFit).arg(at), none);
        return;
    }
    const QString names = QString::fromStdString(KindNames(proposal));
    const DetectedKind* proposed = proposal.Proposed();
    if (proposed == nullptr) {
        Ui.Message(this,
                   msg::Tr(proposal.ContentsSilent ? msg::DetectSilent : msg::DetectSeveral)
                       .arg(at, names, SeenText(proposal)),
                   none);
        return;
    }
    const QString seen = proposed->Address ? SeenText(proposal) : msg::Tr(msg::DetectX24c01);
    const QString address = proposed->Address ? BusAddressText(*proposed->Address) : at;
    if (!Ui.ConfirmCancelFirst(this, msg::Tr(msg::DetectFound).arg(address, names, seen), none)) {
        return;
    }
    const CatalogueLine* line = UserKinds.Find(proposed->Kind->ChipName);
    if (line == nullptr) {
        return;
    }
    SelectChip(*line);
    if (proposed->Address && CurrentChip.ChipName == proposed->Kind->ChipName &&
        SetBusAddress(CurrentChip, *proposed->Address)) {
        Remembered.SetBusAddress(*proposed->Address);
        FillBusAddressMenu();
    }
}

} // namespace kestrin
