#include "dump/PageKeys.h"

#include <algorithm>

#include "dump/CaretMotion.h"

namespace kestrin {

namespace {

std::optional<CaretStep> ArrowStep(std::uint16_t key) {
    switch (key) {
    case KeyLeft:
        return CaretStep::Left;
    case KeyRight:
        return CaretStep::Right;
    case KeyUp:
        return CaretStep::Up;
    case KeyDown:
        return CaretStep::Down;
    default:
        return std::nullopt;
    }
}

// The last cell starts at column 27 on the hex side (the pair's high digit) and at 43 on the
// character side.
constexpr std::int32_t LastCellColumn(bool characterSide) {
    return characterSide ? CharColumn + BytesPerLine - 1
                         : HexColumn + (BytesPerLine - 1) * HexColumnStep;
}

} // namespace

bool IsCaretKey(std::uint16_t key) {
    return ArrowStep(key) || key == KeyHome || key == KeyEnd || key == KeyPageUp ||
           key == KeyPageDown;
}

void ControlKeyDown(PageText& page, std::int32_t chipSize, const ControlKey& key) {
    if (const std::optional<CaretStep> step = ArrowStep(key.Key)) {
        page.SetSelStart(MoveCaret(page.Text(), page.SelStart(), *step));
        return;
    }
    const std::int32_t pos = page.SelStart();
    const std::int32_t line = pos / LineStride;
    const std::int32_t col = pos % LineStride;
    const bool characterSide = OnCharacterSide(pos);
    const std::int32_t last = chipSize > 0 ? (chipSize - 1) / BytesPerLine : 0;
    // At least one line, so the page keys still move when no screen height is known.
    const std::int32_t screen = std::max(1, key.ScreenLines);
    switch (key.Key) {
    case KeyHome:
        page.SetSelStart((key.Ctrl ? 0 : line) * LineStride +
                         (characterSide ? CharColumn : HexColumn));
        break;
    case KeyEnd:
        page.SetSelStart((key.Ctrl ? last : line) * LineStride + LastCellColumn(characterSide));
        break;
    case KeyPageUp:
        page.SetSelStart(std::max(0, line - screen) * LineStride + col);
        break;
    case KeyPageDown:
        page.SetSelStart(std::min(last, line + screen) * LineStride + col);
        break;
    default:
        break;
    }
}

void PageKeyDown(CellEditor& editor, PageText& page, std::int32_t chipSize, std::uint16_t key,
                 bool ctrl, std::int32_t screenLines) {
    // The editor sees the key first, and the key it returns, not the original, drives the caret.
    ControlKeyDown(page, chipSize,
                   {editor.RichEdit1KeyDown(page, chipSize, key), ctrl, screenLines});
}

KeyPressResult PageKeyPress(CellEditor& editor, PageText& page, std::int32_t chipSize,
                            std::uint8_t ch) {
    return editor.RichEdit1KeyPress(page, chipSize, ch);
}

KeystrokeResult ApplyKeystroke(CellEditor& editor, PageText& page, std::int32_t chipSize,
                               const Keystroke& keystroke, std::int32_t screenLines) {
    const std::int32_t caretBefore = page.SelStart();
    const bool caretKey = IsCaretKey(keystroke.Key);
    KeystrokeResult result;
    (void)editor.TakeLastWrite();
    if (caretKey && keystroke.Shift) {
        const std::int32_t anchor = page.SelectedBytes()
                                        ? page.SelectedBytes()->Anchor
                                        : ByteAtPosition(page.SelStart(), chipSize);
        PageKeyDown(editor, page, chipSize, keystroke.Key, keystroke.Ctrl, screenLines);
        page.SelectBytes({anchor, ByteAtPosition(page.SelStart(), chipSize)});
    } else {
        if (caretKey || keystroke.Char || keystroke.Key == KeyBackspace ||
            keystroke.Key == KeyDelete) {
            page.ClearByteSelection();
        }
        PageKeyDown(editor, page, chipSize, keystroke.Key, keystroke.Ctrl, screenLines);
        if (keystroke.Char) {
            const KeyPressResult press = PageKeyPress(editor, page, chipSize, *keystroke.Char);
            if (press.QueueRightArrow) {
                PageKeyDown(editor, page, chipSize, KeyRight);
            }
            result.PageEnd = press.PageEnd;
        }
        result.Write = editor.TakeLastWrite();
        if (result.Write && !result.Write->Changed()) {
            result.Write.reset();
        }
    }
    result.Join = editor.JoinKeystroke(page, caretBefore, result.Write);
    return result;
}

} // namespace kestrin
