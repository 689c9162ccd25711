// The three dump pages, their line layout and the byte cells within it.
//
// Line n of a page holds bytes 8n to 8n+7 of the image:
//   "0000: FF FF FF FF FF FF FF FF   |   яяяяяяяя" followed by CR LF (none after the last line).
// Offsets above FFFF (chips beyond 64 KiB) have five digits and no blank after the colon:
//   "10000:FF FF FF FF FF FF FF FF   |   яяяяяяяя".
// Every write replaces one character by one or two by two, so no position ever moves.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dump/CellWrite.h"
#include "dump/PageDocument.h"
#include "dump/PageText.h"

namespace kestrin {

inline constexpr std::int32_t LineStride = 46; // 44 visible positions and CR LF
inline constexpr std::int32_t LineWidth = 44;  // visible positions of a line
inline constexpr std::int32_t BytesPerLine = 8;
inline constexpr std::int32_t HexColumn = 6;          // high digit of byte 0 of a line
inline constexpr std::int32_t HexColumnStep = 3;      // pair, space
inline constexpr std::int32_t CharColumn = 36;        // character cell of byte 0 of a line
inline constexpr std::uint8_t PlaceholderChar = 0x1F; // shown for the values 0x00 to 0x1E
inline constexpr std::uint8_t BlankByte = 0xFF;
inline constexpr int PageCount = 3;

constexpr std::int32_t HexCellPos(std::int32_t i) {
    return (i / BytesPerLine) * LineStride + (i % BytesPerLine) * HexColumnStep + HexColumn;
}

constexpr std::int32_t CharCellPos(std::int32_t i) {
    return (i / BytesPerLine) * LineStride + (i % BytesPerLine) + CharColumn;
}

// The column of the bar between the hex side and the character side of a line.
inline constexpr std::int32_t BarColumn = 32;

// Whether a position is on the character side of its line (the bar and everything after it).
constexpr bool OnCharacterSide(std::int32_t pos) {
    return pos % LineStride >= BarColumn;
}

// The byte whose cell a position is on or next to on its side of the line, within the chip.
constexpr std::int32_t ByteAtPosition(std::int32_t pos, std::int32_t chipSize) {
    const std::int32_t col = pos % LineStride;
    std::int32_t k = OnCharacterSide(pos) ? col - CharColumn : (col - HexColumn) / HexColumnStep;
    k = k < 0 ? 0 : (k >= BytesPerLine ? BytesPerLine - 1 : k);
    const std::int32_t i = pos / LineStride * BytesPerLine + k;
    return i < chipSize ? i : (chipSize > 0 ? chipSize - 1 : 0);
}

// The position of byte i's cell on the side of the line that pos is on: its pair's high digit
// on the hex side, its character cell on the character side.
constexpr std::int32_t CellPosOnSide(std::int32_t i, std::int32_t pos) {
    return OnCharacterSide(pos) ? CharCellPos(i) : HexCellPos(i);
}

// The character the character cell shows for a byte value.
constexpr char DisplayChar(std::uint8_t v) {
    return static_cast<char>(v < PlaceholderChar ? PlaceholderChar : v);
}

// Two uppercase hexadecimal digits of v.
std::array<char, 2> HexPair(std::uint8_t v);

// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char c);

// The byte whose hex pair or character cell holds page position p; nothing for the offsets,
// the separators and the line breaks.
std::optional<std::int32_t> ByteOfPosition(std::int32_t p);

// A line of a blank page: offset of byte 8n and the all-FF template (44 characters).
std::string BuildPageLine(std::int32_t n);

// Page length for a chip of chipSize bytes: chipSize / 8 lines, no break after the last.
constexpr std::int32_t PageLength(std::int32_t chipSize) {
    return chipSize / BytesPerLine * LineStride - 2;
}

struct PageByte {
    std::uint8_t Value = 0;
    std::array<char, 2> Pair{}; // the pair's two characters as they stand
    bool Valid = false;         // both characters are hexadecimal digits
};

// The three pages and the selected tab. The selected tab is always one of the three pages: an
// index outside 0 .. PageCount-1 leaves the selection as it was, so there is always an active
// page for an operation to act on. Each page is a PageDocument: its text with what belongs to it.
class DumpPages {
public:
    // The three page texts, in tab order: a range over the documents' texts (written out, as
    // clang 14 cannot compile std::views::transform over this standard library's arrays).
    template <typename Document, typename Text> class TextsOf {
    public:
        class Iterator {
        public:
            explicit Iterator(Document* document) : document_(document) {}
            Text& operator*() const { return document_->Text; }
            Iterator& operator++() {
                ++document_;
                return *this;
            }
            bool operator==(const Iterator&) const = default;

        private:
            Document* document_;
        };
        explicit TextsOf(Document* first) : first_(first) {}
        Iterator begin() const { return Iterator(first_); }
        Iterator end() const { return Iterator(first_ + PageCount); }
        Text& operator[](std::size_t index) const { return first_[index].Text; }

    private:
        Document* first_;
    };
    TextsOf<PageDocument, PageText> Pages() {
        return TextsOf<PageDocument, PageText>(documents_.data());
    }
    TextsOf<const PageDocument, const PageText> Pages() const {
        return TextsOf<const PageDocument, const PageText>(documents_.data());
    }
    PageText& Page(int index) { return Document(index).Text; }

    std::array<PageDocument, PageCount>& Documents() { return documents_; }
    const std::array<PageDocument, PageCount>& Documents() const { return documents_; }
    PageDocument& Document(int index) { return documents_.at(static_cast<std::size_t>(index)); }
    const PageDocument& Document(int index) const {
        return documents_.at(static_cast<std::size_t>(index));
    }

    void SetTabIndex(int index);
    int TabIndex() const { return tabIndex_; }
    PageText& ActivePage() { return ActiveDocument().Text; }
    PageDocument& ActiveDocument() { return documents_[static_cast<std::size_t>(tabIndex_)]; }
    const PageDocument& ActiveDocument() const {
        return documents_[static_cast<std::size_t>(tabIndex_)];
    }

private:
    std::array<PageDocument, PageCount> documents_;
    int tabIndex_ = 0;
};

// The pages that hold edits at stake, by tab index, ascending.
std::vector<int> PagesWithEdits(const DumpPages& pages);

// The cells of byte i; none when the text ends before them.
std::optional<ByteCells> ReadCells(const PageText& page, std::int32_t i);

// Puts the cells of byte i as given: the character cell, then the pair (never inserting).
void PutCells(PageText& page, std::int32_t i, const ByteCells& cells);

// Reads byte i of a page from its hex pair, leaving the caret and the selection alone. A byte
// whose pair lies past the end of the text reads as a blank page's, BlankByte (not Valid).
PageByte ReadPageByte(const PageText& page, std::int32_t i);

// Bytes 0 to size-1 of a page, read from their pairs as ReadPageByte does.
std::vector<std::uint8_t> PageBytes(const PageText& page, std::int32_t size);

// Whether every byte is FF, the value of an erased cell.
bool AllBlank(std::span<const std::uint8_t> bytes);

// Writes byte v to byte i of a page: the character cell, then the pair.
// The caret is left just after the pair.
void WritePageByte(PageText& page, std::int32_t i, std::uint8_t v);

// WritePageByte, telling what it changed.
CellWrite WritePageByteRecorded(PageText& page, std::int32_t i, std::uint8_t v);

// Empties the three page texts.
void ClearPages(DumpPages& pages);

// Fills the three (cleared) page texts as blank images of chipSize bytes: appends line n to each
// page in turn, then calls progress(n * 800 / chipSize), the percentage of lines done before
// line n; finally removes the break after each last line and puts each caret on the first hex
// digit of byte 0.
void BuildBlankPages(DumpPages& pages, std::int32_t chipSize,
                     const std::function<void(int)>& progress);

} // namespace kestrin
