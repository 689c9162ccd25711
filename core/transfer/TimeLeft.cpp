/*
 * Estimates the rest of a transfer from its average rate so far and formats seconds for display.
 */
#include "transfer/TimeLeft.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kestrin {

namespace {
constexpr std::int64_t SecondsPerMinute = 60;
} // namespace

std::optional<std::int64_t> SecondsLeft(std::int32_t done, std::int32_t total,
                                        Clock::Duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (seconds <= 0 || done <= 0) {
        return std::nullopt;
    }
    // With 64 of 256 bytes done in 2 seconds the rate is 32, leaving 192 / 32 = 6 seconds; done
    // beyond total gives 0.
    const double bytesPerSecond = done / seconds;
    return std::llround(std::max(total - done, 0) / bytesPerSecond);
}

// Minutes are not carried into hours.
std::string MinutesSeconds(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld",
                  static_cast<long long>(seconds / SecondsPerMinute),
                  static_cast<long long>(seconds % SecondsPerMinute));
    return text;
}

} // namespace kestrin
