/*
 * Resolves a port path to its tty name, then looks that name up under sysRoot for the adapter's
 * latency setting or its place on a USB bus. A failed lookup comes back as nothing or false. The
 * timer itself is only read here; the command that changes it is returned as text.
 */
#include "bridge/LatencyTimer.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace kestrin {

std::optional<LatencyTimer> AdapterLatencyTimer(const std::string& portPath,
                                                const std::filesystem::path& sysRoot) {
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(portPath, error);
    if (error || !device.has_filename()) {
        return std::nullopt;
    }
    LatencyTimer timer;
    timer.SettingFile = sysRoot / "class" / "tty" / device.filename() / "device" / "latency_timer";
    std::ifstream file(timer.SettingFile);
    std::string text;
    if (!file || !std::getline(file, text)) {
        return std::nullopt;
    }
    const char* end = text.data() + text.size();
    const auto [last, parsed] = std::from_chars(text.data(), end, timer.Milliseconds);
    // Parsing stops at the first non-digit, so "16" yields 16; an empty line or an out-of-range
    // number sets parsed, and "-1" parses but is refused as negative.
    if (parsed != std::errc{} || last == text.data() || timer.Milliseconds < 0) {
        return std::nullopt;
    }
    return timer;
}

bool OnUsbBus(const std::string& portPath, const std::filesystem::path& sysRoot) {
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(portPath, error);
    if (error || !device.has_filename()) {
        return false;
    }
    // Resolving the device link gives the real path, whose parts name the buses above the port.
    const std::filesystem::path bus =
        std::filesystem::canonical(sysRoot / "class" / "tty" / device.filename() / "device", error);
    if (error) {
        return false;
    }
    // A USB device's path runs through its host controller's root hub, "usb1" and the like.
    return std::any_of(bus.begin(), bus.end(), [](const std::filesystem::path& part) {
        return part.string().starts_with("usb");
    });
}

std::optional<LatencyTimer> SlowLatencyTimer(const std::string& portPath,
                                             const std::filesystem::path& sysRoot) {
    std::optional<LatencyTimer> timer = AdapterLatencyTimer(portPath, sysRoot);
    // A timer of 1 ms yields nothing, while 16 ms is returned; a missing timer stays empty.
    if (timer && timer->Milliseconds <= FastLatencyTimerMs) {
        return std::nullopt;
    }
    return timer;
}

std::string LowerLatencyCommand(const LatencyTimer& timer) {
    // The write is done by tee under sudo, since a shell redirection would open the file without
    // those rights.
    return "echo " + std::to_string(FastLatencyTimerMs) + " | sudo tee " +
           timer.SettingFile.string();
}

} // namespace kestrin
