// The bus behind one --port: a Tolvane bridge on a serial line, or an I2C adapter the kernel
// drives (/dev/i2c-N), opened for the command alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RunCli.h"
#include "bridge/BridgeBus.h"
#include "bridge/BridgeLink.h"
#include "i2c/I2cDev.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin::cli {

// Why the adapter at path could not be opened, with the way out.
std::string OpenFailure(const std::string& path, const LinuxBusOpenError& error);

// Who holds an address on the adapter at path, and how to free it or read the chip through the
// driver.
std::string HeldWhy(const std::string& path, std::uint8_t a, const DriverHold& hold);

// "0x50".
std::string AddressText(std::uint8_t a);

// The adapter for one command: the kernel's i2c-dev calls and the bus opened on them.
struct Adapter {
    SystemI2cDev Kernel;
    std::unique_ptr<LinuxI2cBus> Bus;
};

// Opens the adapter at path (through the environment's i2c-dev seam where it has one); false
// after telling fail why not.
bool OpenAdapter(Adapter& adapter, const std::string& path, const CliEnvironment& environment,
                 const std::function<void(const std::string&)>& fail);

// One port's bus: either a bridge's link with its bus, or an adapter.
class PortBus {
public:
    // The bridge on link, its reads with readAhead read commands in flight.
    void UseBridge(std::unique_ptr<BridgeLink> link, std::int32_t readAhead);
    Adapter& AdapterToOpen() { return adapter_; }

    // The bus a job runs on; none before a connect or after Close.
    I2cBus* Bus();
    // A bridge's link is disconnected, an adapter closed.
    void Close();

private:
    std::unique_ptr<BridgeLink> link_;
    std::optional<BridgeBus> bridge_;
    Adapter adapter_;
};

} // namespace kestrin::cli
