#include "StatusLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace kestrin {

namespace {
const QChar Ellipsis(0x2026);
} // namespace

QString ElideMiddle(const QString& text, const QFontMetrics& metrics, int width) {
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

QString ElidePath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString folders = path.left(slash + 1); // with its closing slash
    const int nameWidth = metrics.horizontalAdvance(name);
    // The folders need room for at least an ellipsis and the slash before the name.
    const int foldersRoom = width - nameWidth;
    if (slash < 0 ||
        foldersRoom < metrics.horizontalAdvance(QString(Ellipsis) + QLatin1Char('/'))) {
        return ElideMiddle(name, metrics, width);
    }
    return metrics.elidedText(folders, Qt::ElideMiddle, foldersRoom) + name;
}

StatusLabel::StatusLabel(Cut cut, QWidget* parent) : QLabel(parent), cut_(cut) {}

QRect StatusLabel::TextArea() const {
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // QLabel's own indent beside a frame: half an x on the side the text is aligned to.
    const int room = indent() >= 0      ? indent()
                     : frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                        : 0;
    area.adjust(room, 0, -room, 0);
    return area;
}

QString StatusLabel::ShownText() const {
    const int width = TextArea().width();
    return cut_ == Cut::Path ? ElidePath(text(), fontMetrics(), width)
                             : ElideMiddle(text(), fontMetrics(), width);
}

void StatusLabel::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    if (shown == text()) {
        QLabel::paintEvent(event); // what fits is drawn as any label draws it
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, TextArea(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace kestrin
