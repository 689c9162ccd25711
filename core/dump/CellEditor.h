// In-place editing of a dump page from the keyboard, in overwrite mode.
//
// A hex digit typed in the hex area replaces the digit under the caret (stored uppercase) and the
// byte's character cell follows; any character typed in the character area replaces the cell and
// the byte's pair becomes its code (the full stop included). Delete erases forwards, Backspace
// erases backwards (a digit to "F", a character cell to code 0xFF with the pair "FF"). Every
// change replaces one character by one or a pair by a pair, so no position ever moves.
//
// No keystroke is lost to the layout: a hex digit typed on the space between two pairs, or after
// the last pair of a line, goes into the first digit of the next pair, and a character typed after
// the last character cell of a line into the first cell of the next line (a space on a space only
// steps over it). Typing never goes on from the end of the page to its start: a character typed
// after the last cell of the last line changes nothing and leaves the caret there.
#pragma once

#include <cstdint>
#include <optional>

#include "dump/DumpPages.h"

namespace kestrin {

// Virtual-key codes of the key-down handler.
inline constexpr std::uint16_t KeyNone = 0; // the control does nothing with the key
inline constexpr std::uint16_t KeyBackspace = 8;
inline constexpr std::uint16_t KeyEnter = 13;
inline constexpr std::uint16_t KeyPageUp = 33;
inline constexpr std::uint16_t KeyPageDown = 34;
inline constexpr std::uint16_t KeyEnd = 35;
inline constexpr std::uint16_t KeyHome = 36;
inline constexpr std::uint16_t KeyLeft = 37;
inline constexpr std::uint16_t KeyUp = 38;
inline constexpr std::uint16_t KeyRight = 39;
inline constexpr std::uint16_t KeyDown = 40;
inline constexpr std::uint16_t KeyDelete = 46;
// Any key without a code of its own above; the key-down handler withholds it.
inline constexpr std::uint16_t KeyUnmapped = 0xFF;

// Character codes of the key-press handler.
inline constexpr std::uint8_t CharNone = 0; // as a result: the control does nothing with it
inline constexpr std::uint8_t CharBackspace = 8;
inline constexpr std::uint8_t CharCarriageReturn = 13;

// What an erase writes: a hex digit becomes this digit, a character cell this code.
inline constexpr char ErasedDigit = 'F';
inline constexpr std::uint8_t ErasedChar = 0xFF;

// Columns of a line (position mod `LineStride`) with a role in the editing rules.
inline constexpr std::int32_t ColumnBeforeHex = 5;       // just before the first hex digit
inline constexpr std::int32_t ColumnAfterHex = 29;       // just after the last hex pair
inline constexpr std::int32_t ColumnBeforeChars = 35;    // just before the first character cell
inline constexpr std::int32_t ColumnLineEnd = LineWidth; // just after the last character cell

struct KeyPressResult {
    std::uint8_t Key = CharNone; // the character as the handler leaves it for the control
    // One Right-arrow key-down is to end the cell edit; the key chain runs it before the next
    // keystroke is taken.
    bool QueueRightArrow = false;
    // The character was typed after the last cell of the page and changed nothing: typing would
    // have gone on at the page's first cell.
    bool PageEnd = false;
};

// The editing state shared by the three pages: `EraseMode`, set by the key-down of Backspace so
// that the character it produces erases, and cleared by every key-down.
class CellEditor {
public:
    // Applies the character code ch at the caret position pos (col = pos mod `LineStride`,
    // line = pos div `LineStride`) of page; while `EraseMode` is set it erases instead. Changes
    // at most the two cells of one byte and then leaves the caret at pos; when it changes
    // nothing the selection stays.
    void EditCell(PageText& page, std::int32_t pos, std::int32_t col, std::int32_t line,
                  std::uint8_t ch);
    // Erases the cell at pos, as EditCell does in `EraseMode`.
    void EraseCell(PageText& page, std::int32_t pos, std::int32_t col, std::int32_t line);

    // Key-down handler of the three pages. Gives the key code as left for the control: 0 (the
    // control does nothing), an arrow key (the control moves the caret) or a key that moves the
    // caret further (Home, End, Page Up, Page Down).
    [[nodiscard]] std::uint16_t RichEdit1KeyDown(PageText& page, std::int32_t chipSize,
                                                 std::uint16_t key);

    // Key-press handler of the three pages, for the character of a keystroke (after its
    // key-down, also when that was withheld).
    [[nodiscard]] KeyPressResult RichEdit1KeyPress(PageText& page, std::int32_t chipSize,
                                                   std::uint8_t key);

    std::uint8_t EraseMode() const { return eraseMode_; }

    // The cells the last EditCell or EraseCell wrote, until taken.
    std::optional<CellWrite> TakeLastWrite() {
        std::optional<CellWrite> write = lastWrite_;
        lastWrite_.reset();
        return write;
    }

    // How the undo step of a keystroke just handled joins the step before it: the high digit of a
    // byte opens a step; the low digit of the same byte, typed by the very next keystroke on the
    // same page from where the high digit left the caret, closes it. write is what the keystroke
    // changed and caretBefore where it found the caret; the key chain calls this once for every
    // keystroke, the ones that change nothing included.
    [[nodiscard]] StepJoin JoinKeystroke(const PageText& page, std::int32_t caretBefore,
                                         const std::optional<CellWrite>& write);

private:
    // The digit of its byte's pair that a typed hex digit replaced.
    enum class TypedDigit : std::uint8_t { None, High, Low };
    // The byte whose high digit the previous keystroke typed, on which page, and where that
    // keystroke left the caret.
    struct OpenByte {
        const PageText* Page = nullptr;
        std::int32_t Index = 0;
        std::int32_t Caret = 0;
    };

    void ChangeCell(PageText& page, std::int32_t pos, std::int32_t col, std::int32_t line,
                    std::uint8_t ch, bool erase);

    std::uint8_t eraseMode_ = 0;
    std::optional<CellWrite> lastWrite_;
    TypedDigit lastDigit_ = TypedDigit::None; // what the write in lastWrite_ typed
    std::optional<OpenByte> openByte_;
};

} // namespace kestrin
