#include "dump/CellEditor.h"

#include <optional>
#include <string_view>
#include <utility>

namespace kestrin {

namespace {

enum class Area { Hex, Character };

// The byte cell a column belongs to: its area and the byte's place within the line.
struct ColumnCell {
    Area CellArea = Area::Hex;
    std::int32_t ByteOfLine = 0;
};

constexpr std::int32_t HexAreaEnd = HexColumn + BytesPerLine * HexColumnStep - 1; // 29
constexpr std::int32_t CharAreaEnd = CharColumn + BytesPerLine;                   // 44
static_assert(HexAreaEnd == ColumnAfterHex && CharAreaEnd == ColumnLineEnd);

// The cell map of a column; nothing for the offset, the separators and the line break.
constexpr std::optional<ColumnCell> CellOfColumn(std::int32_t col) {
    if (col >= HexColumn && col < HexAreaEnd) {
        const std::int32_t k = (col - HexColumn) / HexColumnStep;
        // Each pair takes three columns, the third a blank. Column 10 is 4 past the first digit:
        // byte 1, remainder 1, its low digit. Column 8 has remainder 2 and belongs to no byte.
        if ((col - HexColumn) % HexColumnStep < 2) {
            return ColumnCell{Area::Hex, k};
        }
        return std::nullopt;
    }
    if (col >= CharColumn && col < CharAreaEnd) {
        return ColumnCell{Area::Character, col - CharColumn};
    }
    return std::nullopt;
}

// The space between two pairs of a line (not the one after the last pair).
constexpr bool IsPairSeparator(std::int32_t col) {
    return col > HexColumn && col < HexAreaEnd && (col - HexColumn) % HexColumnStep == 2;
}

bool IsHexDigit(std::uint8_t ch) {
    return HexDigitValue(static_cast<char>(ch)) >= 0;
}

char UpperHexDigit(std::uint8_t ch) {
    return ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 'a' + 'A') : static_cast<char>(ch);
}

// Replaces the s.size() positions at p by s. A page whose text ends before them is left as it
// is, so that a write never inserts.
void ReplaceAt(PageText& page, std::int32_t p, std::string_view s) {
    page.SetSelStart(p);
    page.SetSelLength(static_cast<std::int32_t>(s.size()));
    if (page.SelStart() == p && page.SelLength() == static_cast<std::int32_t>(s.size())) {
        page.SetSelText(s);
    }
}

void ReplaceAt(PageText& page, std::int32_t p, char c) {
    ReplaceAt(page, p, std::string_view(&c, 1));
}

// The last line counted from 0: 256 bytes give 31. An empty chip gives 0, so that wrapping stays
// on the first line.
std::int32_t LastLine(std::int32_t chipSize) {
    return chipSize > 0 ? (chipSize - 1) / BytesPerLine : 0;
}

// Column `column` of the line after `line`, or of the first line after the last.
std::int32_t NextLinePos(std::int32_t line, std::int32_t last, std::int32_t column) {
    return (line >= last ? 0 : line + 1) * LineStride + column;
}

// Column `column` of the line before `line`, or of the last line before the first.
std::int32_t PreviousLinePos(std::int32_t line, std::int32_t last, std::int32_t column) {
    return (line <= 0 ? last : line - 1) * LineStride + column;
}

} // namespace

void CellEditor::EditCell(PageText& page, std::int32_t pos, std::int32_t col, std::int32_t line,
                          std::uint8_t ch) {
    ChangeCell(page, pos, col, line, ch, eraseMode_ != 0);
}

void CellEditor::EraseCell(PageText& page, std::int32_t pos, std::int32_t col, std::int32_t line) {
    ChangeCell(page, pos, col, line, 0, true);
}

void CellEditor::ChangeCell(PageText& page, std::int32_t pos, std::int32_t col, std::int32_t line,
                            std::uint8_t ch, bool erase) {
    const std::optional<ColumnCell> cell = CellOfColumn(col);
    if (!cell) {
        return;
    }
    const std::int32_t byteIndex = line * BytesPerLine + cell->ByteOfLine;
    if (cell->CellArea == Area::Hex && !erase && !IsHexDigit(ch)) {
        return;
    }
    const std::optional<ByteCells> before = ReadCells(page, byteIndex);
    TypedDigit digit = TypedDigit::None;
    switch (cell->CellArea) {
    case Area::Hex: {
        ReplaceAt(page, pos, erase ? ErasedDigit : UpperHexDigit(ch));
        const std::uint8_t value = ReadPageByte(page, byteIndex).Value;
        ReplaceAt(page, CharCellPos(byteIndex), DisplayChar(value));
        if (!erase) {
            digit = pos == HexCellPos(byteIndex) ? TypedDigit::High : TypedDigit::Low;
        }
        break;
    }
    case Area::Character: {
        const std::uint8_t code = erase ? ErasedChar : ch;
        ReplaceAt(page, pos, static_cast<char>(code));
        const std::array<char, 2> pair = HexPair(code);
        ReplaceAt(page, HexCellPos(byteIndex), std::string_view(pair.data(), pair.size()));
        break;
    }
    }
    page.SetSelStart(pos);
    if (before) {
        lastWrite_ = CellWrite{byteIndex, *before, ReadCells(page, byteIndex).value_or(*before)};
        lastDigit_ = digit;
    }
}

StepJoin CellEditor::JoinKeystroke(const PageText& page, std::int32_t caretBefore,
                                   const std::optional<CellWrite>& write) {
    const std::optional<OpenByte> open = std::exchange(openByte_, std::nullopt);
    if (!write || lastDigit_ == TypedDigit::None) {
        return StepJoin::None;
    }
    if (lastDigit_ == TypedDigit::High) {
        openByte_ = OpenByte{&page, write->Index, page.SelStart()};
        return StepJoin::Opens;
    }
    const bool straightAfter =
        open && open->Page == &page && open->Index == write->Index && open->Caret == caretBefore;
    return straightAfter ? StepJoin::Closes : StepJoin::None;
}

std::uint16_t CellEditor::RichEdit1KeyDown(PageText& page, std::int32_t chipSize,
                                           std::uint16_t key) {
    std::int32_t pos = page.SelStart();
    const std::int32_t line = pos / LineStride;
    const std::int32_t col = pos % LineStride;
    const std::int32_t last = LastLine(chipSize);
    const auto putCaret = [&] { page.SetSelStart(pos); };
    // Cleared ahead of the switch, so that erasing lasts only from a Backspace to the next
    // key-down.
    eraseMode_ = 0;
    switch (key) {
    case KeyBackspace:
        // The control first steps left; the key-press that follows then erases the cell the caret
        // has reached.
        key = KeyLeft;
        if (col == HexColumn) {
            // The caret lands after the last pair of the line before, where no cell lies, so this
            // Backspace only moves; the next one erases.
            pos = PreviousLinePos(line, last, ColumnAfterHex);
            key = KeyNone;
        } else if (col == CharColumn) {
            pos = PreviousLinePos(line, last, ColumnLineEnd);
            key = KeyNone;
        }
        putCaret();
        eraseMode_ = 1;
        return key;
    case KeyLeft:
    case KeyUp:
    case KeyRight:
    case KeyDown:
    case KeyHome:
    case KeyEnd:
    case KeyPageUp:
    case KeyPageDown:
        return key;
    case KeyDelete:
        // Delete erases at once and leaves the step to the right to the control.
        EraseCell(page, pos, col, line);
        if (col == ColumnAfterHex) {
            // One column short of the first digit, because the Right returned below takes the
            // caret from 5 to 6.
            pos = NextLinePos(line, last, ColumnBeforeHex);
        } else if (col == ColumnLineEnd) {
            pos = NextLinePos(line, last, ColumnBeforeChars);
        }
        putCaret();
        return KeyRight;
    default:
        // Other keys are withheld here; their characters reach the page through RichEdit1KeyPress.
        return KeyNone;
    }
}

KeyPressResult CellEditor::RichEdit1KeyPress(PageText& page, std::int32_t chipSize,
                                             std::uint8_t key) {
    const std::int32_t pos = page.SelStart();
    const std::int32_t line = pos / LineStride;
    const std::int32_t col = pos % LineStride;
    if (key == CharCarriageReturn) {
        return {CharNone, false};
    }
    if (eraseMode_ != 0) {
        EditCell(page, pos, col, line, key);
        return {key, false};
    }
    const bool lineEnd = col == ColumnAfterHex || col == ColumnLineEnd;
    if (lineEnd && line >= LastLine(chipSize)) {
        return {CharNone, false, true};
    }
    // Where the character lands: on a separator, a hex digit goes into the next pair; after the
    // last pair of a line into the next line's first pair (anything else steps on to it there);
    // after the last character cell into the next line's first cell.
    std::int32_t at = pos;
    if (col == ColumnAfterHex) {
        at = (line + 1) * LineStride + (IsHexDigit(key) ? HexColumn : ColumnBeforeHex);
    } else if (col == ColumnLineEnd) {
        at = (line + 1) * LineStride + CharColumn;
    } else if (IsPairSeparator(col) && IsHexDigit(key)) {
        at = pos + 1;
    }
    if (at != pos) {
        page.SetSelStart(at);
    }
    EditCell(page, at, at % LineStride, at / LineStride, key);
    return {CharNone, true};
}

} // namespace kestrin
