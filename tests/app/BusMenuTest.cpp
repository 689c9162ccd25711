// Chip, Scan bus and Chip, Detect on the port box's I2C adapter: a fake one behind the window's
// i2c-dev seam, with the simulator's chips on it.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>

#include "AppFixture.h"
#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "Messages.h"
#include "PageImages.h"
#include "chips/BusAddress.h"

namespace kestrin::test {
namespace {

using kestrin::testing::FakeI2cAdapter;

// Drives the window's bus scan and chip detection against a fake I2C adapter and checks what the
// user would see: message boxes, questions and the selected chip. Add puts simulated chips on the
// adapter, Start builds the window, gives it that adapter and picks a port, and a test then
// triggers a menu action. The recorded prompts are not cleared between actions of a test, so each
// later check counts on from the earlier ones.
class BusMenu : public AppFixture {
protected:
    // The pins sit one bit to the left of their place in the bus address: 0x06 gives 0x50 + 3 =
    // 0x53, and 0x0A gives 0x55. A blank chip skips the random image, leaving detection no
    // contents to go by.
    sim::ChipModel& Add(std::string_view kind, std::uint8_t pins = 0, bool blank = false) {
        sim::ChipModelParams params = sim::DataSheetOf(FindChip(kind)->Chip);
        params.Pins = pins;
        sim::ChipModel& chip = adapter.AddChip(params);
        if (!blank) {
            chip.Load(kestrin::testing::RandomImage(5, params.MemorySize));
        }
        return chip;
    }

    // The port text may carry a driver name after the device; the messages still name plain
    // /dev/i2c-7.
    TForm1& Start(const QString& port = QStringLiteral("i2c-7 (SMBus stub driver)")) {
        WriteBothPictures();
        TForm1& f = StartForm();
        f.SetI2cDevices(adapter);
        f.ComboBox1->setCurrentText(port);
        return f;
    }

    // Declared before the adapter, whose initializer takes it: members are constructed in this
    // order.
    kestrin::testing::VirtualClock clock;
    FakeI2cAdapter adapter{clock, kestrin::testing::StubFuncs};
};

TEST_F(BusMenu, ScanBusShowsTheAnsweringAddressesAndClosesTheAdapter) {
    Add("AT24C02");
    Add("AT24C02", 0x06);
    TForm1& f = Start();
    f.ScanBus1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              QString::fromUtf8(msg::BusAnswering).arg(QStringLiteral("/dev/i2c-7")) +
                  QStringLiteral("\n0x50\n0x53"));
    EXPECT_FALSE(adapter.IsOpen());
    EXPECT_FALSE(f.Link->IsOpen()) << "the bridge link is left alone";

    // A held address is still reported, but apart from the answering ones: text now follows 0x53,
    // and 7-0050 names bus 7, address 0x50.
    adapter.Hold(0x50);
    f.ScanBus1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 2u);
    EXPECT_TRUE(prompts.Messages[1].Text.contains(QStringLiteral("\n0x53\n")))
        << prompts.Messages[1].Text.toStdString();
    EXPECT_TRUE(prompts.Messages[1].Text.contains(QStringLiteral("7-0050")));
}

TEST_F(BusMenu, ABridgePortOrAMissingAdapterCannotScan) {
    Add("AT24C02");
    TForm1& f = Start(QStringLiteral("COM1"));
    f.ScanBus1->trigger();
    f.Detect1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 2u);
    EXPECT_EQ(prompts.Messages[0].Text, QString::fromUtf8(msg::BusBridgeCannotScan));
    EXPECT_EQ(prompts.Messages[1].Text, QString::fromUtf8(msg::BusBridgeCannotScan));
    // Both commands are refused before the adapter is touched.
    EXPECT_TRUE(adapter.Calls().empty());

    f.ComboBox1->setCurrentText(QStringLiteral("i2c-9"));
    f.ScanBus1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 3u);
    // The empty second argument limits the comparison to the message's beginning.
    EXPECT_TRUE(prompts.Messages[2].Text.startsWith(
        QString::fromUtf8(msg::BusMissing).arg(QStringLiteral("/dev/i2c-9"), QString())));
}

TEST_F(BusMenu, DetectOffersTheKindItFoundAndItsAddress) {
    Add("AT24C32", 0x0A);
    TForm1& f = Start();
    ASSERT_EQ(f.CurrentChip.ChipName, "AT24C02");
    f.Detect1->trigger(); // Cancel: nothing changes
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_TRUE(prompts.Questions[0].CancelFirst);
    EXPECT_TRUE(prompts.Questions[0].Text.startsWith(
        QStringLiteral("По адресу 0x55 найдена микросхема AT24C32 (адресов: 1, байтов адреса: 2, "
                       "байтов в блоке: 4096)")))
        << prompts.Questions[0].Text.toStdString();
    EXPECT_EQ(f.CurrentChip.ChipName, "AT24C02");

    // The queued answer accepts the same offer, which must change chip kind and address together.
    prompts.ConfirmAnswers.push_back(true);
    f.Detect1->trigger();
    EXPECT_EQ(f.CurrentChip.ChipName, "AT24C32");
    EXPECT_EQ(BusAddressOf(f.CurrentChip), 0x55);
    // Must stop the test on null, since the next line dereferences the action.
    ASSERT_NE(f.BusAddressGroup->checkedAction(), nullptr);
    EXPECT_EQ(f.BusAddressGroup->checkedAction()->data().toInt(), 0x55);
    EXPECT_FALSE(adapter.IsOpen());
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(BusMenu, DetectNamesTheKindsThatRemainWhenTheContentsCannotTell) {
    // Blank, so three kinds still fit; the message shows question marks for the unsettled
    // properties and no question is asked.
    Add("AT24C04", 0, true);
    TForm1& f = Start();
    f.Detect1->trigger();
    EXPECT_TRUE(prompts.Questions.empty());
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              QString::fromUtf8(msg::DetectSilent)
                  .arg(QStringLiteral("0x50"), QStringLiteral("AT24C04, PCF8594-C2, AT24CM01"),
                       QStringLiteral("адресов: 2, байтов адреса: ?, байтов в блоке: ?")));
    EXPECT_EQ(f.CurrentChip.ChipName, "AT24C02");

    adapter.ClearCalls();
    // An adapter without chips on the same port: detection must report none.
    FakeI2cAdapter empty(clock, kestrin::testing::PlainI2cFuncs);
    f.SetI2cDevices(empty);
    f.Detect1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 2u);
    EXPECT_EQ(prompts.Messages[1].Text,
              QString::fromUtf8(msg::DetectNoChip).arg(QStringLiteral("/dev/i2c-7")));
}

} // namespace
} // namespace kestrin::test
