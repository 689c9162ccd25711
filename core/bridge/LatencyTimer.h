// The latency timer of a USB serial adapter: how long the adapter holds received bytes before it
// hands them to the host when its packet is not full. Every reply of the bridge waits for it, so
// a timer of several milliseconds makes a byte-by-byte read slow however fast the line is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrin {

// A timer above this many milliseconds is worth lowering.
inline constexpr int FastLatencyTimerMs = 1;

struct LatencyTimer {
    int Milliseconds = 0;
    std::filesystem::path SettingFile; // writing a number there sets the timer
};

// The latency timer of the adapter behind the device at portPath (a by-id link is followed to
// the device it names), read from sysRoot/class/tty/<device>/device/latency_timer; nothing when
// the device has none (not a USB adapter, or no such file) or it cannot be read.
std::optional<LatencyTimer> AdapterLatencyTimer(const std::string& portPath,
                                                const std::filesystem::path& sysRoot = "/sys");

// The device at portPath sits on a USB bus (sysRoot/class/tty/<device>/device leads into a
// USB device), whether or not its driver gives a latency timer.
bool OnUsbBus(const std::string& portPath, const std::filesystem::path& sysRoot = "/sys");

// The adapter's timer when it is above FastLatencyTimerMs, else nothing.
std::optional<LatencyTimer> SlowLatencyTimer(const std::string& portPath,
                                             const std::filesystem::path& sysRoot = "/sys");

// The command that sets the timer to FastLatencyTimerMs until the adapter is plugged in again.
std::string LowerLatencyCommand(const LatencyTimer& timer);

} // namespace kestrin
