/*
 * Turns the times at which input is read into times on the wire, with one free-from time for each
 * direction. ChunkArrived places a piece, then each NextByte call moves the host's direction on by
 * one byte.
 */
#include "LineClock.h"

#include <algorithm>

namespace kestrin::sim {

void LineClock::ChunkArrived(SimTime arrival, bool continuing) {
    if (!modelled_) {
        chunkStart_ = arrival;
        return;
    }
    SimTime idle = arrival - lastEvent_;
    if (hostDrains_ || continuing || idle < ShortestHostPause) {
        idle = SimTime::zero(); // writing on, or drained already: no gap to replay
    }
    // Wire free at 10 ms, last event at 3 ms, arrival at 5 ms: the 2 ms gap is replayed and the
    // piece starts at 12 ms.
    chunkStart_ = std::max(arrival, txFree_ + idle);
    lastEvent_ = std::max(lastEvent_, arrival);
}

void LineClock::InputFlushedBy(SimTime t) {
    chunkStart_ = t;
    txFree_ = std::min(txFree_, t);
    lastEvent_ = std::max(lastEvent_, t);
}

SimTime LineClock::NextByte() {
    if (!modelled_) {
        return chunkStart_;
    }
    txFree_ = std::max(txFree_, chunkStart_) + ByteTime;
    return txFree_;
}

SimTime LineClock::Reply(SimTime commandTime, std::size_t count) {
    if (!modelled_) {
        return commandTime;
    }
    rxFree_ = std::max(rxFree_, commandTime) + ByteTime * static_cast<long>(count);
    return rxFree_;
}

void LineClock::ReplyWritten(SimTime t) {
    lastEvent_ = std::max(lastEvent_, t);
}

} // namespace kestrin::sim
