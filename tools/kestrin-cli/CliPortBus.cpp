#include "CliPortBus.h"

#include <cstring>

#include "CliMessages.h"
#include "CliText.h"

namespace kestrin::cli {

std::string AddressText(std::uint8_t a) {
    constexpr int addressDigits = 2;
    return HexNumber(a, addressDigits);
}

std::string OpenFailure(const std::string& path, const LinuxBusOpenError& error) {
    const std::string reason = std::strerror(error.Errno);
    switch (error.What) {
    case LinuxBusOpenError::Kind::NoAccess:
        return Fill(msg::I2cNoAccess, path, reason);
    case LinuxBusOpenError::Kind::Missing:
        return Fill(msg::I2cMissing, path, reason);
    case LinuxBusOpenError::Kind::InUse:
        return Fill(msg::I2cInUse, path);
    case LinuxBusOpenError::Kind::NotAnI2c:
        return Fill(msg::I2cNotAdapter, path, reason);
    case LinuxBusOpenError::Kind::Failed:
        break;
    }
    return Fill(msg::I2cOpenFailed, path, reason);
}

std::string HeldWhy(const std::string& path, std::uint8_t a, const DriverHold& hold) {
    const std::string device = HoldingDevice(hold, path, a);
    return hold.Driver.empty() ? Fill(msg::HeldUnnamed, device)
                               : Fill(msg::HeldBy, hold.Driver, device, hold.Driver, device);
}

bool OpenAdapter(Adapter& adapter, const std::string& path, const CliEnvironment& environment,
                 const std::function<void(const std::string&)>& fail) {
    I2cDev& dev = environment.I2cDevices != nullptr ? *environment.I2cDevices : adapter.Kernel;
    LinuxBusOptions options;
    options.SysDir = environment.SysDir;
    LinuxBusOpenError error;
    adapter.Bus = LinuxI2cBus::Open(dev, path, environment.PauseClock, options, error);
    if (adapter.Bus == nullptr) {
        fail(OpenFailure(path, error));
        return false;
    }
    return true;
}

void PortBus::UseBridge(std::unique_ptr<BridgeLink> link, std::int32_t readAhead) {
    link_ = std::move(link);
    bridge_.emplace(*link_, readAhead);
}

I2cBus* PortBus::Bus() {
    if (adapter_.Bus != nullptr) {
        return adapter_.Bus.get();
    }
    return link_ != nullptr && link_->IsOpen() ? &*bridge_ : nullptr;
}

void PortBus::Close() {
    adapter_.Bus.reset();
    if (link_ != nullptr) {
        link_->DisconnectBridge();
    }
}

} // namespace kestrin::cli
