#include "bridge/Clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace kestrin {

namespace {

constexpr long NanosecondsPerSecond = 1'000'000'000;

// The kernel lets a sleep run late by the thread's timer slack (50 us unless told otherwise);
// the pauses of a transfer are a millisecond long, so ask for none, once per thread.
void NoTimerSlack() {
    thread_local const bool done = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)done;
}

} // namespace

Clock::Duration SystemClock::Now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SystemClock::Sleep(Duration d) {
    if (d <= Duration::zero()) {
        return;
    }
    NoTimerSlack();
    // To an absolute deadline on the steady clock: an interrupted sleep goes on to the same end.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long total = deadline.tv_nsec + d.count();
    deadline.tv_sec += static_cast<time_t>(total / NanosecondsPerSecond);
    deadline.tv_nsec = static_cast<long>(total % NanosecondsPerSecond);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

Clock& TheSystemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace kestrin
