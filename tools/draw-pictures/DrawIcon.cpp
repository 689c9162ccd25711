/*
 * Turns one constant list of filled boxes and discs into the program's icon, as antialiased PNG
 * images and as SVG text. Both renderers walk the list in the same order and read the same
 * coordinates, so a change to a shape reaches every output. WriteIcons drives them: it creates
 * each folder, renders into it and reports the path, the PNG sizes first and the SVG last. It
 * stops at the first failure and leaves the files already written in place.
 */
#include "DrawIcon.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <array>
#include <cstdio>

namespace kestrin {

namespace {

// The drawing is made of a few filled shapes on a 128-unit square, painted in order; the same
// list gives the PNG images and the SVG file.
constexpr int Units = 128;
// Edge lengths in pixels; each also names its folder, so 48 goes to icons/48x48.
constexpr std::array FixedSizes{48, 128};
constexpr char IconName[] = "kestrin";

// Paint and Svg both treat whatever is not a Box as a disc, so a new kind needs a branch in each.
enum class Shape { Box, Disc };

struct Part {
    Shape Kind;
    int X, Y, W, H; // a disc: centre X, Y and radius W
    int Radius;     // corner radius of a box
    QRgb Fill;
};

// Colours are 0xAARRGGBB, all opaque. The SVG takes only the RGB part, so a translucent fill would
// show in the PNG images alone.
constexpr QRgb Tile = 0xff2b5797;
constexpr QRgb Body = 0xff28282c;
constexpr QRgb Metal = 0xffc8c8c8;
constexpr QRgb Mark = 0xfff0f0f0;
constexpr QRgb Clock = 0xff3cb44b;
constexpr QRgb Data = 0xfff5c542;

// Pin tops lie at 34, 51, 68 and 85. A bus line is 5 high against a pin's 9, hence the + 2 that
// centres it.
constexpr int PinTop = 34;
constexpr int PinPitch = 17;

// Later parts cover earlier ones. The body spans 32 to 96 and hides the inner 4 units of each pin;
// the notch is a tile-coloured disc centred on the body's top edge, so only its lower half shows.
constexpr std::array<Part, 16> Drawing{{
    {Shape::Box, 4, 4, 120, 120, 22, Tile},
    // The two bus lines leaving the chip to the right.
    {Shape::Box, 96, PinTop + 2 * PinPitch + 2, 24, 5, 0, Clock},
    {Shape::Box, 96, PinTop + 3 * PinPitch + 2, 24, 5, 0, Data},
    // Pins 1 to 4 down the left side, 8 to 5 down the right.
    {Shape::Box, 22, PinTop, 14, 9, 2, Metal},
    {Shape::Box, 22, PinTop + PinPitch, 14, 9, 2, Metal},
    {Shape::Box, 22, PinTop + 2 * PinPitch, 14, 9, 2, Metal},
    {Shape::Box, 22, PinTop + 3 * PinPitch, 14, 9, 2, Metal},
    {Shape::Box, 92, PinTop, 14, 9, 2, Metal},
    {Shape::Box, 92, PinTop + PinPitch, 14, 9, 2, Metal},
    {Shape::Box, 92, PinTop + 2 * PinPitch, 14, 9, 2, Metal},
    {Shape::Box, 92, PinTop + 3 * PinPitch, 14, 9, 2, Metal},
    {Shape::Box, 32, 24, 64, 82, 6, Body},
    // The notch at the top and the pin-1 dot.
    {Shape::Disc, 64, 24, 8, 0, 0, Tile},
    {Shape::Disc, 44, 40, 4, 0, 0, Mark},
    // A label stripe on the body.
    {Shape::Box, 44, 62, 40, 6, 3, Mark},
    {Shape::Box, 44, 76, 28, 6, 3, Mark},
}};

QImage Paint(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the area outside the tile's rounded corners is not
    // painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Lets the list keep its 128-unit coordinates: at size 48 the factor is 0.375 and the 120-unit
    // tile becomes 45 pixels wide.
    p.scale(static_cast<double>(size) / Units, static_cast<double>(size) / Units);
    // The default pen would draw an outline round each shape, which the SVG does not have.
    p.setPen(Qt::NoPen);
    for (const Part& part : Drawing) {
        p.setBrush(QColor::fromRgba(part.Fill));
        if (part.Kind == Shape::Box) {
            p.drawRoundedRect(QRectF(part.X, part.Y, part.W, part.H), part.Radius, part.Radius);
        } else {
            p.drawEllipse(QPointF(part.X, part.Y), part.W, part.W);
        }
    }
    return image;
}

QByteArray Svg() {
    QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                    "height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                         .arg(Units)
                         .toUtf8();
    for (const Part& part : Drawing) {
        const QString fill = QColor::fromRgba(part.Fill).name();
        if (part.Kind == Shape::Box) {
            svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                  "rx=\"%5\" fill=\"%6\"/>\n")
                       .arg(part.X)
                       .arg(part.Y)
                       .arg(part.W)
                       .arg(part.H)
                       .arg(part.Radius)
                       .arg(fill)
                       .toUtf8();
        } else {
            svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                       .arg(part.X)
                       .arg(part.Y)
                       .arg(part.W)
                       .arg(fill)
                       .toUtf8();
        }
    }
    svg += "</svg>\n";
    return svg;
}

// Hands the outcome back so that callers can return it directly. Only written paths go to standard
// output; failures go to standard error.
bool Report(const QString& path, bool written, const QString& why) {
    if (!written) {
        std::fprintf(stderr, "draw-pictures: %s: %s\n", qPrintable(path), qPrintable(why));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

bool WriteIcons(const QDir& folder) {
    const QString name = QString::fromLatin1(IconName);
    for (const int size : FixedSizes) {
        const QString sub = QStringLiteral("icons/%1x%1").arg(size);
        const QString path =
            folder.filePath(sub + QLatin1Char('/') + name + QStringLiteral(".png"));
        // Saving does not create missing folders, so this comes first; if it fails, the save is
        // not tried.
        const bool made = folder.mkpath(sub);
        QImage image = Paint(size);
        if (!Report(path, made && image.save(path, "PNG"), QStringLiteral("cannot write"))) {
            return false;
        }
    }
    const QString sub = QStringLiteral("icons/scalable");
    const QString path = folder.filePath(sub + QLatin1Char('/') + name + QStringLiteral(".svg"));
    // Writes to a temporary file that replaces the old SVG only on commit, so a failed step before
    // it leaves an existing icon as it was.
    QSaveFile file(path);
    const bool written = folder.mkpath(sub) && file.open(QIODevice::WriteOnly) &&
                         file.write(Svg()) >= 0 && file.commit();
    return Report(path, written, file.errorString());
}

} // namespace kestrin
