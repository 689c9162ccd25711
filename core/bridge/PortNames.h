// Port names as the user types them, and the devices they stand for.
//
// A name containing "/" is a path used as it is; an I2C adapter's name after it, as the port list
// shows it, is left out ("i2c-1 (CP2112 SMBus Bridge)" is /dev/i2c-1). "COMn" (n from 1) is the
// n-th serial port, /dev/ttyS(n-1). Any other bare name is a device under /dev.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Longest port name accepted, in characters; a longer one is refused, never cut.
inline constexpr std::size_t MaxPortNameLength = 95;
// The port list always begins with "COM1" to "COM10".
inline constexpr int FixedComPortCount = 10;

// The device path for a port name, or nothing for an empty or too long name.
std::optional<std::string> PortPathFor(std::string_view portName);

// Where udev names each USB serial adapter after its maker, model and serial number, below the
// device folder.
inline constexpr std::string_view SerialByIdDir = "serial/by-id";

// "COM1" to "COM10", then the serial devices present under devDir: the stable names of
// devDir/serial/by-id as full paths (they tell two adapters apart), then by their bare names the
// USB and ACM adapters, on-board UARTs of small boards and Bluetooth serial links, each kind in
// natural order; last the kernel's I2C adapters, each with its name from sysDir
// ("i2c-1 (CP2112 SMBus Bridge)"). The window's port box and kestrin-cli ports show this list.
std::vector<std::string> PortList(const std::filesystem::path& devDir = "/dev",
                                  const std::filesystem::path& sysDir = "/sys");

} // namespace kestrin
