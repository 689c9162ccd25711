// The kernel's I2C adapters as ports: "i2c-N", offered with the adapter's name from sysfs as
// "i2c-1 (CP2112 SMBus Bridge)".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

inline constexpr std::string_view I2cDeviceStem = "i2c-";

// N of the device name "i2c-N", or nothing.
std::optional<unsigned> AdapterNumberOf(std::string_view name);

// True when the port name stands for an i2c-dev adapter: "i2c-N" or a path ending in it, with or
// without the adapter's name after it in parentheses as the port list shows it.
bool IsI2cDevice(std::string_view portName);

// The port name without the adapter's name the port list puts after it: "i2c-1" for
// "i2c-1 (CP2112 SMBus Bridge)"; any other name as it is.
std::string_view WithoutAdapterName(std::string_view portName);

// The adapter's name: sysDir/class/i2c-dev/i2c-N/name, else sysDir/bus/i2c/devices/i2c-N/name;
// nothing when neither can be read.
std::optional<std::string> I2cAdapterName(const std::filesystem::path& sysDir,
                                          std::string_view adapter);

// The adapters under devDir (i2c-N character devices), in natural order, each with its name
// where sysfs gives one.
std::vector<std::string> I2cPortList(const std::filesystem::path& devDir,
                                     const std::filesystem::path& sysDir);

} // namespace kestrin
