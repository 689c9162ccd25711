#include "DumpPageView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "PageKeyMap.h"
#include "dump/CaretMotion.h"
#include "dump/Cp1251.h"
#include "dump/DumpPages.h"
#include "dump/PageKeys.h"

namespace kestrin {

namespace {

constexpr int Margin = 2;
constexpr QChar ControlGlyph(0x00B7); // shown, greyed, for codes without a visible character
const QColor MarkColour(255, 196, 160);  // behind both cells of a marked byte

// Codes whose character is invisible or would move the text.
bool IsControlCode(std::uint8_t code) {
    return code < 0x20 || code == 0x7F || code == 0x98;
}

} // namespace

DumpPageView::DumpPageView(PageText& page, QWidget* parent)
    : QAbstractScrollArea(parent), page_(page) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    page_.SetChangeHandler([this] { PageChanged(); });
    PageChanged();
}

DumpPageView::~DumpPageView() {
    page_.SetChangeHandler({});
}

int DumpPageView::LineHeight() const {
    return fontMetrics().height();
}

int DumpPageView::CharWidth() const {
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int DumpPageView::VisibleLines() const {
    return std::max(1, (viewport()->height() - Margin) / std::max(1, LineHeight()));
}

void DumpPageView::PageChanged() {
    if (isHidden() == page_.Visible()) {
        setVisible(page_.Visible());
    }
    // A hidden page is being rebuilt or scanned: catch up once it is shown again.
    if (!page_.Visible()) {
        return;
    }
    const std::int32_t lines = (page_.Length() + 2) / LineStride;
    if (lines != lineCount_) {
        lineCount_ = lines;
        UpdateScrollRange();
    }
    viewport()->update();
}

void DumpPageView::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, lineCount_ - VisibleLines()));
    bar->setPageStep(VisibleLines());
    bar->setSingleStep(1);
}

void DumpPageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

std::int32_t DumpPageView::PositionAt(QPoint point) const {
    const int line = verticalScrollBar()->value() + std::max(0, point.y() - Margin) / LineHeight();
    const int column = (std::max(0, point.x() - Margin) + CharWidth() / 2) / CharWidth();
    return CaretAtLineColumn(page_.Text(), line, column);
}

void DumpPageView::EnsureCaretVisible() {
    const int line = page_.SelStart() / LineStride;
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value()) {
        bar->setValue(line);
    } else if (line >= bar->value() + VisibleLines()) {
        bar->setValue(line - VisibleLines() + 1);
    }
}

void DumpPageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int lineHeight = LineHeight();
    const int charWidth = CharWidth();
    const int ascent = fontMetrics().ascent();
    const int first = verticalScrollBar()->value();
    const int last = std::min(lineCount_, first + VisibleLines() + 1);
    const std::string& text = page_.Text();
    const QColor textColour = palette().color(QPalette::Text);
    const QColor controlColour = palette().color(QPalette::PlaceholderText);
    const std::int32_t selFrom = page_.SelStart();
    const std::int32_t selTo = selFrom + page_.SelLength();
    const bool anyMarked = page_.MarkCount() > 0;

    for (int line = first; line < last; ++line) {
        const int y = Margin + (line - first) * lineHeight;
        const std::size_t start = static_cast<std::size_t>(line) * LineStride;
        const std::size_t end = std::min(text.size(), start + LineWidth);
        for (std::size_t p = start; p < end; ++p) {
            const auto code = static_cast<std::uint8_t>(text[p]);
            const int x = Margin + static_cast<int>(p - start) * charWidth;
            const auto pos = static_cast<std::int32_t>(p);
            if (anyMarked) {
                const std::optional<std::int32_t> byte = ByteOfPosition(pos);
                if (byte && page_.IsMarked(*byte)) {
                    painter.fillRect(x, y, charWidth, lineHeight, MarkColour);
                }
            }
            if (pos >= selFrom && pos < selTo) {
                painter.fillRect(x, y, charWidth, lineHeight, palette().color(QPalette::Highlight));
            }
            if (code == ' ') {
                continue;
            }
            const bool control = IsControlCode(code);
            painter.setPen(control ? controlColour : textColour);
            painter.drawText(x, y + ascent,
                             control ? QString(ControlGlyph)
                                     : QString(QChar(Cp1251ToUnicode(code))));
        }
    }

    if (hasFocus()) {
        const int caretLine = page_.SelStart() / LineStride;
        if (caretLine >= first && caretLine < last) {
            const int x = Margin + (page_.SelStart() % LineStride) * charWidth;
            const int y = Margin + (caretLine - first) * lineHeight;
            painter.fillRect(x, y, 1, lineHeight, textColour);
        }
    }
}

void DumpPageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    std::uint16_t key = VirtualKeyOf(*event);
    if (keyHandlers_.KeyDown) {
        key = keyHandlers_.KeyDown(key);
    }
    ControlKeyDown(page_, key);
    const std::optional<std::uint8_t> typed = TypedCharOf(*event);
    if (typed && keyHandlers_.KeyPress && keyHandlers_.KeyPress(*typed).QueueRightArrow) {
        // The character the handler leaves is never inserted.
        QCoreApplication::postEvent(this,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
    }
    EnsureCaretVisible();
}

void DumpPageView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        page_.SetSelStart(PositionAt(event->position().toPoint()));
    }
    event->accept();
}

void DumpPageView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void DumpPageView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void DumpPageView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void DumpPageView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace kestrin
