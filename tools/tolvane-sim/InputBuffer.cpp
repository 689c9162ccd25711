#include "InputBuffer.h"

#include <algorithm>

namespace kestrin::sim {

bool InputBuffer::Arrive(SimTime t) {
    if (readyDue_) {
        Ready(waiting_.back());
    }
    while (!waiting_.empty() && waiting_.front() < t) {
        waiting_.pop_front();
    }
    if (waiting_.size() >= capacity_) {
        ++overruns_;
        return false;
    }
    waiting_.push_back(t);
    readyDue_ = true;
    return true;
}

void InputBuffer::Ready(SimTime t) {
    if (!readyDue_) {
        return;
    }
    readyDue_ = false;
    lastWorked_ = std::max({waiting_.back(), t, lastWorked_});
    waiting_.back() = lastWorked_;
}

} // namespace kestrin::sim
