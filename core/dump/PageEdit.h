// Byte-range commands on one page: reading the bytes, find, fill, copy as text, paste, compare
// and checksums. Every change goes through `WritePageByte`, as a chip read does, and comes back
// as an undo step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dump/DumpPages.h"
#include "dump/UndoJournal.h"

namespace kestrin {

// The character cells of a page, one per byte.
std::string PageCells(const PageText& page, std::int32_t chipSize);

// An address typed by the user: hexadecimal digits, "0x" optional, spaces around ignored.
std::optional<std::int32_t> ParseAddress(std::string_view text);

enum class HexTextStatus {
    Ok,
    Empty,     // no digit at all
    OddDigits, // the digits do not make whole bytes
    NotHex,    // a character that is neither a hexadecimal digit nor white space
};

struct HexText {
    HexTextStatus Status = HexTextStatus::Empty;
    std::vector<std::uint8_t> Bytes;
};

// Bytes written as hexadecimal pairs, white space between them optional ("DE AD be ef",
// "DEADBEEF", lines of copied text).
HexText ParseHexText(std::string_view text);

// Searches for needle from byte `from` to the end of haystack, then once from the start up to
// `from`; gives the first byte of the match.
std::optional<std::int32_t> FindFrom(std::string_view haystack, std::string_view needle,
                                     std::int32_t from);

// Finds bytes in the pairs of a page, or Windows-1251 text in its character cells.
std::optional<std::int32_t> FindBytes(const PageText& page, std::int32_t chipSize,
                                      const std::vector<std::uint8_t>& bytes, std::int32_t from);
// Letter case in a text search: Windows-1251 letters (Latin and Cyrillic) match either case
// with IgnoreCase.
enum class TextCase { Match, Ignore };
std::optional<std::int32_t> FindText(const PageText& page, std::int32_t chipSize,
                                     std::string_view cp1251, std::int32_t from,
                                     TextCase textCase = TextCase::Match);

// The small letter of a Windows-1251 code, the code itself for anything else.
std::uint8_t Cp1251Lower(std::uint8_t code);

// Writes value to the bytes first to last (both included).
UndoStep FillBytes(PageText& page, std::int32_t first, std::int32_t last, std::uint8_t value);

struct PasteResult {
    UndoStep Step;
    std::int32_t Written = 0;
    bool Cut = false; // the bytes ran past the chip's end and the rest was left out
};

// Writes bytes from byte `start` on, never past the chip's end.
PasteResult PasteBytes(PageText& page, std::int32_t chipSize, std::int32_t start,
                       const std::vector<std::uint8_t>& bytes);

// The bytes first .. first+count-1 as hexadecimal pairs, "0A 1B ...", 16 bytes a line, lines
// joined by a line feed.
std::string HexLines(const std::vector<std::uint8_t>& bytes, std::int32_t first,
                     std::int32_t count);

// The side of a page a copy or a paste is made on: the hex pairs or the character cells.
enum class PageSide { Hex, Characters };

// The text a Copy of bytes first .. first+count-1 puts on the clipboard beside the bytes
// themselves: on the hex side HexLines, on the character side each byte as its Windows-1251
// character (control codes as the same code points), so that the text pastes back exactly.
std::u32string CopiedText(const std::vector<std::uint8_t>& bytes, std::int32_t first,
                          std::int32_t count, PageSide side);

enum class PasteStatus {
    Ok,
    Empty,     // nothing to paste
    OddDigits, // hex side: the digits do not make whole bytes
    NotHex,    // hex side: a character that is neither a hexadecimal digit nor white space
    NotCp1251, // character side: a character without a Windows-1251 code
};

struct PasteSource {
    PasteStatus Status = PasteStatus::Empty;
    std::vector<std::uint8_t> Bytes;
};

// The bytes a Paste writes: the bytes a Copy of ours put on the clipboard, exactly, on either
// side; otherwise the text, read as hexadecimal pairs on the hex side and as Windows-1251
// characters on the character side (as typing there does).
PasteSource BytesToPaste(const std::optional<std::vector<std::uint8_t>>& copied,
                         std::u32string_view text, PageSide side);

// The bytes whose pairs differ between two pages, in ascending order.
std::vector<std::int32_t> ComparePages(const PageText& a, const PageText& b, std::int32_t chipSize);

// The next difference after byte `from` (forward) or before it, wrapping once; none when there
// is no difference.
std::optional<std::int32_t> NextDifference(const std::vector<std::int32_t>& differences,
                                           std::int32_t from, bool forward);

struct PageChecksums {
    std::int32_t Size = 0;
    std::uint32_t Crc32 = 0;
    std::uint8_t Sum8 = 0;   // the bytes added, modulo 256
    std::uint16_t Sum16 = 0; // the bytes added, modulo 65536
    bool AllFF = false;
};

PageChecksums Checksums(const std::vector<std::uint8_t>& bytes);

} // namespace kestrin
