#include "dump/PageKeys.h"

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

} // namespace

void ControlKeyDown(PageText& page, std::uint16_t key) {
    if (const std::optional<CaretStep> step = ArrowStep(key)) {
        page.SetSelStart(MoveCaret(page.Text(), page.SelStart(), *step));
    }
}

void PageKeyDown(CellEditor& editor, PageText& page, std::int32_t chipSize, std::uint16_t key) {
    ControlKeyDown(page, editor.RichEdit1KeyDown(page, chipSize, key));
}

bool PageKeyPress(CellEditor& editor, PageText& page, std::int32_t chipSize, std::uint8_t ch) {
    return editor.RichEdit1KeyPress(page, chipSize, ch).QueueRightArrow;
}

void ApplyKeystroke(CellEditor& editor, PageText& page, std::int32_t chipSize,
                    const Keystroke& keystroke) {
    PageKeyDown(editor, page, chipSize, keystroke.Key);
    if (keystroke.Char && PageKeyPress(editor, page, chipSize, *keystroke.Char)) {
        PageKeyDown(editor, page, chipSize, KeyRight);
    }
}

} // namespace kestrin
