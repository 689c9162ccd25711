// Port names as the user types them, and the devices they stand for.
//
// A name containing "/" is a path used as it is. "COMn" (n from 1) is the n-th serial port,
// /dev/ttyS(n-1). Any other bare name is a device under /dev.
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

// "COM1" to "COM10", then the serial devices found in devDir (USB and ACM adapters, on-board
// UARTs of small boards, Bluetooth serial links) by their bare names.
std::vector<std::string> PortList(const std::filesystem::path& devDir = "/dev");

} // namespace kestrin
