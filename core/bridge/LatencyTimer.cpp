#include "bridge/LatencyTimer.h"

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
    if (parsed != std::errc{} || last == text.data() || timer.Milliseconds < 0) {
        return std::nullopt;
    }
    return timer;
}

std::optional<LatencyTimer> SlowLatencyTimer(const std::string& portPath,
                                             const std::filesystem::path& sysRoot) {
    std::optional<LatencyTimer> timer = AdapterLatencyTimer(portPath, sysRoot);
    if (timer && timer->Milliseconds <= FastLatencyTimerMs) {
        return std::nullopt;
    }
    return timer;
}

std::string LowerLatencyCommand(const LatencyTimer& timer) {
    return "echo " + std::to_string(FastLatencyTimerMs) + " | sudo tee " +
           timer.SettingFile.string();
}

} // namespace kestrin
