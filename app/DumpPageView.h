// The on-screen dump page: paints the visible lines of one page text model, with its caret, the
// selected bytes and the marked bytes (on both the hex and the character side), and a vertical
// scroll bar. It offers no way to insert, delete, drag or paste characters, so the layout of the
// page never changes from here; cells change only through the key chain and the Edit commands.
//
// A key event is translated into a keystroke and handed to the window's key handler, which runs
// the page's key chain; the view then scrolls the caret into view. A mouse press puts the caret;
// a drag with the left button selects the bytes from the press to the pointer.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QGlyphRun>
#include <QList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "PageKeyMap.h"
#include "dump/PageKeys.h"
#include "dump/PageText.h"

namespace kestrin {

// The character a page shows for a byte value: its Windows-1251 character, or a middle dot,
// greyed, for codes whose character is invisible or would move the text.
QChar ShownCharOf(std::uint8_t code);

// The window's handler of every keystroke on a page, with the number of lines the view shows
// (the step of Page Up and Page Down). Without one, keys do nothing.
using PageKeyHandler = std::function<void(const Keystroke&, std::int32_t screenLines)>;

class DumpPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    DumpPageView(PageText& page, QWidget* parent);
    ~DumpPageView() override;

    PageText& Page() { return page_; }
    void SetKeyHandler(PageKeyHandler handler) { keyHandler_ = std::move(handler); }
    // The letters whose Ctrl combination is a command of the window: they type nothing here.
    void SetCommandLetters(const CommandLetters& letters) { commandLetters_ = letters; }
    // The page position nearest to a point of the viewport.
    std::int32_t PositionAt(QPoint point) const;
    // Scrolls so that the caret's line is in view.
    void EnsureCaretVisible();
    // Scrolls as little as it takes to show lines first to last; the first of them when they do
    // not fit.
    void EnsureLinesVisible(int first, int last);
    // Whole lines the viewport shows.
    int VisibleLines() const;
    // The first line in view.
    int TopLine() const;

signals:
    // The shown page's text, caret or selection changed: once until the next paint, so a
    // receiver queues its look at the page rather than reading it at once.
    void PageTextChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PageChanged();
    void UpdateScrollRange();
    int LineHeight() const;
    int CharWidth() const;
    // Forgets the glyphs laid out when the font or the resolution has changed since.
    void KeepGlyphsFor(const QFont& font);
    // The glyphs of the character a code shows, laid out once for glyphFont_.
    const QList<QGlyphRun>& GlyphsOf(std::uint8_t code);

    PageText& page_;
    PageKeyHandler keyHandler_;
    CommandLetters commandLetters_;
    std::int32_t lineCount_ = 0;
    // A repaint is asked for and has not begun: a read changes the page once a byte, and asking
    // again each time would cost more than storing the byte.
    bool repaintAsked_ = false;
    std::optional<std::int32_t> dragAnchor_; // the byte a left-button press began on
    // Laying out a character costs ten times drawing it, and a page shows a few thousand: each
    // code's glyphs are laid out once for glyphFont_ at glyphDpi_, with their baseline at 0.
    QFont glyphFont_;
    int glyphDpi_ = 0;
    std::array<std::optional<QList<QGlyphRun>>, 256> glyphs_;
};

} // namespace kestrin
