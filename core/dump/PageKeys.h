// The key chain of a dump page: a key-down reaches the key-down handler before the page's text
// control acts on the key as the handler left it; the keystroke's character then reaches the
// key-press handler (also when the key-down was withheld). The control itself only moves the
// caret for the arrow keys and never inserts a character, so the layout of a page never changes.
#pragma once

#include <cstdint>
#include <optional>

#include "dump/CellEditor.h"
#include "dump/DumpPages.h"

namespace kestrin {

// One keystroke as the window system delivers it: a virtual-key code and, if the key types one,
// a character in Windows-1251.
struct Keystroke {
    std::uint16_t Key = KeyUnmapped;
    std::optional<std::uint8_t> Char;
};

// The text control's own part of a key-down, for the key code as the handler left it: an arrow
// key moves the page's caret one step; any other code changes nothing.
void ControlKeyDown(PageText& page, std::uint16_t key);

// The key-down step: runs the handler, then lets the page's control act on the key.
void PageKeyDown(CellEditor& editor, PageText& page, std::int32_t chipSize, std::uint16_t key);

// The key-press step: runs the handler; whatever character it leaves changes nothing. Gives
// true when one Right-arrow key-down is to be queued for the page.
[[nodiscard]] bool PageKeyPress(CellEditor& editor, PageText& page, std::int32_t chipSize,
                                std::uint8_t ch);

// A whole keystroke with its queued Right-arrow key-down run at once, as when keys come no faster
// than they are handled.
void ApplyKeystroke(CellEditor& editor, PageText& page, std::int32_t chipSize,
                    const Keystroke& keystroke);

} // namespace kestrin
