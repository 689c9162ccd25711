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

#include "transfer/ChipTransfer.h"

class QFrame;
class QProgressBar;
class QPushButton;

namespace kestrin {

class TLBar : public QDialog {
    Q_OBJECT
public:
    // The event loop runs at most this long after the last time it ran.
    static constexpr std::chrono::milliseconds KeepAliveInterval{30};

    // A cancellable window has the "Отмена" button; Escape and the close box do the same.
    explicit TLBar(bool cancellable = false);
    ~TLBar() override;

    // Shows the window without making it modal and brings it to the front.
    void ShowNow();
    // Sets the bar (0 to 100) and repaints it at once; lets the event loop run when it is due.
    void SetPosition(int position);
    int Position() const;
    // The phase of the operation, in the caption.
    void SetPhase(const QString& caption);

    // Set by "Отмена", Escape and the close box of a cancellable window.
    const CancelFlag& CancelRequest() const { return cancel_; }
    // Runs the event loop once, letting through only what does not start a command.
    void KeepAlive();

    QFrame* Panel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr; // "Отмена", cancellable windows only

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RequestCancel();

    CancelFlag cancel_;
    bool cancellable_ = false;
    std::chrono::steady_clock::time_point lastKeepAlive_{};
};

} // namespace kestrin
