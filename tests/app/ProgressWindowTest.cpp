// The progress window's line below the bar: its wording in each language, its time left from
// the rate so far in virtual time, and how often it changes.
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>

#include "Language.h"
#include "Unit2.h"
#include "VirtualClock.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;
using kestrin::testing::VirtualClock;

// Russian groups digits with a no-break space.
const QString Ru12288 = QStringLiteral("12\u00A0288");
const QString Ru65536 = QStringLiteral("65\u00A0536");

TEST(ProgressLine, WordsBytesAndTimeLeftInTheWindowsLanguage) {
    EXPECT_EQ(ProgressLineText(12288, 65536, 21), Ru12288 + QString::fromUtf8(" из ") + Ru65536 +
                                                      QString::fromUtf8(" байт · осталось 0:21"));
    EXPECT_EQ(ProgressLineText(0, 256, std::nullopt), QString::fromUtf8("0 из 256 байт"));
    QTranslator english;
    ASSERT_TRUE(
        InstallLanguage(english, Language::English, {QStringLiteral(KESTRIN_BINARY_DIR "/app")}));
    EXPECT_EQ(ProgressLineText(12288, 65536, 21),
              QStringLiteral("12,288 of 65,536 bytes · 0:21 left"));
    EXPECT_EQ(ProgressLineText(262144, 262144, 0),
              QStringLiteral("262,144 of 262,144 bytes · 0:00 left"));
    EXPECT_EQ(ProgressLineText(0, 256, std::nullopt), QStringLiteral("0 of 256 bytes"));
    EXPECT_EQ(ProgressLineText(100, 65536, 754),
              QStringLiteral("100 of 65,536 bytes · 12:34 left"));
    QCoreApplication::removeTranslator(&english);
}

class ProgressWindow : public ::testing::Test {
protected:
    QString Line() const { return bar.Label1->text(); }

    VirtualClock clock;
    TLBar bar{true, clock};
};

TEST_F(ProgressWindow, TimeLeftFollowsTheRateOfThePhaseSoFar) {
    clock.Advance(10s); // before the phase: not counted
    bar.BeginPhase(QStringLiteral("Read Chip"), 65536);
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("Read Chip"));
    EXPECT_EQ(Line(), QString::fromUtf8("0 из ") + Ru65536 + QString::fromUtf8(" байт"));
    clock.Advance(5s);
    bar.SetBytesDone(12288); // 2457.6 bytes a second, 53248 to go: 21.7 s
    EXPECT_EQ(Line(), Ru12288 + QString::fromUtf8(" из ") + Ru65536 +
                          QString::fromUtf8(" байт · осталось 0:22"));
    // A new phase measures its own rate.
    bar.BeginPhase(QStringLiteral("Verify"), 1000);
    clock.Advance(1s);
    bar.SetBytesDone(10); // 10 a second: 99 s
    EXPECT_EQ(Line(), QString::fromUtf8("10 из 1") + QChar(0x00A0) +
                          QString::fromUtf8("000 байт · осталось 1:39"));
}

TEST_F(ProgressWindow, LineChangesAtMostFourTimesASecond) {
    bar.BeginPhase(QStringLiteral("Read Chip"), 1000);
    const QString first = Line();
    clock.Advance(100ms);
    bar.SetBytesDone(1);
    EXPECT_EQ(Line(), first);
    clock.Advance(149ms);
    bar.SetBytesDone(2);
    EXPECT_EQ(Line(), first);
    clock.Advance(1ms); // 250 ms since the line last changed
    bar.SetBytesDone(3);
    EXPECT_TRUE(Line().startsWith(QString::fromUtf8("3 из"))) << Line().toStdString();
    int changes = 0;
    QString last = Line();
    for (int done = 4; done < 404; ++done) { // 400 bytes over one second
        clock.Advance(2500us);
        bar.SetBytesDone(done);
        if (Line() != last) {
            ++changes;
            last = Line();
        }
    }
    EXPECT_EQ(changes, 4);
}

TEST(ProgressWindowLayout, LineSitsBetweenTheBarAndCancel) {
    const TLBar bar(true);
    EXPECT_GE(bar.Label1->geometry().top(), bar.ProgressBar1->geometry().bottom());
    EXPECT_GE(bar.Button1->geometry().top(), bar.Label1->geometry().bottom());
    EXPECT_TRUE(bar.rect().contains(bar.Button1->geometry()));
    const TLBar plain;
    EXPECT_EQ(plain.Label1, nullptr);
}

} // namespace
} // namespace kestrin::test
