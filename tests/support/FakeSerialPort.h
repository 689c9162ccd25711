// A serial port with nothing behind it but a script: the tests say which devices exist, what
// fails, and how the far end answers; the port records every frame.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "LinkEvent.h"
#include "VirtualClock.h"
#include "bridge/SerialPort.h"

namespace kestrin::testing {

struct FakeDevice {
    bool SerialLine = true;     // false: opens, but has no serial settings
    bool HeldElsewhere = false; // another program has it open
};

// Asks a FakeLine to have its clock's sleeps recorded among its Events.
struct RecordSleeps {};

// The devices and the far end of the line, shared by every FakeSerialPort made on it. Time
// spent waiting for input passes on Clock.
struct FakeLine {
    explicit FakeLine(VirtualClock& clock) : Clock(clock) {}
    FakeLine(VirtualClock& clock, RecordSleeps) : Clock(clock) { clock.RecordOn(&Events); }

    VirtualClock& Clock;
    std::map<std::string, FakeDevice> Devices;

    // The device's state, as a port left it.
    bool Open = false;
    std::string OpenPath;
    int Opens = 0;
    LineSettings Settings{.BaudRate = 9600,
                          .DataBits = 7,
                          .ParityMode = Parity::Even,
                          .StopBits = 1,
                          .HardwareFlowControl = true,
                          .SoftwareFlowControl = true,
                          .Raw = false};
    bool RefuseSettings = false;
    bool Dtr = true;
    bool Rts = true;
    std::size_t InputQueue = 0;
    std::size_t OutputQueue = 0;
    int Purges = 0;

    // Traffic: what the host wrote, drained, and slept (with Clock made on Events); bytes that
    // wait for the host; the far end, called with each frame written.
    LinkEvents Events;
    std::deque<std::uint8_t> ToHost;
    std::deque<std::pair<Clock::Duration, std::vector<std::uint8_t>>> Scheduled; // in time order
    std::function<void(std::span<const std::uint8_t>)> Peer;

    // Failures on request.
    std::optional<int> FailWriteNumber; // the n-th write (from 1) fails
    int Writes = 0;
    bool HungUp = false; // writes and reads fail
    bool FailRead = false;
    // How much longer than asked each wait for input lasts, as on a loaded machine whose
    // timers fire late.
    Clock::Duration WaitOverrun{0};
    // Waits for input the host made (each a wake-up of a real program).
    int Waits = 0;

    // Queues bytes that reach the host at time at (not before any scheduled earlier).
    void SendLater(Clock::Duration at, std::vector<std::uint8_t> bytes);
    // Moves the scheduled bytes that are due into ToHost.
    void Deliver();
    // The frames written, without drains and sleeps.
    std::vector<std::vector<std::uint8_t>> Frames() const;
};

class FakeSerialPort final : public SerialPort {
public:
    explicit FakeSerialPort(FakeLine& line) : line_(line) {}
    ~FakeSerialPort() override { Close(); }

    [[nodiscard]] bool Open(const std::string& path) override;
    bool IsOpen() const override { return open_; }
    void Close() override;

    [[nodiscard]] bool GetSettings(LineSettings& s) override;
    [[nodiscard]] bool SetSettings(const LineSettings& s) override;
    void SetModemLines(bool dtr, bool rts) override;
    void SetQueueSizes(std::size_t input, std::size_t output) override;
    void Purge() override;

    [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes) override;
    void Drain() override;

    bool WaitForInput(std::chrono::microseconds timeout) override;
    [[nodiscard]] std::optional<std::size_t> Read(std::span<std::uint8_t> into) override;

private:
    FakeLine& line_;
    bool open_ = false;
};

} // namespace kestrin::testing
