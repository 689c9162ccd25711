// The key chain of a dump page: a key-down reaches the key-down handler before the page's text
// control acts on the key as the handler left it; the keystroke's character then reaches the
// key-press handler (also when the key-down was withheld); the caret move that ends a cell edit
// happens before the next keystroke is taken, so keys typed faster than they are handled each
// land on a cell of their own. The control itself only moves the caret and never inserts a
// character, so the layout of a page never changes.
#pragma once

#include <cstdint>
#include <optional>

#include "dump/CellEditor.h"
#include "dump/DumpPages.h"

namespace kestrin {

// One keystroke as the window system delivers it: a virtual-key code, if the key types one a
// character in Windows-1251, and the modifiers that change a caret move (Shift selects, Ctrl
// takes Home and End to the first and last byte).
struct Keystroke {
    std::uint16_t Key = KeyUnmapped;
    std::optional<std::uint8_t> Char;
    bool Shift = false;
    bool Ctrl = false;
};

// What the page's control does with a key as the key-down handler left it. The arrows step the
// caret; Home and End go to the first and last cell of the line on the caret's side (with Ctrl:
// of the page); Page Up and Page Down move screenLines lines, keeping the column. Any other
// code changes nothing.
struct ControlKey {
    std::uint16_t Key = KeyNone;
    bool Ctrl = false;
    std::int32_t ScreenLines = 1;
};
void ControlKeyDown(PageText& page, std::int32_t chipSize, const ControlKey& key);

// Whether the control moves the caret for this key.
bool IsCaretKey(std::uint16_t key);

// The key-down step: runs the handler, then lets the page's control act on the key.
void PageKeyDown(CellEditor& editor, PageText& page, std::int32_t chipSize, std::uint16_t key,
                 bool ctrl = false, std::int32_t screenLines = 1);

// The key-press step: runs the handler; whatever character it leaves changes nothing. Gives
// what the handler asks for (the Right-arrow key-down that ends the cell edit) and whether the
// character stopped at the page's end.
[[nodiscard]] KeyPressResult PageKeyPress(CellEditor& editor, PageText& page, std::int32_t chipSize,
                                          std::uint8_t ch);

// What one keystroke did.
struct KeystrokeResult {
    std::optional<CellWrite> Write; // the cells it changed, if it changed any
    StepJoin Join = StepJoin::None; // how its undo step joins the one before
    // It typed a character after the last cell of the page, which changed nothing: typing does
    // not go on at the page's first cell.
    bool PageEnd = false;
};

// A whole keystroke: the key-down step, the key-press step and the Right-arrow key-down it asks
// for, at once. A caret key with Shift extends the byte selection from where it began to the
// byte at the new caret; a caret key without Shift, Backspace, Delete and a typed character end
// it.
KeystrokeResult ApplyKeystroke(CellEditor& editor, PageText& page, std::int32_t chipSize,
                               const Keystroke& keystroke, std::int32_t screenLines = 1);

} // namespace kestrin
