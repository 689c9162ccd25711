// A part of the status line: a label of fixed width whose text, where it does not fit, is cut
// in the middle (a file's path in its folders, so that the file's name stays whole). The text
// itself (text()) stays whole; only what is painted is cut.
#pragma once

#include <QLabel>

class QFontMetrics;

namespace kestrin {

// text cut in the middle with an ellipsis to fit width pixels; text itself where it fits.
QString ElideMiddle(const QString& text, const QFontMetrics& metrics, int width);

// A path cut to fit width pixels: its folders cut in the middle, its file name whole after
// them; only a file name that alone does not fit is cut itself, in its middle.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);

class StatusLabel final : public QLabel {
    Q_OBJECT
public:
    enum class Cut { Middle, Path };

    explicit StatusLabel(Cut cut, QWidget* parent = nullptr);

    // What the label shows of its text at its width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room for the text inside the frame and the indent.
    QRect TextArea() const;

    Cut cut_;
};

} // namespace kestrin
