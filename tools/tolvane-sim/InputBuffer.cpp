/*
 * Gives each held byte the model time at which it is worked through, and counts those that find no
 * room. Ready applies to the byte of the latest successful Arrive and must come before the next
 * Arrive, which otherwise settles that byte as one without a reply.
 */
#include "InputBuffer.h"

#include <algorithm>

namespace kestrin::sim {

bool InputBuffer::Arrive(SimTime t) {
    if (readyDue_) {
        // The byte before has no reply: worked through once those ahead of it are.
        readyDue_ = false;
        // Never earlier than the byte before, so times in waiting_ do not decrease and removal can
        // stop at the first byte still held.
        lastWorked_ = std::max(waiting_.back().Worked, lastWorked_);
        waiting_.back().Worked = lastWorked_;
    }
    while (!waiting_.empty() && (waiting_.front().Worked < t ||
                                 (!waiting_.front().Read && waiting_.front().Worked <= t))) {
        waiting_.pop_front();
    }
    if (waiting_.size() >= capacity_) {
        ++overruns_;
        return false;
    }
    waiting_.push_back({t, false});
    readyDue_ = true;
    return true;
}

void InputBuffer::Ready(SimTime t) {
    if (!readyDue_) {
        return;
    }
    readyDue_ = false;
    lastWorked_ = std::max({waiting_.back().Worked, t, lastWorked_});
    waiting_.back() = {lastWorked_, true};
}

} // namespace kestrin::sim
