#include "CliScan.h"

#include <cstring>

#include "CliMessages.h"
#include "CliText.h"
#include "i2c/BusScan.h"
#include "i2c/I2cPorts.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin::cli {

namespace {

constexpr int AddressDigits = 2;

std::string Address(std::uint8_t a) {
    return HexNumber(a, AddressDigits);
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

} // namespace

ExitStatus RunScan(const std::string& port, const std::string& path, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment) {
    const auto fail = [&err](const std::string& message) {
        err << msg::ProgramName << ": " << message << '\n';
    };
    if (!IsI2cDevice(port)) {
        fail(Fill(msg::ScanOnBridge, port));
        return ExitStatus::UsageError;
    }
    SystemI2cDev kernel;
    I2cDev& dev = environment.I2cDevices != nullptr ? *environment.I2cDevices : kernel;
    LinuxBusOptions options;
    options.SysDir = environment.SysDir;
    LinuxBusOpenError error;
    const std::unique_ptr<LinuxI2cBus> bus =
        LinuxI2cBus::Open(dev, path, environment.PauseClock, options, error);
    if (bus == nullptr) {
        fail(OpenFailure(path, error));
        return ExitStatus::LinkFailure;
    }
    const ScanResult scan = ScanBus(*bus, ScanAddresses());
    for (const std::uint8_t a : scan.Answering) {
        out << Address(a) << '\n';
    }
    for (const auto& [a, driver] : scan.Held) {
        const std::string client = I2cClientName(path, a).value_or(Address(a));
        fail(driver.empty() ? Fill(msg::ScanHeldUnnamed, Address(a), client)
                            : Fill(msg::ScanHeld, Address(a), driver, client, driver, client));
    }
    if (scan.Stopped) {
        if (scan.Stopped->Status == BusStatus::Refused) {
            fail(Fill(msg::I2cCannotProbe, path));
        } else {
            fail(Fill(msg::I2cFailed, path, Address(scan.StoppedAt.value_or(0)),
                      std::strerror(scan.Stopped->Errno)));
        }
        return ExitStatus::LinkFailure;
    }
    if (scan.Answering.empty() && scan.Held.empty()) {
        fail(Fill(msg::ScanNoneAnswer, path));
    }
    return ExitStatus::Done;
}

} // namespace kestrin::cli
