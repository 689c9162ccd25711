// The progress window of long operations: created at the start of one operation, freed at its
// end. The operation keeps the event loop waiting, so setting the position paints at once.
#pragma once

#include <QDialog>

class QFrame;
class QProgressBar;

namespace kestrin {

class TLBar : public QDialog {
    Q_OBJECT
public:
    TLBar();

    // Shows the window without making it modal and brings it to the front.
    void ShowNow();
    // Sets the bar (0 to 100) and repaints it without a pass through the event loop.
    void SetPosition(int position);
    int Position() const;

    QFrame* Panel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

} // namespace kestrin
