// The Edit menu through its shortcuts on a page with the keyboard focus, offscreen, the dialogs
// answered by FakePrompts.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "PageKeyMap.h"
#include "dump/PageEdit.h"

namespace kestrin::test {
namespace {

// Drives the page commands with real key and mouse events sent to the view of the first page, then
// reads the outcome back from the page text, the caret, the selection and the messages. The form
// starts with a 256-byte chip and blank pages of FF, so bytes a test has not written show up as FF
// beside the ones it has. Answers to dialogs have to be queued before the key that opens them,
// because the command runs to its end inside the key click.
class EditMenu : public AppFixture {
protected:
    // The order matters: the pictures are written before the form starts, the form is shown before
    // it can become active, and the size is read from the chip the started form holds.
    void SetUp() override {
        AppFixture::SetUp();
        WriteBothPictures();
        StartForm().show();
        Activate();
        size = form->CurrentChip.ChipSize;
    }

    // The window active and the first page focused, as after a click on the page (a chip
    // choice shows and frees the progress window; the activation comes back through the
    // event loop).
    void Activate() {
        form->activateWindow();
        // The assertion returns from this helper only, which is why it has to be void. A failure
        // during SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        view = form->RichEdits[0];
        view->setFocus();
    }

    PageText& Page() { return form->Pages.Page(0); }
    // Sends to the first page's view whatever tab is in front, so a test on another page clicks
    // keys on that page's view itself.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view, key, modifiers);
    }
    void Ctrl(Qt::Key key) { Key(key, Qt::ControlModifier); }
    // The caret to a position with nothing selected, as a click puts it.
    void Caret(std::int32_t pos) {
        Page().ClearByteSelection();
        Page().SetSelStart(pos);
    }
    // Writes upwards from the first address without any key press: 0x30 with DE AD puts DE at 0x30
    // and AD at 0x31. Taking int lets character literals stand among hex numbers.
    void Write(std::int32_t first, std::initializer_list<int> bytes) {
        for (const int b : bytes) {
            WritePageByte(Page(), first++, static_cast<std::uint8_t>(b));
        }
    }
    // Formats the bytes, not the page's own characters. A line break comes after 16 pairs counted
    // from the first address asked for, not at a round address.
    std::string Pairs(std::int32_t first, std::int32_t count) {
        return HexLines(PageBytes(Page(), size), first, count);
    }
    // The empty string stands for no message so far; earlier messages stay in the list until a
    // test clears them.
    QString LastMessage() const {
        return prompts.Messages.empty() ? QString() : prompts.Messages.back().Text;
    }
    // Answers are used in the order they were queued, so a command that asks two questions needs
    // two calls in that order.
    void Answer(const char* text) { prompts.TextAnswers.push_back(QString::fromUtf8(text)); }

    DumpPageView* view = nullptr;
    // Read once in SetUp; choosing another chip later in a test does not update it.
    std::int32_t size = 0;
};

TEST_F(EditMenu, SitsBetweenFileAndChipSelectAndTakesItsCtrlLetters) {
    EXPECT_EQ(form->Edit1Menu->title(), QStringLiteral("Edit"));
    QStringList shortcuts;
    for (const QAction* action : form->Edit1Menu->actions()) {
        // One action can carry several shortcuts, as redo does with Ctrl+Y and Ctrl+Shift+Z, so
        // all of them are gathered.
        for (const QKeySequence& key : action->shortcuts()) {
            shortcuts << key.toString();
        }
    }
    for (const Qt::Key letter : {Qt::Key_A, Qt::Key_C, Qt::Key_F, Qt::Key_G, Qt::Key_I, Qt::Key_K,
                                 Qt::Key_L, Qt::Key_V, Qt::Key_Y, Qt::Key_Z}) {
        EXPECT_TRUE(shortcuts.contains(QKeySequence(Qt::ControlModifier | letter).toString()))
            << QKeySequence(letter).toString().toStdString();
    }
    for (const char* key : {"F3", "Shift+F3", "F4", "Shift+F4", "Ctrl+Shift+Z"}) {
        EXPECT_TRUE(shortcuts.contains(QString::fromLatin1(key))) << key;
    }
}

TEST_F(EditMenu, GoToAddress) {
    const std::string blank = Page().Text();
    struct Case {
        const char* Answer;
        std::int32_t Caret;
        const char* Message;
    };
    // The rows build on each other: a refused address leaves the caret where the row before put
    // it, hence 0xFF for both refusals. Input is hex with or without 0x, so 100 means 256, one
    // past the last byte of this chip.
    const Case cases[] = {
        {"0x7a", HexCellPos(0x7A), nullptr},
        {"FF", HexCellPos(0xFF), nullptr},
        {"100", HexCellPos(0xFF), msg::AddressBeyondChip},
        {"zz", HexCellPos(0xFF), msg::BadAddress},
        {"3", HexCellPos(3), nullptr},
    };
    for (const Case& c : cases) {
        // Without this an accepted row would still see the refusal of an earlier one.
        prompts.Messages.clear();
        Answer(c.Answer);
        Ctrl(Qt::Key_G);
        EXPECT_EQ(Page().SelStart(), c.Caret) << c.Answer;
        EXPECT_EQ(LastMessage(), c.Message ? QString::fromUtf8(c.Message) : QString()) << c.Answer;
    }
    EXPECT_EQ(Page().Text(), blank);
    // The largest chip: the last line scrolls into view.
    form->SelectChip(*FindChip("AT24C512"));
    Activate();
    Answer("fff8");
    Ctrl(Qt::Key_G);
    // A page line holds 8 bytes, so 0xFFF8 is the first byte of the last line of a 65536-byte
    // chip.
    EXPECT_EQ(Page().SelStart(), HexCellPos(0xFFF8));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
}

TEST_F(EditMenu, FindHexAndTextThenFindNextWraps) {
    Write(0x30, {0xDE, 0xAD, 0xBE, 0xEF});
    Write(0x50, {0xDE, 0xAD, 'S', 'N', '4', '2'});
    Page().SetSelStart(HexCellPos(0x10));
    Answer("de ad");
    Ctrl(Qt::Key_F);
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x30));
    // The pair is the fixed end, then the caret end. A match is selected from its last byte back,
    // so the caret rests on its first byte and the next search goes on from there.
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0x31, 0x30}));
    Key(Qt::Key_F3);
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x50));
    Key(Qt::Key_F3); // once round to the first
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x30));
    EXPECT_TRUE(prompts.Messages.empty());

    // From the character side the text is searched in the character cells.
    Page().SetSelStart(CharCellPos(0));
    Answer("SN42");
    Ctrl(Qt::Key_F);
    EXPECT_EQ(Page().SelStart(), CharCellPos(0x52));
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0x55, 0x52}));

    // The search minds case: the bytes spell SN42, so the lowercase form is not found.
    for (const auto& [answer, message] : {std::pair{"sn42", msg::NotFound}}) {
        Answer(answer);
        Ctrl(Qt::Key_F);
        EXPECT_EQ(LastMessage(), QString::fromUtf8(message));
    }
    // With the caret back on the hex side the same dialog reads its answer as hex pairs: three
    // digits are odd, SN is not hex, and 01 02 is valid but absent. None of them moves the caret.
    Page().SetSelStart(HexCellPos(0));
    for (const auto& [answer, message] :
         {std::pair{"ABC", msg::OddHexDigits}, std::pair{"SN", msg::NotHexText},
          std::pair{"01 02", msg::NotFound}}) {
        Answer(answer);
        Ctrl(Qt::Key_F);
        EXPECT_EQ(LastMessage(), QString::fromUtf8(message)) << answer;
    }
    EXPECT_EQ(Page().SelStart(), HexCellPos(0));
}

TEST_F(EditMenu, SelectCopyAndPaste) {
    Write(0x08, {0x0A, 0x1B, 0x2C, 0x3D, 'H', 'i'});
    Page().SetSelStart(HexCellPos(0x08));
    // A byte takes three columns on the hex side, two digits and a space, so nine steps reach
    // three bytes further, from 0x08 to 0x0B, and the caret's own byte counts as selected.
    for (int n = 0; n < 9; ++n) {
        Key(Qt::Key_Right, Qt::ShiftModifier);
    }
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0x08, 0x0B}));
    Ctrl(Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0A 1B 2C 3D"));

    // From the character side the cells as text.
    Caret(CharCellPos(0x0C));
    // A character cell is one column wide, so a single step already selects two bytes.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Ctrl(Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hi"));

    Caret(HexCellPos(0));
    Ctrl(Qt::Key_A);
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0, size - 1}));
    Ctrl(Qt::Key_C);
    // Copied text has 16 bytes to a line, and no line break after the last: 256 bytes give 16
    // lines and 15 breaks.
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), size / 16 - 1);

    // Paste on the hex side: uppercase pairs from the caret on.
    QGuiApplication::clipboard()->setText(QStringLiteral("de ad\nbe ef"));
    Caret(HexCellPos(0x40));
    Ctrl(Qt::Key_V);
    // The spaces and the line break in the clipboard only separate pairs; the FF on either side
    // shows that exactly four bytes were written.
    EXPECT_EQ(Pairs(0x3F, 6), "FF DE AD BE EF FF");
    // Checked in the page text itself, since pairs formatted from bytes could not show the case of
    // the letters.
    EXPECT_EQ(Page().Text().substr(HexCellPos(0x40), 2), "DE");
    // Cut at the chip's end.
    Caret(HexCellPos(size - 2));
    Ctrl(Qt::Key_V);
    // Only two bytes are left from 254 on, so DE AD go in and BE EF are dropped.
    EXPECT_EQ(Pairs(size - 3, 3), "FF DE AD");
    EXPECT_EQ(LastMessage(), QString::fromUtf8(msg::PasteCut));
    // Refused: odd digits or text on the hex side.
    const std::string before = Page().Text();
    for (const auto& [text, message] :
         {std::pair{"ABC", msg::OddHexDigits}, std::pair{"Hello", msg::NotHexText}}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        Page().SetSelStart(HexCellPos(0x60));
        Ctrl(Qt::Key_V);
        EXPECT_EQ(LastMessage(), QString::fromUtf8(message));
    }
    EXPECT_EQ(Page().Text(), before);
    // Text on the character side: its Windows-1251 codes.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("Ж-ok"));
    Page().SetSelStart(CharCellPos(0x60));
    Ctrl(Qt::Key_V);
    // Each character fills one byte: Ж is C6 in Windows-1251, although it takes two bytes in
    // UTF-8.
    EXPECT_EQ(Pairs(0x60, 4), "C6 2D 6F 6B");
}

TEST_F(EditMenu, MouseDragSelectsOnBothSides) {
    const int line = view->fontMetrics().height();
    const int column = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto point = [&](int row, int col) {
        // Aims one pixel inside the column and at half the line's height, so that rounding at a
        // cell's edge cannot pick a neighbour.
        return QPoint(2 + col * column + 1, 2 + row * line + line / 2);
    };
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, point(1, 9));
    // A move has no button of its own but reports the left one as held, which is what makes it a
    // drag.
    QMouseEvent move(QEvent::MouseMove, point(2, 13), viewport->mapToGlobal(point(2, 13)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point(2, 13));
    // With 8 bytes to a line, row 1 starts at byte 8 and row 2 at byte 16; the columns used fall
    // on the second and third cells, giving 9 and 18.
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{9, 18}));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point(0, 38));
    EXPECT_FALSE(Page().SelectedBytes());
}

TEST_F(EditMenu, FillUndoRedo) {
    // A fill of the selection, then of a range given as addresses.
    Page().SetSelStart(HexCellPos(4));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    // With a selection the fill asks for the value alone; three steps to the right selected bytes
    // 4 and 5.
    Answer("00");
    Ctrl(Qt::Key_L);
    EXPECT_EQ(Pairs(3, 4), "FF 00 00 FF");
    Page().ClearByteSelection();
    const std::string afterFirst = Page().Text();
    // With nothing selected the range is asked first and the value second. Both ends belong to the
    // range, so 10-1f is 16 bytes.
    Answer("10-1f");
    Answer("a5");
    Ctrl(Qt::Key_L);
    EXPECT_EQ(Pairs(0x0F, 18), "FF A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5\nA5 FF");
    const std::string afterSecond = Page().Text();
    // A bad range is refused before the value is asked for, so one answer is queued for each; a
    // spare one would be taken by the next dialog.
    for (const auto& [range, message] :
         {std::pair{"20-10", msg::BadRange}, std::pair{"0-100", msg::AddressBeyondChip}}) {
        Answer(range);
        Ctrl(Qt::Key_L);
        EXPECT_EQ(LastMessage(), QString::fromUtf8(message));
    }
    Answer("0-1");
    Answer("123");
    Ctrl(Qt::Key_L);
    EXPECT_EQ(LastMessage(), QString::fromUtf8(msg::BadByteValue));
    // Typing after the fills.
    Page().SetSelStart(CharCellPos(0x30));
    QTest::keyClicks(view, QStringLiteral("ok"));
    const std::string typed = Page().Text();
    EXPECT_EQ(Pairs(0x30, 2), "6F 6B");

    // Each typed character is an undo step of its own, so two steps take back both letters. The
    // refused fills left no step behind.
    Ctrl(Qt::Key_Z);
    Ctrl(Qt::Key_Z);
    EXPECT_EQ(Page().Text(), afterSecond);
    Ctrl(Qt::Key_Z);
    EXPECT_EQ(Page().Text(), afterFirst);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Page().Text(), afterSecond);
    // Ctrl+Shift+Z and Ctrl+Y both redo, here one typed letter each.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Ctrl(Qt::Key_Y);
    EXPECT_EQ(Page().Text(), typed);

    // Choosing a chip replaces the pages (once the edits may go): nothing left to undo.
    prompts.ConfirmAnswers = {true};
    form->SelectChip(*FindChip("AT24C02"));
    Activate();
    // Taken after the chip choice, so the comparison shows that undo cannot bring the old page
    // back.
    const std::string blank = Page().Text();
    Ctrl(Qt::Key_Z);
    EXPECT_EQ(Page().Text(), blank);
}

TEST_F(EditMenu, ComparePagesMarksAndStepsThroughDifferences) {
    Write(0x03, {0x00});
    Write(0x40, {0x00});
    Write(0xFE, {0x12});
    prompts.ChoiceAnswers.push_back(0);
    Ctrl(Qt::Key_K);
    // The page being compared is left out of the list, so answer 0 means Page 2 here and Page 1
    // when asked from Page 3.
    EXPECT_EQ(prompts.ChoiceItems, QStringList({"Page 2", "Page 3"}));
    EXPECT_EQ(LastMessage(), QString::fromUtf8(msg::PagesDiffer).arg(3).arg("0003"));
    EXPECT_EQ(Page().MarkedCount(), 3);
    EXPECT_TRUE(Page().IsMarked(0x40));
    EXPECT_EQ(Page().SelStart(), HexCellPos(3));
    Key(Qt::Key_F4);
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x40));
    // The first press goes on to 0xFE, the second wraps round to the first difference at 3.
    Key(Qt::Key_F4);
    Key(Qt::Key_F4);
    EXPECT_EQ(Page().SelStart(), HexCellPos(3));
    Key(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(Page().SelStart(), HexCellPos(0xFE));
    // An edit of a marked byte clears its mark; the other differences stay marked.
    const std::int32_t marked = Page().MarkedCount();
    // The byte is 0x12 and the caret is on its first digit, so typing 1 leaves the value as it
    // was: the edit itself clears the mark, not a changed value.
    QTest::keyClicks(view, QStringLiteral("1"));
    EXPECT_FALSE(Page().IsMarked(0xFE));
    EXPECT_EQ(Page().MarkedCount(), marked - 1);

    form->PageControl1->setCurrentIndex(2);
    form->RichEdits[2]->setFocus();
    prompts.ChoiceAnswers.push_back(0); // Page 1 now
    QTest::keyClick(form->RichEdits[2], Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(prompts.ChoiceItems, QStringList({"Page 1", "Page 2"}));
    EXPECT_EQ(form->Pages.Page(2).MarkedCount(), 3);
    // Answer 1 is Page 2, which is as blank as Page 3; an equal result also removes the marks of
    // the comparison before.
    prompts.ChoiceAnswers.push_back(1);
    QTest::keyClick(form->RichEdits[2], Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(LastMessage(), QString::fromUtf8(msg::PagesEqual));
    EXPECT_EQ(form->Pages.Page(2).MarkedCount(), 0);
}

TEST_F(EditMenu, PageInformation) {
    Ctrl(Qt::Key_I);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    const PageChecksums blank = Checksums(std::vector<std::uint8_t>(256, 0xFF));
    // 256 times FF adds up to FF00, whose low byte is 00. The CRC is padded to eight uppercase
    // digits.
    EXPECT_EQ(LastMessage(),
              QString::fromUtf8(msg::PageInfo)
                  .arg(256)
                  .arg(QStringLiteral("%1").arg(blank.Crc32, 8, 16, QLatin1Char('0')).toUpper())
                  .arg(QStringLiteral("00"))
                  .arg(QStringLiteral("FF00"))
                  .arg(QString::fromUtf8(msg::InfoYes)));
    Write(0, {0x01});
    Ctrl(Qt::Key_I);
    EXPECT_TRUE(LastMessage().contains(QString::fromUtf8(msg::InfoNo)));
    // One FF became 01, so the sum falls by FE, from FF00 to FE02.
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("FE02")));
}

TEST_F(EditMenu, FindPreviousGoesBackAndWrapsAtTheStart) {
    Write(0x30, {0xDE, 0xAD});
    Write(0x50, {0xDE, 0xAD});
    Page().SetSelStart(HexCellPos(0x60));
    Answer("de ad");
    Ctrl(Qt::Key_F); // wraps forward to 0x30
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x30));
    Key(Qt::Key_F3);
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x50));
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x30));
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0x31, 0x30}));
    EXPECT_NE(form->StaticText2->text(), QString::fromUtf8(msg::FindWrappedBack));
    Key(Qt::Key_F3, Qt::ShiftModifier); // once round from the end
    EXPECT_EQ(Page().SelStart(), HexCellPos(0x50));
    // Lets pending events run before the status text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StaticText2->text(), QString::fromUtf8(msg::FindWrappedBack));
    // Wrapping is told in the status text and opens no message box.
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(EditMenu, FillRepeatsAPatternOrCounts) {
    Page().SelectBytes({0x15, 0x10});
    Answer("de ad be ef");
    Ctrl(Qt::Key_L);
    // The four-byte pattern starts over at the fifth of the six selected bytes and is cut at the
    // end of the selection.
    EXPECT_EQ(Pairs(0x0F, 8), "FF DE AD BE EF DE AD FF");
    Page().ClearByteSelection();
    Answer("20-27");
    // A start value and a step, both hex; the count runs over from FF to 00.
    Answer("FE+1");
    Ctrl(Qt::Key_L);
    EXPECT_EQ(Pairs(0x20, 8), "FE FF 00 01 02 03 04 05");
    Answer("28-2B");
    Answer("10-8");
    Ctrl(Qt::Key_L);
    // Counting down by 8 wraps below zero as well: 10, 08, 00, then F8.
    EXPECT_EQ(Pairs(0x28, 4), "10 08 00 F8");
    EXPECT_TRUE(prompts.Messages.empty());
    // A whole fill is one undo step, whatever its length.
    Ctrl(Qt::Key_Z); // one step each
    EXPECT_EQ(Pairs(0x28, 4), "FF FF FF FF");
}

TEST_F(EditMenu, PageInformationOfTheSelection) {
    Write(0x10, {0x01, 0x02, 0x03});
    Page().SelectBytes({0x12, 0x10});
    Ctrl(Qt::Key_I);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    const PageChecksums sums = Checksums(std::vector<std::uint8_t>{0x01, 0x02, 0x03});
    // The addresses are those of the first and last selected byte, both included, and the sums
    // cover these three bytes only: 1 + 2 + 3 = 6.
    EXPECT_EQ(LastMessage(),
              QString::fromUtf8(msg::SelectionInfo)
                  .arg(QStringLiteral("0010"), QStringLiteral("0012"))
                  .arg(3)
                  .arg(QStringLiteral("%1").arg(sums.Crc32, 8, 16, QLatin1Char('0')).toUpper())
                  .arg(QStringLiteral("06"), QStringLiteral("0006"))
                  .arg(QString::fromUtf8(msg::InfoNo)));
    EXPECT_EQ(prompts.Messages.back().Caption, QStringLiteral("Page information"));
}

TEST_F(EditMenu, PageKeysMoveAScreen) {
    // Three columns on is the first digit of the second byte, which shows that Page Down keeps the
    // column.
    Page().SetSelStart(HexCellPos(0) + 3);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Page().SelStart(), view->VisibleLines() * LineStride + HexColumn + 3);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Page().SelStart(), HexCellPos(size - 1));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    Key(Qt::Key_Home);
    // Home goes to the start of the line, not of the page: from byte 255 to 248, the first of the
    // last 8.
    EXPECT_EQ(Page().SelStart(), HexCellPos(size - 8));
}

} // namespace
} // namespace kestrin::test
