#include "bridge/Clock.h"

#include <thread>

namespace kestrin {

Clock::Duration SystemClock::Now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SystemClock::Sleep(Duration d) {
    if (d > Duration::zero()) {
        std::this_thread::sleep_for(d);
    }
}

Clock& TheSystemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace kestrin
