// The keyboard, the clipboard and the focus of the main window as a user meets them, offscreen:
// real key events on a shown and active window, the real clipboard, real files in a temporary
// folder, the dialogs answered by FakePrompts.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "PageKeyMap.h"
#include "dump/PageEdit.h"

namespace kestrin::test {
namespace {

enum class Side { Hex, Characters };

const char* NameOf(Side side) {
    return side == Side::Hex ? "hex side" : "character side";
}

class KeysAndClipboard : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteBothPictures();
        StartForm().show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        Focus(0);
        size = form->CurrentChip.ChipSize;
    }

    // The page of tab n selected and focused, as a click on it does.
    void Focus(int n) {
        form->PageControl1->setCurrentIndex(n);
        view = form->RichEdits[static_cast<std::size_t>(n)];
        view->setFocus();
    }
    PageText& Page() { return form->Pages.ActivePage(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view, key, modifiers);
        QCoreApplication::processEvents();
    }
    void Caret(Side side, std::int32_t i) {
        Page().ClearByteSelection();
        Page().SetSelStart(side == Side::Hex ? HexCellPos(i) : CharCellPos(i));
    }
    std::vector<std::uint8_t> Bytes(std::int32_t first, std::int32_t count) {
        const std::vector<std::uint8_t> all = PageBytes(Page(), size);
        return {all.begin() + first, all.begin() + first + count};
    }
    QString WriteFile(const QString& name, const std::string& bytes) {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    static std::string ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
    }
    QString Status() const { return form->StaticText2->text(); }

    DumpPageView* view = nullptr;
    std::int32_t size = 0;
};

// No Ctrl+letter that a menu of the window or a standard key of the platform uses ever stores a
// byte, even while its command is disabled; the other Ctrl+letters still type their codes.
TEST_F(KeysAndClipboard, CommandCtrlLettersStoreNothingOnEitherSide) {
    EXPECT_EQ(form->Open1->shortcuts(), QKeySequence::keyBindings(QKeySequence::Open));
    EXPECT_EQ(form->Save2->shortcuts(), QKeySequence::keyBindings(QKeySequence::Save));
    // Save as has the platform's keys, or Ctrl+Shift+S where the platform gives none.
    const QList<QKeySequence> saveAs = QKeySequence::keyBindings(QKeySequence::SaveAs);
    EXPECT_EQ(form->Save1->shortcuts(),
              saveAs.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::ControlModifier |
                                                                  Qt::ShiftModifier | Qt::Key_S)}
                               : saveAs);
    EXPECT_TRUE(form->Exit1->shortcuts().contains(QKeySequence(Qt::ControlModifier | Qt::Key_Q)));
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        EXPECT_TRUE(form->Exit1->shortcuts().contains(key)) << key.toString().toStdString();
    }

    QList<QKeySequence> keys = CommandStandardBindings();
    for (QAction* action : form->findChildren<QAction*>()) {
        keys += action->shortcuts();
        action->setEnabled(false); // the key reaches the page
    }
    const CommandLetters letters = CommandLettersOf(keys);
    for (const char letter : std::string_view("NOSWQPXZYACVFGIKLE")) {
        EXPECT_TRUE(letters.test(static_cast<std::size_t>(letter - 'A'))) << letter;
    }
    for (const Side side : {Side::Hex, Side::Characters}) {
        for (int n = 0; n < 26; ++n) {
            if (!letters.test(static_cast<std::size_t>(n))) {
                continue;
            }
            for (const Qt::KeyboardModifiers modifiers :
                 {Qt::KeyboardModifiers(Qt::ControlModifier),
                  Qt::ControlModifier | Qt::ShiftModifier}) {
                Caret(side, 5);
                Key(static_cast<Qt::Key>(Qt::Key_A + n), modifiers);
                EXPECT_EQ(Bytes(5, 1), std::vector<std::uint8_t>{BlankByte})
                    << "Ctrl+" << char('A' + n) << " on the " << NameOf(side);
            }
        }
    }
    // A letter no command uses types its code on the character side.
    ASSERT_FALSE(letters.test('B' - 'A'));
    Caret(Side::Characters, 5);
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Bytes(5, 1), std::vector<std::uint8_t>{0x02});
}

// Ctrl+S on the character side saves the page to its file and stores no byte.
TEST_F(KeysAndClipboard, CtrlSOnTheCharacterSideSaves) {
    const QString path = WriteFile(QStringLiteral("image.bin"), std::string(256, '\x11'));
    form->LoadImageFile(path);
    QCoreApplication::processEvents();
    view->setFocus();
    Caret(Side::Characters, 7);
    QTest::keyClicks(view, QStringLiteral("k"));
    prompts.ConfirmAnswers.push_back(true); // "the current file will be overwritten"
    Key(Qt::Key_S, Qt::ControlModifier);
    std::string expected(256, '\x11');
    expected[7] = 'k';
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(Bytes(7, 2), (std::vector<std::uint8_t>{'k', 0x11}));
    EXPECT_EQ(prompts.Questions.size(), 1u);
}

// After a file was opened (the progress window came and went), the menu shortcuts work and the
// focus is back on the page.
TEST_F(KeysAndClipboard, ShortcutsWorkAfterAFileWasOpened) {
    const QString path = WriteFile(QStringLiteral("small.bin"), std::string(16, '\x22'));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* caption; // of the input box it opens
    };
    const Case cases[] = {
        {Qt::Key_G, Qt::ControlModifier, "Go to address"},
        {Qt::Key_F, Qt::ControlModifier, "Find"},
        {Qt::Key_F3, Qt::NoModifier, "Find"}, // no search yet: asks as Find does
        {Qt::Key_L, Qt::ControlModifier, "Fill"},
    };
    for (const Case& c : cases) {
        prompts.OpenAnswers.push_back({path, 0});
        form->Open1->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(form->CurrentFileName(), path.toStdString());
        EXPECT_EQ(QApplication::focusWidget(), view) << c.caption;
        prompts.Inputs.clear();
        QTest::keyClick(form.get(), c.key, c.modifiers);
        ASSERT_EQ(prompts.Inputs.size(), 1u) << c.caption;
        EXPECT_EQ(prompts.Inputs.front().Caption, QString::fromLatin1(c.caption));
    }
    prompts.OpenAnswers.push_back({path, 0});
    form->Open1->trigger();
    QCoreApplication::processEvents();
    prompts.Messages.clear();
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages.front().Caption, QString::fromLatin1(msg::CaptionPageInfo));
}

// Copy and Paste of every byte value, on each side: the clipboard carries the bytes themselves,
// and its text alone pastes back the same bytes on the side it was copied from.
TEST_F(KeysAndClipboard, EveryByteValueGoesRoundTheClipboardFromBothSides) {
    std::vector<std::uint8_t> all(256);
    for (int v = 0; v < 256; ++v) {
        all[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
        WritePageByte(form->Pages.Page(0), v, static_cast<std::uint8_t>(v));
    }
    for (const Side side : {Side::Hex, Side::Characters}) {
        for (const bool textOnly : {false, true}) {
            Focus(0);
            Caret(side, 0);
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_C, Qt::ControlModifier);
            if (textOnly) {
                const QString text = QGuiApplication::clipboard()->text();
                QGuiApplication::clipboard()->setText(text);
            }
            Focus(1);
            FillBytes(Page(), 0, size - 1, BlankByte);
            Caret(side, 0);
            Key(Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(Bytes(0, 256), all) << NameOf(side) << (textOnly ? ", text only" : "");
        }
    }
    EXPECT_TRUE(prompts.Messages.empty());
}

// Text pasted from elsewhere: characters on the character side, hexadecimal pairs on the hex side.
TEST_F(KeysAndClipboard, PastedTextIsReadAsTheSideTakesIt) {
    struct Case {
        const char* text;
        Side side;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"CAFE", Side::Characters, {'C', 'A', 'F', 'E'}},
        {"beef", Side::Characters, {'b', 'e', 'e', 'f'}},
        {"12 34", Side::Characters, {'1', '2', ' ', '3', '4'}},
        {"Add 1", Side::Characters, {'A', 'd', 'd', ' ', '1'}},
        {"\xD0\x96\xD1\x91", Side::Characters, {0xC6, 0xB8}}, // Жё
        {"CAFE", Side::Hex, {0xCA, 0xFE}},
        {"12 34", Side::Hex, {0x12, 0x34}},
    };
    for (const Case& c : cases) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
        Caret(c.side, 0x20);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Bytes(0x20, static_cast<std::int32_t>(c.bytes.size())), c.bytes)
            << c.text << " on the " << NameOf(c.side);
    }
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(KeysAndClipboard, StatusLineShowsTheCaretsByteOrTheSelection) {
    // From the start, before the caret has moved: the byte the pages were built with it on.
    const auto shownAtStart = [this] {
        const std::int32_t i = ByteAtPosition(Page().SelStart(), size);
        return QStringLiteral("%1: FF (255) ").arg(i, 4, 16, QLatin1Char('0')).toUpper() +
               QChar(0x044F);
    };
    EXPECT_EQ(Status(), shownAtStart()) << "at start";
    WritePageByte(Page(), 0x12, 'A');
    WritePageByte(Page(), 0x13, 0x05);
    struct Case {
        Side side;
        std::int32_t caret;
        const char* status;
    };
    const Case cases[] = {
        {Side::Hex, 0x12, "0012: 41 (65) A"},
        {Side::Characters, 0x12, "0012: 41 (65) A"},
        {Side::Hex, 0x13, "0013: 05 (5) \u00B7"},
        {Side::Hex, 0xFF, "00FF: FF (255) \u044F"},
    };
    for (const Case& c : cases) {
        Caret(c.side, c.caret);
        QCoreApplication::processEvents();
        EXPECT_EQ(Status(), QString::fromUtf8(c.status)) << c.status;
    }
    Caret(Side::Hex, 0x10);
    for (int n = 0; n < 16; ++n) {
        Key(Qt::Key_Right, Qt::ShiftModifier);
    }
    EXPECT_EQ(Status(), QStringLiteral("0010-0015: 6 bytes"));
    EXPECT_EQ(form->StaticText1->text(), QString()); // the file's name keeps its part
    // A chip choice builds new pages: the status line shows their caret's byte.
    form->SelectChip(*FindChip("AT24C512"));
    size = form->CurrentChip.ChipSize;
    EXPECT_EQ(Status(), shownAtStart()) << "after a chip choice";
}

TEST_F(KeysAndClipboard, FindIgnoresCaseByChoiceAndSaysWhenItWraps) {
    for (const auto& [i, v] : {std::pair{0x30, 'S'}, {0x31, 'N'}, {0x50, 0xC6}, {0x51, 0xD3}}) {
        WritePageByte(Page(), i, static_cast<std::uint8_t>(v));
    }
    form->MatchCase1->setChecked(false);
    Caret(Side::Characters, 0);
    prompts.TextAnswers.push_back(QStringLiteral("sn"));
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0x31, 0x30}));
    prompts.TextAnswers.push_back(QString::fromUtf8("\xD0\xB6\xD1\x83")); // жу
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0x51, 0x50}));
    EXPECT_NE(Status(), QString::fromUtf8(msg::FindWrapped));
    Key(Qt::Key_F3); // on from the start of the page to the same match
    EXPECT_EQ(Page().SelectedBytes(), (ByteSelection{0x51, 0x50}));
    EXPECT_EQ(Status(), QString::fromUtf8(msg::FindWrapped));
    Key(Qt::Key_Right);
    EXPECT_NE(Status(), QString::fromUtf8(msg::FindWrapped));
    form->MatchCase1->setChecked(true);
    prompts.TextAnswers.push_back(QStringLiteral("sn"));
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(prompts.Messages.back().Text, QString::fromUtf8(msg::NotFound));
}

// Fill without a selection asks for the range before the value.
TEST_F(KeysAndClipboard, FillWithoutASelectionAsksForTheRangeFirst) {
    Caret(Side::Hex, 3);
    prompts.TextAnswers = {QStringLiteral("4-6"), QStringLiteral("5A")};
    Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(prompts.Inputs.size(), 2u);
    EXPECT_EQ(prompts.Inputs[0].Text, QStringLiteral("Addresses (hex), from-to:"));
    EXPECT_EQ(prompts.Inputs[1].Text, QStringLiteral("Byte value (hex):"));
    EXPECT_EQ(Bytes(3, 5), (std::vector<std::uint8_t>{0xFF, 0x5A, 0x5A, 0x5A, 0xFF}));
}

// A taller window shows more lines; the controls above keep their places and the status line
// stays at the bottom.
TEST_F(KeysAndClipboard, ATallerWindowShowsMoreLines) {
    const QSize first = form->size();
    const QRect button = form->Button1->geometry();
    const int lines = view->VisibleLines();
    form->resize(first.width(), first.height() + 160);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->height(), first.height() + 160);
    EXPECT_GE(view->VisibleLines(), lines + 8);
    EXPECT_EQ(form->Button1->geometry(), button);
    EXPECT_EQ(form->Panel2->geometry().bottom(), form->centralWidget()->height() - 1);
    form->resize(first.width() + 200, first.height() - 100); // neither wider nor lower
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), first);
    EXPECT_EQ(view->VisibleLines(), lines);
}

// A file dropped on the window opens into the page of the selected tab, asking first when the
// page holds edits.
TEST_F(KeysAndClipboard, ADroppedFileOpensIntoTheShownPage) {
    const QString path = WriteFile(QStringLiteral("dropped.bin"), "\x01\x02\x03");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const auto drop = [&] {
        const QPoint at = view->mapTo(form.get(), QPoint(10, 10));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
    };
    Focus(1);
    drop();
    EXPECT_EQ(Bytes(0, 4), (std::vector<std::uint8_t>{1, 2, 3, 0xFF}));
    EXPECT_EQ(form->CurrentFileName(), path.toStdString());

    Caret(Side::Characters, 0);
    QTest::keyClicks(view, QStringLiteral("z")); // an edit at stake: the answer is Cancel
    drop();
    EXPECT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(Bytes(0, 2), (std::vector<std::uint8_t>{'z', 2}));
}

} // namespace
} // namespace kestrin::test
