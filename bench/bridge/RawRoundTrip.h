// The floor for one exchange on a pseudo-terminal: a bare write, poll and read against a
// thread that answers every byte with one byte, no protocol and no link around it.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace kestrin::bench {

// Mean time of one exchange over count exchanges.
std::chrono::duration<double, std::micro> RawRoundTrip(int count);

// The median of a few measurements.
template <typename T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace kestrin::bench
