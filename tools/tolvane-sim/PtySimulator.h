// The bridge with one chip on its bus, answering on a pseudo-terminal from a thread of its own.
//
// Connect a serial port to PortPath(); the host may close and reopen it as often as it likes.
// When a host closes it, or dies, the terminal leaves exclusive mode, so that the next one may
// connect without root rights.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "BridgeProtocol.h"
#include "ChipModel.h"
#include "DataSheets.h"
#include "InputBuffer.h"
#include "LineClock.h"
#include "PseudoTerminal.h"
#include "UsbAdapter.h"

namespace kestrin::sim {

struct SimSettings {
    bool LineTiming = false;                             // model 115200 8N2 on the wire
    std::optional<std::chrono::microseconds> WriteCycle; // instead of the chip's own
    // A pseudo-terminal delivers bytes late on a loaded machine, and the simulator can only
    // stamp a byte when it reads it; so by default an access during the write cycle is taken
    // and reported (Notices). Strict: it is lost, as on a real chip.
    bool StrictWriteCycle = false;
    // Replies pass a USB serial adapter with this latency timer (UsbAdapter); 0: straight to
    // the host.
    std::chrono::microseconds UsbLatency{0};
    // The bridge's input buffer in bytes (InputBuffer); nothing: it never overruns.
    std::optional<std::size_t> InputBufferSize;
    // The host times its pauses from the moment its bytes have crossed the wire: it keeps a
    // wire clock (as BridgeLink does) or drains as a real port does (WireDrainedPort). Its gaps
    // are taken as they come (LineClock). False: a host whose pauses start when a
    // pseudo-terminal's drain returns at once; each gap is replayed after the bytes before it
    // have left the wire, which counts the wire time twice for a host that waited for it.
    bool HostDrains = true;
    Faults FaultInjection;
    BridgeProtocol::FrameLog FrameLog; // called from the simulator thread
    BridgeProtocol::FrameLog Notices;  // likewise
};

class PtySimulator {
public:
    PtySimulator(const ChipModelParams& chip, SimSettings settings);
    // The chip of the data sheet that the host's catalogue entry names.
    PtySimulator(const ChipParams& hostChip, SimSettings settings);
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;
    ~PtySimulator();

    // Replaces the chip's contents; call before Start.
    void Load(std::span<const std::uint8_t> image);

    // Opens a pseudo-terminal and starts answering on it. False (with Error()) when the system
    // has no pseudo-terminal to give.
    [[nodiscard]] bool Start();
    // Stops answering and closes the pseudo-terminal. The memory stays readable.
    void Stop();

    const std::string& PortPath() const { return portPath_; }
    const std::string& Error() const { return error_; }
    // The simulator has stopped by itself (an injected hang-up).
    bool Finished() const { return finished_.load(); }

    std::vector<std::uint8_t> Memory() const;
    // The set-up frame has arrived since the simulator started.
    bool SetupSeen() const;
    // Accesses during the write cycle that were taken (never with StrictWriteCycle).
    std::uint64_t EarlyAccesses() const;
    // Accesses during the write cycle that were lost (only with StrictWriteCycle).
    std::uint64_t IgnoredAccesses() const;
    // Closes of the terminal by hosts seen so far, and whether what they left unsent has been
    // taken: true until the terminal has been quiet for a moment after the last close.
    std::uint64_t HostCloses() const { return hostCloses_.load(); }
    bool TakingLeftovers() const { return draining_.load(); }
    // Bytes lost because the bridge's input buffer was full.
    std::uint64_t Overruns() const;

    // How many of the hosts' bytes the simulator has taken, and when the last of them has
    // crossed the wire (modelled, or when it was read).
    struct InputCrossing {
        std::uint64_t Bytes = 0;
        SimTime LastAt{};
    };
    InputCrossing InputCrossed() const;

private:
    void Run();
    // Waits until time t, handing the adapter's packets over as they fall due; false when asked
    // to stop meanwhile.
    bool WaitUntil(SimTime t);
    // Waits until time t and nothing else; false when asked to stop meanwhile.
    bool Sleep(SimTime t);
    // Queues the reply to the command received at commandTime for when it is due; without the
    // line modelled (and not late) it goes at once.
    bool SendReply(const Response& response, SimTime commandTime);
    // Hands the replies that are due to the adapter or the host, oldest first.
    bool ReleaseReplies();
    // When the next reply or adapter packet falls due; nothing while none waits.
    std::optional<SimTime> NextDue() const;
    // Writes bytes to the host; false when asked to stop while the terminal was full.
    bool WriteToHost(std::span<const std::uint8_t> bytes);
    // Hands the adapter's packets that are due over to the host.
    bool ReleaseDue();
    // Whether the byte arriving at time t finds room in the input buffer.
    bool Arrives(std::uint8_t byte, SimTime t);
    void CloseTerminal();
    void HostClosed();

    ChipModel chip_;
    BridgeProtocol protocol_;
    LineClock line_;
    std::optional<UsbAdapter> usb_;
    std::optional<InputBuffer> input_;
    InputCrossing crossed_;
    BridgeProtocol::FrameLog frameLog_;
    BridgeProtocol::FrameLog notices_;
    mutable std::mutex mutex_; // guards chip_, protocol_, input_ and crossed_
    std::string portPath_;
    std::string error_;
    std::unique_ptr<PseudoTerminal> terminal_;
    std::atomic<int> master_{-1}; // the terminal's master side while it is served
    int wake_ = -1;
    int closes_ = -1; // inotify: the host's side of the terminal was closed
    // Reading all input at once: its host has closed the terminal.
    std::atomic<bool> draining_{false};
    std::atomic<std::uint64_t> hostCloses_{0};
    bool backlogged_ = false; // input was left waiting after the last read
    // Replies not yet due, oldest first: input is read and timed while they wait.
    struct QueuedReply {
        SimTime Due;
        std::vector<std::uint8_t> Bytes;
    };
    std::deque<QueuedReply> replies_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

} // namespace kestrin::sim
