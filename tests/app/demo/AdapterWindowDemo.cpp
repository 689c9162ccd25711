// The window beside a fake Linux I2C adapter at /dev/i2c-7, to try the adapter's jobs by hand
// (under a virtual display, say): not a test. The adapter's bus holds an AT24C02 with a pattern
// at 0x50 and a blank AT24C02 at 0x51, in virtual time.
//   adapter_window_demo [--smbus] [--hold 0x50] [--stop-after-writes N]
// --smbus: the adapter offers SMBus calls only; --hold: a kernel driver holds the address;
// --stop-after-writes: no chip answers after N write messages (a write-protected chip).
#include <QApplication>
#include <QStringList>

#include <memory>

#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "PageImages.h"
#include "QtPrompts.h"
#include "Unit1.h"
#include "VirtualClock.h"
#include "bridge/PosixSerialPort.h"

int main(int argc, char* argv[]) {
    using namespace kestrin;
    namespace testing = kestrin::testing;
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const auto value = [&args](const char* option) {
        const qsizetype at = args.indexOf(QString::fromLatin1(option));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };

    testing::VirtualClock virtualClock;
    testing::FakeI2cAdapter adapter(virtualClock, args.contains(QStringLiteral("--smbus"))
                                                      ? testing::StubFuncs
                                                      : testing::PlainI2cFuncs);
    const sim::ChipModelParams at24c02 = sim::DataSheetOf(FindChip("AT24C02")->Chip);
    adapter.AddChip(at24c02).Load(testing::RandomImage(1, at24c02.MemorySize));
    sim::ChipModelParams second = at24c02;
    second.Pins = 2;
    adapter.AddChip(second);
    if (const QString held = value("--hold"); !held.isEmpty()) {
        adapter.Hold(static_cast<std::uint8_t>(held.toUInt(nullptr, 0)));
    }
    if (const QString writes = value("--stop-after-writes"); !writes.isEmpty()) {
        adapter.StopAnsweringAfterWrites(writes.toUInt());
    }

    QtPrompts prompts;
    TForm1 form(prompts);
    // The adapter's time is the window's: its write cycles end as the window polls.
    form.Link = std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(), virtualClock);
    form.SetI2cDevices(adapter);
    form.SetPortText(QStringLiteral("i2c-7 (demo adapter)"));
    form.show();
    return QApplication::exec();
}
