/*
 * Draws one PageText as a grid of equal cells and turns keys and mouse events into calls that act
 * on it. Changes in the page arrive through its change handler at PageChanged, which follows the
 * page's visibility, refreshes the line count and asks for a single repaint; paintEvent then reads
 * the page afresh. Keystrokes go out to the window's handler, while the mouse sets the caret and
 * the byte selection on the page directly. The page is held by reference and must outlive the
 * view, whose destructor still calls it.
 */
#include "DumpPageView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

#include "PageKeyMap.h"
#include "dump/CaretMotion.h"
#include "dump/Cp1251.h"
#include "dump/DumpPages.h"

namespace kestrin {

namespace {

constexpr int Margin = 2;
constexpr QChar ControlGlyph(0x00B7);   // shown, greyed, for codes without a visible character
const QColor MarkColour(255, 200, 120); // background of marked bytes

// Codes whose character is invisible or would move the text.
bool IsControlCode(std::uint8_t code) {
    // 0x98 is the one code that Windows-1251 leaves without a character.
    return code < 0x20 || code == 0x7F || code == 0x98;
}

} // namespace

QChar ShownCharOf(std::uint8_t code) {
    return IsControlCode(code) ? ControlGlyph : QChar(Cp1251ToUnicode(code));
}

DumpPageView::DumpPageView(PageText& page, QWidget* parent)
    : QAbstractScrollArea(parent), page_(page) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The handler captures this, so the destructor has to take it back before the page can report
    // another change. The call after it picks up the state the page already has, which no change
    // would announce.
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
    // At least 1, because PositionAt divides by it.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int DumpPageView::VisibleLines() const {
    // A line cut off at the bottom does not count: a viewport 302 pixels high with lines of 16
    // gives (302 - 2) / 16 = 18. The result is at least 1, so paging and scrolling still move in a
    // very low viewport.
    return std::max(1, (viewport()->height() - Margin) / std::max(1, LineHeight()));
}

void DumpPageView::PageChanged() {
    // isHidden tells only whether this widget itself was hidden, whereas isVisible is also false
    // while a parent is not shown. The two being equal means that view and page disagree.
    if (isHidden() == page_.Visible()) {
        setVisible(page_.Visible());
    }
    // A hidden page is being rebuilt or scanned: catch up once it is shown again.
    if (!page_.Visible()) {
        return;
    }
    // The 2 makes up for a last line that is two characters short of a full stride, which would
    // otherwise be lost in the division. An empty text gives no lines.
    const std::int32_t lines = (page_.Length() + 2) / LineStride;
    if (lines != lineCount_) {
        lineCount_ = lines;
        UpdateScrollRange();
    }
    // Once until the paint, like the repaint: a read changes the page once a byte.
    if (!repaintAsked_) {
        repaintAsked_ = true;
        viewport()->update();
        emit PageTextChanged();
    }
}

void DumpPageView::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    // The largest value is the top line at which the last line is just in view: 64 lines with 18
    // visible give 0 to 46. A page that fits gives 0 to 0.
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
    // Half a cell is added so that the caret goes to the nearer edge of a character. With cells 8
    // wide, x = 13 gives (11 + 4) / 8 = 1 and x = 15 gives (13 + 4) / 8 = 2. Points above or left
    // of the text count as line or column 0 of the view.
    const int column = (std::max(0, point.x() - Margin) + CharWidth() / 2) / CharWidth();
    return CaretAtLineColumn(page_.Text(), line, column);
}

int DumpPageView::TopLine() const {
    return verticalScrollBar()->value();
}

void DumpPageView::EnsureCaretVisible() {
    const int line = page_.SelStart() / LineStride;
    EnsureLinesVisible(line, line);
}

void DumpPageView::EnsureLinesVisible(int first, int last) {
    QScrollBar* bar = verticalScrollBar();
    int top = bar->value();
    if (last >= top + VisibleLines()) {
        top = last - VisibleLines() + 1;
    }
    top = std::min(top, first);
    if (top != bar->value()) {
        bar->setValue(top);
    }
}

void DumpPageView::paintEvent(QPaintEvent*) {
    // Cleared before the page is read, so that a later change can ask for a repaint again.
    repaintAsked_ = false;
    QPainter painter(viewport());
    const int lineHeight = LineHeight();
    const int charWidth = CharWidth();
    const int ascent = fontMetrics().ascent();
    const int first = verticalScrollBar()->value();
    // One line more than fits whole, to fill the strip left at the bottom.
    const int last = std::min(lineCount_, first + VisibleLines() + 1);
    const std::string& text = page_.Text();
    const QColor textColour = palette().color(QPalette::Text);
    const QColor controlColour = palette().color(QPalette::PlaceholderText);
    const std::int32_t selFrom = page_.SelStart();
    const std::int32_t selTo = selFrom + page_.SelLength();
    const std::optional<ByteSelection>& selected = page_.SelectedBytes();
    const QColor highlight = palette().color(QPalette::Highlight);
    // Must come before the first GlyphsOf, which lays out in the font kept here.
    KeepGlyphsFor(painter.font());

    for (int line = first; line < last; ++line) {
        const int y = Margin + (line - first) * lineHeight;
        // Backgrounds of the selected and the marked bytes, on both sides.
        for (std::int32_t k = 0; k < BytesPerLine; ++k) {
            const std::int32_t i = line * BytesPerLine + k;
            const bool inSelection = selected && i >= selected->First() && i <= selected->Last();
            if (!inSelection && !page_.IsMarked(i)) {
                continue;
            }
            // The selection's colour wins over the mark's where a byte has both.
            const QColor colour = inSelection ? highlight : MarkColour;
            painter.fillRect(Margin + (HexColumn + k * HexColumnStep) * charWidth, y, 2 * charWidth,
                             lineHeight, colour);
            painter.fillRect(Margin + (CharColumn + k) * charWidth, y, charWidth, lineHeight,
                             colour);
        }
        const std::size_t start = static_cast<std::size_t>(line) * LineStride;
        const std::size_t end = std::min(text.size(), start + LineWidth);
        for (std::size_t p = start; p < end; ++p) {
            const auto code = static_cast<std::uint8_t>(text[p]);
            const int x = Margin + static_cast<int>(p - start) * charWidth;
            const auto pos = static_cast<std::int32_t>(p);
            if (pos >= selFrom && pos < selTo) {
                painter.fillRect(x, y, charWidth, lineHeight, palette().color(QPalette::Highlight));
            }
            // A space has no glyph to draw, but its background is already painted, so selected
            // spaces show too.
            if (code == ' ') {
                continue;
            }
            painter.setPen(IsControlCode(code) ? controlColour : textColour);
            for (const QGlyphRun& run : GlyphsOf(code)) {
                painter.drawGlyphRun(QPointF(x, y + ascent), run);
            }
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

void DumpPageView::KeepGlyphsFor(const QFont& font) {
    const int dpi = viewport()->logicalDpiY();
    if (font != glyphFont_ || dpi != glyphDpi_) {
        glyphFont_ = font;
        glyphDpi_ = dpi;
        glyphs_ = {};
    }
}

const QList<QGlyphRun>& DumpPageView::GlyphsOf(std::uint8_t code) {
    // An empty optional means not laid out yet, which differs from a character that gave no glyph
    // runs. The returned reference holds until KeepGlyphsFor drops the cache.
    std::optional<QList<QGlyphRun>>& glyphs = glyphs_[code];
    if (!glyphs) {
        QTextLayout layout(QString(ShownCharOf(code)), glyphFont_, viewport());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        glyphs = layout.glyphRuns();
        for (QGlyphRun& run : *glyphs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions) {
                // The layout measures from the top of its line. Taking off that line's own ascent
                // puts the baseline at 0, so a character from a substitute font with another
                // ascent still sits on the row's baseline.
                p.ry() -= line.ascent();
            }
            run.setPositions(positions);
        }
    }
    return *glyphs;
}

void DumpPageView::keyPressEvent(QKeyEvent* event) {
    // Tab and Backtab never reach the key handler; they are left to the base class.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    if (keyHandler_) {
        keyHandler_(KeystrokeOf(*event, commandLetters_), VisibleLines());
    }
    EnsureCaretVisible();
}

void DumpPageView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const std::int32_t pos = PositionAt(event->position().toPoint());
        page_.ClearByteSelection();
        page_.SetSelStart(pos);
        dragAnchor_ = ByteAtPosition(pos, lineCount_ * BytesPerLine);
    }
    event->accept();
}

void DumpPageView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragAnchor_ || !event->buttons().testFlag(Qt::LeftButton)) {
        return;
    }
    const std::int32_t pos = PositionAt(event->position().toPoint());
    const std::int32_t active = ByteAtPosition(pos, lineCount_ * BytesPerLine);
    // Moving within the pressed byte selects nothing, so an unsteady click only places the caret.
    // Once a selection exists, coming back to that byte narrows it to the one byte.
    if (active != *dragAnchor_ || page_.SelectedBytes()) {
        page_.SetSelStart(pos);
        page_.SelectBytes({*dragAnchor_, active});
    }
}

void DumpPageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragAnchor_.reset();
    }
    event->accept();
}

void DumpPageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click here instead of to mousePressEvent; accepting it
    // and doing nothing leaves the caret where the first press put it.
    event->accept();
}

void DumpPageView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with focus, so gaining or losing focus needs a repaint.
    viewport()->update();
}

void DumpPageView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace kestrin
