// The port box as a Linux user has it: the ports present each time it opens, whole names in the
// list, the start of a long path in the edit; the link watch; the focus after Connect.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "AppFixture.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "PortBox.h"
#include "PtySimulator.h"

namespace kestrin::test {
namespace {

const std::string LongAdapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

TEST(PortBox, ListsThePortsPresentEachTimeItOpens) {
    std::vector<std::string> present = {"COM1", "COM2"};
    PortBox box(nullptr, [&present] { return present; });
    box.resize(81, 24);
    box.SetPortText(QStringLiteral("/tmp/typed"));
    QSignalSpy changes(&box, &QComboBox::currentTextChanged);

    present.push_back(LongAdapter); // plugged in after start-up
    present.push_back("ttyUSB0");
    box.showPopup();
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    EXPECT_EQ(items, QStringList({"COM1", "COM2", QString::fromStdString(LongAdapter),
                                  QStringLiteral("ttyUSB0")}));
    EXPECT_EQ(box.currentText(), QStringLiteral("/tmp/typed")) << "the typed name stays";
    EXPECT_EQ(changes.count(), 0) << "a refresh is no change of the port";
    // The list pops up wider than the box, wide enough for the whole name.
    EXPECT_GT(box.view()->window()->width(),
              box.view()->fontMetrics().horizontalAdvance(QString::fromStdString(LongAdapter)));
    box.hidePopup();
}

TEST(PortBox, LongNameShowsItsStartAndWholeInTheTooltip) {
    PortBox box(nullptr, [] { return std::vector<std::string>{"COM1", LongAdapter}; });
    box.resize(81, 24);
    box.SetPortText(QString::fromStdString(LongAdapter));
    EXPECT_EQ(box.lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(box.toolTip(), QString::fromStdString(LongAdapter));
    box.setCurrentIndex(0);
    EXPECT_EQ(box.toolTip(), QStringLiteral("COM1"));
    box.setCurrentIndex(1);
    emit box.activated(1); // a choice from the list
    EXPECT_EQ(box.lineEdit()->cursorPosition(), 0);
}

class PortBoxWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteBothPictures();
        ASSERT_TRUE(sim.Start()) << sim.Error();
    }
    sim::PtySimulator sim{FindChip("AT24C02")->Chip, {}};
};

TEST_F(PortBoxWindow, OpeningTheListKeepsTheLinkAndConnectHandsTheKeysToThePage) {
    TForm1& f = StartForm();
    f.PageControl1->setCurrentIndex(2);
    f.SetPortText(QString::fromStdString(sim.PortPath()));
    f.ComboBox1->setFocus();
    f.Button3->click();
    ASSERT_TRUE(f.Link->IsOpen());
    EXPECT_EQ(f.focusWidget(), f.RichEdits[2]);

    f.ComboBox1->showPopup();
    f.ComboBox1->hidePopup();
    EXPECT_TRUE(f.Link->IsOpen());
    EXPECT_EQ(f.ComboBox1->currentText(), QString::fromStdString(sim.PortPath()));
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(PortBoxWindow, BridgeVanishingWhileIdleDisconnectsWithAMessage) {
    TForm1& f = StartForm();
    f.SetPortText(QString::fromStdString(sim.PortPath()));
    f.Button3->click();
    ASSERT_TRUE(f.Link->IsOpen());
    QTest::qWait(300); // a healthy idle link stays up
    EXPECT_TRUE(f.Link->IsOpen());
    EXPECT_TRUE(prompts.Messages.empty());

    sim.Stop(); // the cable pulled: the line hangs up
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.Messages.empty(); }, 10000));
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, QString::fromUtf8(msg::LinkLost));
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
    EXPECT_FALSE(f.Link->IsOpen());
    EXPECT_TRUE(f.Button3->isEnabled());
    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_FALSE(f.Button4->isEnabled());
}

} // namespace
} // namespace kestrin::test
