// The serial port as the bridge link uses it: open exclusively, read and apply the line
// settings, purge, write a frame, wait for input, take the bytes waiting, close.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrin {

enum class Parity { None, Odd, Even };

// The line settings the link reads and applies. Fields the link does not name keep what the port
// had (the real port remembers them between GetSettings and SetSettings).
struct LineSettings {
    std::uint32_t BaudRate = 9600;
    std::uint8_t DataBits = 8;
    Parity ParityMode = Parity::None;
    std::uint8_t StopBits = 1;
    bool HardwareFlowControl = false; // RTS/CTS handshake
    bool SoftwareFlowControl = false; // XON/XOFF in either direction
    bool Raw = false;                 // no input or output processing: all 256 values pass

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the device at path for reading and writing, exclusively: while it is open here, a
    // second opener (this program or another) fails. False when it is missing or busy.
    [[nodiscard]] virtual bool Open(const std::string& path) = 0;
    virtual bool IsOpen() const = 0;
    // Releases the port; nothing is sent or purged first. Harmless when closed.
    virtual void Close() = 0;
    // The system's error number of the last Open, GetSettings or SetSettings that failed; 0
    // where the port has none to give.
    virtual int LastError() const { return 0; }
    // The device has gone away under the open port (a USB adapter unplugged, the far end of a
    // pseudo-terminal closed). Does not wait; false when the port is closed.
    virtual bool HungUp() { return false; }

    // Reads the current settings into s. False when the device has none (not a serial line).
    [[nodiscard]] virtual bool GetSettings(LineSettings& s) = 0;
    // Applies s. False when the device refuses them.
    [[nodiscard]] virtual bool SetSettings(const LineSettings& s) = 0;
    // Sets the modem-control outputs where the device has them; a device without modem lines
    // ignores the call.
    virtual void SetModemLines(bool dtr, bool rts) = 0;
    // Asks the driver to hand received bytes over at once rather than batching them. Best effort:
    // false where the device has no such mode (a pseudo-terminal), which is not a failure.
    virtual bool RequestLowLatency() { return false; }
    // Recommends queue sizes in bytes; a device may ignore the recommendation.
    virtual void SetQueueSizes(std::size_t input, std::size_t output) = 0;
    // Discards everything queued in either direction.
    virtual void Purge() = 0;

    // Hands all of bytes to the device; true once every byte was accepted. False when the write
    // failed or the device took nothing for a long time.
    [[nodiscard]] virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // Waits until the bytes written have left the port.
    virtual void Drain() = 0;

    // Waits until input arrives or timeout has passed, whichever is first; true when there is
    // something to read (a hang-up counts: the read then fails).
    virtual bool WaitForInput(std::chrono::microseconds timeout) = 0;
    // Takes the received bytes waiting, up to into.size(), without waiting for more: the count
    // taken, 0 when none were waiting, nothing on failure or hang-up. (Counting the waiting bytes
    // first and then reading them would cost a terminal as much again as the read itself.)
    [[nodiscard]] virtual std::optional<std::size_t> Read(std::span<std::uint8_t> into) = 0;
};

} // namespace kestrin
