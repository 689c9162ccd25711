// Editing a dump page with real key events: each key event runs the page's whole key chain, the
// caret move that ends a cell edit included, before the next event is taken.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "PageKeyMap.h"

namespace kestrin::test {
namespace {

constexpr std::int32_t At(std::int32_t line, std::int32_t col) {
    return line * LineStride + col;
}

class CellEditing : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteBothPictures();
        StartForm().show();
        view = form->RichEdits[0];
        view->setFocus();
        blank = Page().Text();
    }

    PageText& Page() { return form->Pages.Page(0); }
    std::string Cells(std::int32_t pos, std::size_t n) {
        return Page().Text().substr(static_cast<std::size_t>(pos), n);
    }

    // One keystroke, then the event loop runs until the queue is empty, as after a human key.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view, key, modifiers);
        QCoreApplication::processEvents();
    }

    // Types each character of s with its own keystroke.
    void Type(const QString& s) {
        for (const QChar c : s) {
            const char latin = c.toLatin1();
            const Qt::Key key = c.unicode() < 0x80 ? QTest::asciiToKey(latin) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, view, key, QString(c), Qt::NoModifier);
            QCoreApplication::processEvents();
        }
    }

    DumpPageView* view = nullptr;
    std::string blank;
};

TEST_F(CellEditing, HexDigitsThreeKeystrokesPerByte) {
    Page().SetSelStart(At(0, 6));
    Type(QStringLiteral("12 34"));
    EXPECT_EQ(Cells(At(0, 6), 5), "12 34");
    EXPECT_EQ(Cells(At(0, 36), 2), "\x1F"
                                   "4");
    EXPECT_EQ(Page().SelStart(), At(0, 11));

    Type(QStringLiteral(" a")); // over the space, then a stored as A
    EXPECT_EQ(Cells(At(0, 12), 2), "AF");
    Type(QStringLiteral("g"));
    EXPECT_EQ(Cells(At(0, 12), 2), "AF");
    EXPECT_EQ(Page().SelStart(), At(0, 14));
}

// Keys typed faster than they are handled wait in the event queue together; each still lands on
// a cell of its own, in the hex and in the character area, with Backspace among them.
TEST_F(CellEditing, TypeAheadKeepsEveryKeystroke) {
    const auto post = [this](Qt::Key key, const QString& text) {
        QCoreApplication::postEvent(view,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    };
    const auto postText = [&](const QString& s) {
        for (const QChar c : s) {
            post(QTest::asciiToKey(c.toLatin1()), QString(c));
        }
    };
    Page().SetSelStart(At(0, 6));
    postText(QStringLiteral("12 34 56 78"));
    post(Qt::Key_Backspace, QStringLiteral("\b"));
    post(Qt::Key_Backspace, QStringLiteral("\b"));
    postText(QStringLiteral("9"));
    EXPECT_EQ(Cells(At(0, 6), 2), "FF"); // nothing handled yet
    QCoreApplication::processEvents();
    EXPECT_EQ(Cells(At(0, 6), 11), "12 34 56 9F");
    EXPECT_EQ(Page().SelStart(), At(0, 16));

    Page().SetSelStart(At(1, 36));
    postText(QStringLiteral("Fast.typing"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Cells(At(1, 36), 8), "Fast.typ");
    EXPECT_EQ(Cells(At(2, 36), 4), "ing\xFF"); // on from the line's end into the next line
    EXPECT_EQ(Cells(At(1, 6), 23), "46 61 73 74 2E 74 79 70");
    EXPECT_EQ(Cells(At(2, 6), 8), "69 6E 67");
    EXPECT_EQ(Page().SelStart(), At(2, 39));
    EXPECT_EQ(form->Editor.EraseMode(), 0);
}

// The full stop is a character: stored as 2E in the character area, not taken in the hex area;
// Delete still erases in both.
TEST_F(CellEditing, FullStopAndDeleteAreDifferentKeys) {
    WritePageByte(form->Pages.ActivePage(), 0, 0x41);
    Page().SetSelStart(At(0, 6));
    Type(QStringLiteral("."));
    EXPECT_EQ(Cells(At(0, 6), 2), "41");
    EXPECT_EQ(Page().SelStart(), At(0, 7));
    Page().SetSelStart(At(0, 6));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Cells(At(0, 6), 2), "F1");

    Page().SetSelStart(At(0, 37));
    Type(QStringLiteral("."));
    EXPECT_EQ(Cells(At(0, 9), 2), "2E");
    EXPECT_EQ(Cells(At(0, 37), 1), ".");
    Page().SetSelStart(At(0, 37));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Cells(At(0, 9), 2), "FF");
    EXPECT_EQ(Cells(At(0, 37), 1), "\xFF");
}

TEST_F(CellEditing, CharacterAreaInWindows1251) {
    Page().SetSelStart(At(1, 36));
    // Cyrillic Zhe, the euro sign and a letter without a Windows-1251 code, which types nothing.
    Type(QString::fromUtf8("\u0416\u20AC\u00E4A"));
    EXPECT_EQ(Cells(At(1, 6), 11), "C6 88 41 FF");
    EXPECT_EQ(Cells(At(1, 36), 4), "\xC6\x88"
                                   "A\xFF");
    EXPECT_EQ(Page().SelStart(), At(1, 39));
}

TEST_F(CellEditing, ControlCodesAreStored) {
    Page().SetSelStart(At(2, 36));
    Key(Qt::Key_B, Qt::ControlModifier); // no Edit command: code 02
    Key(Qt::Key_Escape);
    Key(Qt::Key_2, Qt::ControlModifier);      // code 0
    Key(Qt::Key_Return, Qt::ControlModifier); // code 10, a line feed inside the line
    EXPECT_EQ(Cells(At(2, 6), 11), "02 1B 00 0A");
    EXPECT_EQ(Cells(At(2, 36), 4), std::string("\x02\x1B\0\n", 4));
    EXPECT_EQ(Page().SelStart(), At(2, 40));
    EXPECT_EQ(Page().Length(), static_cast<std::int32_t>(blank.size()));
    EXPECT_EQ(Cells(At(2, 44), 2), "\r\n");
    // The line feed is one position: the arrows step over it like any cell.
    Key(Qt::Key_Left);
    EXPECT_EQ(Page().SelStart(), At(2, 39));
    // In the hex area control codes are not taken.
    Page().SetSelStart(At(3, 6));
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Cells(At(3, 6), 2), "FF");
    EXPECT_EQ(Page().SelStart(), At(3, 7));
}

TEST_F(CellEditing, BackspaceDeleteAndWithheldKeys) {
    WritePageByte(form->Pages.ActivePage(), 16, 0x12);
    WritePageByte(form->Pages.ActivePage(), 17, 0x34);
    Page().SetSelStart(At(2, 8));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Cells(At(2, 6), 2), "1F");
    EXPECT_EQ(Page().SelStart(), At(2, 7));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Cells(At(2, 6), 2), "FF");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Page().SelStart(), At(1, 29));

    Page().SetSelStart(At(2, 9));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Cells(At(2, 9), 2), "F4");
    EXPECT_EQ(Cells(At(2, 37), 1), "\xF4");
    EXPECT_EQ(Page().SelStart(), At(2, 10));

    const std::int32_t last = form->CurrentChip.ChipSize / BytesPerLine - 1;
    Page().SetSelStart(At(last, 44));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Page().SelStart(), At(0, 36));

    const std::string before = Page().Text();
    Page().SetSelStart(At(4, 10));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Insert, Qt::Key_F2}) {
        Key(key);
    }
    Key(Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(Page().Text(), before);
    EXPECT_EQ(Page().SelStart(), At(4, 10));
}

TEST_F(CellEditing, EditsThePageOfTheSelectedTab) {
    form->PageControl1->setCurrentIndex(1);
    view = form->RichEdits[1];
    view->setFocus();
    form->Pages.Page(1).SetSelStart(At(0, 36));
    Type(QStringLiteral("Z"));
    EXPECT_EQ(form->Pages.Page(1).Text().substr(At(0, 6), 2), "5A");
    EXPECT_EQ(form->Pages.Page(1).SelStart(), At(0, 37));
    EXPECT_EQ(form->Pages.Page(0).Text(), blank);
    EXPECT_EQ(form->Pages.Page(2).Text(), blank);
}

// Digits typed without spaces fill byte after byte, across the line's end; typing stops at the
// page's last byte (Ctrl+End there) instead of going on at 0000, and the status line says so.
TEST_F(CellEditing, TypingGoesOnToThePageEndAndStopsThere) {
    Page().SetSelStart(At(0, 24));
    Type(QStringLiteral("DEADBEEF"));
    EXPECT_EQ(Cells(At(0, 24), 5), "DE AD");
    EXPECT_EQ(Cells(At(1, 6), 5), "BE EF");

    const std::int32_t last = form->CurrentChip.ChipSize / BytesPerLine - 1;
    const QString pageEnd = QString::fromUtf8(msg::TypingAtPageEnd);
    struct Side {
        std::int32_t Start; // a column on the side, line 0
        QString Typed;
        std::string LastPair; // byte FF's
        std::int32_t Caret;   // just after the last cell
        Qt::Key Then;         // a key that goes on from there
        std::int32_t CaretThen;
    };
    const Side sides[] = {
        {At(0, 10), QStringLiteral("11223344"), "11", At(last, 29), Qt::Key_Left, At(last, 28)},
        {At(0, 40), QStringLiteral("xyz"), "78", At(last, 44), Qt::Key_Delete, At(0, 36)},
    };
    for (const Side& side : sides) {
        Page().SetSelStart(side.Start);
        Key(Qt::Key_End, Qt::ControlModifier);
        Type(side.Typed);
        EXPECT_EQ(Cells(HexCellPos(0xFF), 2), side.LastPair);
        EXPECT_EQ(Cells(At(0, 6), 5), "FF FF");
        EXPECT_EQ(Cells(At(0, 36), 2), "\xFF\xFF");
        EXPECT_EQ(Page().SelStart(), side.Caret);
        EXPECT_EQ(form->StaticText2->text(), pageEnd);
        // The arrows and Delete move on as before (Delete round to the first line); the status
        // line shows the caret's byte again.
        Key(side.Then);
        EXPECT_EQ(Page().SelStart(), side.CaretThen);
        EXPECT_NE(form->StaticText2->text(), pageEnd);
    }
}

// Ctrl+Z takes back a typed byte whole, not its second digit alone; Ctrl+Y types it again.
TEST_F(CellEditing, CtrlZTakesBackATypedByteWhole) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    view->setFocus();
    WritePageByte(form->Pages.ActivePage(), 0, 0x00);
    form->Pages.Document(0).MarkSaved();
    Page().SetSelStart(At(0, 6));
    Type(QStringLiteral("2345"));
    EXPECT_EQ(Cells(At(0, 6), 5), "23 45");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cells(At(0, 6), 5), "23 FF");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cells(At(0, 6), 5), "00 FF");
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_FALSE(form->Pages.ActiveDocument().Modified());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Cells(At(0, 6), 5), "23 FF");
    EXPECT_TRUE(form->Pages.ActiveDocument().Modified());
}

TEST(PageKeyMap, KeysAndCharacters) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::uint16_t virtualKey;
        std::optional<std::uint8_t> typed;
    };
    const QString none;
    const Case cases[] = {
        {Qt::Key_Backspace, {}, QStringLiteral("\b"), KeyBackspace, 8},
        {Qt::Key_Return, {}, QStringLiteral("\r"), KeyEnter, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), KeyEnter, 13},
        {Qt::Key_Return, Qt::ControlModifier, none, KeyEnter, 10},
        {Qt::Key_Left, {}, none, KeyLeft, std::nullopt},
        {Qt::Key_Up, {}, none, KeyUp, std::nullopt},
        {Qt::Key_Right, {}, none, KeyRight, std::nullopt},
        {Qt::Key_Down, {}, none, KeyDown, std::nullopt},
        {Qt::Key_Delete, {}, QStringLiteral("\x7f"), KeyDelete, std::nullopt},
        {Qt::Key_Escape, {}, QStringLiteral("\x1b"), KeyUnmapped, 27},
        {Qt::Key_Home, {}, none, KeyHome, std::nullopt},
        {Qt::Key_End, {}, none, KeyEnd, std::nullopt},
        {Qt::Key_PageUp, {}, none, KeyPageUp, std::nullopt},
        {Qt::Key_PageDown, {}, none, KeyPageDown, std::nullopt},
        {Qt::Key_Insert, {}, none, KeyUnmapped, std::nullopt},
        {Qt::Key_Period, {}, QStringLiteral("."), KeyUnmapped, 46},
        {Qt::Key_A, {}, QStringLiteral("a"), KeyUnmapped, 'a'},
        {Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), KeyUnmapped, 'A'},
        {Qt::Key_V, Qt::ControlModifier, none, KeyUnmapped, std::nullopt}, // Edit, Paste
        {Qt::Key_I, Qt::ControlModifier, none, KeyUnmapped, std::nullopt}, // Page information
        {Qt::Key_B, Qt::ControlModifier, none, KeyUnmapped, 0x02},
        {Qt::Key_Q, Qt::ControlModifier, none, KeyUnmapped, 0x11},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x16"), KeyUnmapped,
         std::nullopt},
        {Qt::Key_BracketLeft, Qt::ControlModifier, none, KeyUnmapped, 0x1B},
        {Qt::Key_1, Qt::ControlModifier, none, KeyUnmapped, std::nullopt},
        {Qt::Key_X, Qt::AltModifier, QStringLiteral("x"), KeyUnmapped, std::nullopt},
        {Qt::Key_unknown, {}, QString::fromUtf8("\u044F"), KeyUnmapped, 0xFF},
        {Qt::Key_unknown, {}, QString::fromUtf8("\u00E4"), KeyUnmapped, std::nullopt},
        {Qt::Key_unknown, {}, QString::fromUtf8("\U0001F600"), KeyUnmapped, std::nullopt},
        {Qt::Key_Shift, Qt::ShiftModifier, none, KeyUnmapped, std::nullopt},
    };
    // Edit, Paste and Page information are the commands here.
    const CommandLetters commands =
        CommandLettersOf({QKeySequence(Qt::ControlModifier | Qt::Key_V),
                          QKeySequence(Qt::ControlModifier | Qt::Key_I)});
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(VirtualKeyOf(event), c.virtualKey) << c.key;
        EXPECT_EQ(TypedCharOf(event, commands), c.typed) << c.key;
    }
}

} // namespace
} // namespace kestrin::test
