// When a USB serial adapter hands the bridge's bytes to the host, from given arrival times.
#include "UsbAdapter.h"

#include <gtest/gtest.h>

namespace kestrin::sim {
namespace {

using namespace std::chrono_literals;

struct Arrival {
    std::size_t Count; // bytes, numbered on from the ones before
    SimTime At;
};
struct Release {
    SimTime At;
    std::size_t Count;
};

// Hands the adapter the arrivals and collects its releases by asking when the next is due.
std::vector<Release> Releases(SimTime latency, const std::vector<Arrival>& arrivals,
                              std::vector<std::uint8_t>& delivered) {
    UsbAdapter usb(latency);
    std::uint8_t next = 0;
    for (const Arrival& a : arrivals) {
        for (std::size_t k = 0; k < a.Count; ++k) {
            usb.Add(next++, a.At);
        }
    }
    std::vector<Release> releases;
    while (const std::optional<SimTime> due = usb.NextRelease()) {
        const std::vector<std::uint8_t> bytes = usb.TakeDue(*due);
        EXPECT_TRUE(usb.TakeDue(*due - 1ns).empty());
        delivered.insert(delivered.end(), bytes.begin(), bytes.end());
        releases.push_back({*due, bytes.size()});
    }
    return releases;
}

TEST(UsbAdapter, PacketsGoOutOnTheTimerOrWhenFull) {
    struct Case {
        const char* name;
        SimTime latency;
        std::vector<Arrival> arrivals;
        std::vector<Release> releases;
    };
    const Case cases[] = {
        {"one byte waits for the timer", 16ms, {{1, 5ms}}, {{21ms, 1}}},
        {"a full packet goes at once", 16ms, {{61, 5ms}, {1, 7ms}}, {{7ms, 62}}},
        {"the 63rd byte starts the next packet's timer",
         16ms,
         {{62, 5ms}, {1, 8ms}},
         {{5ms, 62}, {24ms, 1}}},
        {"bytes before the timer share its packet", 16ms, {{1, 0ms}, {2, 15ms}}, {{16ms, 3}}},
        {"a byte after the timer starts a new packet",
         16ms,
         {{1, 0ms}, {1, 16ms}},
         {{16ms, 1}, {32ms, 1}}},
        {"latency 0 hands each byte over as it arrives",
         0ms,
         {{3, 2ms}, {1, 4ms}},
         {{2ms, 3}, {4ms, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> delivered;
        const std::vector<Release> releases = Releases(c.latency, c.arrivals, delivered);
        ASSERT_EQ(releases.size(), c.releases.size()) << c.name;
        for (std::size_t k = 0; k < releases.size(); ++k) {
            EXPECT_EQ(releases[k].At, c.releases[k].At) << c.name << ", release " << k;
            EXPECT_EQ(releases[k].Count, c.releases[k].Count) << c.name << ", release " << k;
        }
        for (std::size_t k = 0; k < delivered.size(); ++k) {
            ASSERT_EQ(delivered[k], k) << c.name; // in the order they arrived
        }
    }
}

// A byte stamped earlier than the one ahead of it (a late reply, then a reply on time) is not
// put before it.
TEST(UsbAdapter, ABytePutInLaterNeverOvertakes) {
    UsbAdapter usb(10ms);
    usb.Add(1, 1500ms);
    usb.Add(2, 3ms);
    EXPECT_TRUE(usb.TakeDue(1509ms).empty());
    EXPECT_EQ(usb.TakeDue(1510ms), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(usb.NextRelease());
}

} // namespace
} // namespace kestrin::sim
