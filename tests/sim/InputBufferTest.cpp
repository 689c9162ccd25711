// Which bytes the bridge's input buffer loses, from given arrival times.
#include "InputBuffer.h"

#include <gtest/gtest.h>

#include "LineClock.h"

namespace kestrin::sim {
namespace {

using namespace std::chrono_literals;

struct Byte {
    SimTime Arrival;
    std::optional<SimTime> Ready; // a read command: when its reply may go to the transmitter
    bool Held;
};

TEST(InputBuffer, BytesBeyondTheRoomAreLost) {
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<Byte> bytes;
    };
    const SimTime t = 1s;
    const Case cases[] = {
        {"one piece of six read commands into four",
         4,
         {{t, t, true}, {t, t, true}, {t, t, true}, {t, t, true}, {t, t, false}, {t, t, false}}},
        {"bytes without a reply in one piece take no room",
         2,
         {{t, {}, true}, {t, {}, true}, {t, {}, true}, {t, {}, true}, {t, {}, true}}},
        {"bytes without a reply in one piece wait behind a read command",
         2,
         {{t, {}, true}, {t, t, true}, {t, {}, true}, {t, {}, false}}},
        {"the next piece finds the buffer worked through",
         2,
         {{t, t, true}, {t, t, true}, {t, t, false}, {t + 1us, t, true}, {t + 1us, t, true}}},
        {"bytes behind a read command wait for it",
         2,
         {{t, t + 10us, true},
          {t + 1us, {}, true},  // no reply, but behind the read: worked through at t + 10 us
          {t + 2us, {}, false}, // two waiting
          {t + 10us, {}, false},
          {t + 11us, {}, true}}},
        {"a read command whose transmitter is free goes at once",
         1,
         {{t, t - 1us, true}, {t + 1us, {}, true}, {t + 2us, {}, true}}},
    };
    for (const Case& c : cases) {
        InputBuffer buffer(c.capacity);
        std::uint64_t lost = 0;
        for (std::size_t k = 0; k < c.bytes.size(); ++k) {
            const Byte& b = c.bytes[k];
            const bool held = buffer.Arrive(b.Arrival);
            EXPECT_EQ(held, b.Held) << c.name << ", byte " << k;
            lost += held ? 0 : 1;
            if (held && b.Ready) {
                buffer.Ready(*b.Ready);
            }
        }
        EXPECT_EQ(buffer.Overruns(), lost) << c.name;
    }
}

// A host that writes read commands back to back at the wire's pace: a bridge whose replies are
// as long as the commands keeps up however many come; replies twice as long (an extra byte each)
// fill its buffer.
TEST(InputBuffer, ABridgeAtWireSpeedKeepsUpWithReadCommands) {
    for (const std::size_t replyLength : {1u, 2u}) {
        LineClock line(true);
        InputBuffer buffer(4);
        line.ChunkArrived(SimTime(0));
        for (int k = 0; k < 10000; ++k) {
            const SimTime t = line.NextByte();
            if (buffer.Arrive(t)) {
                buffer.Ready(line.TransmitterFree());
                line.Reply(t, replyLength);
            }
        }
        if (replyLength == 1) {
            EXPECT_EQ(buffer.Overruns(), 0u);
        } else {
            EXPECT_GT(buffer.Overruns(), 1000u);
        }
    }
}

} // namespace
} // namespace kestrin::sim
