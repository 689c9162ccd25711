// The system clock's pauses: never shorter than asked, on a thread without timer slack.
#include "bridge/Clock.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <thread>

namespace kestrin {
namespace {

TEST(SystemClock, APauseLastsAtLeastItsLengthWithoutTimerSlack) {
    using namespace std::chrono_literals;
    // Zero and negative pauses ask for no waiting at all; they are here to show that the call
    // still returns.
    for (const Clock::Duration pause :
         {Clock::Duration(1ms), Clock::Duration(0), Clock::Duration(-1ms)}) {
        SCOPED_TRACE(pause.count());
        Clock::Duration slept{};
        int slack = 0;
        // Linux keeps timer slack per thread. A thread of its own leaves the test runner's slack
        // alone, and the value has to be read inside it.
        std::thread([&] {
            SystemClock clock;
            const Clock::Duration start = clock.Now();
            clock.Sleep(pause);
            slept = clock.Now() - start;
            slack = ::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
        }).join();
        EXPECT_GE(slept, pause);
        if (pause > Clock::Duration::zero()) {
            EXPECT_EQ(slack, 1);
        }
    }
}

} // namespace
} // namespace kestrin
