// The on-screen dump page: paints the visible lines of one page text model, with its caret and a
// vertical scroll bar. It offers no way to insert, delete, drag or paste characters, so the
// layout of the page never changes from here; cells change only through the key handlers.
//
// A key event runs the key chain: the key-down handler gets the virtual-key code and the view
// acts on the code it leaves (the arrows move the caret); then the key-press handler gets the
// typed character, if any. When that handler asks for it, a Right-arrow key event is posted to
// this view, so it comes through the key-down handler after the current character.
#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>

#include "dump/CellEditor.h"
#include "dump/PageText.h"

namespace kestrin {

// The page handlers of the main window. Without them the arrows still move the caret and
// nothing else happens.
struct PageKeyHandlers {
    // Gets a virtual-key code, gives it as left for the view.
    std::function<std::uint16_t(std::uint16_t)> KeyDown;
    // Gets a Windows-1251 character.
    std::function<KeyPressResult(std::uint8_t)> KeyPress;
};

class DumpPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    DumpPageView(PageText& page, QWidget* parent);
    ~DumpPageView() override;

    PageText& Page() { return page_; }
    void SetKeyHandlers(PageKeyHandlers handlers) { keyHandlers_ = std::move(handlers); }
    // The page position nearest to a point of the viewport.
    std::int32_t PositionAt(QPoint point) const;
    // Scrolls so that the caret's line is in view.
    void EnsureCaretVisible();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PageChanged();
    void UpdateScrollRange();
    int LineHeight() const;
    int CharWidth() const;
    int VisibleLines() const;

    PageText& page_;
    PageKeyHandlers keyHandlers_;
    std::int32_t lineCount_ = 0;
};

} // namespace kestrin
