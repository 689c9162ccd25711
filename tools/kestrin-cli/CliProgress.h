// The progress bar of a transfer on standard error: bytes done, rate and time left.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "bridge/Clock.h"

namespace kestrin::cli {

inline constexpr int ProgressBarWidth = 30;
inline constexpr char ProgressDone = '#';
inline constexpr char ProgressToDo = '-';
// The bar is drawn again at most this often, and once more at the end.
inline constexpr std::chrono::milliseconds ProgressRedrawInterval{100};

// One state of the bar, starting with a carriage return so that it overwrites the last one.
// The rate and the time left are shown once some time has passed.
std::string ProgressText(std::string_view label, std::int32_t done, std::int32_t total,
                         Clock::Duration elapsed);

// Counts the bytes of one transfer and draws the bar when enabled (standard error is a
// terminal and --quiet was not given); draws nothing otherwise.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, Clock& clock, bool enabled, std::string_view label,
                std::int32_t total);

    // One more byte taken up by the engine.
    void Step();
    std::int32_t Done() const { return done_; }
    // Draws the last state, complete when the transfer was, and ends the line.
    void Finish(bool complete);

private:
    void Draw();

    std::ostream& err_;
    Clock& clock_;
    bool enabled_;
    std::string label_;
    std::int32_t total_;
    std::int32_t done_ = 0;
    Clock::Duration start_;
    Clock::Duration lastDraw_;
    bool drawn_ = false;
    std::size_t drawnLength_ = 0;
};

} // namespace kestrin::cli
