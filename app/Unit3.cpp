#include "Unit3.h"

#include "ProductInfo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include <string_view>

namespace kestrin {
namespace {

// The context of the box's texts in the catalogue.
constexpr char Context[] = "AboutBox";

constexpr std::string_view Caption = "About Kestrin";
constexpr std::string_view Label1Text =
    QT_TRANSLATE_NOOP("AboutBox", "Бесплатная программа для чтения/записи");
constexpr std::string_view Label3Text =
    QT_TRANSLATE_NOOP("AboutBox", "микросхем EPROM с интерфейсом I2C");
constexpr std::string_view Label4Text = QT_TRANSLATE_NOOP("AboutBox", "при помощи");
constexpr std::string_view Label5Text = QT_TRANSLATE_NOOP("AboutBox", "шлюза Tolvane");
constexpr std::string_view Label2Text =
    QT_TRANSLATE_NOOP("AboutBox", "Получайте онлайн-консультации по работе");
constexpr std::string_view Label9Text =
    QT_TRANSLATE_NOOP("AboutBox", "программы через нашего telegrram-бота:");
constexpr std::string_view VersionPrefix = QT_TRANSLATE_NOOP("AboutBox", "Версия: ");
constexpr std::string_view OKButtonText = "OK";

// The box is laid out for "MS Sans Serif"; where it is missing, Liberation Sans keeps the
// texts inside the panel (the wider default sans face would clip three lines).
constexpr std::string_view FontFamily = "MS Sans Serif";
constexpr std::string_view FallbackFontFamily = "Liberation Sans";
constexpr int FontPointSize = 8;
constexpr QColor LinkColour{0, 0, 255};

constexpr int ClientWidth = 258;
constexpr int ClientHeight = 251;
constexpr QRect Panel1Geometry{8, 8, 241, 201};
constexpr QRect OKButtonGeometry{91, 220, 75, 25};
constexpr int LabelHeight = 13;
constexpr int BevelWidth = 1;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text of the box as the user reads it (its English when the catalogue is loaded); the texts
// are literals, so their data ends in a zero.
QString Translated(std::string_view text) {
    return QCoreApplication::translate(Context, text.data());
}

enum class LabelLook { Plain, Link, UnderlinedLink };

// A label sizes itself to its text, one line of LabelHeight pixels; links are blue.
template <typename Label>
Label* PlaceLabel(QWidget* parent, const char* name, QPoint at, const QString& text,
                  LabelLook look = LabelLook::Plain) {
    auto* label = new Label(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (look != LabelLook::Plain) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, LinkColour);
        label->setPalette(palette);
        QFont font = label->font();
        font.setUnderline(look == LabelLook::UnderlinedLink);
        label->setFont(font);
    }
    label->move(at);
    label->resize(label->sizeHint().width(), LabelHeight);
    return label;
}

} // namespace

void DesktopLinkOpener::Open(const QString& address) {
    // Nothing is reported when no program takes the address.
    static_cast<void>(QDesktopServices::openUrl(QUrl(address)));
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setMouseTracking(true);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    Pressed = true;
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !Pressed) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    Pressed = false;
    event->accept();
    if (rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMoved();
    QLabel::mouseMoveEvent(event);
}

TAboutBox::TAboutBox(std::unique_ptr<LinkOpener> opener) : Opener(std::move(opener)) {
    setObjectName(QStringLiteral("AboutBox"));
    // A dialog border with a caption and no title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(Text(Caption));
    setFixedSize(ClientWidth, ClientHeight);
    // The box lives beside the main window; closing the main window alone ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont boxFont(Text(FontFamily), FontPointSize);
    boxFont.setFamilies({Text(FontFamily), Text(FallbackFontFamily)});
    setFont(boxFont);

    // Panel1: a lowered outer bevel around a raised inner one.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(BevelWidth);
    Panel1->setGeometry(Panel1Geometry);
    auto* innerBevel = new QFrame(Panel1);
    innerBevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    innerBevel->setLineWidth(BevelWidth);
    innerBevel->setGeometry(BevelWidth, BevelWidth, Panel1Geometry.width() - 2 * BevelWidth,
                            Panel1Geometry.height() - 2 * BevelWidth);

    Label1 = PlaceLabel<QLabel>(Panel1, "Label1", {8, 8}, Translated(Label1Text));
    Label3 = PlaceLabel<QLabel>(Panel1, "Label3", {16, 24}, Translated(Label3Text));
    Label4 = PlaceLabel<QLabel>(Panel1, "Label4", {12, 40}, Translated(Label4Text));
    Label5 = PlaceLabel<LinkLabel>(Panel1, "Label5", {80, 40}, Translated(Label5Text),
                                   LabelLook::UnderlinedLink);
    Label6 = PlaceLabel<QLabel>(Panel1, "Label6", {24, 72}, Translated(AuthorLine));
    Label7 = PlaceLabel<LinkLabel>(Panel1, "Label7", {72, 88}, Text(MakerSiteAddress),
                                   LabelLook::UnderlinedLink);
    Label2 = PlaceLabel<QLabel>(Panel1, "Label2", {8, 112}, Translated(Label2Text));
    Label9 = PlaceLabel<QLabel>(Panel1, "Label9", {16, 128}, Translated(Label9Text));
    Label10 = PlaceLabel<LinkLabel>(Panel1, "Label10", {72, 144}, Text(BotHandle), LabelLook::Link);
    Label8 = PlaceLabel<QLabel>(Panel1, "Label8", {8, 176},
                                Translated(VersionPrefix) + Text(ProgramVersion));
    Label11 = PlaceLabel<QLabel>(Panel1, "Label11", {156, 176}, Text(RightsNotice));

    OKButton = new QPushButton(Text(OKButtonText), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(OKButtonGeometry);
    OKButton->setDefault(true);

    // The box has no cancel button: Escape is taken here so that it does not close it.
    new QShortcut(QKeySequence(Qt::Key_Escape), this);

    connect(Label5, &LinkLabel::Clicked, this, &TAboutBox::Label5Click);
    connect(Label7, &LinkLabel::Clicked, this, &TAboutBox::Label7Click);
    connect(Label10, &LinkLabel::Clicked, this, &TAboutBox::Label10Click);
    connect(Label5, &LinkLabel::MouseMoved, this, &TAboutBox::Label5MouseMove);
    connect(Label7, &LinkLabel::MouseMoved, this, &TAboutBox::Label7MouseMove);
    connect(Label10, &LinkLabel::MouseMoved, this, &TAboutBox::Label10MouseMove);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::Label5Click() {
    Opener->Open(Text(BridgeProductUrl));
}

void TAboutBox::Label7Click() {
    Opener->Open(Text(MakerSiteUrl));
}

void TAboutBox::Label10Click() {
    Opener->Open(Text(BotPageUrl));
}

// The hand pointer is set on every move over a link and never taken back: a widget's cursor
// shows only while the mouse is over that widget.
void TAboutBox::Label5MouseMove() {
    Label5->setCursor(Qt::PointingHandCursor);
}

void TAboutBox::Label7MouseMove() {
    Label7->setCursor(Qt::PointingHandCursor);
}

void TAboutBox::Label10MouseMove() {
    Label10->setCursor(Qt::PointingHandCursor);
}

void TAboutBox::OKButtonClick() {
    hide();
}

} // namespace kestrin
