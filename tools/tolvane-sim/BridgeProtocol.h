// The bridge's side of the byte protocol: frames in, bus events on the chip, reply bytes out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChipModel.h"

namespace kestrin::sim {

// Misbehaviour on request, to exercise the host's failure paths. Counts start at 1.
struct Faults {
    std::optional<std::uint64_t> StopAnsweringAfter{}; // read commands answered, then silence
    std::optional<std::uint64_t> HangUpAfter{};        // frames taken, then the line is dropped
    std::optional<std::uint64_t> ExtraByteAfter{};     // this reply is followed by one more byte
    std::optional<std::uint64_t> AnswerLateAfter{};    // replies after this many come late
    std::chrono::microseconds LateBy{1'500'000};       // how late they come
    std::optional<std::uint64_t> StrayByteBefore{};    // this reply comes after one stray byte
    bool EchoWrites = false; // every write command is answered with the byte it wrote
};

inline constexpr std::chrono::milliseconds LateReplyDelay{1500};
inline constexpr std::uint8_t ExtraByteValue = 0x5A;
inline constexpr std::uint8_t StrayByteValue = 0xA5;

// What the bridge does after one received byte.
struct Response {
    std::vector<std::uint8_t> Reply; // bytes to send back, in one piece
    bool Late = false;               // send them Faults::LateBy later
    bool HangUp = false;             // drop the line after this byte
};

class BridgeProtocol {
public:
    using FrameLog = std::function<void(std::string_view)>;

    explicit BridgeProtocol(ChipModel& chip, Faults faults = {});

    // Takes one byte from the line, received completely at time t.
    Response Feed(std::uint8_t byte, SimTime t);

    // Called with one line of text per frame (and per ignored byte).
    void SetFrameLog(FrameLog log) { log_ = std::move(log); }
    // Called with what the user should hear of at once: an access during the write cycle that
    // a lenient chip took, or that a strict one lost. Such lines go to the frame log too.
    void SetNotices(FrameLog notices) { notices_ = std::move(notices); }

    std::uint64_t Frames() const { return frames_; }
    std::uint64_t ReadCommands() const { return readCommands_; }
    // How much later than due a late reply goes out.
    std::chrono::microseconds LateDelay() const { return faults_.LateBy; }
    bool SetupSeen() const { return setupSeen_; }
    bool HungUp() const { return hungUp_; }

private:
    enum class State { Command, WriteData, Setup };

    void FrameDone(Response& response, const std::string& text);
    void Log(const std::string& text) const;
    void NoticeEarlyAccess();
    void Read(bool ack, SimTime t, Response& response);
    Response Command(std::uint8_t byte, SimTime t);

    ChipModel& chip_;
    Faults faults_;
    FrameLog log_;
    FrameLog notices_;
    State state_ = State::Command;
    std::size_t setupIndex_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t readCommands_ = 0;
    bool setupSeen_ = false;
    bool hungUp_ = false;
};

} // namespace kestrin::sim
