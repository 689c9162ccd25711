// The window connected to a Linux I2C adapter in place of the bridge: a fake adapter behind the
// window's i2c-dev seam, with the simulator's chip on its bus, in the virtual time of the
// window's clock. Connect only checks that the adapter opens; each job opens it for itself.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "AppFixture.h"
#include "DataSheets.h"
#include "DumpPageView.h"
#include "FakeI2cAdapter.h"
#include "Messages.h"
#include "PageImages.h"
#include "ProductionDialog.h"
#include "TestFiles.h"
#include "dump/PageEdit.h"

namespace kestrin::test {
namespace {

using kestrin::testing::FakeI2cAdapter;
using kestrin::testing::PageImage;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const QString AdapterPort = QStringLiteral("i2c-7 (SMBus stub driver)");
const QString AdapterPath = QStringLiteral("/dev/i2c-7");

class AdapterWindow : public BridgeWindowFixture {
protected:
    // A window (its chip the AT24C02 at 0x50), not yet connected, beside a fake adapter at
    // /dev/i2c-7 offering funcs, with an AT24C02 of the bytes `chipBytes`, its pins the bits of
    // its device-address byte (0x02: 0x51).
    TForm1& Start(unsigned long funcs = kestrin::testing::PlainI2cFuncs, std::uint8_t pins = 0) {
        adapter = std::make_unique<FakeI2cAdapter>(clock, funcs);
        sim::ChipModelParams params = sim::DataSheetOf(FindChip("AT24C02")->Chip);
        params.Pins = pins;
        chip = &adapter->AddChip(params);
        chip->Load(chipBytes);
        TForm1& f = StartOnBridge(); // its link on the fake serial line, on the same clock
        f.SetI2cDevices(*adapter, sys.Path());
        return f;
    }

    // Types a hex digit into byte 0 of the shown page, as a user does: an edit at stake.
    void Type(Qt::Key key) {
        form->Pages.ActivePage().SetSelStart(HexCellPos(0));
        QTest::keyClick(
            form->RichEdits[static_cast<std::size_t>(form->PageControl1->currentIndex())], key);
    }

    bool ConnectedButtons(const TForm1& f) const {
        return f.Button1->isEnabled() && f.Button2->isEnabled() && !f.Button3->isEnabled() &&
               f.Button4->isEnabled() && f.Verify1->isEnabled();
    }

    std::vector<std::uint8_t> chipBytes = kestrin::testing::RandomImage(3, 256);
    std::unique_ptr<FakeI2cAdapter> adapter;
    sim::ChipModel* chip = nullptr;
    kestrin::testing::TempFolder sys; // the adapter's sysfs: the drivers holding addresses
};

TEST_F(AdapterWindow, ConnectChecksTheAdapterOpensAndMarksTheWindowConnectedToIt) {
    TForm1& f = Start();
    // Another program holds it, or it is not there: the box says why, nothing is connected.
    struct Failure {
        QString port;
        QString message;
    };
    ASSERT_EQ(adapter->Open("/dev/i2c-7"), 42);
    const Failure failures[] = {
        {AdapterPort, Text(msg::BusInUse).arg(AdapterPath)},
        {QStringLiteral("/dev/i2c-9"),
         Text(msg::BusMissing)
             .arg(QStringLiteral("/dev/i2c-9"), QString::fromLocal8Bit(std::strerror(ENOENT)))},
    };
    for (const Failure& c : failures) {
        prompts.Messages.clear();
        Connect(f, c.port);
        ASSERT_EQ(prompts.Messages.size(), 1u) << c.port.toStdString();
        EXPECT_EQ(prompts.Messages[0].Text, c.message);
        EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
        EXPECT_FALSE(f.Connected());
        EXPECT_TRUE(f.Button3->isEnabled());
    }
    adapter->Close(42);

    prompts.Messages.clear();
    Connect(f, AdapterPort);
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_TRUE(f.Connected());
    EXPECT_EQ(f.ConnectedAdapter, std::optional<std::string>("/dev/i2c-7"));
    EXPECT_TRUE(ConnectedButtons(f));
    EXPECT_FALSE(f.ReadAhead1->isEnabled()) << "read commands in flight are the bridge's";
    EXPECT_TRUE(f.StaticText1->text().endsWith(Text(msg::StatusAdapter).arg(AdapterPort)))
        << f.StaticText1->text().toStdString();
    EXPECT_FALSE(adapter->IsOpen()) << "opened for the jobs alone";
    EXPECT_FALSE(f.Link->IsOpen());

    f.Button4->click();
    EXPECT_FALSE(f.Connected());
    EXPECT_TRUE(f.ReadAhead1->isEnabled());
    EXPECT_FALSE(f.StaticText1->text().contains(AdapterPort));

    // Taken by another program between two jobs: the job says so and the window disconnects.
    Connect(f, AdapterPort);
    ASSERT_EQ(adapter->Open("/dev/i2c-7"), 42);
    const std::string page = f.Pages.ActivePage().Text();
    f.Button1->click();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, Text(msg::BusInUse).arg(AdapterPath));
    EXPECT_FALSE(f.Connected());
    EXPECT_EQ(f.LBar, nullptr);
    EXPECT_EQ(f.Pages.ActivePage().Text(), page);
    EXPECT_TRUE(line.Frames().empty()) << "nothing went to a bridge";
}

// The same read and write with its verify over combined I2C transfers and over SMBus calls alone.
TEST_F(AdapterWindow, ReadAndWriteWithVerifyEndAsOnTheBridge) {
    for (const unsigned long funcs :
         {kestrin::testing::PlainI2cFuncs, kestrin::testing::StubFuncs}) {
        SCOPED_TRACE(funcs);
        prompts.Messages.clear();
        TForm1& f = Start(funcs);
        Connect(f, AdapterPort);
        f.Button1->click();
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, Text(msg::ReadDone));
        EXPECT_EQ(PageImage(f.Pages.ActivePage(), 256), chipBytes);
        // The page is the chip's: read whole from the adapter, nothing at stake.
        const PageDocument& document = f.Pages.ActiveDocument();
        ASSERT_TRUE(document.ReadFrom.has_value());
        EXPECT_EQ(document.ReadFrom->Port, AdapterPort.toStdString());
        EXPECT_EQ(f.StaticText1->text(), Text(msg::StatusReadFrom).arg("AT24C02", AdapterPort))
            << "the page's home names the adapter";
        EXPECT_FALSE(document.Modified());
        EXPECT_FALSE(adapter->IsOpen());

        Type(Qt::Key_A);
        ASSERT_TRUE(f.Pages.ActiveDocument().Modified());
        f.Button2->click();
        ASSERT_EQ(prompts.Messages.size(), 2u);
        EXPECT_EQ(prompts.Messages[1].Text, Text(msg::WriteDone) + "\n" + Text(msg::WriteVerified));
        EXPECT_EQ(chip->Memory(), PageImage(f.Pages.ActivePage(), 256));
        EXPECT_EQ(chip->Memory()[0] >> 4, 0xA);
        EXPECT_FALSE(f.Pages.ActiveDocument().Modified()) << "a verified write keeps the edits";
        EXPECT_FALSE(adapter->IsOpen());
        EXPECT_TRUE(ConnectedButtons(f));
        EXPECT_TRUE(line.Frames().empty());
        form.reset();
    }
}

// Nothing answers at the chip's address (the chip sits at 0x51): a read and a write each end
// with the box, the page and its state as they were, the chip untouched, still connected.
TEST_F(AdapterWindow, NoChipAtTheAddressLeavesThePageAndItsStateAsTheyWere) {
    TForm1& f = Start(kestrin::testing::PlainI2cFuncs, 0x02);
    Connect(f, AdapterPort);
    Type(Qt::Key_7);
    const std::string page = f.Pages.ActivePage().Text();
    const QString status = f.StaticText1->text();
    const QString noChip = Text(msg::JobNoChip).arg(AdapterPath, QStringLiteral("0x50"));
    prompts.ConfirmAnswers = {true}; // the edits on the page may be dropped by the read
    for (QPushButton* job : {f.Button1, f.Button2}) {
        prompts.Messages.clear();
        job->click();
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, noChip);
        EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
        EXPECT_EQ(f.Pages.ActivePage().Text(), page);
        const PageDocument& document = f.Pages.ActiveDocument();
        EXPECT_TRUE(document.Modified());
        EXPECT_FALSE(document.FromChip.has_value());
        EXPECT_FALSE(document.ReadFrom.has_value());
        EXPECT_EQ(f.StaticText1->text(), status);
        EXPECT_EQ(chip->Memory(), chipBytes);
        EXPECT_TRUE(f.Connected());
        EXPECT_EQ(f.LBar, nullptr);
    }
}

// What only an adapter hears: a chip that stops acknowledging in a write (its write-protect pin
// high) and an address a kernel driver holds; each box names the address and what to do.
TEST_F(AdapterWindow, AChipThatStopsAcknowledgingOrAHeldAddressIsToldWithItsCause) {
    std::filesystem::create_directories(sys.Path() / "bus/i2c/drivers/at24");
    std::filesystem::create_directories(sys.Path() / "bus/i2c/devices/7-0050");
    std::filesystem::create_symlink("../../../../bus/i2c/drivers/at24",
                                    sys.Path() / "bus/i2c/devices/7-0050/driver");
    struct Case {
        const char* what;
        std::function<void(FakeI2cAdapter&)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"write-protected", [](FakeI2cAdapter& a) { a.StopAnsweringAfterWrites(2); },
         Text(msg::JobWriteNotAcknowledged)
             .arg(AdapterPath, QStringLiteral("0x50"), QStringLiteral("0008"))},
        {"held by at24", [](FakeI2cAdapter& a) { a.Hold(0x50); },
         Text(msg::JobHeld)
             .arg(AdapterPath, QStringLiteral("0x50"), QStringLiteral("at24"),
                  QStringLiteral("7-0050"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.Messages.clear();
        TForm1& f = Start();
        Connect(f, AdapterPort);
        c.arrange(*adapter);
        Type(Qt::Key_1);
        f.Button2->click();
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, c.message);
        EXPECT_TRUE(f.Pages.ActiveDocument().Modified()) << "the edits are still at stake";
        EXPECT_TRUE(f.Connected());
        EXPECT_FALSE(adapter->IsOpen());
        form.reset();
    }
}

// Production: Write next connects to the port box's adapter as Connect does, and each chip
// opens it for its own write.
TEST_F(AdapterWindow, ProductionRunWritesEachChipThroughTheAdapter) {
    TForm1& f = Start();
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(9, 256);
    kestrin::testing::FillPage(f.Pages.ActivePage(), image);
    f.ComboBox1->setCurrentText(AdapterPort);
    f.ProductionRun1->trigger();
    ASSERT_NE(f.ProductionBox, nullptr);
    ProductionDialog& box = *f.ProductionBox;
    for (const int n : {1, 2}) {
        box.WriteNext->click();
        EXPECT_TRUE(prompts.Messages.empty());
        EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip %1").arg(n));
        EXPECT_EQ(chip->Memory(), image);
        EXPECT_FALSE(adapter->IsOpen());
        chip->Load(chipBytes); // the next chip
    }
    EXPECT_EQ(f.ConnectedAdapter, std::optional<std::string>("/dev/i2c-7"));
    box.reject();
}

} // namespace
} // namespace kestrin::test
