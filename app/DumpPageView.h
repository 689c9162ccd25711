// The on-screen dump page: paints the visible lines of one page text model, with its caret and a
// vertical scroll bar. It offers no way to insert, delete, drag or paste characters, so the
// layout of the page never changes from here.
#pragma once

#include <QAbstractScrollArea>

#include "dump/PageText.h"

namespace kestrin {

class DumpPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    DumpPageView(PageText& page, QWidget* parent);
    ~DumpPageView() override;

    PageText& Page() { return page_; }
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
    std::int32_t lineCount_ = 0;
};

} // namespace kestrin
