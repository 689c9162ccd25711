// The serial port over a POSIX terminal device (termios), pseudo-terminals included.
#pragma once

#include <termios.h>

#include "bridge/SerialPort.h"

namespace kestrin {

class PosixSerialPort final : public SerialPort {
public:
    static constexpr int InvalidPortHandle = -1;
    // A write that makes no progress for this long has failed.
    static constexpr std::chrono::milliseconds WriteStallLimit{2000};

    PosixSerialPort() = default;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;
    ~PosixSerialPort() override;

    [[nodiscard]] bool Open(const std::string& path) override;
    bool IsOpen() const override { return PortHandle != InvalidPortHandle; }
    void Close() override;
    int LastError() const override { return LastErrno; }
    bool HungUp() override;
    bool RequestLowLatency() override;

    [[nodiscard]] bool GetSettings(LineSettings& s) override;
    [[nodiscard]] bool SetSettings(const LineSettings& s) override;
    void SetModemLines(bool dtr, bool rts) override;
    void SetQueueSizes(std::size_t input, std::size_t output) override;
    void Purge() override;

    [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes) override;
    void Drain() override;

    bool WaitForInput(std::chrono::microseconds timeout) override;
    [[nodiscard]] std::optional<std::size_t> Read(std::span<std::uint8_t> into) override;

    // The open descriptor, or InvalidPortHandle.
    int Handle() const { return PortHandle; }

private:
    int PortHandle = InvalidPortHandle;
    termios PortTermios{}; // as read by the last GetSettings; SetSettings changes only its fields
    bool HaveTermios = false;
    termios FoundTermios{}; // as the terminal was when opened; put back when it is closed
    bool HaveFoundTermios = false;
    int LastErrno = 0;
};

} // namespace kestrin
