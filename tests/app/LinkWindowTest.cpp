// Connect, Disconnect, the port box, File, Exit, Read Chip and Write Chip in the main window:
// on the scripted port with the simulated chip behind it (virtual time), and on the simulator
// over a pseudo-terminal.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <numeric>

#include "AppFixture.h"
#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "Messages.h"
#include "PageImages.h"
#include "PtySimulator.h"
#include "Unit2.h"
#include "VirtualClock.h"
#include "bridge/PortNames.h"

namespace kestrin::test {
namespace {

using kestrin::testing::FakeDevice;
using kestrin::testing::FakeLine;
using kestrin::testing::FakeSerialPort;
using kestrin::testing::InMemoryBridge;
using kestrin::testing::VirtualClock;

struct ButtonStates {
    bool Read = false;
    bool Write = false;
    bool Connect = false;
    bool Disconnect = false;
    friend bool operator==(const ButtonStates&, const ButtonStates&) = default;
    // Lets a failed comparison print the four states by name instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ButtonStates& b) {
        return out << "read " << b.Read << ", write " << b.Write << ", connect " << b.Connect
                   << ", disconnect " << b.Disconnect;
    }
};
// The values follow the field order read, write, connect, disconnect: when connected, all but
// Connect are enabled, and when disconnected, Connect alone.
constexpr ButtonStates ConnectedButtons{true, true, false, true};
constexpr ButtonStates DisconnectedButtons{false, false, true, false};

// The result is filled by position, so the buttons must stay in the order of the fields: Button1
// reads, Button2 writes, Button3 connects, Button4 disconnects.
ButtonStates Buttons(const TForm1& f) {
    return {f.Button1->isEnabled(), f.Button2->isEnabled(), f.Button3->isEnabled(),
            f.Button4->isEnabled()};
}

// Gives the constant's own text without asking a translator; the expected messages here are the
// untranslated ones.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Since 13 is odd, the first 256 bytes hold each value once: 5, 18, 31 and so on, with byte 20
// wrapping from 265 to 9. A byte read to the wrong place within them therefore shows up in a
// comparison.
std::vector<std::uint8_t> Image(std::int32_t size) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    return image;
}

// What the window looked like whenever a box was shown.
struct AtMessage {
    ButtonStates Buttons;
    bool ProgressWindowUp = false;
    bool LinkOpen = false;
};

// Sets up a window on the scripted port and notes its state each time a message box appears, so
// tests can check the order of events around a box and not just the end result.
class LinkWindow : public BridgeWindowFixture {
protected:
    // The window, its link on the scripted port; the simulated AT24C02 answers on "COM1".
    TForm1& StartOnFakePort(sim::Faults faults = {}) {
        TForm1& f = StartOnBridge("AT24C02", faults);
        bridge->Chip().Load(Image(256));
        // Runs while the box is being shown, before the code that asked for it goes on. Entry k of
        // atMessage belongs to prompts.Messages[k] as long as neither list is cleared; a test that
        // sets its own OnMessage gets no entries.
        prompts.OnMessage = [this](const FakePrompts::Shown&) {
            atMessage.push_back({Buttons(*form), form->LBar != nullptr, form->Link->IsOpen()});
        };
        return f;
    }

    std::vector<AtMessage> atMessage;
};

TEST_F(LinkWindow, FailedConnectShowsItsMessageAndLeavesTheButtons) {
    // Each case spoils the line in its own way through arrange, then tries to connect to the port
    // and names the message expected.
    struct Case {
        const char* what;
        std::function<void(FakeLine&)> arrange;
        QString port;
        const char* message;
    };
    // COM1 stands for /dev/ttyS0 here, which is why the cases change that device. The "too long"
    // name is 10 + 86 = 96 characters and must fail as an open error, not be cut to a name that
    // exists.
    const Case cases[] = {
        {"missing", [](FakeLine&) {}, QStringLiteral("COM4"), msg::PortOpenFailed},
        {"busy", [](FakeLine& l) { l.Devices["/dev/ttyS0"].HeldElsewhere = true; },
         QStringLiteral("COM1"), msg::PortOpenFailed},
        {"too long", [](FakeLine&) {}, QStringLiteral("/dev/ttyS0") + QString(86, QChar('/')),
         msg::PortOpenFailed},
        {"not serial", [](FakeLine& l) { l.Devices["/dev/ttyS0"].SerialLine = false; },
         QStringLiteral("COM1"), msg::PortGetStateFailed},
        {"refused", [](FakeLine& l) { l.RefuseSettings = true; }, QStringLiteral("COM1"),
         msg::PortSetStateFailed},
    };
    TForm1& f = StartOnFakePort();
    for (const Case& c : cases) {
        // Undoes the previous case. The window itself is kept, so the loop also shows that one
        // failed attempt does not spoil the next.
        line.Devices["/dev/ttyS0"] = FakeDevice{};
        line.RefuseSettings = false;
        c.arrange(line);
        prompts.Messages.clear();
        Connect(f, c.port);
        ASSERT_EQ(prompts.Messages.size(), 1u) << c.what;
        // A second line, where the port gave a reason, says why.
        EXPECT_EQ(prompts.Messages[0].Text.section(QLatin1Char('\n'), 0, 0), Text(c.message))
            << c.what;
        EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error")) << c.what;
        EXPECT_FALSE(f.Link->IsOpen()) << c.what;
        EXPECT_EQ(Buttons(f), DisconnectedButtons) << c.what;
    }
    // No case got as far as sending: the set-up frame goes out only once the port is open and its
    // settings are accepted.
    EXPECT_TRUE(line.Frames().empty());
}

TEST_F(LinkWindow, FailedSetupFrameIsReportedWhileConnectedThenDisconnects) {
    TForm1& f = StartOnFakePort();
    // The first write after opening is the set-up frame, so this lets the port open and then fails
    // the frame.
    line.FailWriteNumber = 1;
    Connect(f, QStringLiteral("COM1"));
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::BridgeSetupFailed));
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
    // The window already counts as connected when the box appears; the port is closed and the
    // buttons go back only after it.
    EXPECT_EQ(atMessage[0].Buttons, ConnectedButtons);
    EXPECT_EQ(Buttons(f), DisconnectedButtons);
    EXPECT_FALSE(f.Link->IsOpen());
}

TEST_F(LinkWindow, PortTextChangeClosesAConnectedPortOnly) {
    TForm1& f = StartOnFakePort();
    f.ComboBox1->setCurrentIndex(3); // disconnected: nothing happens
    EXPECT_EQ(Buttons(f), DisconnectedButtons);
    EXPECT_TRUE(prompts.Messages.empty());

    Connect(f, QStringLiteral("COM1"));
    ASSERT_EQ(Buttons(f), ConnectedButtons);
    f.ComboBox1->setCurrentIndex(1); // a choice from the list
    EXPECT_EQ(Buttons(f), DisconnectedButtons);
    EXPECT_FALSE(f.Link->IsOpen());

    Connect(f, QStringLiteral("COM1"));
    ASSERT_EQ(Buttons(f), ConnectedButtons);
    // The key lands behind the "COM1" already in the box. One character is enough to disconnect,
    // without waiting for the name to be completed.
    QTest::keyClick(f.ComboBox1->lineEdit(), Qt::Key_2); // a typed character
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("COM12"));
    EXPECT_EQ(Buttons(f), DisconnectedButtons);
    EXPECT_FALSE(f.Link->IsOpen());
    EXPECT_TRUE(prompts.Messages.empty());
    // Each connect sent the set-up frame once.
    EXPECT_EQ(line.Frames(),
              (std::vector<std::vector<std::uint8_t>>{{0x0A, 0x08, 0x01}, {0x0A, 0x08, 0x01}}));
}

// Records whether the port was still open when the window received its close event.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(TForm1& form) : form_(form) { form.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            Closed = true;
            OpenAtClose = form_.Link->IsOpen();
        }
        // False passes the event on; returning true would swallow it and the window would stay
        // open.
        return false;
    }
    bool Closed = false;
    bool OpenAtClose = false;

private:
    TForm1& form_;
};

TEST_F(LinkWindow, ExitClosesAConnectedPortBeforeTheWindow) {
    TForm1& f = StartOnFakePort();
    // Without this the window would be hidden from the start and the visibility check at the end
    // would prove nothing.
    f.show();
    Connect(f, QStringLiteral("COM1"));
    ASSERT_TRUE(f.Link->IsOpen());
    CloseWatcher watcher(f);
    f.Exit1->trigger();
    EXPECT_TRUE(watcher.Closed);
    EXPECT_FALSE(watcher.OpenAtClose);
    // Checked on the scripted line as well as on the link: the port itself must have been closed,
    // not just marked so.
    EXPECT_FALSE(line.Open);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(LinkWindow, ReadChipFillsThePageOfTheSelectedTab) {
    TForm1& f = StartOnFakePort();
    Connect(f, QStringLiteral("COM1"));
    // The tab is changed after connecting, so the read must take the page that is active when the
    // button is clicked.
    f.PageControl1->setCurrentIndex(2);
    // Kept to show that a read into the third page leaves the first one alone.
    const std::string page1 = f.Pages.Page(0).Text();
    f.Button1->click();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::ReadDone));
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("OK"));
    EXPECT_FALSE(atMessage[0].ProgressWindowUp); // freed before the completion message
    EXPECT_EQ(f.LBar, nullptr);
    EXPECT_EQ(kestrin::testing::PageImage(f.Pages.Page(2), 256), Image(256));
    EXPECT_EQ(f.Pages.Page(0).Text(), page1);
    EXPECT_EQ(Buttons(f), ConnectedButtons);
}

TEST_F(LinkWindow, ReadOfCopiesOfASmallerChipWarnsAfterTheCompletion) {
    TForm1& f = StartOnFakePort();
    Connect(f, QStringLiteral("COM1"));
    std::vector<std::uint8_t> copies = Image(128);
    copies.insert(copies.end(), copies.begin(), copies.end());
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Chip;
        bool Warned;
    };
    // The blank chip also consists of two equal halves, yet it must bring no warning about a
    // smaller chip: repeated FF says nothing about size. It gets an extra line in the completion
    // message instead.
    for (const Case& c : {Case{"two copies of 128 bytes", copies, true},
                          Case{"blank", std::vector<std::uint8_t>(256, 0xFF), false}}) {
        bridge->Chip().Load(c.Chip);
        prompts.Messages.clear();
        f.Button1->click();
        ASSERT_EQ(prompts.Messages.size(), c.Warned ? 2u : 1u) << c.Name;
        // A chip of FF alone may be no chip at all at the bus address.
        EXPECT_EQ(prompts.Messages[0].Text,
                  c.Warned ? Text(msg::ReadDone)
                           : Text(msg::ReadDone) + "\n" + Text(msg::ReadAllFF).arg("50"))
            << c.Name;
        if (c.Warned) {
            // The arguments are the size of the repeated part, the chips of that size and the chip
            // selected. The two names go into one arg() call, so text inserted for one cannot be
            // taken as a place for the other.
            EXPECT_EQ(
                prompts.Messages[1].Text,
                Text(msg::ReadLooksSmaller)
                    .arg(128)
                    .arg(QStringLiteral("X24C01, AT24C01A, SDA2516"), QStringLiteral("AT24C02")))
                << c.Name;
            EXPECT_EQ(prompts.Messages[1].Caption, QStringLiteral("Warning"));
        }
        // The page keeps what was read.
        EXPECT_EQ(kestrin::testing::PageImage(f.Pages.Page(0), 256), c.Chip) << c.Name;
    }
}

TEST_F(LinkWindow, ReadWithoutAReplyReportsAndDisconnects) {
    // Ten replies cover the addresses 0000 to 0009, so the transfer stops at 000A, and both appear
    // in the message.
    TForm1& f = StartOnFakePort({.StopAnsweringAfter = 10});
    f.ReadAhead1->actions()[1]->trigger(); // one command at a time: every reply is confirmed
    Connect(f, QStringLiteral("COM1"));
    f.Button1->click();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    // Where the transfer stopped, and which bytes came from the chip before it.
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::ReceiveFailed) + "\n" +
                                            Text(msg::TransferStoppedAt).arg("000A") + "\n" +
                                            Text(msg::ReadPartly).arg("0000", "0009"));
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(atMessage[0].ProgressWindowUp); // up while the box is shown
    EXPECT_TRUE(atMessage[0].LinkOpen);         // closed after it
    EXPECT_EQ(f.LBar, nullptr);
    EXPECT_FALSE(f.Link->IsOpen());
    EXPECT_EQ(Buttons(f), DisconnectedButtons);
    // What came before the failure is kept: the first 10 bytes match the chip, and the rest are
    // still the FF of a blank page.
    const std::vector<std::uint8_t> page = kestrin::testing::PageImage(f.Pages.Page(0), 256);
    const std::vector<std::uint8_t> image = Image(256);
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 10, image.begin()));
    EXPECT_TRUE(
        std::all_of(page.begin() + 10, page.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(LinkWindow, TitleShowsThePercentageWhileAJobRuns) {
    TForm1& f = StartOnFakePort({.StopAnsweringAfter = 129});
    Connect(f, QStringLiteral("COM1"));
    QString title;
    QString caption;
    QString line;
    // Replaces the fixture's recorder. The texts are copied while the failure box is up, since the
    // progress window and the percentage are gone by the time the click returns.
    prompts.OnMessage = [&](const FakePrompts::Shown&) {
        title = f.windowTitle();
        // Inside the lambda a failed ASSERT leaves only the lambda; the caption and the line then
        // stay empty and the checks after the click fail too.
        ASSERT_NE(f.LBar, nullptr);
        caption = f.LBar->windowTitle();
        line = f.LBar->Label1->text();
    };
    f.Button1->click();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    // The failure came at byte 128 of 256; the bytes read so far are edits at stake.
    EXPECT_EQ(title, QString::fromUtf8("50% — Kestrin *"));
    EXPECT_EQ(caption, QStringLiteral("Read Chip"));
    // Both forms are accepted because the line may or may not carry an estimate of the time left
    // when the box appears.
    EXPECT_TRUE(line.endsWith(QString::fromUtf8(" из 256 байт")) ||
                line.contains(QString::fromUtf8(" из 256 байт · осталось ")))
        << line.toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Kestrin *")); // gone with the progress window
}

// Counts the frames that are exactly the single byte 0x21; a longer frame containing that byte is
// not counted. The write tests take this as the number of completed transactions.
int Stops(const FakeLine& line) {
    const std::vector<std::vector<std::uint8_t>> frames = line.Frames();
    return static_cast<int>(
        std::count(frames.begin(), frames.end(), std::vector<std::uint8_t>{0x21}));
}

TEST_F(LinkWindow, WriteChipUsesTheModeOfTheCheckBox) {
    TForm1& f = StartOnFakePort();
    Connect(f, QStringLiteral("COM1"));
    // Fills the page with 255 down to 0, so it is not blank and the write asks for no
    // confirmation.
    for (std::int32_t i = 0; i < 256; ++i) {
        WritePageByte(f.Pages.ActivePage(), i, static_cast<std::uint8_t>(255 - i));
    }
    ASSERT_TRUE(f.CheckBox2->isChecked());
    f.VerifyAfterWrite1->setChecked(false); // the write's transactions alone
    f.Button2->click();
    // 256 bytes in pages of 8 make 32 transactions. The frames are not cleared between the two
    // writes, so the second count includes these.
    EXPECT_EQ(Stops(line), 32); // a page of 8 bytes per transaction
    f.CheckBox2->setChecked(false);
    f.Button2->click();
    EXPECT_EQ(Stops(line), 32 + 256); // then one byte per transaction
    ASSERT_EQ(prompts.Messages.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(prompts.Messages[k].Text,
                  Text(msg::WriteDone) + "\n" + Text(msg::WriteNotVerified));
        EXPECT_EQ(prompts.Messages[k].Caption, QStringLiteral("OK"));
        EXPECT_FALSE(atMessage[k].ProgressWindowUp);
    }
    // Compared after both writes, so this shows the contents left by the byte-by-byte one.
    EXPECT_EQ(bridge->Chip().Memory(), kestrin::testing::PageImage(f.Pages.Page(0), 256));
    EXPECT_EQ(Buttons(f), ConnectedButtons);
}

TEST_F(LinkWindow, WriteFailingInPage5ReportsAndDisconnects) {
    TForm1& f = StartOnFakePort();
    Connect(f, QStringLiteral("COM1"));
    // Restarts the count so that the set-up frame sent by Connect is not part of it.
    line.Writes = 0;
    // Each page takes 12 writes to the port, so pages 0 to 4 use 60 and the 61st begins page 5.
    // That page starts at 5 * 8 = 40, which is the 0028 in the message, and five transactions have
    // been completed before it.
    line.FailWriteNumber = 5 * 12 + 1; // the start of page 5
    prompts.ConfirmAnswers = {true};   // the blank page is to be written
    f.Button2->click();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              Text(msg::SendFailed) + "\n" + Text(msg::TransferStoppedAt).arg("0028"));
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(atMessage[0].ProgressWindowUp);
    EXPECT_EQ(f.LBar, nullptr);
    EXPECT_FALSE(f.Link->IsOpen());
    EXPECT_EQ(Buttons(f), DisconnectedButtons);
    EXPECT_EQ(Stops(line), 5);
}

// The window's own link on a real pseudo-terminal, with the simulator as the bridge.
TEST_F(LinkWindow, ConnectWriteReadAndDisconnectThroughTheSimulator) {
    sim::SimSettings settings;
    settings.WriteCycle = std::chrono::microseconds(0); // real pauses, but no race with them
    // The log and its mutex are declared before the simulator, so they are destroyed after it and
    // the callback's references stay valid for as long as it can be called. The lock keeps the
    // callback and the test from using the log at once.
    std::vector<std::string> log;
    std::mutex logMutex;
    settings.FrameLog = [&](std::string_view line) {
        if (line == "SETUP") {
            const std::lock_guard lock(logMutex);
            // The text is copied into the log, since a string_view does not keep its characters
            // alive after the call.
            log.emplace_back(line);
        }
    };
    sim::PtySimulator sim(FindChip("AT24C02")->Chip, settings);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    TForm1& f = StartForm();
    Connect(f, QString::fromStdString(sim.PortPath()));
    ASSERT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(Buttons(f), ConnectedButtons);

    // The exclusive-or gives each of the 256 addresses its own value, starting with 3C, so swapped
    // or shifted bytes would be noticed.
    for (std::int32_t i = 0; i < 256; ++i) {
        WritePageByte(f.Pages.ActivePage(), i, static_cast<std::uint8_t>(i ^ 0x3C));
    }
    const std::vector<std::uint8_t> written = kestrin::testing::PageImage(f.Pages.Page(0), 256);
    f.Button2->click(); // page mode
    // Reading into another tab makes the comparison meaningful: the second page can match only if
    // the bytes went to the chip and came back.
    f.PageControl1->setCurrentIndex(1);
    f.Button1->click();
    ASSERT_EQ(prompts.Messages.size(), 2u);
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::WriteDone) + "\n" + Text(msg::WriteVerified));
    EXPECT_EQ(prompts.Messages[1].Text, Text(msg::ReadDone));
    EXPECT_EQ(kestrin::testing::PageImage(f.Pages.Page(1), 256), written);
    EXPECT_EQ(sim.Memory(), written);

    f.Button4->click();
    EXPECT_EQ(Buttons(f), DisconnectedButtons);
    EXPECT_FALSE(f.Link->IsOpen());
    // The port name is still in the box after disconnecting, so Connect works again without
    // choosing it anew.
    f.Button3->click();
    EXPECT_EQ(Buttons(f), ConnectedButtons);
    f.Button1->click(); // a frame after the set-up frame: it has been taken too
    // Held to the end of the test, but as the last object declared it is released first, before
    // the simulator is destroyed. Two entries are expected, one set-up frame for each connect.
    const std::lock_guard lock(logMutex);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(LinkWindow, SecondWindowCannotTakeABusyPort) {
    sim::PtySimulator sim(FindChip("AT24C02")->Chip, {});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    TForm1& first = StartForm();
    Connect(first, QString::fromStdString(sim.PortPath()));
    ASSERT_EQ(Buttons(first), ConnectedButtons);
    // Both windows report to the same prompts but have links of their own, so the second meets the
    // busy port as another user of it would.
    TForm1 second(prompts);
    Connect(second, QString::fromStdString(sim.PortPath()));
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              Text(msg::PortOpenFailed) + QLatin1Char('\n') + Text(msg::PortReasonInUse));
    EXPECT_EQ(Buttons(second), DisconnectedButtons);
    // The refused attempt must not disturb the connection that already holds the port.
    EXPECT_TRUE(first.Link->IsOpen());
}

TEST_F(LinkWindow, PortListBeginsWithTheTenComPorts) {
    TForm1& f = StartForm();
    // The list may go on after the fixed names, so only a minimum is required. Item n - 1 is COMn,
    // which the tests choosing a port by index rely on.
    ASSERT_GE(f.ComboBox1->count(), FixedComPortCount);
    for (int n = 1; n <= FixedComPortCount; ++n) {
        EXPECT_EQ(f.ComboBox1->itemText(n - 1), QStringLiteral("COM%1").arg(n));
    }
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("COM1"));
}

} // namespace
} // namespace kestrin::test
