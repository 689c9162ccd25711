/*
 * Decodes the host's byte stream one byte at a time, plays it on the chip model and collects the
 * reply bytes. Feed acts on the state left by earlier bytes: it expects a write's data, the rest
 * of a set-up frame, or a new command, which it hands to Command. Completed frames end in
 * FrameDone, whose count, like the count of read commands, decides when a requested fault sets in.
 */
#include "BridgeProtocol.h"

#include <cstdio>

#include "bridge/Frames.h"

namespace kestrin::sim {

namespace {
std::string Hex(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}
} // namespace

BridgeProtocol::BridgeProtocol(ChipModel& chip, Faults faults) : chip_(chip), faults_(faults) {}

void BridgeProtocol::Log(const std::string& text) const {
    if (log_) {
        log_(text);
    }
}

// Runs right after a chip access and before FrameDone, so the notice precedes the line of its own
// frame in the log.
void BridgeProtocol::NoticeEarlyAccess() {
    // A lenient chip took an access during its write cycle; a strict one lost it.
    const std::optional<SimTime> early = chip_.TakeEarlyAccess();
    // Both are taken before the check for listeners; if both are set, the early one is reported.
    const std::optional<SimTime> lost = chip_.TakeLostAccess();
    if ((!early && !lost) || (!log_ && !notices_)) {
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text,
                  early ? "write during the write cycle, %.1f ms after the stop"
                        : "lost during the write cycle, %.1f ms after the stop",
                  std::chrono::duration<double, std::milli>(early ? *early : *lost).count());
    Log(text);
    if (notices_) {
        notices_(text);
    }
}

void BridgeProtocol::FrameDone(Response& response, const std::string& text) {
    ++frames_;
    Log(text);
    // Compared after the increment: with HangUpAfter 3 the third frame drops the line, and its
    // reply is already in the response.
    if (faults_.HangUpAfter && frames_ >= *faults_.HangUpAfter) {
        Log("hanging up (fault injection)");
        hungUp_ = true;
        response.HangUp = true;
    }
}

void BridgeProtocol::Read(bool ack, SimTime t, Response& response) {
    // Counted before the faults are checked: with StopAnsweringAfter 2, reads 1 and 2 are answered
    // and read 3 is not. The chip is still read then, so its bus sees the same events as without
    // the fault.
    ++readCommands_;
    const std::uint8_t v = chip_.Receive(ack, t);
    NoticeEarlyAccess();
    const bool silent = faults_.StopAnsweringAfter && readCommands_ > *faults_.StopAnsweringAfter;
    const bool stray = faults_.StrayByteBefore && readCommands_ == *faults_.StrayByteBefore;
    if (!silent) {
        if (stray) {
            response.Reply.push_back(StrayByteValue);
        }
        response.Reply.push_back(v);
        if (faults_.ExtraByteAfter && readCommands_ == *faults_.ExtraByteAfter) {
            response.Reply.push_back(ExtraByteValue);
        }
        response.Late = faults_.AnswerLateAfter && readCommands_ > *faults_.AnswerLateAfter;
    }
    std::string text;
    if (log_) { // one line per byte read: built only when someone reads it
        text = std::string(ack ? "READ_ACK" : "READ_NACK") + " -> " + Hex(v);
        if (silent) {
            text += " (not answered: fault injection)";
        }
        if (stray && !silent) {
            text += " after stray " + Hex(StrayByteValue) + " (fault injection)";
        }
        if (faults_.ExtraByteAfter && readCommands_ == *faults_.ExtraByteAfter && !silent) {
            text += " + extra " + Hex(ExtraByteValue) + " (fault injection)";
        }
        if (response.Late) {
            text += " (late: fault injection)";
        }
    }
    FrameDone(response, text);
}

Response BridgeProtocol::Feed(std::uint8_t byte, SimTime t) {
    Response response;
    // After a hang-up, bytes reach neither the chip nor the log.
    if (hungUp_) {
        return response;
    }
    switch (state_) {
    case State::WriteData: {
        // The byte is data whatever its value, even that of a command code; the one after it is a
        // command again.
        state_ = State::Command;
        const bool ack = chip_.Transmit(byte, t);
        NoticeEarlyAccess();
        if (faults_.EchoWrites) {
            response.Reply.push_back(byte);
        }
        FrameDone(response, log_ ? "WRITE " + Hex(byte) + (ack ? " ack" : " nack") +
                                       (faults_.EchoWrites ? " (echoed: fault injection)" : "")
                                 : "");
        return response;
    }
    case State::Setup:
        if (byte == SetupFrame[setupIndex_]) {
            if (++setupIndex_ == SetupFrame.size()) {
                state_ = State::Command;
                setupSeen_ = true;
                FrameDone(response, "SETUP");
            }
            return response;
        }
        Log("incomplete set-up frame ignored");
        // The byte that broke the frame is not dropped: it is taken as a command and may itself
        // open a new set-up frame. The reset comes first because Command sets the state only for
        // some bytes.
        state_ = State::Command;
        return Command(byte, t);
    case State::Command:
        return Command(byte, t);
    }
    return response;
}

Response BridgeProtocol::Command(std::uint8_t byte, SimTime t) {
    Response response;
    switch (byte) {
    case CMD_START:
        chip_.Start(t);
        FrameDone(response, "START");
        break;
    case CMD_STOP:
        chip_.Stop(t);
        FrameDone(response, "STOP");
        break;
    case CMD_WRITE:
        // Nothing is counted or sent yet; the frame completes when Feed gets the data byte.
        state_ = State::WriteData;
        break;
    case CMD_READ_ACK:
        Read(true, t, response);
        break;
    case CMD_READ_NACK:
        Read(false, t, response);
        break;
    default:
        if (byte == SetupFrame[0]) {
            state_ = State::Setup;
            // Byte 0 has just matched, so Feed compares the next one with byte 1.
            setupIndex_ = 1;
        } else {
            Log("unknown byte " + Hex(byte) + " ignored");
        }
        break;
    }
    return response;
}

} // namespace kestrin::sim
