/*
 * Keeps dump pages as fixed-width text and converts between a byte index, its two cells and the
 * value they spell. The text is the data: reading decodes the hex pair, while the character cell
 * is only written to match, since it shows the same placeholder for many low values. Blank pages
 * are built line by line first; later writes go through the page's selection and replace equal
 * lengths, which keeps the index arithmetic valid. Recorded writes and raw cell restores let a
 * change be taken back exactly.
 */
#include "dump/DumpPages.h"

#include <algorithm>

namespace kestrin {

namespace {
constexpr char UpperDigits[] = "0123456789ABCDEF";
// Columns 4 to 43 of a blank line; the eight cells of code 0xFF are the letter я.
constexpr char BlankTemplate[] = ": FF FF FF FF FF FF FF FF   |   \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
// The template supplies 40 characters after a four-digit offset, 44 in all; a different length
// would shift every cell away from its computed position.
static_assert(sizeof(BlankTemplate) - 1 == LineWidth - 4);
} // namespace

std::array<char, 2> HexPair(std::uint8_t v) {
    return {UpperDigits[v >> 4], UpperDigits[v & 0xF]};
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::int32_t> ByteOfPosition(std::int32_t p) {
    if (p < 0) {
        return std::nullopt;
    }
    const std::int32_t line = p / LineStride;
    const std::int32_t col = p % LineStride;
    const std::int32_t hexEnd = HexColumn + BytesPerLine * HexColumnStep - 1;
    if (col >= HexColumn && col < hexEnd && (col - HexColumn) % HexColumnStep < 2) {
        return line * BytesPerLine + (col - HexColumn) / HexColumnStep;
    }
    if (col >= CharColumn && col < CharColumn + BytesPerLine) {
        return line * BytesPerLine + col - CharColumn;
    }
    return std::nullopt;
}

std::string BuildPageLine(std::int32_t n) {
    const auto offset = static_cast<std::uint32_t>(n * BytesPerLine);
    // Above FFFF the fifth digit takes the place of the blank after the colon, so that every
    // cell keeps its column.
    const int digits = offset > 0xFFFF ? 5 : 4;
    std::string line(static_cast<std::size_t>(digits), '0');
    for (int d = 0; d < digits; ++d) {
        line[static_cast<std::size_t>(digits - 1 - d)] = UpperDigits[(offset >> (4 * d)) & 0xF];
    }
    if (digits == 4) {
        line += BlankTemplate;
    } else {
        line += ':';
        line += BlankTemplate + 2;
    }
    return line;
}

// Rejecting bad indexes here matters because ActiveDocument uses tabIndex_ without a range check.
void DumpPages::SetTabIndex(int index) {
    if (index >= 0 && index < PageCount) {
        tabIndex_ = index;
    }
}

PageByte ReadPageByte(const PageText& page, std::int32_t i) {
    PageByte result;
    const std::string& text = page.Text();
    const auto p = static_cast<std::size_t>(HexCellPos(i));
    // The negative test is not covered by the length test: index -1 would compute position 3,
    // inside the first line's offset.
    if (i < 0 || p + 1 >= text.size()) {
        result.Value = BlankByte; // past the end of the text: a blank page's byte
        return result;
    }
    result.Pair = {text[p], text[p + 1]};
    const int high = HexDigitValue(result.Pair[0]);
    const int low = HexDigitValue(result.Pair[1]);
    // A pair "G5" gives the value 0x05 with Valid false, so callers that care about damaged text
    // must look at Valid.
    result.Valid = high >= 0 && low >= 0;
    // A pair that is no longer two digits reads its non-digits as 0.
    result.Value = static_cast<std::uint8_t>((high < 0 ? 0 : high) << 4 | (low < 0 ? 0 : low));
    return result;
}

// A negative size gives an empty vector.
std::vector<std::uint8_t> PageBytes(const PageText& page, std::int32_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(0, size)));
    for (std::int32_t i = 0; i < size; ++i) {
        bytes[static_cast<std::size_t>(i)] = ReadPageByte(page, i).Value;
    }
    return bytes;
}

void WritePageByte(PageText& page, std::int32_t i, std::uint8_t v) {
    const char display = DisplayChar(v);
    page.SetSelStart(CharCellPos(i));
    page.SetSelLength(1);
    page.SetSelText(std::string_view(&display, 1));
    const std::array<char, 2> pair = HexPair(v);
    page.SetSelStart(HexCellPos(i));
    page.SetSelLength(2);
    page.SetSelText(std::string_view(pair.data(), pair.size()));
}

std::optional<ByteCells> ReadCells(const PageText& page, std::int32_t i) {
    const std::string& text = page.Text();
    const auto pair = static_cast<std::size_t>(HexCellPos(i));
    const auto cell = static_cast<std::size_t>(CharCellPos(i));
    // The character cell lies behind the pair on the same line, so checking it alone covers all
    // three characters.
    if (i < 0 || cell >= text.size()) {
        return std::nullopt;
    }
    return ByteCells{{text[pair], text[pair + 1]}, text[cell]};
}

// Restores the characters as given instead of deriving them from a value, so a lowercase pair
// comes back lowercase.
void PutCells(PageText& page, std::int32_t i, const ByteCells& cells) {
    if (!ReadCells(page, i)) {
        return;
    }
    page.SetSelStart(CharCellPos(i));
    page.SetSelLength(1);
    page.SetSelText(std::string_view(&cells.Cell, 1));
    page.SetSelStart(HexCellPos(i));
    page.SetSelLength(2);
    page.SetSelText(std::string_view(cells.Pair.data(), cells.Pair.size()));
}

CellWrite WritePageByteRecorded(PageText& page, std::int32_t i, std::uint8_t v) {
    // The old cells must be read before the write overwrites them; the new ones are read back from
    // the text, so the record holds what the page really contains.
    CellWrite write{i, ReadCells(page, i).value_or(ByteCells{}), {}};
    WritePageByte(page, i, v);
    write.After = ReadCells(page, i).value_or(ByteCells{});
    return write;
}

void ClearPages(DumpPages& pages) {
    for (PageText& page : pages.Pages()) {
        page.Clear();
    }
}

std::vector<int> PagesWithEdits(const DumpPages& pages) {
    std::vector<int> modified;
    for (int n = 0; n < PageCount; ++n) {
        if (pages.Document(n).Modified()) {
            modified.push_back(n);
        }
    }
    return modified;
}

// An empty span counts as blank.
bool AllBlank(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == BlankByte; });
}

void BuildBlankPages(DumpPages& pages, std::int32_t chipSize,
                     const std::function<void(int)>& progress) {
    // A remainder of chipSize below eight bytes gets no line.
    const std::int32_t lines = chipSize / BytesPerLine;
    for (PageText& page : pages.Pages()) {
        page.Reserve(static_cast<std::size_t>(lines) * LineStride);
    }
    for (std::int32_t n = 0; n < lines; ++n) {
        const std::string line = BuildPageLine(n);
        for (PageText& page : pages.Pages()) {
            page.LinesAdd(line);
        }
        if (progress) {
            progress(n * 800 / chipSize);
        }
    }
    for (PageText& page : pages.Pages()) {
        // Selects the final CR LF: with 256 lines it starts at 255 * 46 + 44 = 11774, which is
        // also PageLength(2048) once the break is gone.
        page.SetSelStart(LineStride * (lines - 1) + LineWidth);
        page.SetSelLength(2);
        page.SetSelText({});
        page.SetSelStart(HexCellPos(0));
    }
}

} // namespace kestrin
