/*
 * Turns the byte count and elapsed time of one transfer into a line of text and redraws it in
 * place on the error stream. A bar takes its start time when constructed, counts one byte for each
 * Step, draws again only when the last drawing is old enough, and is ended by Finish. ProgressText
 * works from its arguments alone, so the time and length of the last drawing are kept by the bar.
 */
#include "CliProgress.h"

#include <cstdio>

#include "CliMessages.h"
#include "CliText.h"
#include "transfer/TimeLeft.h"

namespace kestrin::cli {

namespace {

constexpr std::size_t LabelWidth = 6;
constexpr std::size_t RateWidth = 11;
constexpr double BytesPerKiB = 1024.0;

std::string RateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond < BytesPerKiB) {
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    } else {
        std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / BytesPerKiB);
    }
    return text;
}

} // namespace

std::string ProgressText(std::string_view label, std::int32_t done, std::int32_t total,
                         Clock::Duration elapsed) {
    // Multiplying in 64 bits keeps done * 30 from overflowing, and dividing last rounds down: 50
    // of 256 bytes give 1500 / 256 = 5 cells. A total of zero gives a full bar instead of a
    // division by zero.
    const std::int32_t filled =
        total > 0
            ? static_cast<std::int32_t>(static_cast<std::int64_t>(done) * ProgressBarWidth / total)
            : ProgressBarWidth;
    const std::string bar =
        std::string(static_cast<std::size_t>(filled), ProgressDone) +
        std::string(static_cast<std::size_t>(ProgressBarWidth - filled), ProgressToDo);
    std::string rate;
    std::string left(msg::UnknownTimeLeft);
    if (const std::optional<std::int64_t> seconds = SecondsLeft(done, total, elapsed)) {
        rate = RateText(done / std::chrono::duration<double>(elapsed).count());
        left = MinutesSeconds(*seconds);
    }
    const std::string totalText = Text(total);
    return Fill(msg::ProgressLine, PadRight(std::string(label), LabelWidth), bar,
                PadLeft(Text(done), totalText.size()), totalText, PadLeft(rate, RateWidth), left);
}

ProgressBar::ProgressBar(std::ostream& err, Clock& clock, bool enabled, std::string_view label,
                         std::int32_t total)
    : err_(err), clock_(clock), enabled_(enabled), label_(label), total_(total),
      start_(clock.Now()), lastDraw_(start_) {}

void ProgressBar::Step() {
    ++done_;
    // The first step draws without waiting for the interval. The count above goes on even when
    // drawing is disabled, because Done() reports it.
    if (enabled_ && (!drawn_ || clock_.Now() - lastDraw_ >= ProgressRedrawInterval)) {
        Draw();
    }
}

void ProgressBar::Finish(bool complete) {
    if (!enabled_) {
        return;
    }
    // A stopped transfer keeps the count it reached.
    if (complete) {
        done_ = total_;
    }
    Draw();
    err_ << '\n' << std::flush;
}

void ProgressBar::Draw() {
    lastDraw_ = clock_.Now();
    drawn_ = true;
    // Blank out what is left of a longer state drawn before (the time left can shrink).
    const std::string text =
        PadRight(ProgressText(label_, done_, total_, lastDraw_ - start_), drawnLength_);
    drawnLength_ = text.size();
    err_ << text << std::flush;
}

} // namespace kestrin::cli
