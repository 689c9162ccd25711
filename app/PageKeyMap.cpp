/*
 * Turns a Qt key event into the keystroke a page takes. KeystrokeOf joins two independent
 * translations: VirtualKeyOf names the editing or movement key, and TypedCharOf gives the
 * Windows-1251 byte the key types, if any. The letters used by Ctrl shortcuts are collected by
 * CommandLettersOf and have to be passed in, so that those combinations type nothing.
 */
#include "PageKeyMap.h"

#include <QKeyEvent>

#include <array>

#include "dump/CellEditor.h"
#include "dump/Cp1251.h"

namespace kestrin {

namespace {

constexpr std::uint8_t CharLineFeed = 10;
constexpr std::uint8_t CharEscape = 27;
constexpr std::uint8_t CharDelete = 0x7F;
constexpr std::uint8_t FirstPrintable = 0x20;

bool IsLetter(int key) {
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

// The control code that Ctrl with this key types, if any (the hex area still takes every byte
// value, command letters' codes included).
std::optional<std::uint8_t> ControlCodeOf(int key, const CommandLetters& commands) {
    // Ctrl+C types 67 - 65 + 1 = 3, unless C is a command letter.
    if (IsLetter(key)) {
        if (commands.test(static_cast<std::size_t>(key - Qt::Key_A))) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(key - Qt::Key_A + 1);
    }
    switch (key) {
    // The digit or minus listed with a symbol is the same key on a US keyboard, so the code comes
    // with or without Shift.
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

QList<QKeySequence> CommandStandardBindings() {
    QList<QKeySequence> bindings;
    for (const QKeySequence::StandardKey key : CommandStandardKeys) {
        bindings += QKeySequence::keyBindings(key);
    }
    return bindings;
}

CommandLetters CommandLettersOf(const QList<QKeySequence>& shortcuts) {
    CommandLetters letters;
    for (const QKeySequence& sequence : shortcuts) {
        // Shortcuts of several key presses reserve no letter. Empty sequences are passed over too,
        // as sequence[0] needs a key to be there.
        if (sequence.count() != 1) {
            continue;
        }
        const QKeyCombination combination = sequence[0];
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        // ControlCodeOf does not look at Shift, so a shortcut Ctrl+Shift+S sets bit 18 and plain
        // Ctrl+S types nothing either.
        const bool ctrlLetter = modifiers == Qt::ControlModifier ||
                                modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
        if (ctrlLetter && IsLetter(combination.key())) {
            letters.set(static_cast<std::size_t>(combination.key() - Qt::Key_A));
        }
    }
    return letters;
}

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
    // Other keys, letters included, are unmapped here; what they type comes from TypedCharOf.
    default:
        return KeyUnmapped;
    }
}

std::optional<std::uint8_t> TypedCharOf(const QKeyEvent& event, const CommandLetters& commands) {
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    // Settled before the modifiers are tested below, so these keys type their codes with Alt held
    // too.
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
        return ControlCodeOf(event.key(), commands);
    }
    // Plain keys, and Ctrl+Alt, which some layouts use for a third character on a key.
    const QList<uint> text = event.text().toUcs4();
    // Keys without text, such as the arrows, and those that give several characters type nothing.
    // A single character goes on to the code page: U+0410 becomes 0xC0.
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

// Ctrl+Enter, for example, gives KeyEnter, a line feed, no Shift and Ctrl.
Keystroke KeystrokeOf(const QKeyEvent& event, const CommandLetters& commands) {
    return {VirtualKeyOf(event), TypedCharOf(event, commands),
            event.modifiers().testFlag(Qt::ShiftModifier),
            event.modifiers().testFlag(Qt::ControlModifier)};
}

} // namespace kestrin
