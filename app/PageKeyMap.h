// The first step of a page's key chain: what a Qt key event means to the page handlers. The
// key-down handler sees a virtual-key code; the key-press handler sees the typed character in
// Windows-1251.
#pragma once

#include <QKeySequence>
#include <QList>
#include <Qt>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

#include "dump/PageKeys.h"

class QKeyEvent;

namespace kestrin {

// The letters A to Z whose Ctrl combination (with or without Shift) is a command: on a page
// they type no control code, also while their command is disabled, so a user's reflex never
// lands in the data. The window collects them from its own shortcuts and the standard keys.
using CommandLetters = std::bitset<26>;

// The platform's standard keys of the commands every document window is expected to have; their
// Ctrl letters are command letters even where the window has no such command (Ctrl+N, Ctrl+P,
// Ctrl+X).
inline constexpr std::array<QKeySequence::StandardKey, 16> CommandStandardKeys = {
    QKeySequence::New,          QKeySequence::Open,  QKeySequence::Save,
    QKeySequence::SaveAs,       QKeySequence::Close, QKeySequence::Quit,
    QKeySequence::Print,        QKeySequence::Find,  QKeySequence::FindNext,
    QKeySequence::FindPrevious, QKeySequence::Undo,  QKeySequence::Redo,
    QKeySequence::Cut,          QKeySequence::Copy,  QKeySequence::Paste,
    QKeySequence::SelectAll};

// The bindings of CommandStandardKeys on this platform.
[[nodiscard]] QList<QKeySequence> CommandStandardBindings();

// The letters of the one-key shortcuts that are Ctrl or Ctrl+Shift with a letter.
[[nodiscard]] CommandLetters CommandLettersOf(const QList<QKeySequence>& shortcuts);

// Backspace 8, Enter 13, Page Up 33, Page Down 34, End 35, Home 36, the arrows 37 to 40,
// Delete 46; every other key `KeyUnmapped`.
[[nodiscard]] std::uint16_t VirtualKeyOf(const QKeyEvent& event);

// The character the keystroke types: Backspace 8, Enter 13 (10 with Ctrl), Escape 27, Ctrl with
// a letter its control code (1 to 26) unless the letter is one of the command letters, Ctrl
// with @ [ \ ] ^ _ the codes 0 and 27 to 31, otherwise the event's text as one Windows-1251
// code. Nothing for keys that type no character, for Alt combinations, and for a character
// without a Windows-1251 code.
[[nodiscard]] std::optional<std::uint8_t> TypedCharOf(const QKeyEvent& event,
                                                      const CommandLetters& commands);

// The whole keystroke for a page's key chain, Shift and Ctrl included.
[[nodiscard]] Keystroke KeystrokeOf(const QKeyEvent& event, const CommandLetters& commands);

} // namespace kestrin
