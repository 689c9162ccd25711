// Draws the two wiring pictures that the main window shows beside the chip name, and the
// program's icon:
//   kestrin_1.jpg  an 8-pin 24C-style EEPROM wired to the Tolvane bridge
//   kestrin_2.jpg  the SDA25xx family wired to the same bridge
//   icons/         the icon at 48 and 128 pixels and as SVG (see DrawIcon.h)
// Usage: draw-pictures [output folder]   (default: the current directory)
#include "DrawIcon.h"
#include "PixelFont.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kestrin {
namespace {

// The main window shows a picture at its own size in a 145 x 81 area.
constexpr int PictureWidth = 145;
constexpr int PictureHeight = 81;
constexpr int JpegQuality = 90;

enum class Net { Ground, Supply, Clock, Data };

struct ChipPin {
    int Number;
    std::string_view Label; // printed inside the chip body; may be empty
    Net Wire;
};

// An 8-pin chip seen from the top: pins 1 to 4 down the left side, 8 to 5 down the right.
// The routing below expects the supply pin at the top right, ground pins on the right below
// it and above the bus lines, and any left pin either on ground or on the supply.
struct WiringPicture {
    std::string_view FileName;
    std::string_view ChipName;
    std::array<ChipPin, 4> Left;
    std::array<ChipPin, 4> Right;
};

constexpr std::array Pictures{
    WiringPicture{.FileName = "kestrin_1.jpg",
                  .ChipName = "24CXX",
                  .Left = {ChipPin{1, "A0", Net::Ground}, ChipPin{2, "A1", Net::Ground},
                           ChipPin{3, "A2", Net::Ground}, ChipPin{4, "GND", Net::Ground}},
                  .Right = {ChipPin{8, "VCC", Net::Supply}, ChipPin{7, "WP", Net::Ground},
                            ChipPin{6, "SCL", Net::Clock}, ChipPin{5, "SDA", Net::Data}}},
    // The program addresses this family at 0xA2 / 0xA3 (bit 1 set), which the chip answers
    // with its chip-select pin 2 high: pin 2 goes to +5 V, pins 1, 3 and 7 to ground.
    WiringPicture{.FileName = "kestrin_2.jpg",
                  .ChipName = "SDA25XX",
                  .Left = {ChipPin{1, "", Net::Ground}, ChipPin{2, "CS", Net::Supply},
                           ChipPin{3, "", Net::Ground}, ChipPin{4, "VSS", Net::Ground}},
                  .Right = {ChipPin{8, "VDD", Net::Supply}, ChipPin{7, "", Net::Ground},
                            ChipPin{6, "SCL", Net::Clock}, ChipPin{5, "SDA", Net::Data}}},
};

// Layout, in pixels.
constexpr int FirstPinRow = 22;
constexpr int PinPitch = 9;
constexpr int BodyLeft = 20;
constexpr int BodyRight = 56;
constexpr int BodyTop = FirstPinRow - 6;
constexpr int BodyBottom = FirstPinRow + 3 * PinPitch + 6;
constexpr int PinLength = 4;
constexpr int SupplyTopRow = 6;  // the +5 V line over everything, for a left supply pin
constexpr int GroundTopRow = 11; // the ground line over the chip, for right ground pins
constexpr int GroundRailRow = 72;
constexpr int OuterColumn = 3; // a left supply pin's wire goes up here
constexpr int BusColumn = 8;   // ground bus of the left pins
constexpr int GroundRiseColumn = 67;
constexpr int SupplyDropColumn = 74;
constexpr int BridgeLeft = 98;
constexpr int BridgeRight = 142;
constexpr int BridgeTop = 3;
constexpr int BridgeBottom = 77;

const QColor Paper{255, 255, 255};
const QColor Ink{24, 24, 24};
const QColor ChipBody{40, 40, 44};
const QColor ChipText{255, 255, 255};
const QColor PinMetal{150, 150, 150};
const QColor BridgeFill{222, 234, 250};
const QColor BridgeEdge{40, 70, 130};

QColor WireColour(Net net) {
    switch (net) {
    case Net::Ground:
        return QColor{0, 0, 0};
    case Net::Supply:
        return QColor{210, 0, 0};
    case Net::Clock:
        return QColor{0, 140, 0};
    case Net::Data:
        return QColor{0, 70, 210};
    }
    return Ink;
}

std::string_view TerminalName(Net net) {
    switch (net) {
    case Net::Ground:
        return "GND";
    case Net::Supply:
        return "+5V";
    case Net::Clock:
        return "SCL";
    case Net::Data:
        return "SDA";
    }
    return "";
}

int PinRow(int index) {
    return FirstPinRow + index * PinPitch;
}

void HorizontalWire(QPainter& p, int row, int fromColumn, int toColumn, Net net) {
    p.fillRect(std::min(fromColumn, toColumn), row, std::abs(toColumn - fromColumn) + 1, 1,
               WireColour(net));
}

void VerticalWire(QPainter& p, int column, int fromRow, int toRow, Net net) {
    p.fillRect(column, std::min(fromRow, toRow), 1, std::abs(toRow - fromRow) + 1, WireColour(net));
}

// A connection of three or more wires.
void Junction(QPainter& p, int column, int row, Net net) {
    p.fillRect(column - 1, row - 1, 3, 3, WireColour(net));
}

// A vertical wire hopping over a horizontal one at (column, row): the wire leaves its line
// for a small bow to the right, and the horizontal wire is repainted underneath.
void VerticalHop(QPainter& p, int column, int row, Net net, Net under, int underFrom, int underTo) {
    p.fillRect(column, row - 2, 1, 5, Paper);
    HorizontalWire(p, row, underFrom, underTo, under);
    const QColor colour = WireColour(net);
    p.fillRect(column + 1, row - 2, 1, 1, colour);
    p.fillRect(column + 2, row - 1, 1, 3, colour);
    p.fillRect(column + 1, row + 2, 1, 1, colour);
}

// A horizontal wire hopping over a vertical one: a small bow upwards.
void HorizontalHop(QPainter& p, int column, int row, Net net, Net under, int underFrom,
                   int underTo) {
    p.fillRect(column - 2, row, 5, 1, Paper);
    VerticalWire(p, column, underFrom, underTo, under);
    const QColor colour = WireColour(net);
    p.fillRect(column - 2, row - 1, 1, 1, colour);
    p.fillRect(column - 1, row - 2, 3, 1, colour);
    p.fillRect(column + 2, row - 1, 1, 1, colour);
}

void DrawChip(QPainter& p, const WiringPicture& picture) {
    p.fillRect(BodyLeft, BodyTop, BodyRight - BodyLeft + 1, BodyBottom - BodyTop + 1, ChipBody);
    // Notch at the pin-1 end.
    const int middle = (BodyLeft + BodyRight) / 2;
    p.fillRect(middle - 2, BodyTop, 5, 1, Paper);
    p.fillRect(middle - 1, BodyTop + 1, 3, 1, Paper);

    for (int i = 0; i < 4; ++i) {
        const int row = PinRow(i);
        const ChipPin& left = picture.Left[i];
        const ChipPin& right = picture.Right[i];
        p.fillRect(BodyLeft - PinLength, row - 1, PinLength, 3, PinMetal);
        p.fillRect(BodyRight + 1, row - 1, PinLength, 3, PinMetal);
        DrawPixelText(p, BodyLeft + 3, row - 2, left.Label, ChipText);
        DrawPixelText(p, BodyRight - 2 - PixelTextWidth(right.Label), row - 2, right.Label,
                      ChipText);
        const auto leftNumber = std::to_string(left.Number);
        const auto rightNumber = std::to_string(right.Number);
        DrawPixelText(p, BodyLeft - PinLength - PixelTextWidth(leftNumber), row - 7, leftNumber,
                      Ink);
        DrawPixelText(p, BodyRight + 1 + PinLength, row - 7, rightNumber, Ink);
    }
    DrawPixelText(p, middle - PixelTextWidth(picture.ChipName) / 2, BodyBottom + 4,
                  picture.ChipName, Ink);
}

void DrawBridge(QPainter& p, const WiringPicture& picture) {
    p.fillRect(BridgeLeft, BridgeTop, BridgeRight - BridgeLeft + 1, BridgeBottom - BridgeTop + 1,
               BridgeEdge);
    p.fillRect(BridgeLeft + 1, BridgeTop + 1, BridgeRight - BridgeLeft - 1,
               BridgeBottom - BridgeTop - 1, BridgeFill);
    constexpr std::string_view name = "TOLVANE";
    const int centre = (BridgeLeft + BridgeRight + 1) / 2;
    DrawPixelText(p, centre - PixelTextWidth(name) / 2, BridgeTop + 3, name, BridgeEdge);
    p.fillRect(BridgeLeft + 3, BridgeTop + 10, BridgeRight - BridgeLeft - 5, 1, BridgeEdge);

    auto terminal = [&p](int row, Net net) {
        p.fillRect(BridgeLeft - 1, row - 1, 3, 3, WireColour(net));
        DrawPixelText(p, BridgeLeft + 5, row - 2, TerminalName(net), Ink);
    };
    for (int i = 0; i < 4; ++i) {
        if (picture.Right[i].Wire != Net::Ground) {
            terminal(PinRow(i), picture.Right[i].Wire);
        }
    }
    terminal(GroundRailRow, Net::Ground);
}

void DrawWires(QPainter& p, const WiringPicture& picture) {
    const int leftPinEnd = BodyLeft - PinLength - 1;
    const int rightPinEnd = BodyRight + PinLength + 1;
    int supplyRow = -1;
    bool groundOverChip = false;

    // Right side: straight across to the bridge, or ground over the top of the chip.
    for (int i = 0; i < 4; ++i) {
        const ChipPin& pin = picture.Right[i];
        if (pin.Wire == Net::Ground) {
            groundOverChip = true;
            HorizontalWire(p, PinRow(i), rightPinEnd, GroundRiseColumn, Net::Ground);
            VerticalWire(p, GroundRiseColumn, PinRow(i), GroundTopRow, Net::Ground);
        } else {
            HorizontalWire(p, PinRow(i), rightPinEnd, BridgeLeft - 1, pin.Wire);
            if (pin.Wire == Net::Supply) {
                supplyRow = PinRow(i);
            }
        }
    }
    if (groundOverChip) {
        HorizontalWire(p, GroundTopRow, BusColumn, GroundRiseColumn, Net::Ground);
    }

    // Left side: the ground bus, then the rail along the bottom to the bridge.
    const int busTop = groundOverChip ? GroundTopRow : PinRow(0);
    VerticalWire(p, BusColumn, busTop, GroundRailRow, Net::Ground);
    HorizontalWire(p, GroundRailRow, BusColumn, BridgeLeft - 1, Net::Ground);
    for (int i = 0; i < 4; ++i) {
        const ChipPin& pin = picture.Left[i];
        if (pin.Wire == Net::Ground) {
            HorizontalWire(p, PinRow(i), BusColumn, leftPinEnd, Net::Ground);
            Junction(p, BusColumn, PinRow(i), Net::Ground);
        } else {
            // A left supply pin: out past the bus, up and over to the +5 V line.
            HorizontalWire(p, PinRow(i), OuterColumn, leftPinEnd, Net::Supply);
            HorizontalHop(p, BusColumn, PinRow(i), Net::Supply, Net::Ground, busTop, GroundRailRow);
            VerticalWire(p, OuterColumn, PinRow(i), SupplyTopRow, Net::Supply);
            HorizontalWire(p, SupplyTopRow, OuterColumn, SupplyDropColumn, Net::Supply);
            VerticalWire(p, SupplyDropColumn, SupplyTopRow, supplyRow, Net::Supply);
            Junction(p, SupplyDropColumn, supplyRow, Net::Supply);
        }
    }

    // The ground line over the chip hops over the right-side wires above it.
    for (int i = 0; i < 4; ++i) {
        const ChipPin& pin = picture.Right[i];
        if (pin.Wire == Net::Ground) {
            break;
        }
        VerticalHop(p, GroundRiseColumn, PinRow(i), Net::Ground, pin.Wire, rightPinEnd,
                    BridgeLeft - 1);
    }
}

QImage Draw(const WiringPicture& picture) {
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    image.fill(Paper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawWires(p, picture);
    DrawBridge(p, picture);
    DrawChip(p, picture);
    return image;
}

} // namespace
} // namespace kestrin

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!folder.exists()) {
        std::fprintf(stderr, "draw-pictures: no folder %s\n", qPrintable(folder.path()));
        return 1;
    }
    for (const auto& picture : kestrin::Pictures) {
        const QString path = folder.filePath(QString::fromLatin1(
            picture.FileName.data(), static_cast<qsizetype>(picture.FileName.size())));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(kestrin::JpegQuality);
        if (!writer.write(kestrin::Draw(picture))) {
            std::fprintf(stderr, "draw-pictures: %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return kestrin::WriteIcons(folder) ? 0 : 1;
}
