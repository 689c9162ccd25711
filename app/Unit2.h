// The progress window of long operations: created at the start of one operation, freed at its
// end.
//
// The operation runs on the user-interface thread and does not return to the event loop until
// it ends. So that the windows still repaint, the window manager gets its answers and the
// "Отмена" button works, setting the position lets the event loop run now and then
// (KeepAliveInterval) with every input event refused except those for this window: no other
// command of the main window can start meanwhile.
#pragma once

#include <QDialog>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

#include "bridge/Clock.h"
#include "transfer/ChipTransfer.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrin {

// The line below the bar of a chip operation: the bytes of the phase done of its bytes, with
// the time left once it is known, in the window's language ("12 288 из 65 536 байт · осталось
// 0:21", "12,288 of 65,536 bytes · 0:21 left").
QString ProgressLineText(std::int32_t done, std::int32_t total,
                         std::optional<std::int64_t> secondsLeft);

class TLBar : public QDialog {
    Q_OBJECT
public:
    // The event loop runs at most this long after the last time it ran.
    static constexpr std::chrono::milliseconds KeepAliveInterval{30};

    // The line below the bar changes at most this often.
    static constexpr std::chrono::milliseconds LineInterval{250};

    // A cancellable window has the "Отмена" button; Escape and the close box do the same. It is
    // the window of a chip operation, with the line below the bar whose rate goes by clock.
    explicit TLBar(bool cancellable = false, Clock& clock = TheSystemClock());
    ~TLBar() override;

    // Shows the window without making it modal and brings it to the front.
    void ShowNow();
    // Sets the position (0 to 100); the bar shows it and is repainted when the event loop is due
    // to run (KeepAlive), so at most once per KeepAliveInterval.
    void SetPosition(int position);
    int Position() const;
    // The phase of the operation, in the caption.
    void SetPhase(const QString& caption);
    // A phase of bytes bytes begins: its caption, the bar at 0, the line at none of its bytes
    // and the rate measured from now.
    void BeginPhase(const QString& caption, std::int32_t bytes);
    // The bytes of the phase done so far; the line shows them at most once a LineInterval.
    void SetBytesDone(std::int32_t done);

    // Set by "Отмена", Escape and the close box of a cancellable window.
    const CancelFlag& CancelRequest() const { return cancel_; }
    // Shows the position on the bar, then runs the event loop once, letting through only what
    // does not start a command.
    void KeepAlive();
    // How many times the event loop has run in KeepAlive.
    int KeepAliveCount() const { return keepAlives_; }

    QFrame* Panel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;       // the line below the bar, cancellable windows only
    QPushButton* Button1 = nullptr; // "Отмена", cancellable windows only

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RequestCancel();

    void ShowLine(std::int32_t done, Clock::Duration now);

    CancelFlag cancel_;
    bool cancellable_ = false;
    Clock& clock_;
    Clock::Duration phaseStart_{};
    std::optional<Clock::Duration> lineShownAt_; // none: the line is due
    std::int32_t phaseBytes_ = 0;
    std::chrono::steady_clock::time_point lastKeepAlive_{};
    int keepAlives_ = 0;
    int position_ = 0;
};

} // namespace kestrin
