// Chip, Production run...: the dialog, its Write next on the scripted port with the simulated
// chip behind it, the stamps it puts into the chip, its counter file and log, and its refusals.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "AppFixture.h"
#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "Messages.h"
#include "PageImages.h"
#include "ProductionDialog.h"
#include "QtPrompts.h"
#include "TestFiles.h"
#include "Unit2.h"
#include "VirtualClock.h"

namespace kestrin::test {
namespace {

using kestrin::testing::FakeLine;
using kestrin::testing::FakeSerialPort;
using kestrin::testing::InMemoryBridge;
using kestrin::testing::ReadFileBytes;
using kestrin::testing::VirtualClock;
using kestrin::testing::WriteFileBytes;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Judges by the label's palette with room for shades: a green of 0, 128, 0 passes, while black
// text fails on its green part and white text on its red and blue parts.
bool Green(const QLabel& label) {
    const QColor colour = label.palette().color(QPalette::WindowText);
    return colour.green() >= 100 && colour.red() < 60 && colour.blue() < 60;
}

bool Red(const QLabel& label) {
    const QColor colour = label.palette().color(QPalette::WindowText);
    return colour.red() >= 150 && colour.green() < 60 && colour.blue() < 60;
}

// Shifts instead of copying memory, so the result does not depend on the byte order of the host:
// 1000 is 0x3E8 and gives E8 03 00 00.
std::vector<std::uint8_t> LittleEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

class ProductionDialogTest : public BridgeWindowFixture {
protected:
    // The window (chip AT24C02) connected to the simulated busChip, whose bytes are all 0x55;
    // page 1 holds the image.
    TForm1& Start(std::string_view busChip = "AT24C02", sim::Faults faults = {}) {
        TForm1& f = StartOnBridge(busChip, faults);
        blank.assign(static_cast<std::size_t>(FindChip(busChip)->Chip.ChipSize), 0x55);
        bridge->Chip().Load(blank);
        kestrin::testing::FillPage(f.Pages.Page(0), image);
        Connect(f);
        EXPECT_TRUE(f.Link->IsOpen());
        return f;
    }

    // Opening again in the same window shows the same dialog object, so a reference from the first
    // call goes on working until the window is reset.
    ProductionDialog& Open(TForm1& f) {
        f.ProductionRun1->trigger();
        EXPECT_NE(f.ProductionBox, nullptr);
        EXPECT_TRUE(f.ProductionBox->isVisible());
        return *f.ProductionBox;
    }

    // Serial number: LENGTH bytes at ADDRESS in FORMAT (the combo box's order: le, be, ascii,
    // bcd), counted from start.
    static void SetSerial(ProductionDialog& box, const char* address, int length, int format,
                          const char* start, const char* step = "1") {
        box.SerialBox->setChecked(true);
        box.SerialAddress->setText(QString::fromLatin1(address));
        box.SerialLength->setValue(length);
        box.SerialFormatBox->setCurrentIndex(format);
        // This picks counting from a start each time, so a test that wants a counter file has to
        // check FromCounterFile after calling SetSerial, not before.
        box.FromStart->setChecked(true);
        box.SerialStart->setText(QString::fromLatin1(start));
        box.SerialStep->setText(QString::fromLatin1(step));
    }

    // The name is the same on each call, so a new case overwrites the file left by the one before
    // it.
    std::string CounterFile(const std::string& contents) {
        const std::string name = Path(QStringLiteral("serial.txt")).toStdString();
        WriteFileBytes(name, contents);
        return name;
    }

    std::vector<std::uint8_t> image = kestrin::testing::RandomImage(7, 256);
    std::vector<std::uint8_t> blank;
};

// The limits matter most here: the largest 64-bit number is taken, and one more is refused instead
// of wrapping round to 0. Spaces are allowed around the number but not inside it, and a sign is
// refused even when it is a plus.
TEST(ProductionNumbers, SerialNumbersAreDecimalOrHexadecimalAfter0x) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> number;
    };
    const Case cases[] = {
        {"1000", 1000},
        {" 0x3e8 ", 1000},
        {"0X3E8", 1000},
        {"0", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt}, // past 64 bits
        {"0x10000000000000000", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"3E8", std::nullopt}, // hexadecimal only after 0x
        {"1 000", std::nullopt},
        {"\u0661\u0662", std::nullopt}, // digits, but not ASCII ones
    };
    for (const Case& c : cases) {
        // Comparing optionals keeps a valid 0 apart from a refusal, which is nullopt.
        EXPECT_EQ(ParseSerialNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    }
}

TEST_F(ProductionDialogTest, OpensFromTheChipMenuModalWithWriteNextForEnterAndEscapeCloses) {
    TForm1& f = Start();
    // The page of the selected tab is the one written.
    const std::vector<std::uint8_t> second = kestrin::testing::RandomImage(8, 256);
    // The second page gets other bytes than the first, so writing the wrong page would show in the
    // chip.
    kestrin::testing::FillPage(f.Pages.Page(1), second);
    f.PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(f.Chip1->actions().contains(f.ProductionRun1));
    EXPECT_EQ(f.ProductionRun1->text(), QStringLiteral("Production run..."));
    ProductionDialog& box = Open(f);
    EXPECT_EQ(box.windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box.WriteNext->isDefault());
    // Push buttons in a dialog are auto-default unless told otherwise, and one that had the focus
    // would take Enter away from Write next.
    for (const QPushButton* other : {box.CounterBrowse, box.LogBrowse, box.CloseButton}) {
        EXPECT_FALSE(other->autoDefault()) << other->objectName().toStdString();
    }
    EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 0   Failed: 0"));
    EXPECT_GE(box.LastResult->font().pointSize(), 2 * f.font().pointSize());

    // Enter in a field writes a chip: the page as it is, no stamp asked for.
    QTest::keyClick(box.LogFile, Qt::Key_Return);
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(bridge->Chip().Memory(), second);
    EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 1   Failed: 0"));
    EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 1"));

    // Escape goes through the dialog's reject, which must also end the run that the Enter above
    // began, not just hide the dialog.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.Run(), nullptr);
}

// Two chips are written in one run, and the expected bytes are built here independently of the
// dialog: the page, then the serial number, then the checksum over both. The counter file and the
// log are followed alongside.
TEST_F(ProductionDialogTest, WriteNextStampsTheSerialAndChecksumIntoTheChipAndLogsIt) {
    TForm1& f = Start();
    const std::string page = f.Pages.Page(0).Text();
    const std::string counter = CounterFile("1000\n");
    const QString log = Path(QStringLiteral("run.csv"));
    ProductionDialog& box = Open(f);
    // Addresses are hexadecimal, so "10" is byte 16. The start of 1 is a decoy: once the counter
    // file is chosen, the first number must be its 1000.
    SetSerial(box, "10", 4, 0, "1");
    // The answers are used in order, so the counter file must be browsed for before the log.
    prompts.OpenAnswers = {{QString::fromStdString(counter)}, {log}};
    box.CounterBrowse->click();
    box.LogBrowse->click();
    // Browsing for a counter file also selects it as the source of the numbers; the test never
    // checks that button itself.
    EXPECT_TRUE(box.FromCounterFile->isChecked());
    EXPECT_EQ(box.LogFile->text(), log);
    box.ChecksumBox->setChecked(true);
    box.ChecksumAddress->setText(QStringLiteral("F0"));
    box.ChecksumKindBox->setCurrentIndex(0); // crc32
    box.ChecksumStart->setText(QStringLiteral("0"));
    box.ChecksumEnd->setText(QStringLiteral("EF"));
    box.ChecksumBigEndian->setChecked(true);

    for (const std::uint32_t serial : {1000u, 1001u}) {
        QTest::keyClick(box.SerialAddress, Qt::Key_Enter);
        std::vector<std::uint8_t> expected = image;
        const std::vector<std::uint8_t> number = LittleEndian(serial);
        std::copy(number.begin(), number.end(), expected.begin() + 0x10);
        // The range 0 to EF includes its end, hence 0xF0 bytes. The serial at 0x10 lies inside it,
        // so it has to be in place before the sum is taken, or the sum would not match the chip.
        const std::uint32_t crc = Crc32Of(std::span(expected).first(0xF0));
        std::vector<std::uint8_t> stored = LittleEndian(crc);
        // The checksum was asked for with its high byte first: a sum of 0x12345678 would stand as
        // 12 34 56 78 from F0 to F3.
        std::reverse(stored.begin(), stored.end());
        std::copy(stored.begin(), stored.end(), expected.begin() + 0xF0);
        EXPECT_EQ(bridge->Chip().Memory(), expected) << serial;
        EXPECT_EQ(box.LastResult->text(),
                  QStringLiteral("OK  chip %1  serial %2").arg(serial - 999).arg(serial));
        EXPECT_TRUE(Green(*box.LastResult));
        // The file holds the next number to use, not the last one used: after serial 1000 it reads
        // 1001.
        EXPECT_EQ(ReadFileBytes(counter), std::to_string(serial + 1) + "\n");
    }
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 2   Failed: 0"));
    EXPECT_EQ(f.Pages.Page(0).Text(), page); // the chip got stamped copies
    // The settings are fixed for the run.
    EXPECT_FALSE(box.SerialBox->isEnabled());
    EXPECT_FALSE(box.LogFile->isEnabled());
    EXPECT_TRUE(box.WriteNext->isEnabled());

    const QStringList rows =
        QString::fromStdString(ReadFileBytes(log.toStdString())).split('\n', Qt::SkipEmptyParts);
    // One header and one row per chip; the second write appends to the log and does not repeat the
    // header.
    ASSERT_EQ(rows.size(), 3) << rows.join('|').toStdString();
    EXPECT_EQ(rows[0].toStdString(), LogHeader());
    for (int n = 1; n <= 2; ++n) {
        const QStringList fields = rows[n].split(',');
        ASSERT_EQ(fields.size(), 7) << rows[n].toStdString();
        EXPECT_EQ(fields[1], QString::number(n));
        EXPECT_EQ(fields[2], QStringLiteral("COM1"));
        EXPECT_EQ(fields[3], QString::number(999 + n));
        EXPECT_EQ(fields[4], QStringLiteral("OK"));
    }
}

// A chip that fails keeps its number: the counter file, advanced before the chip was written,
// goes on after it.
TEST_F(ProductionDialogTest, AFailingChipShowsRedAndKeepsItsNumber) {
    struct Case {
        const char* what;
        std::string_view busChip;
        sim::Faults faults;
        const char* result;
        const char* message; // none: only the red result
        bool linkOpen;
        int cancelAtFrame = -1; // "Отмена" in the progress window
    };
    const Case cases[] = {
        // A 128-byte chip under the window's 256-byte one: the upper half overwrites the lower.
        {"verify differs", "AT24C01A", {}, "FAIL  chip 1: DIFFERS", nullptr, true},
        {"no reply to the verify",
         "AT24C02",
         {.StopAnsweringAfter = 0},
         "FAIL  chip 1: LINK FAILURE",
         msg::ReceiveFailed,
         false},
        {"cancelled", "AT24C02", {}, "FAIL  chip 1: CANCELLED", nullptr, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.Messages.clear();
        Settings().Clear(); // each case from the dialog's first settings, none remembered
        TForm1& f = Start(c.busChip, c.faults);
        const std::string counter = CounterFile("42\n");
        ProductionDialog& box = Open(f);
        SetSerial(box, "0", 2, 1, "1");
        box.FromCounterFile->setChecked(true);
        box.CounterFile->setText(QString::fromStdString(counter));
        actAtFrame = c.cancelAtFrame;
        act = [](TForm1& form) {
            ASSERT_NE(form.LBar, nullptr);
            form.LBar->Button1->click();
        };
        box.WriteNext->click();
        act = {};
        EXPECT_EQ(box.LastResult->text(), QString::fromLatin1(c.result));
        EXPECT_TRUE(Red(*box.LastResult));
        EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 0   Failed: 1"));
        EXPECT_EQ(ReadFileBytes(counter), "43\n");
        if (c.message != nullptr) {
            ASSERT_EQ(prompts.Messages.size(), 1u);
            // As after Write Chip: the failure, then where it stopped (the verify's first byte).
            EXPECT_EQ(prompts.Messages[0].Text,
                      Text(c.message) + "\n" + Text(msg::TransferStoppedAt).arg("0000"));
        } else {
            EXPECT_TRUE(prompts.Messages.empty());
        }
        EXPECT_EQ(f.Link->IsOpen(), c.linkOpen);
        EXPECT_EQ(f.LBar, nullptr);
        box.reject();
        form.reset();
    }
}

// A log row not written is told after its chip; a counter file that cannot be advanced (here
// gone, a folder in its place) is told before the chip, which is not written, and ends the run.
TEST_F(ProductionDialogTest, ACounterOrLogRowNotWrittenIsToldAndACounterEndsTheRun) {
    for (const bool counterBroken : {false, true}) {
        SCOPED_TRACE(counterBroken ? "counter" : "log");
        prompts.Messages.clear();
        Settings().Clear(); // each case from the dialog's first settings, none remembered
        TForm1& f = Start();
        const std::string counter = CounterFile("7\n");
        const std::string log = Path(QStringLiteral("run.csv")).toStdString();
        std::filesystem::remove_all(log);
        ProductionDialog& box = Open(f);
        SetSerial(box, "0", 1, 0, "1");
        box.FromCounterFile->setChecked(true);
        box.CounterFile->setText(QString::fromStdString(counter));
        box.LogFile->setText(QString::fromStdString(log));
        box.WriteNext->click();
        ASSERT_TRUE(prompts.Messages.empty());
        // A folder where the file was: it can be neither appended to nor rewritten.
        const std::string& broken = counterBroken ? counter : log;
        std::filesystem::remove(broken);
        std::filesystem::create_directory(broken);
        box.WriteNext->click();
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text.section('\n', 1, 1), QString::fromStdString(broken));
        if (counterBroken) {
            EXPECT_EQ(prompts.Messages[0].Text.section('\n', 0, 0), Text(msg::CounterNotAdvanced));
            EXPECT_EQ(bridge->Chip().Memory()[0], 7); // the first chip's: nothing more was sent
            EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 1  serial 7"));
            EXPECT_EQ(box.Run(), nullptr);
            EXPECT_TRUE(box.SerialBox->isEnabled());
        } else {
            EXPECT_EQ(prompts.Messages[0].Text.section('\n', 0, 0),
                      Text(msg::LogRowNotWritten).arg(2));
            EXPECT_EQ(bridge->Chip().Memory()[0], 8); // the chip itself is written and verified
            EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 2  serial 8"));
            EXPECT_NE(box.Run(), nullptr);
            EXPECT_FALSE(box.SerialBox->isEnabled());
        }
        box.reject();
        form.reset();
        std::filesystem::remove_all(broken);
    }
}

TEST_F(ProductionDialogTest, RefusedSettingsAreToldAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(TForm1&, ProductionDialog&)> set;
        QString message;
    };
    const std::string missing = Path(QStringLiteral("missing.txt")).toStdString();
    const Case cases[] = {
        {"closed, on a port that cannot be opened",
         [](TForm1& f, ProductionDialog&) {
             f.DisconnectBridge();
             f.ComboBox1->setCurrentText(QStringLiteral("COM7"));
         },
         Text(msg::PortOpenFailed)},
        {"address not hex", [](TForm1&, ProductionDialog& box) { SetSerial(box, "1G", 4, 0, "1"); },
         Text(msg::ProductionBadAddress).arg(QStringLiteral("Serial number: Address"), "1G")},
        {"step 0", [](TForm1&, ProductionDialog& box) { SetSerial(box, "0", 4, 0, "1", "0"); },
         Text(msg::ProductionBadStep)},
        {"start not a number",
         [](TForm1&, ProductionDialog& box) { SetSerial(box, "0", 4, 0, "12a"); },
         Text(msg::ProductionBadNumber).arg(QStringLiteral("Serial number: Numbers from"), "12a")},
        {"serial past the chip",
         [](TForm1&, ProductionDialog& box) { SetSerial(box, "FE", 4, 0, "1"); },
         Text(msg::StampSerialPastChip)},
        {"bcd field too long",
         [](TForm1&, ProductionDialog& box) { SetSerial(box, "0", 11, 3, "1"); },
         Text(msg::StampSerialLength).arg(11).arg(QStringLiteral("bcd")).arg(10)},
        {"checksum inside its range",
         [](TForm1&, ProductionDialog& box) {
             box.ChecksumBox->setChecked(true);
             box.ChecksumAddress->setText(QStringLiteral("10"));
             box.ChecksumStart->setText(QStringLiteral("0"));
             box.ChecksumEnd->setText(QStringLiteral("FF"));
         },
         Text(msg::StampChecksumInsideRange)},
        {"number does not fit",
         [](TForm1&, ProductionDialog& box) { SetSerial(box, "0", 1, 0, "256"); },
         Text(msg::SerialDoesNotFit).arg(256)},
        {"counter file missing",
         [&missing](TForm1&, ProductionDialog& box) {
             SetSerial(box, "0", 4, 0, "1");
             box.FromCounterFile->setChecked(true);
             box.CounterFile->setText(QString::fromStdString(missing));
         },
         Text(msg::CounterCannotOpen)},
        // A start at or below a number the chosen log records, a failed chip's among them.
        {"a start the log records",
         [this](TForm1&, ProductionDialog& box) {
             SetSerial(box, "0", 4, 0, "1005");
             box.LogFile->setText(Path(QStringLiteral("old.csv")));
         },
         Text(msg::ProductionStartLogged).arg(1005).arg(1005)},
        {"a start below the numbers the log records",
         [this](TForm1&, ProductionDialog& box) {
             SetSerial(box, "0", 4, 0, "0x10");
             box.LogFile->setText(Path(QStringLiteral("old.csv")));
         },
         Text(msg::ProductionStartLogged).arg(16).arg(1005)},
        {"log in a missing folder",
         [this](TForm1&, ProductionDialog& box) {
             box.LogFile->setText(Path(QStringLiteral("no/such/log.csv")));
         },
         Text(msg::LogCannotOpen)},
    };
    const std::string oldLog = Path(QStringLiteral("old.csv")).toStdString();
    const std::string oldRows = std::string(LogHeader()) +
                                "\n2026-12-19T17:30:05Z,1,COM1,1004,OK,00000000,1.00\n"
                                "2026-12-19T17:30:09Z,2,COM1,1005,DIFFERS,00000000,1.00\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.Messages.clear();
        Settings().Clear(); // each case from the dialog's first settings, none remembered
        WriteFileBytes(oldLog, oldRows);
        TForm1& f = Start();
        ProductionDialog& box = Open(f);
        c.set(f, box);
        box.WriteNext->click();
        ASSERT_EQ(prompts.Messages.size(), 1u);
        // File troubles add the file's name and the reason on lines of their own.
        EXPECT_EQ(prompts.Messages[0].Text.section('\n', 0, 0), c.message);
        EXPECT_EQ(bridge->Chip().Memory(), blank);
        EXPECT_EQ(box.Run(), nullptr);
        EXPECT_TRUE(box.SerialBox->isEnabled()); // the settings can be mended
        EXPECT_TRUE(box.LastResult->text().isEmpty());
        EXPECT_EQ(ReadFileBytes(oldLog), oldRows);
        box.reject();
        form.reset();
    }
}

// A start typed past the numbers the log records is taken; the first chip gets it.
TEST_F(ProductionDialogTest, AStartPastTheLogsNumbersIsTaken) {
    const std::string log = Path(QStringLiteral("run.csv")).toStdString();
    WriteFileBytes(log, std::string(LogHeader()) + "\n2026-12-19T17:30:05Z,1,COM1,41,OK,0,1\n");
    TForm1& f = Start();
    ProductionDialog& box = Open(f);
    SetSerial(box, "0", 1, 0, "42");
    box.LogFile->setText(QString::fromStdString(log));
    box.WriteNext->click();
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 1  serial 42"));
    EXPECT_EQ(bridge->Chip().Memory()[0], 42);
}

// Counted from a start, the next number is remembered as soon as a chip's number is taken,
// before the chip is written: a program killed during the write never stamps the number again.
TEST_F(ProductionDialogTest, TheNextStartIsRememberedBeforeTheChipIsWritten) {
    TForm1& f = Start();
    ProductionDialog& box = Open(f);
    SetSerial(box, "10", 2, 0, "500");
    QVariant remembered;
    actAtFrame = 5; // within the write
    act = [&remembered](TForm1& form) {
        remembered = form.Remembered.Production().value(QStringLiteral("SerialStart"));
    };
    box.WriteNext->click();
    act = {};
    EXPECT_EQ(remembered.toString(), QStringLiteral("501"));
    EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 1  serial 500"));
}

// A page read whole from the chip is kept by the chip alone: the chip written with a stamped
// copy of another page holds it no more, so leaving the page asks first.
TEST_F(ProductionDialogTest, AWrittenChipPutsThePageItKeptAtStake) {
    TForm1& f = Start();
    f.PageControl1->setCurrentIndex(1);
    prompts.ConfirmAnswers = {true};
    f.Button1->click(); // Read Chip into page 2
    ASSERT_FALSE(f.Pages.Document(1).Modified());
    f.PageControl1->setCurrentIndex(0);
    ProductionDialog& box = Open(f);
    SetSerial(box, "10", 2, 0, "500");
    box.WriteNext->click();
    ASSERT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 1  serial 500"));
    EXPECT_TRUE(f.Pages.Document(1).Modified());
    EXPECT_FALSE(f.Pages.Document(2).Modified()) << "the blank page holds nothing";
}

// The operator puts in the next chip and presses Enter: a link closed after a failure (or by
// Disconnect) is opened again on the window's port, and the run goes on with its count.
TEST_F(ProductionDialogTest, WriteNextConnectsAClosedLinkAndTheRunGoesOn) {
    TForm1& f = Start();
    ProductionDialog& box = Open(f);
    // Low byte first: the first chip gets 500, and the second 501, which is 0x1F5 and stands as F5
    // 01 at 0x10.
    SetSerial(box, "10", 2, 0, "500");
    box.WriteNext->click();
    f.DisconnectBridge();
    ASSERT_FALSE(f.Link->IsOpen());
    box.WriteNext->click();
    EXPECT_TRUE(f.Link->IsOpen());
    EXPECT_TRUE(prompts.Messages.empty());
    // A count of 2 and serial 501 show that the closed link did not start a new run; that would
    // have begun again at chip 1.
    EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 2   Failed: 0"));
    EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 2  serial 501"));
    const std::vector<std::uint8_t>& chip = bridge->Chip().Memory();
    EXPECT_EQ(chip[0x10], 501 % 256);
    EXPECT_EQ(chip[0x11], 501 / 256);
}

// A box the main window shows while the dialog is open (the link lost as the dialog waits for
// the next chip) gives the activation back to the dialog, not to the main window under it, which
// takes no input while the dialog is up: Enter must press Write next again.
TEST_F(ProductionDialogTest, TheDialogIsActiveAgainAfterABoxOfTheMainWindow) {
    TForm1& f = Start();
    ProductionDialog& box = Open(f);
    box.activateWindow();
    // The dialog must really be active before a box appears, or its being active afterwards would
    // say nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // The fixture's scripted prompts open no windows, so the real ones are needed to move the
    // activation.
    QtPrompts real;
    for (const bool question : {false, true}) {
        // The calls below block until their box is closed, so the closing is queued beforehand and
        // runs in the event loop of the box itself. Queued after the call, it would never be
        // reached.
        QTimer::singleShot(0, [] {
            if (QWidget* shown = QApplication::activeModalWidget()) {
                // The production dialog is modal too, so the type is checked to make sure that a
                // message box is closed and not the dialog.
                if (auto* message = qobject_cast<QMessageBox*>(shown)) {
                    message->done(QMessageBox::Cancel);
                }
            }
        });
        if (question) {
            real.ConfirmCancelFirst(&f, Text(msg::UnsavedEdits), QString());
        } else {
            real.Message(&f, Text(msg::LinkLost), QString());
        }
        // For a moment after a box closes no window may be active. Waiting for any window, and
        // only then checking which one, makes a wrong one show up as a plain mismatch.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }));
        EXPECT_EQ(QApplication::activeWindow(), &box) << (question ? "question" : "message");
    }
}

TEST_F(ProductionDialogTest, ReopenedDialogStartsANewCountAndGoesOnAfterTheLastNumber) {
    TForm1& f = Start();
    ProductionDialog& box = Open(f);
    // The numbers go up by 2: 998 and 1000 are used here, which leaves 1002 for the next run.
    SetSerial(box, "20", 6, 2, "998", "2"); // ascii
    box.WriteNext->click();
    box.WriteNext->click();
    EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 2   Failed: 0"));
    box.CloseButton->click();
    EXPECT_FALSE(box.isVisible());
    // The start field has moved on by itself, so a new run from the same settings does not repeat
    // a number.
    EXPECT_EQ(box.SerialStart->text(), QStringLiteral("1002"));

    Open(f);
    EXPECT_TRUE(box.SerialBox->isEnabled());
    EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 0   Failed: 0"));
    box.WriteNext->click();
    EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 1  serial 1002"));
    const std::vector<std::uint8_t>& chip = bridge->Chip().Memory();
    // Six ASCII digits, filled up with zeros on the left: 1002 becomes 001002 in bytes 0x20 to
    // 0x25.
    EXPECT_EQ(std::string(chip.begin() + 0x20, chip.begin() + 0x26), "001002");
    EXPECT_TRUE(std::equal(chip.begin(), chip.begin() + 0x20, image.begin()));
}

// The settings come back in the next window (the program started again), and numbers counted
// from a start go on after the last one used even when the program ended with the dialog open.
TEST_F(ProductionDialogTest, SettingsAreRememberedAndTheCountGoesOnAfterARestart) {
    const QString log = Path(QStringLiteral("run.csv"));
    {
        TForm1& f = Start();
        ProductionDialog& box = Open(f);
        SetSerial(box, "20", 6, 2, "998", "2"); // ascii
        box.ChecksumBox->setChecked(true);
        box.ChecksumAddress->setText(QStringLiteral("FE"));
        // A crc16 takes two bytes, so at FE it fills the chip to its last byte, and its range may
        // run up to FD.
        box.ChecksumKindBox->setCurrentIndex(1); // crc16
        box.ChecksumStart->setText(QStringLiteral("0"));
        box.ChecksumEnd->setText(QStringLiteral("FD"));
        box.ChecksumBigEndian->setChecked(true);
        box.LogFile->setText(log);
        box.WriteNext->click();
        box.WriteNext->click();
        EXPECT_EQ(box.ChipCount->text(), QStringLiteral("Written: 2   Failed: 0"));
        // Neither Close nor Escape came before this, so the 1002 expected below cannot depend on
        // them. The references f and box end here with the window.
        form.reset(); // the program ends with the dialog open
    }
    // Start also makes a new bridge with a chip full of 0x55, so the stamp found later comes from
    // this window's write.
    TForm1& f = Start();
    ProductionDialog& box = Open(f);
    EXPECT_TRUE(box.SerialBox->isChecked());
    EXPECT_EQ(box.SerialAddress->text(), QStringLiteral("20"));
    EXPECT_EQ(box.SerialLength->value(), 6);
    EXPECT_EQ(box.SerialFormatBox->currentIndex(), 2);
    EXPECT_TRUE(box.FromStart->isChecked());
    EXPECT_EQ(box.SerialStart->text(), QStringLiteral("1002"));
    EXPECT_EQ(box.SerialStep->text(), QStringLiteral("2"));
    EXPECT_TRUE(box.ChecksumBox->isChecked());
    EXPECT_EQ(box.ChecksumAddress->text(), QStringLiteral("FE"));
    EXPECT_EQ(box.ChecksumKindBox->currentIndex(), 1);
    EXPECT_EQ(box.ChecksumEnd->text(), QStringLiteral("FD"));
    EXPECT_TRUE(box.ChecksumBigEndian->isChecked());
    EXPECT_EQ(box.LogFile->text(), log);
    box.WriteNext->click();
    EXPECT_EQ(box.LastResult->text(), QStringLiteral("OK  chip 1  serial 1002"));
    const std::vector<std::uint8_t>& chip = bridge->Chip().Memory();
    EXPECT_EQ(std::string(chip.begin() + 0x20, chip.begin() + 0x26), "001002");

    // A counter file is chosen again, and no start is remembered past its own.
    box.FromCounterFile->setChecked(true);
    box.CounterFile->setText(QString::fromStdString(CounterFile("40\n")));
    // Closed without writing, so the choice of the counter file must be remembered even though no
    // run used it.
    box.CloseButton->click();
    form.reset();
    TForm1& again = Start();
    ProductionDialog& reopened = Open(again);
    EXPECT_TRUE(reopened.FromCounterFile->isChecked());
    EXPECT_FALSE(reopened.FromStart->isChecked());
    // The write above used 1002, so the start stands at 1004. The counter file's 40 must not find
    // its way into this field.
    EXPECT_EQ(reopened.SerialStart->text(), QStringLiteral("1004"));
}

} // namespace
} // namespace kestrin::test
