#include "PageKeyMap.h"

#include <QKeyEvent>

#include <algorithm>

#include "dump/CellEditor.h"
#include "dump/Cp1251.h"

namespace kestrin {

namespace {

constexpr std::uint8_t CharLineFeed = 10;
constexpr std::uint8_t CharEscape = 27;
constexpr std::uint8_t CharDelete = 0x7F;
constexpr std::uint8_t FirstPrintable = 0x20;

// The control code that Ctrl with this key types, if any.
std::optional<std::uint8_t> ControlCodeOf(int key) {
    if (std::find(EditCommandLetters.begin(), EditCommandLetters.end(), key) !=
        EditCommandLetters.end()) {
        return std::nullopt;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<std::uint8_t>(key - Qt::Key_A + 1);
    }
    switch (key) {
    case Qt::Key_At:
    case Qt::Key_2:
        return 0x00;
    case Qt::Key_BracketLeft:
        return 0x1B;
    case Qt::Key_Backslash:
        return 0x1C;
    case Qt::Key_BracketRight:
        return 0x1D;
    case Qt::Key_AsciiCircum:
    case Qt::Key_6:
        return 0x1E;
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
        return 0x1F;
    default:
        return std::nullopt;
    }
}

} // namespace

std::uint16_t VirtualKeyOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Backspace:
        return KeyBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyEnter;
    case Qt::Key_Left:
        return KeyLeft;
    case Qt::Key_Up:
        return KeyUp;
    case Qt::Key_Right:
        return KeyRight;
    case Qt::Key_Down:
        return KeyDown;
    case Qt::Key_Delete:
        return KeyDelete;
    case Qt::Key_PageUp:
        return KeyPageUp;
    case Qt::Key_PageDown:
        return KeyPageDown;
    case Qt::Key_End:
        return KeyEnd;
    case Qt::Key_Home:
        return KeyHome;
    default:
        return KeyUnmapped;
    }
}

std::optional<std::uint8_t> TypedCharOf(const QKeyEvent& event) {
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    switch (event.key()) {
    case Qt::Key_Backspace:
        return CharBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? CharLineFeed : CharCarriageReturn;
    case Qt::Key_Escape:
        return CharEscape;
    default:
        break;
    }
    if (alt && !ctrl) {
        return std::nullopt;
    }
    if (ctrl && !alt) {
        return ControlCodeOf(event.key());
    }
    // Plain keys, and Ctrl+Alt, which some layouts use for a third character on a key.
    const QList<uint> text = event.text().toUcs4();
    if (text.size() != 1) {
        return std::nullopt;
    }
    const std::optional<std::uint8_t> code = UnicodeToCp1251(static_cast<char32_t>(text.front()));
    // Control codes come only from the keys above (Delete's text, for one, types nothing).
    if (!code || *code < FirstPrintable || *code == CharDelete) {
        return std::nullopt;
    }
    return code;
}

Keystroke KeystrokeOf(const QKeyEvent& event) {
    return {VirtualKeyOf(event), TypedCharOf(event), event.modifiers().testFlag(Qt::ShiftModifier),
            event.modifiers().testFlag(Qt::ControlModifier)};
}

} // namespace kestrin
