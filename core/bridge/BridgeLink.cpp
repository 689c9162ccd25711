#include "bridge/BridgeLink.h"

#include <algorithm>

#include "bridge/Frames.h"
#include "bridge/LatencyTimer.h"
#include "bridge/PortNames.h"

namespace kestrin {

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

// The line settings the bridge talks, as the link applies them.
LineSettings BridgeLineSettings(LineSettings settings) {
    settings.BaudRate = BridgeBaudRate;
    settings.DataBits = BridgeDataBits;
    settings.ParityMode = Parity::None;
    settings.StopBits = BridgeStopBits;
    settings.HardwareFlowControl = false;
    settings.SoftwareFlowControl = false;
    settings.Raw = true;
    return settings;
}

} // namespace

Clock::Duration ByteTimeOf(const LineSettings& s) {
    const std::int64_t bits = 1 + s.DataBits + (s.ParityMode == Parity::None ? 0 : 1) + s.StopBits;
    const std::int64_t baud = std::max<std::int64_t>(s.BaudRate, 1);
    return Clock::Duration((bits * NanosecondsPerSecond + baud - 1) / baud);
}

Clock::Duration ReadQuietTimeFor(const std::string& portPath,
                                 const std::filesystem::path& sysRoot) {
    Clock::Duration latency{};
    if (const std::optional<LatencyTimer> timer = AdapterLatencyTimer(portPath, sysRoot)) {
        latency = std::chrono::milliseconds(timer->Milliseconds);
    } else if (OnUsbBus(portPath, sysRoot)) {
        latency = UsbAdapterLatency;
    }
    return latency + ReadQuietMargin;
}

BridgeLink::BridgeLink(std::unique_ptr<SerialPort> port, Clock& clock,
                       std::filesystem::path sysRoot)
    : PortHandle(std::move(port)), LinkClock(clock), SysRoot(std::move(sysRoot)),
      WireByteTime(ByteTimeOf(BridgeLineSettings({}))), ReadQuiet(ReadQuietMargin) {}

ConnectResult BridgeLink::ConnectBridge(std::string_view portName,
                                        const std::function<void()>& portOpened) {
    // A connect while connected starts afresh rather than leaving the old port open.
    DisconnectBridge();
    Failure = {};
    const std::optional<std::string> path = PortPathFor(portName);
    if (!path) {
        Failure.Kind = PortFailureKind::BadName;
        return ConnectResult::OpenFailed;
    }
    if (!PortHandle->Open(*path)) {
        ConnectFailed(*path);
        return ConnectResult::OpenFailed;
    }
    LineSettings settings;
    if (!PortHandle->GetSettings(settings)) {
        ConnectFailed(*path);
        return ConnectResult::GetSettingsFailed;
    }
    settings = BridgeLineSettings(settings);
    if (!PortHandle->SetSettings(settings)) {
        ConnectFailed(*path);
        return ConnectResult::SetSettingsFailed;
    }
    PortHandle->SetModemLines(false, false);
    PortHandle->RequestLowLatency();
    TxBuffer.fill(0);
    TxLength = 0;
    WireByteTime = ByteTimeOf(settings);
    WireFree = {};
    ReadQuiet = ReadQuietTimeFor(*path, SysRoot);
    Depth = {};
    PortHandle->SetQueueSizes(LinkQueueSize, LinkQueueSize);
    PortHandle->Purge();
    if (portOpened) {
        portOpened();
    }
    if (!SendFrame(SetupFrame)) {
        return ConnectResult::SetupFrameFailed;
    }
    return ConnectResult::Connected;
}

void BridgeLink::ConnectFailed(const std::string& path) {
    const int error = PortHandle->LastError();
    DisconnectBridge();
    Failure = DescribePortFailure(error, path);
}

void BridgeLink::DisconnectBridge() {
    PortHandle->Close();
    DropReplies();
}

bool BridgeLink::SendCommand() {
    if (!IsOpen() || TxLength < 0 || TxLength > static_cast<std::int32_t>(TxBuffer.size())) {
        return false;
    }
    if (!PortHandle->Write(
            std::span<const std::uint8_t>(TxBuffer.data(), static_cast<std::size_t>(TxLength)))) {
        return false;
    }
    // The bytes may start on the wire as late as the write returns (a program can be held up
    // inside it), and not before the bytes ahead of them have left it.
    WireFree = std::max(LinkClock.Now(), WireFree) + WireByteTime * TxLength;
    return true;
}

bool BridgeLink::ReceiveReply() {
    RxLength = 0;
    if (!IsOpen()) {
        return false;
    }
    // Each poll waits for input until the polls' whole time has passed, so that a reply on its
    // way is taken the moment it arrives and a missing one costs one wait rather than a
    // thousand. The time is counted twice: on the link's clock (a loaded machine wakes late: a
    // reply later than the polls' time is a missing one however slowly the waits went), and as
    // the waits asked for (a clock that stands still meanwhile still ends them). A wait that
    // ends with nothing to read (a wake-up without input) counts one poll interval.
    const Clock::Duration giveUpAt = LinkClock.Now() + ReplyPollCount * ReplyPollInterval;
    std::chrono::microseconds left = ReplyPollCount * ReplyPollInterval;
    for (int poll = 0; poll < ReplyPollCount && left > std::chrono::microseconds::zero(); ++poll) {
        const std::chrono::microseconds wait = std::min(MicrosecondsUntil(giveUpAt), left);
        const bool ready = PortHandle->WaitForInput(wait);
        left -= ready ? std::min(wait, std::chrono::microseconds(ReplyPollInterval)) : wait;
        const std::optional<std::size_t> got = PortHandle->Read(RxBuffer);
        if (!got) {
            return false;
        }
        if (*got > 0) {
            RxLength = static_cast<std::int32_t>(*got);
            LastInput = LinkClock.Now();
            return true;
        }
        if (LinkClock.Now() >= giveUpAt) {
            break;
        }
    }
    return false;
}

std::chrono::microseconds BridgeLink::MicrosecondsUntil(Clock::Duration at) {
    const Clock::Duration left = at - LinkClock.Now();
    if (left <= Clock::Duration::zero()) {
        return std::chrono::microseconds::zero();
    }
    return std::chrono::ceil<std::chrono::microseconds>(left);
}

void BridgeLink::KeepReceived(std::size_t count) {
    if (!RepliesWaiting()) {
        DropReplies();
    }
    Replies.insert(Replies.end(), RxBuffer.begin(),
                   RxBuffer.begin() + static_cast<std::ptrdiff_t>(count));
}

std::optional<std::uint8_t> BridgeLink::TakeReply() {
    if (!AwaitReplies()) {
        return std::nullopt;
    }
    return Replies[ReplyHead++];
}

bool BridgeLink::AwaitReplies() {
    if (RepliesWaiting()) {
        return true;
    }
    DropReplies();
    if (!ReceiveReply()) {
        return false;
    }
    KeepReceived(static_cast<std::size_t>(RxLength));
    return true;
}

Collected BridgeLink::CollectUntil(Clock::Duration at) {
    if (!IsOpen()) {
        return Collected::Failed;
    }
    // A wait without input has lasted its whole time; one that ends with nothing to read (a
    // wake-up without input) is tried again, a poll's count of times at most.
    for (int poll = 0; poll < ReplyPollCount; ++poll) {
        if (!PortHandle->WaitForInput(MicrosecondsUntil(at))) {
            break;
        }
        const std::optional<std::size_t> got = PortHandle->Read(RxBuffer);
        if (!got) {
            return Collected::Failed;
        }
        if (*got > 0) {
            LastInput = LinkClock.Now();
            KeepReceived(*got);
            return Collected::Bytes;
        }
    }
    return RepliesWaiting() ? Collected::Bytes : Collected::Quiet;
}

void BridgeLink::DropReplies() {
    Replies.clear();
    ReplyHead = 0;
}

void BridgeLink::DiscardStaleInput() {
    DropReplies();
    if (!IsOpen()) {
        return;
    }
    // Read rather than purge: a purge would also drop frames of ours that have not left yet.
    for (int wait = 0; wait < StaleInputWaits; ++wait) {
        if (LineQuiet(QuietTime)) {
            return;
        }
    }
}

bool BridgeLink::LineQuiet(Clock::Duration d) {
    if (RepliesWaiting()) {
        return false;
    }
    if (!IsOpen() || !PortHandle->WaitForInput(std::chrono::ceil<std::chrono::microseconds>(d))) {
        return true;
    }
    std::array<std::uint8_t, LinkBufferSize> dropped{};
    const std::optional<std::size_t> got = PortHandle->Read(dropped);
    return got.has_value() && *got == 0;
}

bool BridgeLink::InputWaiting() {
    if (RepliesWaiting()) {
        return true;
    }
    if (!IsOpen() || !PortHandle->WaitForInput(std::chrono::microseconds::zero())) {
        return false;
    }
    // Collected as replies, so that whoever looks next counts them too.
    const std::optional<std::size_t> got = PortHandle->Read(RxBuffer);
    if (!got || *got == 0) {
        return false;
    }
    KeepReceived(*got);
    LastInput = LinkClock.Now();
    return true;
}

bool BridgeLink::SendFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() > TxBuffer.size()) {
        return false;
    }
    std::copy(frame.begin(), frame.end(), TxBuffer.begin());
    TxLength = static_cast<std::int32_t>(frame.size());
    return SendCommand();
}

void BridgeLink::DrainAndSleep(Clock::Duration d) {
    if (IsOpen()) {
        PortHandle->Drain();
    }
    PauseAfterWire(d);
}

void BridgeLink::PauseAfterWire(Clock::Duration d) {
    // First to the moment the wire is free (a separate wait, so that the pause itself keeps its
    // length), then the pause.
    const Clock::Duration onWire = WireFree - LinkClock.Now();
    if (onWire > Clock::Duration::zero()) {
        LinkClock.Sleep(onWire);
    }
    LinkClock.Sleep(d);
}

} // namespace kestrin
