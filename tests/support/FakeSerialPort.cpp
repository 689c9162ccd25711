/*
 * Plays the host's end of a serial line from a script held in a FakeLine, while the port itself
 * keeps only whether it is open. A written frame is logged in Events and handed to Peer, which can
 * queue a reply with SendLater. Deliver moves queued bytes into ToHost once the clock has reached
 * their time, and Read takes them from there. Of the calls here, only WaitForInput moves the
 * clock.
 */
#include "FakeSerialPort.h"

#include <algorithm>

namespace kestrin::testing {

std::vector<std::vector<std::uint8_t>> FakeLine::Frames() const {
    std::vector<std::vector<std::uint8_t>> frames;
    for (const LinkEvent& e : Events) {
        if (e.What == LinkEvent::Kind::Frame) {
            frames.push_back(e.Bytes);
        }
    }
    return frames;
}

bool FakeSerialPort::Open(const std::string& path) {
    // Releases the line first, so reopening the same port is not refused by its own line_.Open; a
    // failed open leaves the port closed.
    Close();
    const auto device = line_.Devices.find(path);
    if (device == line_.Devices.end() || device->second.HeldElsewhere || line_.Open) {
        return false;
    }
    open_ = true;
    line_.Open = true;
    line_.OpenPath = path;
    ++line_.Opens;
    return true;
}

void FakeSerialPort::Close() {
    // Without this check, destroying a port that never got the line would mark it free under the
    // port that holds it.
    if (open_) {
        open_ = false;
        line_.Open = false;
    }
}

bool FakeSerialPort::GetSettings(LineSettings& s) {
    if (!open_ || !line_.Devices[line_.OpenPath].SerialLine) {
        return false;
    }
    s = line_.Settings;
    return true;
}

bool FakeSerialPort::SetSettings(const LineSettings& s) {
    if (!open_ || !line_.Devices[line_.OpenPath].SerialLine || line_.RefuseSettings) {
        return false;
    }
    line_.Settings = s;
    return true;
}

void FakeSerialPort::SetModemLines(bool dtr, bool rts) {
    if (open_) {
        line_.Dtr = dtr;
        line_.Rts = rts;
    }
}

void FakeSerialPort::SetQueueSizes(std::size_t input, std::size_t output) {
    if (open_) {
        line_.InputQueue = input;
        line_.OutputQueue = output;
    }
}

void FakeSerialPort::Purge() {
    if (open_) {
        line_.ToHost.clear();
        line_.Scheduled.clear();
        ++line_.Purges;
    }
}

bool FakeSerialPort::Write(std::span<const std::uint8_t> bytes) {
    if (!open_ || line_.HungUp) {
        return false;
    }
    // Counted before the failure check, so FailWriteNumber 1 fails the first write; a failed write
    // is neither logged nor passed to Peer.
    ++line_.Writes;
    if (line_.FailWriteNumber && line_.Writes == *line_.FailWriteNumber) {
        return false;
    }
    line_.Events.push_back(LinkEvent::Frame({bytes.begin(), bytes.end()}));
    if (line_.Peer) {
        line_.Peer(bytes);
    }
    return true;
}

void FakeSerialPort::Drain() {
    if (open_) {
        line_.Events.push_back(LinkEvent::Drain());
    }
}

void FakeLine::SendLater(Clock::Duration at, std::vector<std::uint8_t> bytes) {
    Scheduled.emplace_back(at, std::move(bytes));
}

void FakeLine::Deliver() {
    const Clock::Duration now = Clock.Now();
    // Stops at the first entry not yet due, which is why Scheduled must stay in time order.
    while (!Scheduled.empty() && Scheduled.front().first <= now) {
        ToHost.insert(ToHost.end(), Scheduled.front().second.begin(),
                      Scheduled.front().second.end());
        Scheduled.pop_front();
    }
}

bool FakeSerialPort::WaitForInput(std::chrono::microseconds timeout) {
    if (!open_) {
        return false;
    }
    ++line_.Waits;
    line_.Deliver();
    // A hang-up counts as input, so the caller goes on to Read, which reports the failure.
    if (!line_.ToHost.empty() || line_.HungUp) {
        return true;
    }
    Clock::Duration wait = timeout;
    if (!line_.Scheduled.empty()) {
        wait = std::clamp<Clock::Duration>(line_.Scheduled.front().first - line_.Clock.Now(),
                                           Clock::Duration::zero(), wait);
    }
    // With a timeout of 1000 us, bytes due in 300 us and an overrun of 50 us, the clock moves 350
    // us.
    line_.Clock.Advance(wait + line_.WaitOverrun);
    line_.Deliver();
    return !line_.ToHost.empty();
}

std::optional<std::size_t> FakeSerialPort::Read(std::span<std::uint8_t> into) {
    if (!open_ || line_.HungUp || line_.FailRead) {
        return std::nullopt;
    }
    line_.Deliver();
    // An empty queue gives 0, not nullopt, which is kept for failures.
    const std::size_t n = std::min(into.size(), line_.ToHost.size());
    std::copy_n(line_.ToHost.begin(), n, into.begin());
    line_.ToHost.erase(line_.ToHost.begin(), line_.ToHost.begin() + static_cast<long>(n));
    return n;
}

} // namespace kestrin::testing
