// A host's serial port on the simulator's terminal whose Drain waits, as a real port's does,
// until the bytes written have crossed the simulator's modelled wire.
//
// A pseudo-terminal has no transmitter: its drain returns at once, so a host that pauses after
// draining starts its pause while its bytes are still queued, and the pause is lost among them.
// With this port a host's pauses reach the simulator as they are on a real line; run the
// simulator with SimSettings::HostDrains, which takes the host's gaps as they come.
#pragma once

#include <cstdint>
#include <memory>

#include "PtySimulator.h"
#include "bridge/SerialPort.h"

namespace kestrin::sim {

class WireDrainedPort final : public SerialPort {
public:
    WireDrainedPort(std::unique_ptr<SerialPort> port, const PtySimulator& sim)
        : port_(std::move(port)), sim_(sim) {}

    [[nodiscard]] bool Open(const std::string& path) override { return port_->Open(path); }
    bool IsOpen() const override { return port_->IsOpen(); }
    void Close() override { port_->Close(); }
    int LastError() const override { return port_->LastError(); }
    bool HungUp() override { return port_->HungUp(); }
    [[nodiscard]] bool GetSettings(LineSettings& s) override { return port_->GetSettings(s); }
    [[nodiscard]] bool SetSettings(const LineSettings& s) override { return port_->SetSettings(s); }
    void SetModemLines(bool dtr, bool rts) override { port_->SetModemLines(dtr, rts); }
    bool RequestLowLatency() override { return port_->RequestLowLatency(); }
    void SetQueueSizes(std::size_t input, std::size_t output) override {
        port_->SetQueueSizes(input, output);
    }
    // What was queued and not yet taken by the simulator is gone.
    void Purge() override;
    [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes) override;
    // Waits until the simulator has taken every byte written and the last has crossed the wire.
    // Gives up after DrainLimit without progress (bytes lost to a failed write never arrive).
    void Drain() override;
    bool WaitForInput(std::chrono::microseconds timeout) override {
        return port_->WaitForInput(timeout);
    }
    [[nodiscard]] std::optional<std::size_t> Read(std::span<std::uint8_t> into) override {
        return port_->Read(into);
    }

    static constexpr std::chrono::milliseconds DrainLimit{2000};

private:
    std::unique_ptr<SerialPort> port_;
    const PtySimulator& sim_;
    std::uint64_t written_ = 0; // counted as the simulator counts its input
};

} // namespace kestrin::sim
