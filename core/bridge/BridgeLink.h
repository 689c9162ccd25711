// The link to the bridge: one serial port, the frame to send and the reply collected.
//
// The main window owns one link for the whole run. Every call blocks its caller until it is
// done; the link itself reports nothing, it returns how a step ended.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bridge/Clock.h"
#include "bridge/PortFailure.h"
#include "bridge/SerialPort.h"

namespace kestrin {

// How ConnectBridge ended. Every failure but the last leaves the port closed.
enum class ConnectResult {
    Connected,         // configured, purged, set-up frame sent
    OpenFailed,        // missing, busy, or a name that is empty or too long
    GetSettingsFailed, // opened, but it has no serial settings (not a serial line)
    SetSettingsFailed, // the line settings were refused
    SetupFrameFailed,  // the set-up frame was not written; the port is still open
};

// The line the bridge talks: 115200 baud, 8 data bits, no parity, 2 stop bits, no handshake.
// Raw, with software flow control off, so that all 256 byte values cross in both directions.
inline constexpr std::uint32_t BridgeBaudRate = 115200;
inline constexpr std::uint8_t BridgeDataBits = 8;
inline constexpr std::uint8_t BridgeStopBits = 2;
inline constexpr std::size_t LinkBufferSize = 1024;
inline constexpr std::size_t LinkQueueSize = 1124; // recommended to the port, each direction
inline constexpr int ReplyPollCount = 1000;
inline constexpr std::chrono::milliseconds ReplyPollInterval{1};
// The line counts as quiet after this long without a byte: four byte times at 115200 8N2.
inline constexpr std::chrono::microseconds QuietTime{4 * 11 * 1'000'000 / BridgeBaudRate};
// Discarding what a bridge sends unasked gives up after this many waits (about 20 ms of a
// bridge that never falls silent).
inline constexpr int StaleInputWaits = 20'000 / (4 * 11 * 1'000'000 / BridgeBaudRate);
// After a read's last reply the line must stay quiet this long on top of the adapter's latency:
// the bridge's own turnaround, so that a reply still on its way is seen.
inline constexpr std::chrono::microseconds ReadQuietMargin = QuietTime;
// How long the line must stay quiet after the last reply of a read, for the adapter of the port
// at portPath: its latency timer where sysfs gives one (sysRoot/class/tty/<device>/...), 16 ms
// for any other adapter on a USB bus, and none for a plain UART; ReadQuietMargin is added.
Clock::Duration ReadQuietTimeFor(const std::string& portPath,
                                 const std::filesystem::path& sysRoot = "/sys");
// A USB adapter whose latency timer cannot be read holds bytes this long at most.
inline constexpr std::chrono::milliseconds UsbAdapterLatency{16};
// How many read commands a read keeps in flight. 1 is strict request and reply.
inline constexpr std::int32_t StrictReadAhead = 1;
inline constexpr std::int32_t MaxReadAhead = 256;
// A read-ahead that finds the bridge's depth by itself: a read starts with one command in
// flight and doubles the number while every reply comes back whole, and goes on with half after
// the bridge lost commands (BridgeBus).
inline constexpr std::int32_t AutomaticReadAhead = 0;

// What the automatic read-ahead has learned of the bridge behind the open port, kept from one
// read to the next until the port closes.
struct ReadAheadDepth {
    std::int32_t Window = StrictReadAhead; // read commands kept in flight
    std::int32_t Most = MaxReadAhead;      // the window never grows beyond this
    bool Settled = false; // it grows no more: a larger one gained nothing, or commands were lost
    // How long the reply to one command took to come back, measured as it began.
    Clock::Duration RoundTrip{};
    friend bool operator==(const ReadAheadDepth&, const ReadAheadDepth&) = default;
};

// How a wait for replies up to a moment ended.
enum class Collected {
    Bytes,  // reply bytes are waiting
    Quiet,  // nothing came
    Failed, // the read failed (a hang-up)
};

// How long one byte takes on a line with settings s: start bit, data bits, parity bit and stop
// bits at the baud rate, rounded up to the nanosecond.
Clock::Duration ByteTimeOf(const LineSettings& s);

class BridgeLink {
public:
    // sysRoot: where the adapter's latency timer is looked up at each connect.
    BridgeLink(std::unique_ptr<SerialPort> port, Clock& clock,
               std::filesystem::path sysRoot = "/sys");

    // Opens the port named portName, applies the line settings, clears TxBuffer, purges both
    // queues, calls portOpened (the caller switches its buttons there) and sends the set-up
    // frame. On SetupFrameFailed the port stays open: the caller reports, then disconnects.
    [[nodiscard]] ConnectResult ConnectBridge(std::string_view portName,
                                              const std::function<void()>& portOpened = {});
    // Closes the port; nothing is sent or purged first.
    void DisconnectBridge();
    // The port is open: PortHandle holds a port rather than the invalid value.
    bool IsOpen() const { return PortHandle->IsOpen(); }
    // Why the last ConnectBridge that failed before the set-up frame failed (kind None after
    // one that succeeded, or when the port gave no reason).
    const PortFailure& LastFailure() const { return Failure; }
    // The open port's device has gone away (checked without waiting); false when closed.
    bool LinkHungUp() { return IsOpen() && PortHandle->HungUp(); }

    // Writes TxBuffer[0 .. TxLength-1] as one frame; true once the port accepted all of it.
    [[nodiscard]] bool SendCommand();
    // Collects the bytes waiting (at most LinkBufferSize) into RxBuffer and RxLength. Polls at
    // most ReplyPollCount times, each a wait that lasts until a byte arrives or the polls' whole
    // time (ReplyPollCount x ReplyPollInterval) has passed on the link's clock, then a read of
    // what is waiting; it stops once that time has passed (waits that wake late). False with
    // RxLength 0 when nothing came or the read failed.
    [[nodiscard]] bool ReceiveReply();

    // The oldest reply byte received and not yet taken. When none is waiting it collects more
    // as ReceiveReply does; nothing when none came or the read failed.
    [[nodiscard]] std::optional<std::uint8_t> TakeReply();
    // True when reply bytes are waiting; when none are, collects more as ReceiveReply does
    // (false when none came or the read failed).
    [[nodiscard]] bool AwaitReplies();
    // Waits until reply bytes arrive or the link's clock reaches at, whichever is first, and
    // collects them behind those waiting.
    [[nodiscard]] Collected CollectUntil(Clock::Duration at);
    // When the last reply bytes were collected, on the link's clock.
    Clock::Duration LastInputAt() const { return LastInput; }
    // Drops the reply bytes received and not yet taken.
    void DropReplies();
    bool RepliesWaiting() const { return ReplyHead < Replies.size(); }

    // The automatic read-ahead's knowledge of this port's bridge: reset at each connect.
    ReadAheadDepth& LearnedDepth() { return Depth; }

    // Before a chip operation: drops everything received and not yet taken (replies a bridge
    // still sends to the commands of an earlier run) and waits until the line has been quiet
    // for QuietTime, at most StaleInputWaits times.
    void DiscardStaleInput();
    // Waits up to d for input; true when nothing arrived meanwhile and no reply was left
    // untaken. What did arrive is dropped. After the last reply of a read it is called with
    // ReadQuietTime(), so that a reply held in an adapter is seen.
    [[nodiscard]] bool LineQuiet(Clock::Duration d);
    // How long the line must stay quiet after the last reply of a read: set from the port's
    // adapter at each connect.
    Clock::Duration ReadQuietTime() const { return ReadQuiet; }
    // Bytes that came unasked: replies collected and not taken, or input already waiting. Does
    // not wait; what it finds stays to be counted.
    [[nodiscard]] bool InputWaiting();
    // Reply bytes collected and not yet taken.
    std::size_t RepliesWaitingCount() const { return Replies.size() - ReplyHead; }

    // Puts frame into TxBuffer and TxLength and sends it.
    [[nodiscard]] bool SendFrame(std::span<const std::uint8_t> frame);

    // The pause after a stop: waits until the output has left the port, then pauses d after the
    // wire (PauseAfterWire).
    void DrainAndSleep(Clock::Duration d);
    // A pause of d on the wire: it ends no earlier than d after the last byte written has left
    // the wire (WireFreeAt) and no earlier than d from now. A drain can return while the bytes
    // still wait in a USB adapter or a pseudo-terminal; the wire clock does not.
    void PauseAfterWire(Clock::Duration d);
    // A plain pause.
    void Sleep(Clock::Duration d) { LinkClock.Sleep(d); }
    // The clock the link's pauses and waits go by (the progress window's rate goes by it too).
    Clock& TheClock() const { return LinkClock; }
    // The time on the link's clock.
    Clock::Duration Now() { return LinkClock.Now(); }

    // The wire clock: the moment (on the link's clock) at which the last byte written will have
    // left the wire if the line carries bytes back to back. A write of n bytes at time t moves
    // it to max(t, WireFreeAt) + n byte times.
    Clock::Duration WireFreeAt() const { return WireFree; }
    // Every read command written has had its reply: the bridge has taken every byte written, so
    // the wire is free now at the latest. (A line faster than its settings, a pseudo-terminal,
    // would otherwise leave the wire clock running ahead of the bytes, and every pause after a
    // long read would wait for a wire that is long free.)
    void RepliesCaughtUp() { WireFree = std::min(WireFree, LinkClock.Now()); }
    // One byte's time on the wire at the line settings applied by the last connect.
    Clock::Duration ByteTime() const { return WireByteTime; }

    std::array<std::uint8_t, LinkBufferSize> TxBuffer{};
    std::int32_t TxLength = 0;
    std::array<std::uint8_t, LinkBufferSize> RxBuffer{};
    std::int32_t RxLength = 0;

private:
    // Records why a connect step failed on path and closes the port.
    void ConnectFailed(const std::string& path);
    // Puts the first count bytes of RxBuffer behind the replies waiting.
    void KeepReceived(std::size_t count);
    // From now until at on the link's clock, rounded up; zero once it has passed.
    std::chrono::microseconds MicrosecondsUntil(Clock::Duration at);

    std::unique_ptr<SerialPort> PortHandle;
    Clock& LinkClock;
    PortFailure Failure;
    // Reply bytes collected and not yet taken: Replies[ReplyHead ..].
    std::vector<std::uint8_t> Replies;
    std::size_t ReplyHead = 0;
    std::filesystem::path SysRoot;
    Clock::Duration WireByteTime;
    Clock::Duration WireFree{};
    Clock::Duration ReadQuiet;
    Clock::Duration LastInput{};
    ReadAheadDepth Depth;
};

} // namespace kestrin
