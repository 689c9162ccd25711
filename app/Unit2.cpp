#include "Unit2.h"

#include <QApplication>
#include <QFrame>
#include <QProgressBar>
#include <QScreen>

namespace kestrin {

namespace {
constexpr QSize ClientSize(281, 33);
constexpr QRect BarGeometry(8, 8, 265, 16);
} // namespace

TLBar::TLBar() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString());
    setFixedSize(ClientSize);
    Panel1 = new QFrame(this);
    Panel1->setGeometry(QRect(QPoint(0, 0), ClientSize));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setGeometry(BarGeometry);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TLBar::ShowNow() {
    show();
    raise();
    // Map and paint the window once: the operation that follows does not return to the event
    // loop until it ends.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TLBar::SetPosition(int position) {
    if (ProgressBar1->value() == position) {
        return;
    }
    ProgressBar1->setValue(position);
    ProgressBar1->repaint();
}

int TLBar::Position() const {
    return ProgressBar1->value();
}

} // namespace kestrin
