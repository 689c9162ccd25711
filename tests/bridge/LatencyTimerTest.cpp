#include "bridge/LatencyTimer.h"

#include "bridge/BridgeLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PtyPeer.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// A fake /dev and /sys: dev/ttyUSB0 with a by-id link to it, and the adapter's timer file.
class FakeTree : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("kestrin-latency-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "dev/serial/by-id");
        std::ofstream(root_ / "dev/ttyUSB0").put('\0');
        std::ofstream(root_ / "dev/ttyS0").put('\0');
        fs::create_symlink("../../ttyUSB0", ById());
    }
    void TearDown() override { fs::remove_all(root_); }

    void WriteTimer(const std::string& text) {
        fs::create_directories(TimerFile().parent_path());
        std::ofstream(TimerFile()) << text;
    }
    fs::path ById() const { return root_ / "dev/serial/by-id/usb-Maker_Adapter_A1-if00-port0"; }
    fs::path TimerFile() const { return root_ / "sys/class/tty/ttyUSB0/device/latency_timer"; }
    fs::path Sys() const { return root_ / "sys"; }

    fs::path root_;
};

TEST_F(FakeTree, ReadsTheTimerOfTheDeviceBehindAByIdName) {
    struct Case {
        const char* text;
        std::optional<int> timer;
        std::optional<int> slow;
    };
    const Case cases[] = {
        {"16\n", 16, 16},
        {"2", 2, 2},
        {"1\n", 1, std::nullopt},
        {"0\n", 0, std::nullopt},
        {"fast\n", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        WriteTimer(c.text);
        const std::optional<LatencyTimer> timer = AdapterLatencyTimer(ById().string(), Sys());
        ASSERT_EQ(timer.has_value(), c.timer.has_value()) << c.text;
        if (timer) {
            EXPECT_EQ(timer->Milliseconds, *c.timer) << c.text;
            EXPECT_EQ(timer->SettingFile, TimerFile());
        }
        const std::optional<LatencyTimer> slow = SlowLatencyTimer(ById().string(), Sys());
        EXPECT_EQ(slow ? std::optional<int>(slow->Milliseconds) : std::nullopt, c.slow) << c.text;
    }
}

TEST_F(FakeTree, NoTimerWhereTheDeviceHasNone) {
    WriteTimer("16\n");
    EXPECT_EQ(AdapterLatencyTimer((root_ / "dev/ttyS0").string(), Sys()), std::nullopt);
    EXPECT_EQ(AdapterLatencyTimer((root_ / "dev/missing").string(), Sys()), std::nullopt);
}

TEST_F(FakeTree, CommandLowersTheTimerToOneMillisecond) {
    WriteTimer("16\n");
    const std::optional<LatencyTimer> timer = SlowLatencyTimer(ById().string(), Sys());
    ASSERT_TRUE(timer);
    EXPECT_EQ(LowerLatencyCommand(*timer), "echo 1 | sudo tee " + TimerFile().string());
}

// A pseudo-terminal has no low-latency mode to give: the request is refused, not an error.
TEST(LowLatency, PseudoTerminalRefusesAndStaysUsable) {
    testing::PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(peer.Path()));
    EXPECT_FALSE(port.RequestLowLatency());
    const std::uint8_t byte[] = {0x5A};
    EXPECT_TRUE(port.Write(byte));
    EXPECT_EQ(peer.Receive(1), std::vector<std::uint8_t>{0x5A});
}

// How long a read waits for the line to stay quiet after its last reply: the adapter's latency
// timer where there is one, 16 ms for any other USB adapter, none for a plain UART; each with the
// bridge's turnaround on top.
TEST_F(FakeTree, QuietAfterAReadCoversTheAdaptersLatency) {
    // A USB device's tty without a timer file (as an ACM modem has), and a plain UART.
    fs::create_directories(root_ / "sys/devices/pci0000:00/usb1/1-2/1-2:1.0");
    fs::create_directories(root_ / "sys/devices/platform/serial8250");
    fs::create_directories(root_ / "sys/class/tty/ttyS0");
    fs::create_symlink(root_ / "sys/devices/platform/serial8250",
                       root_ / "sys/class/tty/ttyS0/device");
    struct Case {
        const char* what;
        std::optional<std::string> timer; // ttyUSB0's timer file; none: it sits on a USB bus
        fs::path port;
        Clock::Duration quiet;
    };
    using std::chrono::milliseconds;
    const std::vector<Case> cases = {
        {"timer of 16 ms", "16\n", ById(), milliseconds(16) + ReadQuietMargin},
        {"timer lowered to 1 ms", "1\n", ById(), milliseconds(1) + ReadQuietMargin},
        {"USB adapter without a timer", std::nullopt, ById(), UsbAdapterLatency + ReadQuietMargin},
        {"plain UART", std::nullopt, root_ / "dev/ttyS0", ReadQuietMargin},
        {"no such device", std::nullopt, root_ / "dev/ttyS9", ReadQuietMargin},
    };
    for (const Case& c : cases) {
        fs::remove_all(root_ / "sys/class/tty/ttyUSB0");
        fs::create_directories(root_ / "sys/class/tty/ttyUSB0");
        if (c.timer) {
            WriteTimer(*c.timer);
        } else {
            fs::create_symlink(root_ / "sys/devices/pci0000:00/usb1/1-2/1-2:1.0",
                               root_ / "sys/class/tty/ttyUSB0/device");
        }
        EXPECT_EQ(ReadQuietTimeFor(c.port.string(), Sys()), c.quiet) << c.what;
    }
}

} // namespace
} // namespace kestrin
