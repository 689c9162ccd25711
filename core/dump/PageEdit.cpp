#include "dump/PageEdit.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "dump/Cp1251.h"

namespace kestrin {

namespace {

constexpr std::int32_t BytesPerCopiedLine = 16;

// Compares characters directly, so a byte above 0x7F may arrive as a negative char, which
// std::isspace does not accept without a cast, and the locale plays no part.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Narrows the view without copying, so the result lives only as long as the caller's text. Text of
// white space alone ends up empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Borrows the vector's storage: the vector must outlive the view and keep its size meanwhile.
std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

// Cells beyond the end of the text stay '\0', so the result has one character per byte even for a
// short page.
std::string PageCells(const PageText& page, std::int32_t chipSize) {
    std::string cells(static_cast<std::size_t>(std::max(0, chipSize)), '\0');
    const std::string& text = page.Text();
    for (std::int32_t i = 0; i < chipSize; ++i) {
        const auto p = static_cast<std::size_t>(CharCellPos(i));
        if (p >= text.size()) {
            break;
        }
        cells[static_cast<std::size_t>(i)] = text[p];
    }
    return cells;
}

std::optional<std::int32_t> ParseAddress(std::string_view text) {
    text = Trimmed(text);
    // Needs more than two characters, so a bare "0x" keeps its prefix and is then refused at the
    // 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    // Eight digits bound the value to 32 bits, so the 64-bit sum below cannot overflow. Leading
    // zeros count towards the eight.
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    // Eight digits can still exceed a signed 32-bit address: "7FFFFFFF" passes, "80000000" does
    // not.
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

HexText ParseHexText(std::string_view text) {
    HexText result;
    // The first digit of an unfinished pair, or -1 between pairs. White space leaves it alone, so
    // "D E" gives the single byte DE.
    int high = -1;
    for (const char c : text) {
        if (IsSpace(c)) {
            continue;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            // Drops the bytes gathered so far: a failed parse never hands out a partial result.
            return {HexTextStatus::NotHex, {}};
        }
        if (high < 0) {
            high = digit;
        } else {
            result.Bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) {
        return {HexTextStatus::OddDigits, {}};
    }
    result.Status = result.Bytes.empty() ? HexTextStatus::Empty : HexTextStatus::Ok;
    return result;
}

std::optional<std::int32_t> FindFrom(std::string_view haystack, std::string_view needle,
                                     std::int32_t from) {
    if (needle.empty() || needle.size() > haystack.size()) {
        return std::nullopt;
    }
    const auto start = static_cast<std::size_t>(
        std::clamp<std::int32_t>(from, 0, static_cast<std::int32_t>(haystack.size())));
    // Holds iterators into needle and serves both searches, so its table is built once.
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    const auto found = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(start),
                                   haystack.end(), searcher);
    if (found != haystack.end()) {
        return static_cast<std::int32_t>(found - haystack.begin());
    }
    // Once round: matches that begin before `from`.
    const std::size_t wrapEnd = std::min(haystack.size(), start + needle.size() - 1);
    // The head reaches needle.size() - 1 characters past start, so a match beginning before start
    // may run across it. With start 4 and a 3-byte needle it covers 0 to 5, and the last possible
    // match begins at 3.
    const std::string_view head = haystack.substr(0, wrapEnd);
    const auto again = std::search(head.begin(), head.end(), searcher);
    if (again != head.end() && static_cast<std::size_t>(again - head.begin()) < start) {
        return static_cast<std::int32_t>(again - head.begin());
    }
    return std::nullopt;
}

std::optional<std::int32_t> FindBytes(const PageText& page, std::int32_t chipSize,
                                      const std::vector<std::uint8_t>& bytes, std::int32_t from) {
    const std::vector<std::uint8_t> image = PageBytes(page, chipSize);
    return FindFrom(AsText(image), AsText(bytes), from);
}

// Goes through Unicode, where capitals lie at fixed distances from their small letters: А 0410 to
// а 0430, Ё 0401 to ё 0451. A result without a Windows-1251 code falls back to the input code.
std::uint8_t Cp1251Lower(std::uint8_t code) {
    const char32_t ch = Cp1251ToUnicode(code);
    char32_t lower = ch;
    if (ch >= U'A' && ch <= U'Z') {
        lower = ch + (U'a' - U'A');
    } else if (ch >= 0x0410 && ch <= 0x042F) { // А to Я
        lower = ch + 0x20;
    } else if (ch >= 0x0400 && ch <= 0x040F) { // Ѐ to Џ
        lower = ch + 0x50;
    } else if (ch == 0x0490) { // Ґ
        lower = 0x0491;
    }
    return UnicodeToCp1251(lower).value_or(code);
}

std::optional<std::int32_t> FindText(const PageText& page, std::int32_t chipSize,
                                     std::string_view cp1251, std::int32_t from,
                                     TextCase textCase) {
    std::string cells = PageCells(page, chipSize);
    if (textCase == TextCase::Match) {
        return FindFrom(cells, cp1251, from);
    }
    const auto lower = [](std::string& text) {
        for (char& c : text) {
            c = static_cast<char>(Cp1251Lower(static_cast<std::uint8_t>(c)));
        }
    };
    // Both sides are folded in copies, one byte to one byte, so a match position in the folded
    // cells is still the byte number in the page.
    std::string needle(cp1251);
    lower(cells);
    lower(needle);
    return FindFrom(cells, needle, from);
}

UndoStep FillBytes(PageText& page, std::int32_t first, std::int32_t last, std::uint8_t value) {
    UndoStep step;
    if (first > last) {
        return step;
    }
    step.reserve(static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1);
    for (std::int32_t i = first; i <= last; ++i) {
        step.push_back(WritePageByteRecorded(page, i, value));
    }
    return step;
}

PasteResult PasteBytes(PageText& page, std::int32_t chipSize, std::int32_t start,
                       const std::vector<std::uint8_t>& bytes) {
    PasteResult result;
    // No byte can be written from here, so the paste counts as cut only if there was something to
    // write.
    if (start < 0 || start >= chipSize) {
        result.Cut = !bytes.empty();
        return result;
    }
    const auto room = static_cast<std::size_t>(chipSize - start);
    // With a chip of 32768 bytes, start 32766 and 4 bytes to paste, room is 2: two bytes are
    // written and Cut is set.
    const std::size_t count = std::min(room, bytes.size());
    result.Cut = bytes.size() > room;
    result.Step.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        result.Step.push_back(
            WritePageByteRecorded(page, start + static_cast<std::int32_t>(k), bytes[k]));
    }
    result.Written = static_cast<std::int32_t>(count);
    return result;
}

std::string HexLines(const std::vector<std::uint8_t>& bytes, std::int32_t first,
                     std::int32_t count) {
    std::string text;
    // The end is taken from the unclipped first, so a range starting before byte 0 loses its front
    // instead of sliding: first -2 and count 5 give bytes 0 to 2.
    const std::int32_t end =
        std::min(static_cast<std::int32_t>(bytes.size()), first + std::max(0, count));
    for (std::int32_t i = std::max(0, first); i < end; ++i) {
        if (i != std::max(0, first)) {
            // The separator goes before each pair but the first, so the text ends without one.
            text += (i - first) % BytesPerCopiedLine == 0 ? '\n' : ' ';
        }
        const std::array<char, 2> pair = HexPair(bytes[static_cast<std::size_t>(i)]);
        text.append(pair.data(), pair.size());
    }
    return text;
}

std::u32string CopiedText(const std::vector<std::uint8_t>& bytes, std::int32_t first,
                          std::int32_t count, PageSide side) {
    if (side == PageSide::Hex) {
        const std::string hex = HexLines(bytes, first, count);
        return {hex.begin(), hex.end()};
    }
    std::u32string text;
    const std::int32_t end =
        std::min(static_cast<std::int32_t>(bytes.size()), first + std::max(0, count));
    for (std::int32_t i = std::max(0, first); i < end; ++i) {
        text.push_back(Cp1251ToUnicode(bytes[static_cast<std::size_t>(i)]));
    }
    return text;
}

PasteSource BytesToPaste(const std::optional<std::vector<std::uint8_t>>& copied,
                         std::u32string_view text, PageSide side) {
    // Copied bytes win over the text, which is then not looked at.
    if (copied) {
        return {copied->empty() ? PasteStatus::Empty : PasteStatus::Ok, *copied};
    }
    PasteSource source;
    if (side == PageSide::Characters) {
        for (const char32_t ch : text) {
            const std::optional<std::uint8_t> code = UnicodeToCp1251(ch);
            if (!code) {
                // One character without a code refuses the whole paste.
                return {PasteStatus::NotCp1251, {}};
            }
            source.Bytes.push_back(*code);
        }
        source.Status = source.Bytes.empty() ? PasteStatus::Empty : PasteStatus::Ok;
        return source;
    }
    std::string ascii;
    for (const char32_t ch : text) {
        // Anything beyond ASCII is neither a digit nor white space.
        ascii.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    }
    // The '?' put in for non-ASCII characters makes this parse fail as NotHex. Plain narrowing
    // would turn U+0141 into 'A', a valid digit.
    const HexText hex = ParseHexText(ascii);
    switch (hex.Status) {
    case HexTextStatus::Ok:
        return {PasteStatus::Ok, hex.Bytes};
    case HexTextStatus::Empty:
        return {PasteStatus::Empty, {}};
    case HexTextStatus::OddDigits:
        return {PasteStatus::OddDigits, {}};
    case HexTextStatus::NotHex:
        return {PasteStatus::NotHex, {}};
    }
    return source;
}

std::vector<std::int32_t> ComparePages(const PageText& a, const PageText& b,
                                       std::int32_t chipSize) {
    // Both images have the same length, so one index serves both. Character cells are not
    // compared, and bytes missing from a short page count as FF.
    const std::vector<std::uint8_t> left = PageBytes(a, chipSize);
    const std::vector<std::uint8_t> right = PageBytes(b, chipSize);
    std::vector<std::int32_t> differences;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i]) {
            differences.push_back(static_cast<std::int32_t>(i));
        }
    }
    return differences;
}

// Relies on the ascending order ComparePages produces. For differences 3, 10, 20 and from 10,
// forward gives 20 and backward 3; from 20, forward wraps to 3. A sole difference at from is
// returned itself.
std::optional<std::int32_t> NextDifference(const std::vector<std::int32_t>& differences,
                                           std::int32_t from, bool forward) {
    if (differences.empty()) {
        return std::nullopt;
    }
    if (forward) {
        const auto next = std::upper_bound(differences.begin(), differences.end(), from);
        return next != differences.end() ? *next : differences.front();
    }
    const auto next = std::lower_bound(differences.begin(), differences.end(), from);
    return next != differences.begin() ? *std::prev(next) : differences.back();
}

PageChecksums Checksums(const std::vector<std::uint8_t>& bytes) {
    PageChecksums sums;
    sums.Size = static_cast<std::int32_t>(bytes.size());
    sums.Crc32 = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
    std::uint32_t total = 0;
    for (const std::uint8_t b : bytes) {
        total += b;
    }
    sums.Sum8 = static_cast<std::uint8_t>(total);
    sums.Sum16 = static_cast<std::uint16_t>(total);
    sums.AllFF = AllBlank(bytes);
    return sums;
}

} // namespace kestrin
