/*
 * Sends keystrokes to the dump editor and checks the page text, caret, selection and undo journal
 * they leave. The tests put bytes on a page, set the caret, pass Keystroke values to
 * ApplyKeystroke and compare the result with an expected text or byte image; two call the key-down
 * and key-press handlers themselves. Positions are offsets in the page text, where a byte appears
 * twice, as a hex pair and as a character cell. TypingDocument adds the journal and records the
 * writes the editor reports. A CellEditor carries its erase mode from one keystroke to the next,
 * so the order of keys matters.
 */
#include "dump/CellEditor.h"
#include "chips/ChipCatalogue.h"
#include "dump/CaretMotion.h"
#include "dump/PageKeys.h"
#include "files/DocumentFiles.h"

#include <gtest/gtest.h>

#include "PageImages.h"
#include "TestFiles.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {
namespace {

constexpr std::int32_t SmallChip = 128; // 16 lines, the last is line 15
constexpr std::int32_t SmallLast = 15;
constexpr std::int32_t LargestChip = 65536;
constexpr std::int32_t LargestLast = 8191;

// Turns a line and a column into an offset in the page text; the stride takes in the line's text
// and its two-character break. In the scripts columns 6 to 28 hold the pairs, 29 comes just after
// them, 36 to 43 hold the character cells and 44 is the end of the line.
constexpr std::int32_t At(std::int32_t line, std::int32_t col) {
    return line * LineStride + col;
}

// Keys without a code of their own in the handlers, with their virtual-key codes.
constexpr std::uint16_t KeyEscape = 27;
constexpr std::uint16_t KeyFullStop = 190;

// A typed character: the key-down of its key, then the character.
Keystroke Type(char c) {
    // Stays as it is for characters that none of the branches below knows, such as an exclamation
    // mark, so the editor has just the character to go by.
    std::uint16_t key = KeyUnmapped;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ') {
        key = static_cast<std::uint16_t>(c);
    } else if (c >= 'a' && c <= 'z') {
        // A letter key has one code for both cases, that of the capital: for a it is 0x41, while
        // the character sent stays a.
        key = static_cast<std::uint16_t>(c - 'a' + 'A');
    } else if (c == '.') {
        key = KeyFullStop;
    }
    // The cast keeps codes from 0x80 up positive where plain char is signed.
    return {key, static_cast<std::uint8_t>(c)};
}

// For keystrokes whose character does not follow from the key, as with Ctrl+V: key V, character
// 0x16.
Keystroke Code(std::uint16_t key, std::uint8_t ch) {
    return {key, ch};
}

std::vector<Keystroke> TypeAll(std::string_view s) {
    std::vector<Keystroke> keys;
    for (char c : s) {
        keys.push_back(Type(c));
    }
    return keys;
}

std::vector<Keystroke> Repeat(const Keystroke& k, int n) {
    return std::vector<Keystroke>(static_cast<std::size_t>(n), k);
}

const Keystroke Backspace = Code(KeyBackspace, CharBackspace);
// No character follows this key, nor the caret keys below, so their second value is empty.
// Backspace and Enter do send one after their key-down.
const Keystroke Delete{KeyDelete, std::nullopt};
const Keystroke Enter = Code(KeyEnter, CharCarriageReturn);
const Keystroke Escape = Code(KeyEscape, 27);
const Keystroke CtrlV = Code('V', 0x16);
const Keystroke CtrlAt = Code('2', 0x00);         // Ctrl+@ types code 0
const Keystroke CtrlEnter = Code(KeyEnter, 0x0A); // Ctrl+Enter types a line feed
const Keystroke Left{KeyLeft, std::nullopt};
const Keystroke Right{KeyRight, std::nullopt};
const Keystroke Up{KeyUp, std::nullopt};
const Keystroke Down{KeyDown, std::nullopt};
const Keystroke Home{KeyHome, std::nullopt};
const Keystroke End{KeyEnd, std::nullopt};
const Keystroke PageUp{KeyPageUp, std::nullopt};
const Keystroke PageDown{KeyPageDown, std::nullopt};
// The last two values are Shift and Ctrl, in that order.
const Keystroke CtrlHome{KeyHome, std::nullopt, false, true};
const Keystroke CtrlEnd{KeyEnd, std::nullopt, false, true};
constexpr std::int32_t ScreenLines = 10; // lines a page shows: the step of Page Up and Down

using testing::BlankPages;

// Characters expected at a position, replacing as many as they are long.
struct Change {
    std::int32_t Pos;
    std::string Text;
};

// One run of keys on page 0 and what it must leave behind. The expected page is the page before
// the keys with Changes laid over it, so a changed byte needs its pair and its character cell
// listed, and whatever is not listed must stay as it was.
struct Script {
    std::string Name;
    std::int32_t ChipSize = SmallChip;
    std::vector<std::pair<std::int32_t, std::uint8_t>> Bytes; // written before the keys
    std::int32_t Start = 0;
    std::vector<Keystroke> Keys;
    std::vector<Change> Changes; // against the page as it was before the keys
    std::int32_t Caret = 0;
};

const std::string FFFFs = "FF FF FF FF FF FF FF FF";
// What a blank line shows in its character area; FFFFs is the same line's hex area. The cell of a
// byte FF holds the code FF itself.
const std::string EightFF(8, '\xFF');

// Two rules run through the typing scripts: a character moves the caret on even where it writes
// nothing, except at the end of the page, and a byte's pair and cell change together.
std::vector<Script> Scripts() {
    std::vector<Script> s;
    const auto add = [&](Script script) { s.push_back(std::move(script)); };

    // Hex area.
    add({"hex 1 2 space 3 4",
         SmallChip,
         {},
         At(0, 6),
         TypeAll("12 34"),
         {{At(0, 6), "12 34"},
          {At(0, 36), "\x1F"
                      "4"}},
         At(0, 11)});
    // Typing on the high digit leaves the low one alone, so A over FF gives AF. The small letter
    // is stored as a capital.
    add({"hex a stored as A",
         SmallChip,
         {},
         At(0, 6),
         TypeAll("a"),
         {{At(0, 6), "A"}, {At(0, 36), "\xAF"}},
         At(0, 7)});
    add({"hex low digit c",
         SmallChip,
         {},
         At(0, 7),
         TypeAll("c"),
         {{At(0, 7), "C"}, {At(0, 36), "\xFC"}},
         At(0, 8)});
    // Nothing is written, yet the caret takes the same step as after a digit.
    add({"hex g not taken", SmallChip, {}, At(0, 6), TypeAll("g"), {}, At(0, 7)});
    // 3 over the high digit of FF gives 3F, the code of a question mark.
    add({"hex 3 over FF",
         SmallChip,
         {},
         At(0, 6),
         TypeAll("3"),
         {{At(0, 6), "3"}, {At(0, 36), "?"}},
         At(0, 7)});
    // The full stop is a character like any other: no hex digit, so not taken here.
    add({"hex full stop not taken", SmallChip, {{0, 0x41}}, At(0, 6), TypeAll("."), {}, At(0, 7)});
    // Two steps, from the low digit over the separator to the next pair, and 41 stays untouched.
    add({"hex full stop on the low digit not taken",
         SmallChip,
         {{0, 0x41}},
         At(0, 7),
         TypeAll(".."),
         {},
         At(0, 9)});
    add({"hex code 0 and 10 not taken",
         SmallChip,
         {},
         At(0, 6),
         {CtrlAt, CtrlEnter},
         {},
         At(0, 8)});
    // Starts on byte 6. The digits fill bytes 6 and 7, the first space crosses the separator at
    // column 26, and the second, typed at column 29, goes on to the first pair of the next line.
    add({"hex bytes to the line end and on",
         SmallChip,
         {},
         At(0, 24),
         TypeAll("ab cd "),
         {{At(0, 24), "AB CD"}, {At(0, 42), "\xAB\xCD"}},
         At(1, 6)});
    // Column 29 has no cell, so the digit goes into the first pair of the next line, giving 5F, an
    // underscore, with the caret behind the 5.
    add({"hex digit at column 29 goes into the next line",
         SmallChip,
         {},
         At(3, 29),
         TypeAll("5"),
         {{At(4, 6), "5"}, {At(4, 36), "_"}},
         At(4, 7)});
    // From the same column a character that is no digit moves to the first pair and writes nothing
    // there.
    add({"other characters at column 29 step onto the next line",
         SmallChip,
         {},
         At(3, 29),
         TypeAll("g"),
         {},
         At(4, 6)});
    // Typing does not go round the page: with no next line, text and caret both stay. Delete at
    // the same place does go to the top, as a script further down shows.
    add({"hex digit after the last pair of the page changes nothing",
         SmallChip,
         {},
         At(SmallLast, 29),
         TypeAll("5"),
         {},
         At(SmallLast, 29)});
    add({"space after the last pair of the page changes nothing",
         SmallChip,
         {},
         At(SmallLast, 29),
         TypeAll(" "),
         {},
         At(SmallLast, 29)});
    add({"hex digit after the last pair of 64 KiB changes nothing",
         LargestChip,
         {},
         At(LargestLast, 29),
         TypeAll("5"),
         {},
         At(LargestLast, 29)});
    // The caret can pass over the offset, but typing does not overwrite it.
    add({"offset, colon and separators step on",
         SmallChip,
         {},
         At(2, 0),
         TypeAll("7"),
         {},
         At(2, 1)});
    // The 7 is spent on the step: the caret lands on the first digit, which stays F.
    add({"column 5 steps onto the first digit",
         SmallChip,
         {},
         At(2, 5),
         TypeAll("7"),
         {},
         At(2, 6)});
    add({"column 35 steps onto the first cell",
         SmallChip,
         {},
         At(2, 35),
         TypeAll("x"),
         {},
         At(2, 36)});

    // Character area.
    add({"char A",
         SmallChip,
         {},
         At(0, 36),
         TypeAll("A"),
         {{At(0, 6), "41"}, {At(0, 36), "A"}},
         At(0, 37)});
    add({"char Hi",
         SmallChip,
         {},
         At(1, 36),
         TypeAll("Hi"),
         {{At(1, 6), "48 69"}, {At(1, 36), "Hi"}},
         At(1, 38)});
    // Here a space is data, code 20, while in the hex area it just moves the caret. Column 40 is
    // cell 4 of the line, and its pair starts at column 6 + 4 * 3 = 18.
    add({"char space",
         SmallChip,
         {},
         At(1, 40),
         TypeAll(" "),
         {{At(1, 18), "20"}, {At(1, 40), " "}},
         At(1, 41)});
    add({"char Escape",
         SmallChip,
         {},
         At(0, 36),
         {Escape},
         {{At(0, 6), "1B"}, {At(0, 36), "\x1B"}},
         At(0, 37)});
    add({"char Ctrl+V",
         SmallChip,
         {},
         At(0, 36),
         {CtrlV},
         {{At(0, 6), "16"}, {At(0, 36), "\x16"}},
         At(0, 37)});
    // The code is stored as it arrives, C0 in the pair and the same code in the cell, with no
    // conversion to another character set.
    add({"char Cyrillic A",
         SmallChip,
         {},
         At(0, 37),
         {Code(KeyUnmapped, 0xC0)},
         {{At(0, 9), "C0"}, {At(0, 37), "\xC0"}},
         At(0, 38)});
    add({"char full stop stores 2E",
         SmallChip,
         {{0, 0x41}},
         At(0, 36),
         TypeAll("a.b"),
         {{At(0, 6), "61 2E 62"}, {At(0, 36), "a.b"}},
         At(0, 39)});
    // The string is built with a count because the literal "\0" would turn into an empty string,
    // and the change would then expect nothing in the cell.
    add({"char code 0",
         SmallChip,
         {},
         At(0, 36),
         {CtrlAt},
         {{At(0, 6), "00"}, {At(0, 36), std::string(1, '\0')}},
         At(0, 37)});
    // The cell now holds a line feed that is not part of a line break, so a search for line feeds
    // would miscount the lines of this page. The x is typed at column 44 and lands in the next
    // line.
    add({"char code 10 in the last cell, then on",
         SmallChip,
         {},
         At(0, 43),
         {CtrlEnter, Type('x')},
         {{At(0, 27), "0A"}, {At(0, 43), "\n"}, {At(1, 6), "78"}, {At(1, 36), "x"}},
         At(1, 37)});
    add({"char at column 44 goes into the next line",
         SmallChip,
         {},
         At(3, 44),
         TypeAll("x"),
         {{At(4, 6), "78"}, {At(4, 36), "x"}},
         At(4, 37)});
    add({"char at the end of the text changes nothing",
         SmallChip,
         {},
         At(SmallLast, 44),
         TypeAll("x"),
         {},
         At(SmallLast, 44)});

    // Backspace.
    add({"backspace once",
         SmallChip,
         {{16, 0x12}},
         At(2, 8),
         {Backspace},
         {{At(2, 7), "F"}, {At(2, 36), "\x1F"}},
         At(2, 7)});
    // The first Backspace, from the separator at column 8, turns 12 into 1F; the second turns it
    // into FF.
    add({"backspace twice",
         SmallChip,
         {{16, 0x12}},
         At(2, 8),
         Repeat(Backspace, 2),
         {{At(2, 6), "FF"}, {At(2, 36), "\xFF"}},
         At(2, 6)});
    // The third starts at column 6, with no digit to its left in this line, and goes to column 29
    // of the line above without erasing anything there.
    add({"backspace three times",
         SmallChip,
         {{16, 0x12}},
         At(2, 8),
         Repeat(Backspace, 3),
         {{At(2, 6), "FF"}, {At(2, 36), "\xFF"}},
         At(1, 29)});
    add({"backspace three times on line 0",
         SmallChip,
         {{0, 0x12}},
         At(0, 8),
         Repeat(Backspace, 3),
         {{At(0, 6), "FF"}, {At(0, 36), "\xFF"}},
         At(SmallLast, 29)});
    add({"backspace at column 36 of line 0",
         SmallChip,
         {},
         At(0, 36),
         {Backspace},
         {},
         At(SmallLast, 44)});
    add({"backspace at column 36 of line 0, 64 KiB",
         LargestChip,
         {},
         At(0, 36),
         {Backspace},
         {},
         At(LargestLast, 44)});
    // In the character area one Backspace erases a whole byte, pair and cell together; byte 0,
    // still 41, is not touched.
    add({"backspace in the character area",
         SmallChip,
         {{0, 0x41}, {1, 0x42}},
         At(0, 38),
         {Backspace},
         {{At(0, 9), "FF"}, {At(0, 37), "\xFF"}},
         At(0, 37)});
    add({"backspace from a line start", SmallChip, {}, At(2, 0), {Backspace}, {}, At(1, 44)});
    // At offset 0 the caret stays, so going round to the last line belongs to columns 6 and 36,
    // not to the start of the text.
    add({"backspace at the start of the text", SmallChip, {}, 0, {Backspace}, {}, 0});
    // From column 29 to column 6 are 23 steps: 16 erase a digit and 7 cross a separator. The 24th,
    // in the next script, leaves the line.
    add({"holding backspace over the hex area",
         SmallChip,
         {{8, 0x00}, {11, 0x31}, {15, 0x07}},
         At(1, 29),
         Repeat(Backspace, 23),
         {{At(1, 6), FFFFs}, {At(1, 36), EightFF}},
         At(1, 6)});
    add({"holding backspace past the hex area",
         SmallChip,
         {{8, 0x00}, {15, 0x07}},
         At(1, 29),
         Repeat(Backspace, 24),
         {{At(1, 6), FFFFs}, {At(1, 36), EightFF}},
         At(0, 29)});
    // Eight steps erase the eight cells, and the ninth goes to the end of the line above.
    add({"holding backspace over the character area",
         SmallChip,
         {{8, 0x00}, {15, 0x41}},
         At(1, 44),
         Repeat(Backspace, 9),
         {{At(1, 6), FFFFs}, {At(1, 36), EightFF}},
         At(0, 44)});

    // Delete.
    add({"delete at column 9",
         SmallChip,
         {{1, 0x34}},
         At(0, 9),
         {Delete},
         {{At(0, 9), "F"}, {At(0, 37), "\xF4"}},
         At(0, 10)});
    // Delete erases what is under the caret and steps on: the whole byte here, a single digit in
    // the hex area.
    add({"delete at column 36",
         SmallChip,
         {{0, 0x41}},
         At(0, 36),
         {Delete},
         {{At(0, 6), "FF"}, {At(0, 36), "\xFF"}},
         At(0, 37)});
    // Unlike typing, Delete at the end of the page goes round to the top. It stays in its own
    // area: column 36 here, column 6 when it starts from column 29.
    add({"delete at column 44 of the last line",
         SmallChip,
         {},
         At(SmallLast, 44),
         {Delete},
         {},
         At(0, 36)});
    add({"delete at column 44", SmallChip, {}, At(3, 44), {Delete}, {}, At(4, 36)});
    add({"delete at column 29", SmallChip, {}, At(3, 29), {Delete}, {}, At(4, 6)});
    add({"delete at column 29 of the last line",
         SmallChip,
         {},
         At(SmallLast, 29),
         {Delete},
         {},
         At(0, 6)});
    add({"delete on a space", SmallChip, {{0, 0x12}}, At(0, 8), {Delete}, {}, At(0, 9)});

    // Enter, the arrows and the keys that move through a page.
    add({"enter, hex area", SmallChip, {}, At(2, 10), {Enter}, {}, At(2, 10)});
    add({"enter, character area", SmallChip, {}, At(2, 40), {Enter}, {}, At(2, 40)});
    add({"home, hex area", SmallChip, {}, At(2, 17), {Home}, {}, At(2, 6)});
    add({"home, character area", SmallChip, {}, At(2, 44), {Home}, {}, At(2, 36)});
    // For Home the offset columns count as part of the hex area.
    add({"home from the offset", SmallChip, {}, At(2, 2), {Home}, {}, At(2, 6)});
    // End goes to the high digit of the last pair, not behind it, so the next digit typed
    // overwrites that byte.
    add({"end, hex area", SmallChip, {}, At(2, 7), {End}, {}, At(2, 27)});
    // Column 33 lies between the two areas and counts as the character side, so End goes to the
    // last cell, column 43.
    add({"end, character area", SmallChip, {}, At(2, 33), {End}, {}, At(2, 43)});
    add({"ctrl+home, character area", SmallChip, {}, At(9, 40), {CtrlHome}, {}, At(0, 36)});
    add({"ctrl+end, hex area", SmallChip, {}, At(3, 10), {CtrlEnd}, {}, At(SmallLast, 27)});
    add({"ctrl+end of 64 KiB", LargestChip, {}, At(0, 40), {CtrlEnd}, {}, At(LargestLast, 43)});
    add({"page down a screen", SmallChip, {}, At(2, 10), {PageDown}, {}, At(12, 10)});
    add({"page down stops at the last line",
         SmallChip,
         {},
         At(9, 40),
         {PageDown},
         {},
         At(SmallLast, 40)});
    add({"page up a screen", SmallChip, {}, At(12, 9), {PageUp}, {}, At(2, 9)});
    add({"page up stops at the first line", SmallChip, {}, At(3, 44), {PageUp}, {}, At(0, 44)});
    // End leads to column 27, where the 7 makes byte 39 a 7F. Ctrl+Home then goes to the first
    // pair of the page, where the 8 makes 8F.
    add({"keys after a move type where it ended",
         SmallChip,
         {},
         At(4, 20),
         {End, Type('7'), CtrlHome, Type('8')},
         {{At(0, 6), "8"}, {At(0, 36), "\x8F"}, {At(4, 27), "7"}, {At(4, 43), "\x7F"}},
         At(0, 7)});
    // The carriage return and line feed count as one step, so the caret does not stop between
    // them.
    add({"left over a line break", SmallChip, {}, At(1, 0), {Left}, {}, At(0, 44)});
    add({"right over a line break", SmallChip, {}, At(0, 44), {Right}, {}, At(1, 0)});
    add({"up on the first line stays", SmallChip, {}, At(0, 10), {Up}, {}, At(0, 10)});
    add({"down on the last line stays",
         SmallChip,
         {},
         At(SmallLast, 10),
         {Down},
         {},
         At(SmallLast, 10)});
    add({"up and down keep the column",
         SmallChip,
         {},
         At(3, 10),
         {Up, Up, Down, Down, Down},
         {},
         At(4, 10)});
    add({"right at the end of the text stays",
         SmallChip,
         {},
         At(SmallLast, 44),
         {Right},
         {},
         At(SmallLast, 44)});
    add({"left at the start of the text stays", SmallChip, {}, 0, {Left}, {}, 0});
    return s;
}

// Plays each script on new pages with a new editor, so no text, caret or erase mode is carried
// over from the script before.
TEST(CellEditor, KeystrokeScripts) {
    for (const Script& script : Scripts()) {
        SCOPED_TRACE(script.Name);
        DumpPages pages = BlankPages(script.ChipSize);
        for (const auto& [index, value] : script.Bytes) {
            // Done before the text is copied below, so the prepared bytes are already part of the
            // expected page and need no entry in Changes.
            WritePageByte(pages.ActivePage(), index, value);
        }
        std::string expected = pages.Page(0).Text();
        for (const Change& change : script.Changes) {
            // Takes out as many characters as it puts in, so the positions of the other changes do
            // not shift.
            expected.replace(static_cast<std::size_t>(change.Pos), change.Text.size(), change.Text);
        }
        pages.Page(0).SetSelStart(script.Start);
        CellEditor editor;
        for (const Keystroke& key : script.Keys) {
            (void)ApplyKeystroke(editor, pages.ActivePage(), script.ChipSize, key, ScreenLines);
        }
        const PageText& page = pages.Page(0);
        EXPECT_EQ(page.Text(), expected);
        EXPECT_EQ(page.SelStart(), script.Caret) << "line " << page.SelStart() / LineStride
                                                 << " column " << page.SelStart() % LineStride;
        EXPECT_EQ(page.SelLength(), 0);
    }
}

// Calls the handlers without the rest of the key chain. They return the key or character that the
// control should go on with, and KeyNone or CharNone when it should get nothing. The steps share
// one page and one editor, so their order matters.
TEST(CellEditor, HandlersHandBackTheKeyForTheControl) {
    DumpPages pages = BlankPages(SmallChip);
    CellEditor editor;
    PageText& page = pages.Page(0);

    page.SetSelStart(At(1, 6));
    // At the first digit of a line the editor moves the caret itself and withholds the key, so
    // that the control does not move it a second time.
    EXPECT_EQ(editor.RichEdit1KeyDown(pages.ActivePage(), SmallChip, KeyBackspace), KeyNone);
    EXPECT_EQ(page.SelStart(), At(0, 29));
    EXPECT_EQ(editor.EraseMode(), 1);
    // The Backspace character is left for the control, which does nothing with it.
    KeyPressResult press = editor.RichEdit1KeyPress(pages.ActivePage(), SmallChip, CharBackspace);
    EXPECT_EQ(press.Key, CharBackspace);
    EXPECT_FALSE(press.QueueRightArrow);

    page.SetSelStart(At(1, 8));
    // Away from the line start Backspace becomes a left arrow for the control, so the caret has
    // not moved yet when the handler returns.
    EXPECT_EQ(editor.RichEdit1KeyDown(pages.ActivePage(), SmallChip, KeyBackspace), KeyLeft);
    EXPECT_EQ(page.SelStart(), At(1, 8)); // the control moves it

    // The caret keys pass through unchanged, and the first of them ends the erase mode that the
    // Backspace above switched on.
    for (std::uint16_t arrow :
         {KeyLeft, KeyUp, KeyRight, KeyDown, KeyHome, KeyEnd, KeyPageUp, KeyPageDown}) {
        EXPECT_EQ(editor.RichEdit1KeyDown(pages.ActivePage(), SmallChip, arrow), arrow);
        EXPECT_EQ(editor.EraseMode(), 0);
    }
    // Delete comes back as a right arrow, the counterpart of Backspace and KeyLeft.
    EXPECT_EQ(editor.RichEdit1KeyDown(pages.ActivePage(), SmallChip, KeyDelete), KeyRight);
    EXPECT_EQ(editor.RichEdit1KeyDown(pages.ActivePage(), SmallChip, KeyEnter), KeyNone);
    EXPECT_EQ(editor.RichEdit1KeyDown(pages.ActivePage(), SmallChip, KeyUnmapped), KeyNone);
    EXPECT_EQ(editor.RichEdit1KeyDown(pages.ActivePage(), SmallChip, 'V'), KeyNone);

    // The character is withheld because the control would insert it and make the line longer; the
    // step to the right is asked for through QueueRightArrow instead.
    press = editor.RichEdit1KeyPress(pages.ActivePage(), SmallChip, '5');
    EXPECT_EQ(press.Key, CharNone);
    EXPECT_TRUE(press.QueueRightArrow);
    // Enter leaves nothing for the control: no character and no step.
    press = editor.RichEdit1KeyPress(pages.ActivePage(), SmallChip, CharCarriageReturn);
    EXPECT_EQ(press.Key, CharNone);
    EXPECT_FALSE(press.QueueRightArrow);
}

// EraseMode lasts from the key-down of Backspace to the next key-down: whatever character
// arrives in between erases.
TEST(CellEditor, EraseModeLastsUntilTheNextKeyDown) {
    DumpPages pages = BlankPages(SmallChip);
    CellEditor editor;
    WritePageByte(pages.ActivePage(), 0, 0x12);
    pages.Page(0).SetSelStart(At(0, 8));
    PageKeyDown(editor, pages.ActivePage(), SmallChip, KeyBackspace);
    // In erase mode the 5 is not written. It erases the 2 to the left of the caret, as a Backspace
    // would, and the caret goes back from column 8 to 7.
    EXPECT_FALSE(PageKeyPress(editor, pages.ActivePage(), SmallChip, '5').QueueRightArrow);
    EXPECT_EQ(pages.Page(0).Text().substr(At(0, 6), 2), "1F");
    EXPECT_EQ(pages.Page(0).SelStart(), At(0, 7));
    // Even a key-down with KeyUnmapped ends the mode, so the next 5 is typed over the F at column
    // 7 and gives 15.
    PageKeyDown(editor, pages.ActivePage(), SmallChip, KeyUnmapped);
    EXPECT_EQ(editor.EraseMode(), 0);
    EXPECT_TRUE(PageKeyPress(editor, pages.ActivePage(), SmallChip, '5').QueueRightArrow);
    EXPECT_EQ(pages.Page(0).Text().substr(At(0, 6), 2), "15");
}

// A keystroke tells what it changed, so that the window can journal it: the byte, its cells
// before and after; nothing for moves, withheld keys and a digit typed over itself.
TEST(CellEditor, KeystrokesReportTheirCellWrites) {
    DumpPages pages = BlankPages(SmallChip);
    PageText& page = pages.Page(0);
    CellEditor editor;
    struct Case {
        std::int32_t Start;
        Keystroke Key;
        // The byte's index, then its pair and cell before the keystroke and after it; empty where
        // the keystroke must report nothing.
        std::optional<CellWrite> Write;
    };
    // The cases run in order on one page and build on each other: the Backspace erases the 1B that
    // the Escape stored, and the Delete finds the A typed in the first case.
    const Case cases[] = {
        {At(1, 9), Type('a'), CellWrite{9, {{'F', 'F'}, '\xFF'}, {{'A', 'F'}, '\xAF'}}},
        {At(1, 36), Escape, CellWrite{8, {{'F', 'F'}, '\xFF'}, {{'1', 'B'}, '\x1B'}}},
        {At(1, 37), Backspace, CellWrite{8, {{'1', 'B'}, '\x1B'}, {{'F', 'F'}, '\xFF'}}},
        {At(1, 9), Delete, CellWrite{9, {{'A', 'F'}, '\xAF'}, {{'F', 'F'}, '\xFF'}}},
        {At(1, 12), Type('f'), std::nullopt},
        {At(1, 12), Type('g'), std::nullopt},
        {At(1, 12), Right, std::nullopt},
        {At(1, 12), CtrlEnd, std::nullopt},
    };
    for (const Case& c : cases) {
        page.SetSelStart(c.Start);
        const std::optional<CellWrite> write =
            ApplyKeystroke(editor, pages.ActivePage(), SmallChip, c.Key).Write;
        // Stops on a mismatch, so c.Write is read below only when it holds a value.
        ASSERT_EQ(write.has_value(), c.Write.has_value()) << c.Start;
        if (write) {
            EXPECT_EQ(write->Index, c.Write->Index);
            EXPECT_EQ(write->Before, c.Write->Before);
            EXPECT_EQ(write->After, c.Write->After);
        }
    }
}

// Shift with a caret key selects bytes from where the selection began to the byte at the caret;
// a move without Shift or a typed key ends the selection.
TEST(CellEditor, ShiftSelectsBytes) {
    DumpPages pages = BlankPages(SmallChip);
    PageText& page = pages.Page(0);
    CellEditor editor;
    const Keystroke shiftRight{KeyRight, std::nullopt, true, false};
    const Keystroke shiftDown{KeyDown, std::nullopt, true, false};
    const Keystroke shiftEnd{KeyEnd, std::nullopt, true, false};
    const Keystroke shiftUp{KeyUp, std::nullopt, true, false};
    struct Case {
        std::string Name;
        std::int32_t Start;
        std::vector<Keystroke> Keys;
        // The byte where the selection began comes first and the one at the caret second. They are
        // not sorted, as the backwards case shows with 17 and 1.
        std::optional<ByteSelection> Selected;
    };
    // Three steps right from column 6 pass the low digit and the separator and reach column 9,
    // which is byte 1. A line down adds 8 to the byte, so 1 becomes 9, and two lines up take 17 to
    // 1.
    const Case cases[] = {
        {"shift+right onto the next pair", At(0, 6), Repeat(shiftRight, 3), ByteSelection{0, 1}},
        {"shift+down", At(0, 9), {shiftDown}, ByteSelection{1, 9}},
        {"shift+end on the character side", At(2, 37), {shiftEnd}, ByteSelection{17, 23}},
        {"backwards", At(2, 37), {shiftUp, shiftUp}, ByteSelection{17, 1}},
        {"right ends it", At(0, 6), {shiftDown, Right}, std::nullopt},
        {"typing ends it", At(0, 36), {shiftDown, Type('x')}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share the page, so the selection left by the one before has to go first.
        page.ClearByteSelection();
        page.SetSelStart(c.Start);
        for (const Keystroke& key : c.Keys) {
            (void)ApplyKeystroke(editor, pages.ActivePage(), SmallChip, key);
        }
        EXPECT_EQ(page.SelectedBytes(), c.Selected);
    }
}

// Types on page 1 and checks that pages 0 and 2 keep their text. Then it sets the tab index to -1
// and sends keys of several kinds, after which none of the three pages may have changed.
TEST(CellEditor, EditsOnlyTheActivePage) {
    DumpPages pages = BlankPages(SmallChip);
    const std::string blank = pages.Page(0).Text();
    CellEditor editor;
    pages.SetTabIndex(1);
    pages.Page(1).SetSelStart(At(0, 6));
    for (const Keystroke& key : TypeAll("4")) {
        (void)ApplyKeystroke(editor, pages.ActivePage(), SmallChip, key);
    }
    EXPECT_EQ(pages.Page(0).Text(), blank);
    EXPECT_EQ(pages.Page(2).Text(), blank);
    EXPECT_EQ(pages.Page(1).Text().substr(At(0, 6), 2), "4F");
    EXPECT_EQ(pages.Page(1).SelStart(), At(0, 7));

    pages.SetTabIndex(-1);
    // Copied at this point because page 1 already holds the 4F and can no longer be compared with
    // blank.
    const std::string edited = pages.Page(1).Text();
    for (const Keystroke& key : {Type('7'), Backspace, Delete, Right, Code(KeyUnmapped, 'x')}) {
        (void)ApplyKeystroke(editor, pages.ActivePage(), SmallChip, key);
    }
    EXPECT_EQ(pages.Page(0).Text(), blank);
    EXPECT_EQ(pages.Page(1).Text(), edited);
    EXPECT_EQ(pages.Page(2).Text(), blank);
}

// A page whose text ends early (not a page of this chip) is never extended by a write.
TEST(CellEditor, ShortTextIsNeverExtended) {
    DumpPages pages;
    PageText& page = pages.Page(0);
    // The text ends after two pairs, so byte 0 has its pair but its character cell, column 36,
    // would lie past the end.
    page.LinesAdd("0000: FF FF");
    const std::string text = page.Text();
    CellEditor editor;
    page.SetSelStart(At(0, 6));
    (void)ApplyKeystroke(editor, pages.ActivePage(), SmallChip, Type('1'));
    // The digit is written where the text has a place for it, giving 1F, and the absent cell is
    // not added.
    EXPECT_EQ(page.Text().size(), text.size());
    EXPECT_EQ(page.Text().substr(6, 2), "1F");
}

// Every offset, colon, space, bar and line break where a page has them; every pair two
// uppercase digits; every character cell the pair's display character or the character of the
// pair's code (typed in the character area).
::testing::AssertionResult PageIsSound(const std::string& text, std::int32_t chipSize) {
    const std::int32_t lines = chipSize / BytesPerLine;
    // Checked first, because the loops below read at fixed offsets that lie inside the text only
    // when its length is right.
    if (static_cast<std::int32_t>(text.size()) != PageLength(chipSize)) {
        return ::testing::AssertionFailure() << "length " << text.size();
    }
    for (std::int32_t n = 0; n < lines; ++n) {
        // A newly built line is the pattern for the columns that are neither digits nor cells; the
        // second loop checks those by byte.
        const std::string blank = BuildPageLine(n);
        const std::string line = text.substr(static_cast<std::size_t>(n * LineStride), LineWidth);
        for (std::int32_t col = 0; col < LineWidth; ++col) {
            // The hex area repeats in threes, two digits and a separator. Column 8 leaves the
            // remainder 2 and must match the pattern; column 9 leaves 0 and is a digit.
            const bool hexCell =
                col >= HexColumn && col < ColumnAfterHex && (col - HexColumn) % HexColumnStep != 2;
            const bool charCell = col >= CharColumn;
            if (!hexCell && !charCell && line[col] != blank[col]) {
                return ::testing::AssertionFailure() << "line " << n << " column " << col;
            }
        }
        // The last line has no break after it, hence the n + 1.
        if (n + 1 < lines &&
            text.substr(static_cast<std::size_t>(n * LineStride + LineWidth), 2) != "\r\n") {
            return ::testing::AssertionFailure() << "line break after line " << n;
        }
    }
    for (std::int32_t i = 0; i < chipSize; ++i) {
        const char high = text[static_cast<std::size_t>(HexCellPos(i))];
        const char low = text[static_cast<std::size_t>(HexCellPos(i) + 1)];
        // Small letters fail here, so the editor has to store capitals whichever case was typed.
        const auto upper = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        if (!upper(high) || !upper(low)) {
            return ::testing::AssertionFailure() << "pair of byte " << i;
        }
        // The shift binds before the or, so the digits 4 and 1 give 0x41.
        const auto v = static_cast<std::uint8_t>(HexDigitValue(high) << 4 | HexDigitValue(low));
        const char cell = text[static_cast<std::size_t>(CharCellPos(i))];
        if (cell != DisplayChar(v) && cell != static_cast<char>(v)) {
            return ::testing::AssertionFailure() << "cell of byte " << i << " for " << int{v};
        }
    }
    return ::testing::AssertionSuccess();
}

Keystroke RandomKeystroke(std::mt19937& rng) {
    static constexpr std::string_view HexDigits = "0123456789abcdefABCDEF";
    // The limits below split the numbers 0 to 99 into shares: 35 hex digits, 20 arbitrary codes,
    // 12 Backspace, 8 Delete, 3 full stops, 12 arrows, 4 Enter, 2 Ctrl+Enter and 4 other moves or
    // Escape. Changing one limit also changes the share after it.
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    if (kind < 35) {
        // 22 is the length of HexDigits, ten digits and two sets of six letters, and has to change
        // with it.
        return Type(HexDigits[static_cast<std::size_t>(pick(22))]);
    }
    if (kind < 55) {
        // Takes in control codes, carriage returns and line feeds as well, so the page has to
        // stand them too.
        return Code(KeyUnmapped, static_cast<std::uint8_t>(pick(256)));
    }
    if (kind < 67) {
        return Backspace;
    }
    if (kind < 75) {
        return Delete;
    }
    if (kind < 78) {
        return Type('.');
    }
    if (kind < 90) {
        const std::uint16_t arrows[] = {KeyLeft, KeyUp, KeyRight, KeyDown};
        return {arrows[pick(4)], std::nullopt};
    }
    if (kind < 94) {
        return Enter;
    }
    if (kind < 96) {
        return CtrlEnter;
    }
    const std::uint16_t moves[] = {KeyHome, KeyEnd, KeyPageUp, KeyPageDown, KeyEscape};
    // Shift and Ctrl are each set one time in three. The parts of a braced list are evaluated from
    // left to right, so the three draws use the generator's numbers in a fixed order.
    return {moves[pick(5)], std::nullopt, pick(3) == 0, pick(3) == 0};
}

// Checks the page after each of 6000 keystrokes, not just at the end, so a failure names the step
// that broke it.
TEST(CellEditor, RandomKeystrokesKeepThePageSound) {
    for (const std::int32_t chipSize : {SmallChip, 1024}) {
        SCOPED_TRACE(chipSize);
        // The fixed seed, varied by the chip size, gives the same run again with the same standard
        // library, so a reported step can be reproduced.
        std::mt19937 rng(20240517u + static_cast<unsigned>(chipSize));
        DumpPages pages = BlankPages(chipSize);
        PageText& page = pages.Page(0);
        const std::int32_t lines = chipSize / BytesPerLine;
        CellEditor editor;
        page.SetSelStart(At(0, 6));
        for (int step = 0; step < 6000; ++step) {
            // About 120 times in a run the caret is first put somewhere at random. The line may be
            // one past the last and the column up to four past the stride, which CaretAtLineColumn
            // has to bring back into the text.
            if (std::uniform_int_distribution<int>(0, 49)(rng) == 0) {
                // A click somewhere, past the line ends included.
                page.SetSelStart(CaretAtLineColumn(
                    page.Text(), std::uniform_int_distribution<std::int32_t>(0, lines)(rng),
                    std::uniform_int_distribution<std::int32_t>(0, LineStride + 4)(rng)));
            }
            (void)ApplyKeystroke(editor, pages.ActivePage(), chipSize, RandomKeystroke(rng));
            const std::int32_t caret = page.SelStart();
            // Some of the random moves carry Shift, but the byte selection is kept apart from the
            // control's own selection, whose length must stay 0.
            ASSERT_EQ(page.SelLength(), 0) << "step " << step;
            // The caret may stand at the end of a line, but not between the two characters of a
            // line break.
            ASSERT_TRUE(caret >= 0 && caret <= page.Length() && caret % LineStride <= LineWidth)
                << "step " << step << " caret " << caret;
            ASSERT_TRUE(PageIsSound(page.Text(), chipSize)) << "step " << step;
        }
        // The run did edit: some bytes are no longer FF.
        int edited = 0;
        for (std::int32_t i = 0; i < chipSize; ++i) {
            edited += ReadPageByte(pages.ActivePage(), i).Value != BlankByte ? 1 : 0;
        }
        // Backspace and Delete keep turning bytes back into FF, so the test asks for a small
        // share: more than 16 bytes of 128, more than 128 of 1024.
        EXPECT_GT(edited, chipSize / 8);
    }
}

// An unknown name gives 0, which the typing test refuses before it builds any pages.
std::int32_t ChipSizeOf(std::string_view chipName) {
    const CatalogueLine* line = FindChip(chipName);
    return line != nullptr ? line->Chip.ChipSize : 0;
}

// Runs of typing through the whole key chain, each on a blank page of a chip of the catalogue:
// every keystroke lands in a cell of its own across the spaces between pairs and the line ends,
// and typing stops at the page's last cell instead of going on at its first.
TEST(Typing, RunsAcrossPairsLinesAndThePageEnd) {
    struct Run {
        std::string Name;
        std::string_view Chip;
        std::int32_t Start;
        std::vector<Keystroke> Keys;
        std::vector<std::pair<std::int32_t, std::uint8_t>> Bytes; // all others stay FF
        std::int32_t Caret;
        int PageEnds = 0; // keystrokes that stopped at the page's end
    };
    // Joins lists of keys in order, so that a run can put Ctrl+End in front of typed text.
    const auto keys = [](std::initializer_list<std::vector<Keystroke>> parts) {
        std::vector<Keystroke> all;
        for (const std::vector<Keystroke>& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // The bytes of s from byte first on.
    const auto placed = [](std::int32_t first, std::string_view s) {
        std::vector<std::pair<std::int32_t, std::uint8_t>> bytes;
        for (const char c : s) {
            // first is a copy that counts up by one a character: "xyz" from 0x3FFFD fills the
            // bytes up to 0x3FFFF.
            bytes.emplace_back(first++, static_cast<std::uint8_t>(c));
        }
        return bytes;
    };
    // The division drops the remainder, so the number of the last byte gives the number of the
    // last line: 255 / 8 is 31.
    constexpr std::int32_t C02Last = 255 / BytesPerLine;     // AT24C02: 32 lines
    constexpr std::int32_t CM02Last = 262143 / BytesPerLine; // AT24CM02: offsets 3FFF8 and on
    // In the first run the caret stands on the separator after 42, and the next digit goes
    // straight into the following pair, so a space between bytes is optional. In "digits past the
    // last byte" two digits fill byte FF and the other six find no cell: six page ends, caret at
    // column 29. In the Delete run the 2 is the one page end; Delete then goes round to byte 0,
    // where the 3 makes 3F.
    const Run runs[] = {
        {"4243", "AT24C02", HexCellPos(0), TypeAll("4243"), {{0, 0x42}, {1, 0x43}}, At(0, 11)},
        {"DEADBEEF",
         "AT24C02",
         HexCellPos(0),
         TypeAll("DEADBEEF"),
         {{0, 0xDE}, {1, 0xAD}, {2, 0xBE}, {3, 0xEF}},
         At(0, 17)},
        {"three keystrokes a byte as before",
         "AT24C02",
         HexCellPos(0),
         TypeAll("12 34"),
         {{0, 0x12}, {1, 0x34}},
         At(0, 11)},
        {"with and without the space",
         "AT24C02",
         HexCellPos(0),
         TypeAll("12 3456"),
         {{0, 0x12}, {1, 0x34}, {2, 0x56}},
         At(0, 14)},
        {"digits across a line end",
         "AT24C02",
         HexCellPos(6),
         TypeAll("1122334455"),
         {{6, 0x11}, {7, 0x22}, {8, 0x33}, {9, 0x44}, {10, 0x55}},
         At(1, 14)},
        {"spaced digits across a line end as before",
         "AT24C02",
         HexCellPos(6),
         TypeAll("ab cd ef"),
         {{6, 0xAB}, {7, 0xCD}, {8, 0xEF}},
         At(1, 8)},
        {"a digit at column 29", "AT24C02", At(3, 29), TypeAll("5a"), {{32, 0x5A}}, At(4, 8)},
        {"sixteen characters across a line end", "AT24C02", CharCellPos(0),
         TypeAll("Sixteen letters!"), placed(0, "Sixteen letters!"), At(1, 44)},
        {"a character at column 44",
         "AT24C02",
         At(2, 44),
         TypeAll("xy"),
         {{24, 'x'}, {25, 'y'}},
         At(3, 38)},
        {"digits past the last byte",
         "AT24C02",
         HexCellPos(0),
         keys({{CtrlEnd}, TypeAll("11223344")}),
         {{0xFF, 0x11}},
         At(C02Last, 29),
         6},
        {"spaced digits past the last byte",
         "AT24C02",
         HexCellPos(0),
         keys({{CtrlEnd}, TypeAll("11 22")}),
         {{0xFF, 0x11}},
         At(C02Last, 29),
         3},
        {"characters past the last byte",
         "AT24C02",
         CharCellPos(0),
         keys({{CtrlEnd}, TypeAll("abcd")}),
         {{0xFF, 'a'}},
         At(C02Last, 44),
         3},
        {"Delete still goes round from the page end",
         "AT24C02",
         HexCellPos(0),
         keys({{CtrlEnd}, TypeAll("112"), {Delete}, TypeAll("3")}),
         {{0xFF, 0x11}, {0, 0x3F}},
         At(0, 7),
         1},
        {"Backspace still goes round from the page start",
         "AT24C02",
         HexCellPos(0),
         keys({{Backspace}, TypeAll("7")}),
         {},
         At(C02Last, 29),
         1},
        {"digits past 3FFFF",
         "AT24CM02",
         HexCellPos(0x3FFFE),
         TypeAll("1122334455"),
         {{0x3FFFE, 0x11}, {0x3FFFF, 0x22}},
         At(CM02Last, 29),
         6},
        {"a digit between two pairs of the last line, five-digit offset",
         "AT24CM02",
         HexCellPos(0x3FFFA) + 2,
         TypeAll("9876"),
         {{0x3FFFB, 0x98}, {0x3FFFC, 0x76}},
         HexCellPos(0x3FFFD) - 1},
        {"characters past 3FFFF", "AT24CM02", CharCellPos(0x3FFFD), TypeAll("xyzw"),
         placed(0x3FFFD, "xyz"), At(CM02Last, 44), 1},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.Name);
        const std::int32_t chipSize = ChipSizeOf(run.Chip);
        ASSERT_GT(chipSize, 0);
        DumpPages pages = BlankPages(chipSize);
        PageText& page = pages.Page(0);
        page.SetSelStart(run.Start);
        CellEditor editor;
        int pageEnds = 0;
        for (const Keystroke& key : run.Keys) {
            // Counts the keystrokes that reported the end of the page. A Delete or Backspace that
            // goes round the page is not one of them.
            pageEnds += ApplyKeystroke(editor, page, chipSize, key, ScreenLines).PageEnd ? 1 : 0;
        }
        // A full image of the chip, FF wherever the run names no byte, so a digit that lands in a
        // wrong byte is found as well.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(chipSize), BlankByte);
        for (const auto& [index, value] : run.Bytes) {
            expected[static_cast<std::size_t>(index)] = value;
        }
        const std::vector<std::uint8_t> image = testing::PageImage(page, chipSize);
        // This form of mismatch reads expected as far as image goes, so expected must not be the
        // shorter of the two.
        const auto differs = std::mismatch(image.begin(), image.end(), expected.begin());
        // The text after the check is evaluated only on failure, so the iterators are not
        // dereferenced when they stand at the end.
        EXPECT_TRUE(differs.first == image.end())
            << std::hex << "byte " << differs.first - image.begin() << " is " << int{*differs.first}
            << ", not " << int{*differs.second};
        EXPECT_TRUE(PageIsSound(page.Text(), chipSize));
        EXPECT_EQ(page.SelStart(), run.Caret) << "line " << page.SelStart() / LineStride
                                              << " column " << page.SelStart() % LineStride;
        EXPECT_EQ(pageEnds, run.PageEnds);
    }
}

// The key chain and a page's journal together, as the window joins them: each keystroke that
// changed a cell recorded as a typing step, joined as the chain says.
struct TypingDocument {
    explicit TypingDocument(std::int32_t chipSize) : ChipSize(chipSize) {}

    // Sends one keystroke to a page and records the write it reports in that page's journal. One
    // Editor serves all pages, so it also sees what was typed on another page between two digits.
    void Key(const Keystroke& key, int page = 0) {
        PageDocument& document = Pages.Document(page);
        Pages.SetTabIndex(page);
        // Read before the keystroke, which may change it: Record is given this earlier revision
        // together with the page as it is after the write.
        const std::uint64_t revision = document.Text.Revision();
        const KeystrokeResult result =
            ApplyKeystroke(Editor, document.Text, ChipSize, key, ScreenLines);
        // Moves and keystrokes that change nothing report no write, so they leave no step in the
        // journal.
        if (result.Write) {
            document.Journal.Record(document.Text, revision, {*result.Write}, EditKind::Typing,
                                    result.Join);
        }
    }
    void Keys(const std::vector<Keystroke>& keys, int page = 0) {
        for (const Keystroke& key : keys) {
            Key(key, page);
        }
    }
    PageText& Text(int page = 0) { return Pages.Document(page).Text; }
    UndoJournal& Journal(int page = 0) { return Pages.Document(page).Journal; }
    // A pair takes three columns and the last separator is left off, so 3 pairs give 8 characters.
    // The pairs have to lie in one line, since the text is cut out in one piece.
    std::string Pairs(std::int32_t first, std::int32_t count, int page = 0) {
        return Text(page).Text().substr(static_cast<std::size_t>(HexCellPos(first)),
                                        static_cast<std::size_t>(count * HexColumnStep - 1));
    }

    // Has to stand before Pages, whose initialiser reads it: members are initialised in the order
    // of their declaration.
    std::int32_t ChipSize;
    DumpPages Pages = BlankPages(ChipSize);
    CellEditor Editor;
};

// The two digits of one byte typed one after the other are one undo step; anything between them
// (a move, an undo, a keystroke that changed nothing) keeps them two.
TEST(Typing, TwoDigitsOfAByteAreOneUndoStep) {
    struct Case {
        std::string Name;
        std::int32_t Start;
        std::vector<Keystroke> Keys;
        std::size_t Steps;
        std::string AfterOneUndo; // bytes 0 to 2
    };
    // "12345" makes three steps, 12, 34 and a lone 5, so one undo puts byte 2 back to FF. In "a
    // move between" the caret returns to the low digit, yet the moves keep the digits apart and
    // one undo gives 20. In "the high digit unchanged" the 0 typed over 0 writes nothing, so the 5
    // is the single step. The last case goes through 99, 9F and FF, and one undo gives 9F.
    const Case cases[] = {
        {"one byte", HexCellPos(0), TypeAll("23"), 1, "00 FF FF"},
        {"two bytes", HexCellPos(0), TypeAll("4243"), 2, "42 FF FF"},
        {"spaced", HexCellPos(0), TypeAll("12 34"), 2, "12 FF FF"},
        {"the high digit on the separator", HexCellPos(0), TypeAll("12345"), 3, "12 34 FF"},
        {"the low digit alone", HexCellPos(0) + 1, TypeAll("7"), 1, "00 FF FF"},
        {"a move between", HexCellPos(0), {Type('2'), Left, Right, Type('3')}, 2, "20 FF FF"},
        {"the high digit unchanged", HexCellPos(0), TypeAll("05"), 1, "00 FF FF"},
        {"the character side", CharCellPos(0), TypeAll("ab"), 2, "61 FF FF"},
        {"backspace erases a digit a step",
         HexCellPos(1),
         {Type('9'), Type('9'), Backspace, Backspace},
         3,
         "00 9F FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TypingDocument doc(SmallChip);
        // Written straight into the page and not through Key, so it is no step in the journal.
        // Starting from 00 also tells an undone byte from an untouched one, which shows FF.
        WritePageByte(doc.Text(), 0, 0x00);
        doc.Text().SetSelStart(c.Start);
        doc.Keys(c.Keys);
        EXPECT_EQ(doc.Journal().UndoSteps(), c.Steps);
        ASSERT_TRUE(doc.Journal().Undo(doc.Text()));
        EXPECT_EQ(doc.Pairs(0, 3), c.AfterOneUndo);
    }

    // Undo and redo take the byte as typed, both digits at once.
    TypingDocument doc(SmallChip);
    WritePageByte(doc.Text(), 0, 0x00);
    const std::string before = doc.Text().Text();
    doc.Text().SetSelStart(HexCellPos(0));
    doc.Keys(TypeAll("23"));
    const std::string typed = doc.Text().Text();
    ASSERT_TRUE(doc.Journal().Undo(doc.Text()));
    EXPECT_EQ(doc.Text().Text(), before);
    // With nothing left to undo, the two digits are shown to have been one step.
    EXPECT_FALSE(doc.Journal().CanUndo(doc.Text()));
    ASSERT_TRUE(doc.Journal().Redo(doc.Text()));
    EXPECT_EQ(doc.Text().Text(), typed);

    // An undo between the digits: the low digit is a step of its own.
    doc.Text().SetSelStart(HexCellPos(5));
    doc.Key(Type('4'));
    ASSERT_TRUE(doc.Journal().Undo(doc.Text()));
    doc.Text().SetSelStart(HexCellPos(5) + 1); // where the 4 left it
    doc.Key(Type('5'));
    // The F shows that the 4 was taken back before the 5 was typed, so the 5 had no open step to
    // join.
    EXPECT_EQ(doc.Pairs(5, 1), "F5");
    ASSERT_TRUE(doc.Journal().Undo(doc.Text()));
    EXPECT_EQ(doc.Pairs(5, 1), "FF");
    EXPECT_EQ(doc.Text().Text(), typed);

    // The high digit on one page and the low digit of the same byte on another.
    doc.Text(1).SetSelStart(HexCellPos(9));
    doc.Text().SetSelStart(HexCellPos(9) + 1);
    doc.Key(Type('1'), 1);
    // The low digit of the same byte number, right after a high digit, but on the other page: it
    // must not join that step, and it also cuts the b below off from the 1.
    doc.Key(Type('a'), 0);
    doc.Key(Type('b'), 1);
    EXPECT_EQ(doc.Pairs(9, 1, 1), "1B");
    ASSERT_TRUE(doc.Journal(1).Undo(doc.Text(1)));
    // The undo on page 1 takes back the b alone and leaves the FA on page 0.
    EXPECT_EQ(doc.Pairs(9, 1, 1), "1F");
    EXPECT_EQ(doc.Pairs(9, 1, 0), "FA");
}

// A save between the two digits of a byte keeps them two steps: the saved point stays where the
// page matched the file, with the high digit alone. A save before the first digit stays before
// the joined step.
TEST(Typing, ASaveBetweenTwoDigitsKeepsThemTwoSteps) {
    testing::TempFolder folder;
    const std::string file = (folder.Path() / "image.bin").string();
    TypingDocument doc(SmallChip);
    PageDocument& document = doc.Pages.Document(0);
    WritePageByte(doc.Text(), 0, 0x00);
    doc.Text().SetSelStart(HexCellPos(0));

    // 2 over the high digit of 00 makes 20, the value that the file holds after the save.
    doc.Key(Type('2'));
    ASSERT_TRUE(SaveDocumentFile(document, SmallChip, file, std::nullopt, {}).Ok());
    doc.Text().SetSelStart(HexCellPos(0) + 1); // a save reads the page through the caret
    doc.Key(Type('3'));
    EXPECT_EQ(doc.Pairs(0, 1), "23");
    EXPECT_TRUE(document.Modified());
    // Without the save between them these two digits would have been one step.
    EXPECT_EQ(doc.Journal().UndoSteps(), 2u);
    ASSERT_TRUE(doc.Journal().Undo(doc.Text()));
    EXPECT_EQ(doc.Pairs(0, 1), "20");
    // One undo brings back the 20 that was saved, so the page counts as unmodified.
    EXPECT_FALSE(document.Modified());
    EXPECT_EQ(testing::ReadFileBytes(file).substr(0, 1), "\x20");
    ASSERT_TRUE(doc.Journal().Undo(doc.Text()));
    EXPECT_EQ(doc.Pairs(0, 1), "00");
    // A second undo goes back past the saved point, so the page differs from the file once more.
    EXPECT_TRUE(document.Modified());

    // Saved with 00, then a whole byte typed: one step, and undoing it is the saved page again.
    ASSERT_TRUE(SaveDocumentFile(document, SmallChip, file, std::nullopt, {}).Ok());
    doc.Text().SetSelStart(HexCellPos(0));
    doc.Keys(TypeAll("45"));
    EXPECT_TRUE(document.Modified());
    ASSERT_TRUE(doc.Journal().Undo(doc.Text()));
    EXPECT_EQ(doc.Pairs(0, 1), "00");
    EXPECT_FALSE(document.Modified());
    // The two earlier steps had been undone before 45 was typed, so the joined step was the only
    // one.
    EXPECT_FALSE(doc.Journal().CanUndo(doc.Text()));
    ASSERT_TRUE(doc.Journal().Redo(doc.Text()));
    EXPECT_EQ(doc.Pairs(0, 1), "45");
    EXPECT_TRUE(document.Modified());
}

} // namespace
} // namespace kestrin
