// The About box: what the program is, its version, and links to the bridge's maker.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

#include <memory>

class QFrame;
class QMouseEvent;
class QPushButton;

namespace kestrin {

// Opens an address in the desktop's browser. Whether that worked is not reported: a link that
// cannot be opened leaves the About box as it is.
class LinkOpener {
public:
    LinkOpener() = default;
    LinkOpener(const LinkOpener&) = delete;
    LinkOpener& operator=(const LinkOpener&) = delete;
    virtual ~LinkOpener() = default;

    virtual void Open(const QString& address) = 0;
};

// The real opener: the desktop's handler for the address.
class DesktopLinkOpener final : public LinkOpener {
public:
    void Open(const QString& address) override;
};

// A label that reports clicks and every mouse move over it (mouse tracking is on).
class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent);

signals:
    void Clicked();
    void MouseMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool Pressed = false;
};

// Created once at start-up, hidden; Help, About shows it without making it modal and OK hides
// it again. The controls belong to the box (Qt parent ownership); the pointers only name them.
class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(std::unique_ptr<LinkOpener> opener = std::make_unique<DesktopLinkOpener>());

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    LinkLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    LinkLabel* Label7 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label9 = nullptr;
    LinkLabel* Label10 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label11 = nullptr; // rights notice
    QPushButton* OKButton = nullptr;

    void Label5Click();
    void Label7Click();
    void Label10Click();
    void Label5MouseMove();
    void Label7MouseMove();
    void Label10MouseMove();
    void OKButtonClick();

private:
    std::unique_ptr<LinkOpener> Opener;
};

} // namespace kestrin
