#include "Unit2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "Messages.h"
#include "transfer/TimeLeft.h"

namespace kestrin {

namespace {

constexpr QSize ClientSize(281, 33);
constexpr QSize CancellableClientSize(281, 81);
constexpr QRect BarGeometry(8, 8, 265, 16);
constexpr QRect LineGeometry(8, 28, 265, 15);
constexpr QRect CancelGeometry(103, 48, 75, 25);

// Input that could start a command, move a caret or close a window.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Refuses user input for anything but one window while the event loop runs inside an operation.
class InputFence final : public QObject {
public:
    explicit InputFence(QWidget& open) : open_(open) { qApp->installEventFilter(this); }
    ~InputFence() override { qApp->removeEventFilter(this); }
    InputFence(const InputFence&) = delete;
    InputFence& operator=(const InputFence&) = delete;

    // Returning true drops the event. Paint, timer and other events that are not input pass for
    // every window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsUserInput(event->type())) {
            return false;
        }
        // window() leads from a child to its top-level widget, so a click on the Cancel button
        // counts as this window's.
        if (const auto* widget = qobject_cast<QWidget*>(watched)) {
            return widget->window() != &open_;
        }
        // Native input reaches the QWindow before Qt hands it to a widget, so both kinds of
        // receiver have to be checked.
        if (const auto* window = qobject_cast<QWindow*>(watched)) {
            return window != open_.windowHandle();
        }
        // Input for other objects, such as a shortcut of the main window, is refused too.
        return true;
    }

private:
    QWidget& open_;
};

} // namespace

QString ProgressLineText(std::int32_t done, std::int32_t total,
                         std::optional<std::int64_t> secondsLeft) {
    const QLocale numbers(msg::Tr(msg::NumberLocale));
    const QString doneText = numbers.toString(done);
    const QString totalText = numbers.toString(total);
    if (!secondsLeft) {
        return msg::Tr(msg::ProgressBytes).arg(doneText, totalText);
    }
    return msg::Tr(msg::ProgressBytesLeft)
        .arg(doneText, totalText, QString::fromStdString(MinutesSeconds(*secondsLeft)));
}

TLBar::TLBar(bool cancellable, Clock& clock)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           (cancellable ? Qt::WindowCloseButtonHint : Qt::WindowType(0))),
      cancellable_(cancellable), clock_(clock) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    const QSize size = cancellable ? CancellableClientSize : ClientSize;
    setFixedSize(size);
    Panel1 = new QFrame(this);
    Panel1->setGeometry(QRect(QPoint(0, 0), size));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setGeometry(BarGeometry);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    if (cancellable) {
        Label1 = new QLabel(Panel1);
        Label1->setObjectName(QStringLiteral("ProgressLine"));
        Label1->setGeometry(LineGeometry);
        Label1->setAlignment(Qt::AlignCenter);
        Button1 = new QPushButton(msg::Tr(msg::CancelButton), Panel1);
        Button1->setGeometry(CancelGeometry);
        Button1->setAutoDefault(false);
        connect(Button1, &QPushButton::clicked, this, &TLBar::RequestCancel);
    }
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TLBar::~TLBar() = default;

void TLBar::ShowNow() {
    show();
    raise();
    activateWindow();
    // Map and paint the window once before the operation begins.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
    lastKeepAlive_ = std::chrono::steady_clock::now();
}

void TLBar::SetPosition(int position) {
    // The bar's own setValue repaints at once; it is given the position only with the
    // keep-alive, so that a quick operation of many steps costs a paint a tick, not one a step.
    position_ = position;
    if (std::chrono::steady_clock::now() - lastKeepAlive_ >= KeepAliveInterval) {
        KeepAlive();
    }
}

int TLBar::Position() const {
    return position_;
}

void TLBar::SetPhase(const QString& caption) {
    setWindowTitle(caption);
}

void TLBar::BeginPhase(const QString& caption, std::int32_t bytes) {
    SetPhase(caption);
    phaseBytes_ = bytes;
    phaseStart_ = clock_.Now();
    ShowLine(0, phaseStart_);
    SetPosition(0);
}

void TLBar::SetBytesDone(std::int32_t done) {
    const Clock::Duration now = clock_.Now();
    if (!lineShownAt_ || now - *lineShownAt_ >= LineInterval) {
        ShowLine(done, now);
    }
}

void TLBar::ShowLine(std::int32_t done, Clock::Duration now) {
    lineShownAt_ = now;
    if (Label1 != nullptr) {
        Label1->setText(
            ProgressLineText(done, phaseBytes_, SecondsLeft(done, phaseBytes_, now - phaseStart_)));
        Label1->repaint();
    }
}

void TLBar::KeepAlive() {
    ++keepAlives_;
    ProgressBar1->setValue(position_); // repaints when the change shows
    {
        const InputFence fence(*this);
        QApplication::processEvents(QEventLoop::AllEvents);
    }
    lastKeepAlive_ = std::chrono::steady_clock::now();
}

void TLBar::RequestCancel() {
    if (cancellable_) {
        cancel_.Request();
        if (Button1 != nullptr) {
            Button1->setEnabled(false);
        }
    }
}

// Escape comes here. The base class would hide the window while the operation still runs.
void TLBar::reject() {
    RequestCancel();
}

void TLBar::closeEvent(QCloseEvent* event) {
    RequestCancel();
    event->ignore();
}

} // namespace kestrin
