// The "Chip" menu, the marks of a verify on the page, the progress window's cancel and the
// input it refuses while a transfer runs: on the scripted port with the simulated chip behind it.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "Messages.h"
#include "PageImages.h"
#include "Unit2.h"
#include "VirtualClock.h"
#include "bridge/Frames.h"

namespace kestrin::test {
namespace {

using kestrin::testing::FakeLine;
using kestrin::testing::FakeSerialPort;
using kestrin::testing::InMemoryBridge;
using kestrin::testing::VirtualClock;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class ChipMenu : public BridgeWindowFixture {
protected:
    // The window connected to the simulated busChip; the window's chip is the AT24C02. The
    // chip and page 1 hold the same image.
    TForm1& Start(std::string_view busChip = "AT24C02") {
        TForm1& f = StartOnBridge(busChip);
        if (busChip == "AT24C02") {
            bridge->Chip().Load(image);
        }
        kestrin::testing::FillPage(f.Pages.Page(0), image);
        Connect(f);
        EXPECT_TRUE(f.Link->IsOpen());
        return f;
    }

    std::vector<std::uint8_t> image = kestrin::testing::RandomImage(3, 256);
};

TEST_F(ChipMenu, VerifyReportsTheFirstDifferenceAndMarksEveryOne) {
    TForm1& f = Start();
    EXPECT_TRUE(f.Verify1->isEnabled());
    EXPECT_EQ(f.Verify1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    const std::string text = f.Pages.Page(0).Text();
    f.Verify1->trigger();
    EXPECT_EQ(f.Pages.Page(0).Text(), text);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::VerifyEqual));
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("OK"));
    EXPECT_EQ(f.Pages.Page(0).MarkedCount(), 0);

    std::vector<std::uint8_t> memory = image;
    memory[0x00] = 0xFF;
    memory[0x80] = static_cast<std::uint8_t>(~image[0x80]);
    memory[0xFF] = static_cast<std::uint8_t>(~image[0xFF]);
    bridge->Chip().Load(memory);
    WritePageByte(f.Pages.Page(0), 0x00, 0x3F);
    const std::string page = f.Pages.Page(0).Text();
    f.Verify1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 2u);
    EXPECT_EQ(prompts.Messages[1].Text,
              QStringLiteral("Проверка: расхождений 3, первое по адресу 0000 (на странице 3F, "
                             "в микросхеме FF)"));
    EXPECT_EQ(f.Pages.Page(0).Text(), page); // the page is compared, not changed
    EXPECT_EQ(f.Pages.Page(0).MarkedCount(), 3);
    for (const std::int32_t i : {0x00, 0x80, 0xFF}) {
        EXPECT_TRUE(f.Pages.Page(0).IsMarked(i)) << i;
    }
    EXPECT_TRUE(f.Link->IsOpen());
    EXPECT_EQ(f.LBar, nullptr);
}

TEST_F(ChipMenu, MarksAreClearedByAnEditOfTheirCellAReadAnOpenAndAChipChoice) {
    const std::vector<std::int32_t> differing = {0x10, 0x11, 0x40};
    const auto markAll = [&](TForm1& f) {
        PageText& page = f.Pages.Page(0);
        for (const std::int32_t i : differing) {
            page.MarkByte(i);
        }
        ASSERT_EQ(page.MarkedCount(), 3);
    };
    TForm1& f = Start();
    PageText& page = f.Pages.Page(0);

    // Typing into the hex pair of one byte, then into the character cell of another.
    markAll(f);
    page.SetSelStart(HexCellPos(0x10));
    QTest::keyClick(f.RichEdits[0], Qt::Key_A);
    EXPECT_FALSE(page.IsMarked(0x10));
    EXPECT_TRUE(page.IsMarked(0x11));
    page.SetSelStart(CharCellPos(0x40));
    QTest::keyClick(f.RichEdits[0], Qt::Key_Z);
    EXPECT_FALSE(page.IsMarked(0x40));
    EXPECT_TRUE(page.IsMarked(0x11));
    EXPECT_EQ(page.MarkedCount(), 1);

    // The page holds the keyboard edits above: each way of replacing it asks first.
    markAll(f);
    prompts.ConfirmAnswers = {true};
    f.Button1->click(); // Read Chip
    EXPECT_EQ(page.MarkedCount(), 0);

    markAll(f);
    const QString file = Path(QStringLiteral("image.bin"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(256, '\x01'));
    }
    prompts.OpenAnswers.push_back({file});
    prompts.ConfirmAnswers = {true};
    f.Open1->trigger();
    EXPECT_EQ(page.MarkedCount(), 0);

    markAll(f);
    prompts.ConfirmAnswers = {true};
    f.SelectChip(*FindChip("AT24C02"));
    EXPECT_EQ(f.Pages.Page(0).MarkedCount(), 0);
}

TEST_F(ChipMenu, VerifyAfterWriteReplacesTheWriteMessageOnlyOnADifference) {
    struct Case {
        const char* what;
        std::string_view busChip;
        bool verifyAfterWrite;
        const char* message; // its start
        int stops;           // write transactions and reads
    };
    const Case cases[] = {
        {"written", "AT24C02", true, msg::WriteDone, 32 + 1},
        {"absent chip", "SDA2516", true, "Проверка: расхождений ", 32 + 1},
        {"absent chip, not verified", "SDA2516", false, msg::WriteDone, 32},
    };
    for (const Case& c : cases) {
        line.Devices.clear();
        line.Events.clear();
        prompts.Messages.clear();
        TForm1& f = Start(c.busChip);
        f.VerifyAfterWrite1->setChecked(c.verifyAfterWrite);
        f.Button2->click();
        ASSERT_EQ(prompts.Messages.size(), 1u) << c.what;
        EXPECT_TRUE(prompts.Messages[0].Text.startsWith(Text(c.message)))
            << c.what << ": " << prompts.Messages[0].Text.toStdString();
        const auto frameList = line.Frames();
        EXPECT_EQ(std::count(frameList.begin(), frameList.end(), std::vector<std::uint8_t>{0x21}),
                  c.stops)
            << c.what;
        EXPECT_TRUE(f.Link->IsOpen()) << c.what;
        f.Button4->click();
    }
}

// Write changes only: the chip is read first and only the pages holding a change are written
// (one stop each, beside the read's and the read-back's); the message says how many; the choice
// is remembered.
TEST_F(ChipMenu, WriteChangesOnlyWritesThePagesThatDifferAndIsRemembered) {
    TForm1& f = Start();
    EXPECT_FALSE(f.WriteChangesOnly1->isChecked());
    f.WriteChangesOnly1->setChecked(true);
    f.VerifyAfterWrite1->setChecked(true);
    // Bytes in pages 0 and 31 of the AT24C02's 8-byte pages.
    for (const std::int32_t i : {3, 5, 255}) {
        WritePageByte(f.Pages.Page(0), i,
                      static_cast<std::uint8_t>(~image[static_cast<std::size_t>(i)]));
    }
    std::vector<std::uint8_t> expected = kestrin::testing::PageImage(f.Pages.Page(0), 256);
    line.Events.clear();
    prompts.Messages.clear();
    f.Button2->click();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::WriteDone) + QLatin1Char('\n') +
                                            Text(msg::PagesWritten).arg(2) + QLatin1Char('\n') +
                                            Text(msg::WriteVerified));
    EXPECT_EQ(bridge->Chip().Memory(), expected);
    const auto frameList = line.Frames();
    // The read, two pages, and the read-back of each (they are apart).
    EXPECT_EQ(std::count(frameList.begin(), frameList.end(), std::vector<std::uint8_t>{0x21}),
              1 + 2 + 2);
    EXPECT_TRUE(Settings().WriteChangesOnly(false));
    form.reset();
    TForm1& next = StartForm();
    EXPECT_TRUE(next.WriteChangesOnly1->isChecked());
}

// Read, Write and Verify selection act on the selected bytes alone, across the AT24C02's page
// boundaries, and are offered only while connected with bytes selected.
TEST_F(ChipMenu, SelectionItemsActOnTheSelectedBytesAlone) {
    TForm1& f = Start();
    f.Pages.SetTabIndex(0);
    PageText& page = f.Pages.ActivePage();
    emit f.Chip1->aboutToShow();
    EXPECT_FALSE(f.ReadSelection1->isEnabled()); // nothing selected
    page.SelectBytes({0x1E, 0x05});              // bytes 05 to 1E: parts of pages 0 and 3
    emit f.Chip1->aboutToShow();
    ASSERT_TRUE(f.WriteSelection1->isEnabled());

    // The page differs from the chip everywhere; a write of the selection changes only it.
    std::vector<std::uint8_t> unlike = image;
    for (std::uint8_t& b : unlike) {
        b = static_cast<std::uint8_t>(~b);
    }
    kestrin::testing::FillPage(page, unlike);
    page.SelectBytes({0x1E, 0x05});
    prompts.Messages.clear();
    f.VerifySelection1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_TRUE(prompts.Messages[0].Text.startsWith(Text("Проверка: расхождений ")))
        << prompts.Messages[0].Text.toStdString();
    EXPECT_EQ(page.MarkedCount(), 0x1A); // the selection's bytes, no others

    prompts.Messages.clear();
    f.WriteSelection1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    std::vector<std::uint8_t> expected = image;
    std::copy(unlike.begin() + 0x05, unlike.begin() + 0x1F, expected.begin() + 0x05);
    EXPECT_EQ(bridge->Chip().Memory(), expected);

    // The chip back as it was, read into the selection alone.
    bridge->Chip().Load(image);
    prompts.ConfirmAnswers = {true};
    prompts.Messages.clear();
    f.ReadSelection1->trigger();
    EXPECT_EQ(prompts.Messages.back().Text, Text(msg::ReadDone));
    std::vector<std::uint8_t> read = unlike;
    std::copy(image.begin() + 0x05, image.begin() + 0x1F, read.begin() + 0x05);
    EXPECT_EQ(kestrin::testing::PageImage(page, 256), read);

    f.Button4->click(); // Disconnect
    emit f.Chip1->aboutToShow();
    EXPECT_FALSE(f.VerifySelection1->isEnabled());
}

// The three ways of cancelling from the progress window.
const std::vector<std::pair<const char*, std::function<void(TLBar&)>>> CancelWays = {
    {"button", [](TLBar& bar) { bar.Button1->click(); }},
    {"Escape", [](TLBar& bar) { QTest::keyClick(&bar, Qt::Key_Escape); }},
    {"close box", [](TLBar& bar) { bar.close(); }},
};

TEST_F(ChipMenu, CancelStopsWhereItSaysAndKeepsTheLink) {
    struct Case {
        const char* what;
        std::function<void(TForm1&)> run;
        int atFrame;
        const char* address;
    };
    const Case cases[] = {
        // Inside page 2 of the write: pages 0 to 2 are finished, page 3 is not begun.
        {"write", [](TForm1& f) { f.Button2->click(); }, 2 * 12 + 5, "0018"},
        // At the read command of byte 99: bytes 0 to 99 are read.
        {"read", [](TForm1& f) { f.Button1->click(); }, 5 + 100, "0064"},
        {"verify", [](TForm1& f) { f.Verify1->trigger(); }, 5 + 100, "0064"},
    };
    for (const Case& c : cases) {
        for (const auto& [way, cancel] : CancelWays) {
            line.Devices.clear();
            prompts.Messages.clear();
            std::vector<std::uint8_t> before(256, 0x00);
            TForm1& f = Start();
            f.ReadAhead1->actions()[1]->trigger(); // one command a frame, as counted here
            bridge->Chip().Load(before);
            actAtFrame = c.atFrame;
            act = [&cancelBy = cancel](TForm1& form) {
                ASSERT_NE(form.LBar, nullptr);
                cancelBy(*form.LBar);
            };
            c.run(f);
            act = {};
            ASSERT_EQ(prompts.Messages.size(), 1u) << c.what << ", " << way;
            // A read that did not end says which bytes came from the chip.
            QString expected = Text(msg::Cancelled).arg(QString::fromLatin1(c.address));
            if (std::string_view(c.what) == "read") {
                expected +=
                    "\n" +
                    Text(msg::ReadPartly).arg(QStringLiteral("0000"), QStringLiteral("0063"));
            }
            EXPECT_EQ(prompts.Messages[0].Text, expected) << c.what << ", " << way;
            EXPECT_EQ(f.LBar, nullptr);
            EXPECT_TRUE(f.Link->IsOpen()) << c.what << ", " << way;
            EXPECT_TRUE(f.Button1->isEnabled());
            const std::vector<std::uint8_t> memory = bridge->Chip().Memory();
            const bool wrote = std::string_view(c.what) == "write";
            for (std::size_t i = 0; i < 256; ++i) {
                ASSERT_EQ(memory[i], wrote && i < 24 ? image[i] : 0x00) << c.what << " " << i;
            }
            // The link still works.
            f.PageControl1->setCurrentIndex(1);
            f.Button1->click();
            EXPECT_EQ(prompts.Messages.back().Text, Text(msg::ReadDone));
            EXPECT_EQ(kestrin::testing::PageImage(f.Pages.Page(1), 256), memory);
            f.Button4->click();
        }
    }
}

TEST_F(ChipMenu, WhileATransferRunsInputForTheMainWindowIsRefused) {
    TForm1& f = Start();
    f.show();
    const std::string page = f.Pages.Page(1).Text();
    actAtFrame = 5 + 50;
    act = [](TForm1& form) {
        // A click on Write Chip, a key for a page, a close of the main window.
        const QPoint centre = form.Button2->rect().center();
        QCoreApplication::postEvent(form.Button2, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                                  form.Button2->mapToGlobal(centre),
                                                                  Qt::LeftButton, Qt::LeftButton,
                                                                  Qt::NoModifier));
        QCoreApplication::postEvent(form.Button2,
                                    new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                    form.Button2->mapToGlobal(centre),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            form.RichEdits[1],
            new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1")));
        QCoreApplication::postEvent(&form, new QCloseEvent);
        form.LBar->KeepAlive();
    };
    f.PageControl1->setCurrentIndex(0);
    f.Button1->click();
    act = {};
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::ReadDone));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Pages.Page(1).Text(), page);
    QCoreApplication::processEvents(); // nothing was left queued either
    EXPECT_EQ(prompts.Messages.size(), 1u);
    const auto frameList = line.Frames();
    EXPECT_EQ(std::count(frameList.begin(), frameList.end(), std::vector<std::uint8_t>{0x21}), 1);
}

TEST_F(ChipMenu, EraseLeavesThePageAndBlankCheckSaysWhereTheChipIsNotBlank) {
    TForm1& f = Start();
    ASSERT_TRUE(f.Erase1->isEnabled());
    image[0x00] = 0xFF;
    image[0x01] = 0xFF;
    image[0x02] = 0x5A;
    bridge->Chip().Load(image);
    const auto notFF =
        std::count_if(image.begin(), image.end(), [](std::uint8_t v) { return v != 0xFF; });
    f.Blank1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              Text(msg::ChipNotBlank).arg(notFF).arg(QStringLiteral("0002"), QStringLiteral("5A")));

    const std::string page = f.Pages.Page(0).Text();
    for (const bool pageMode : {true, false}) {
        bridge->Chip().Load(image);
        f.CheckBox2->setChecked(pageMode);
        prompts.ConfirmAnswers = {true};
        f.Erase1->trigger();
        EXPECT_EQ(prompts.Messages.back().Text, Text(msg::EraseDone)) << pageMode;
        EXPECT_EQ(bridge->Chip().Memory(), std::vector<std::uint8_t>(256, 0xFF)) << pageMode;
        EXPECT_EQ(f.Pages.Page(0).Text(), page) << pageMode;
    }
    f.Blank1->trigger();
    EXPECT_EQ(prompts.Messages.back().Text, Text(msg::ChipBlank));
    EXPECT_TRUE(f.Link->IsOpen());
}

// A page read whole from the chip is kept by the chip alone: once an erase or a write of another
// page has changed the chip, the page's bytes are at stake, so leaving them asks first.
TEST_F(ChipMenu, ChangingTheChipPutsThePageItKeptAtStake) {
    struct Case {
        const char* what;
        int activeTab;
        bool erase;
        bool blankImage;
        bool keptAfter;
    };
    const Case cases[] = {
        {"erase from the page read", 0, true, false, false},
        {"erase from another page", 1, true, false, false},
        {"write of another page", 1, false, false, false},
        {"erase of a blank chip", 1, true, true, true},
    };
    for (const Case& c : cases) {
        form.reset();
        prompts.Messages.clear();
        prompts.Questions.clear();
        TForm1& f = Start();
        if (c.blankImage) {
            bridge->Chip().Load(std::vector<std::uint8_t>(256, 0xFF));
        }
        prompts.ConfirmAnswers = {true};
        f.Button1->click(); // Read Chip into page 1
        ASSERT_FALSE(f.Pages.Document(0).Modified()) << c.what;
        f.PageControl1->setCurrentIndex(c.activeTab);
        prompts.ConfirmAnswers = {true};
        if (c.erase) {
            f.Erase1->trigger();
        } else {
            kestrin::testing::FillPage(f.Pages.Page(1), kestrin::testing::RandomImage(9, 256));
            f.Button2->click();
        }
        EXPECT_EQ(f.Pages.Document(0).Modified(), !c.keptAfter) << c.what;
        EXPECT_FALSE(f.Pages.Document(2).Modified()) << c.what << ": the blank page holds nothing";
    }
}

TEST_F(ChipMenu, CtrlEStoresNothingInThePage) {
    TForm1& f = StartForm();
    PageText& page = f.Pages.Page(0);
    const std::string text = page.Text();
    page.SetSelStart(CharCellPos(3));
    QTest::keyClick(f.RichEdits[0], Qt::Key_E, Qt::ControlModifier); // Verify is disabled
    EXPECT_EQ(page.Text(), text);
    QTest::keyClick(f.RichEdits[0], Qt::Key_D, Qt::ControlModifier); // other letters still type
    EXPECT_EQ(ReadPageByte(page, 3).Value, 0x04);
}

// Chip, Read-ahead: Automatic until the user picks a number; the choice is what the next reads
// use, and what the next run starts with.
TEST_F(ChipMenu, ReadAheadChoiceIsWhatReadsUseAndIsRemembered) {
    TForm1& f = Start();
    const QList<QAction*> choices = f.ReadAhead1->actions();
    QStringList captions;
    for (const QAction* choice : choices) {
        captions << choice->text();
    }
    EXPECT_EQ(captions, QStringList({"Automatic", "1", "4", "16", "64"}));
    EXPECT_TRUE(choices[0]->isChecked());
    EXPECT_EQ(choices[0]->data().toInt(), AutomaticReadAhead);

    f.Pages.SetTabIndex(1);
    std::vector<std::vector<std::uint8_t>> frames[2];
    for (const int pick : {1, 3}) {
        choices[pick]->trigger();
        // Each read command is answered as it comes; the replies the host has not collected
        // yet, and the command at hand, are in flight.
        int mostInFlight = 0;
        auto answer = line.Peer;
        line.Peer = [&, answer](std::span<const std::uint8_t> bytes) {
            if (bytes[0] == CMD_READ_ACK || bytes[0] == CMD_READ_NACK) {
                std::size_t waiting = line.ToHost.size();
                for (const auto& [at, later] : line.Scheduled) {
                    waiting += later.size();
                }
                mostInFlight = std::max(mostInFlight, 1 + static_cast<int>(waiting));
            }
            answer(bytes);
        };
        line.Events.clear();
        f.Button1->click(); // Read Chip
        line.Peer = answer;
        EXPECT_EQ(prompts.Messages.back().Text, Text(msg::ReadDone));
        EXPECT_EQ(kestrin::testing::PageImage(f.Pages.Page(1), 256), image);
        EXPECT_EQ(mostInFlight, pick == 1 ? 1 : 16);
        frames[pick == 1 ? 0 : 1] = line.Frames();
    }
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(Settings().ReadAhead(1), 16);
    form.reset();
    TForm1& next = StartForm();
    EXPECT_TRUE(next.ReadAhead1->actions()[3]->isChecked());

    // Automatic again: remembered as such, and a read with it is whole.
    form.reset();
    line.Devices.clear();
    TForm1& again = Start();
    again.ReadAhead1->actions()[0]->trigger();
    EXPECT_EQ(Settings().ReadAhead(1), AutomaticReadAhead);
    again.Pages.SetTabIndex(1);
    again.Button1->click();
    EXPECT_EQ(prompts.Messages.back().Text, Text(msg::ReadDone));
    EXPECT_EQ(kestrin::testing::PageImage(again.Pages.Page(1), 256), image);
    form.reset();
    EXPECT_TRUE(StartForm().ReadAhead1->actions()[0]->isChecked());
}

} // namespace
} // namespace kestrin::test
