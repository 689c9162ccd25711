#include "bridge/BridgeLink.h"

#include <algorithm>

#include "bridge/Frames.h"
#include "bridge/PortNames.h"

namespace kestrin {

BridgeLink::BridgeLink(std::unique_ptr<SerialPort> port, Clock& clock)
    : PortHandle(std::move(port)), LinkClock(clock) {}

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
    settings.BaudRate = BridgeBaudRate;
    settings.DataBits = BridgeDataBits;
    settings.ParityMode = Parity::None;
    settings.StopBits = BridgeStopBits;
    settings.HardwareFlowControl = false;
    settings.SoftwareFlowControl = false;
    settings.Raw = true;
    if (!PortHandle->SetSettings(settings)) {
        ConnectFailed(*path);
        return ConnectResult::SetSettingsFailed;
    }
    PortHandle->SetModemLines(false, false);
    PortHandle->RequestLowLatency();
    TxBuffer.fill(0);
    TxLength = 0;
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
    return PortHandle->Write(
        std::span<const std::uint8_t>(TxBuffer.data(), static_cast<std::size_t>(TxLength)));
}

bool BridgeLink::ReceiveReply() {
    RxLength = 0;
    if (!IsOpen()) {
        return false;
    }
    // Each poll waits for input first, so that a reply on its way is taken the moment it
    // arrives; the wait ends early then, and otherwise lasts one poll interval.
    for (int poll = 0; poll < ReplyPollCount; ++poll) {
        PortHandle->WaitForInput(ReplyPollInterval);
        const std::optional<std::size_t> got = PortHandle->Read(RxBuffer);
        if (!got) {
            return false;
        }
        if (*got > 0) {
            RxLength = static_cast<std::int32_t>(*got);
            return true;
        }
    }
    return false;
}

std::optional<std::uint8_t> BridgeLink::TakeReply() {
    if (!RepliesWaiting()) {
        DropReplies();
        if (!ReceiveReply()) {
            return std::nullopt;
        }
        Replies.assign(RxBuffer.begin(), RxBuffer.begin() + RxLength);
    }
    return Replies[ReplyHead++];
}

void BridgeLink::DropReplies() {
    Replies.clear();
    ReplyHead = 0;
}

void BridgeLink::SetReadAhead(std::int32_t n) {
    ReadAheadCount = std::clamp(n, StrictReadAhead, MaxReadAhead);
}

void BridgeLink::DiscardStaleInput() {
    DropReplies();
    if (!IsOpen()) {
        return;
    }
    // Read rather than purge: a purge would also drop frames of ours that have not left yet.
    for (int wait = 0; wait < StaleInputWaits; ++wait) {
        if (LineQuiet()) {
            return;
        }
    }
}

bool BridgeLink::LineQuiet() {
    if (!IsOpen() || !PortHandle->WaitForInput(QuietTime)) {
        return true;
    }
    std::array<std::uint8_t, LinkBufferSize> dropped{};
    const std::optional<std::size_t> got = PortHandle->Read(dropped);
    return got.has_value() && *got == 0;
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
    LinkClock.Sleep(d);
}

} // namespace kestrin
