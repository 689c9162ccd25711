/*
 * Keeps an editable drop-down of port names current without disturbing what the user has typed.
 * The lister is asked on construction and again whenever the list opens, and RefreshPorts swaps
 * the items around the saved text and cursor. ShowStart moves the cursor to the front so that a
 * long path shows its beginning.
 */
#include "PortBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

#include "bridge/PortNames.h"

namespace kestrin {

PortBox::PortBox(QWidget* parent, PortLister lister)
    : QComboBox(parent), Lister(lister ? std::move(lister) : [] { return PortList(); }) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The list may be wider than the box; the box itself keeps its size.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { setToolTip(text); });
    // A name chosen from the list, or left behind when the focus goes: show where it starts.
    connect(this, &QComboBox::activated, this, [this] { ShowStart(); });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { ShowStart(); });
    RefreshPorts();
    // RefreshPorts has put the still empty text back over the first item; this selects the first
    // port, if there is one.
    setCurrentIndex(0);
    setToolTip(currentText());
    ShowStart();
}

void PortBox::RefreshPorts() {
    const QString text = currentText();
    const int cursor = lineEdit()->cursorPosition();
    // clear and addItem change the current text on the way; with signals blocked, neither the
    // tooltip nor a listener sees those passing values.
    const QSignalBlocker blocker(this);
    clear();
    for (const std::string& port : Lister()) {
        addItem(QString::fromStdString(port));
    }
    setEditText(text);
    lineEdit()->setCursorPosition(cursor);
}

void PortBox::SetPortText(const QString& text) {
    setCurrentText(text);
    setToolTip(text);
    ShowStart();
}

void PortBox::showPopup() {
    RefreshPorts();
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    }
    // Room beside the longest name: the frame, a scroll bar, the focus margins and two characters
    // to spare.
    const int frame = 2 * view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                      2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) +
                      metrics.averageCharWidth() * 2;
    view()->setMinimumWidth(std::max(width(), widest + frame));
    QComboBox::showPopup();
}

void PortBox::ShowStart() {
    lineEdit()->setCursorPosition(0);
}

} // namespace kestrin
