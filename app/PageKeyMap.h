// The first step of a page's key chain: what a Qt key event means to the page handlers. The
// key-down handler sees a virtual-key code; the key-press handler sees the typed character in
// Windows-1251.
#pragma once

#include <Qt>

#include <array>
#include <cstdint>
#include <optional>

#include "dump/PageKeys.h"

class QKeyEvent;

namespace kestrin {

// Ctrl with these letters runs a command of the Edit menu and types no control code.
inline constexpr std::array<Qt::Key, 10> EditCommandLetters = {
    Qt::Key_A, Qt::Key_C, Qt::Key_F, Qt::Key_G, Qt::Key_I,
    Qt::Key_K, Qt::Key_L, Qt::Key_V, Qt::Key_Y, Qt::Key_Z};

// Backspace 8, Enter 13, Page Up 33, Page Down 34, End 35, Home 36, the arrows 37 to 40,
// Delete 46; every other key `KeyUnmapped`.
[[nodiscard]] std::uint16_t VirtualKeyOf(const QKeyEvent& event);

// The character the keystroke types: Backspace 8, Enter 13 (10 with Ctrl), Escape 27, Ctrl with
// a letter its control code (1 to 26) unless the letter is one of `EditCommandLetters`, Ctrl
// with @ [ \ ] ^ _ the codes 0 and 27 to 31, otherwise the event's text as one Windows-1251
// code. Nothing for keys that type no character, for Alt combinations, and for a character
// without a Windows-1251 code.
[[nodiscard]] std::optional<std::uint8_t> TypedCharOf(const QKeyEvent& event);

// The whole keystroke for a page's key chain, Shift and Ctrl included.
[[nodiscard]] Keystroke KeystrokeOf(const QKeyEvent& event);

} // namespace kestrin
