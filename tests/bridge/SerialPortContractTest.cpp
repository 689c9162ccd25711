// One set of expectations for every serial port implementation: the scripted fake and the
// termios port on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <thread>

#include "FakeSerialPort.h"
#include "PtyPeer.h"
#include "VirtualClock.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

using testing::FakeDevice;
using testing::FakeLine;
using testing::FakeSerialPort;
using testing::PtyPeer;
using testing::VirtualClock;

// Both harnesses have the same members but no common base: the typed tests call them by name, so a
// member added for a test has to be added to both.
class FakeHarness {
public:
    FakeHarness() {
        // Two paths exist on this line, one of them not serial. /dev/ttyFake9 is never entered,
        // which makes it the missing one.
        line_.Devices["/dev/ttyFake0"] = FakeDevice{};
        line_.Devices["/tmp/plain-file"] = FakeDevice{.SerialLine = false};
    }
    // All ports made here share one line, which is how a second opener can find the first.
    std::unique_ptr<SerialPort> MakePort() { return std::make_unique<FakeSerialPort>(line_); }
    std::string LinePath() const { return "/dev/ttyFake0"; }
    std::string MissingPath() const { return "/dev/ttyFake9"; }
    std::string NotSerialPath() const { return "/tmp/plain-file"; }
    void PeerSend(std::span<const std::uint8_t> bytes) {
        line_.ToHost.insert(line_.ToHost.end(), bytes.begin(), bytes.end());
    }
    // The count is not needed, as there is nothing to wait for. Frames are joined into one run of
    // bytes to match what a terminal gives, and the result covers all frames the line has kept,
    // not just new ones.
    std::vector<std::uint8_t> PeerReceive(std::size_t) const {
        std::vector<std::uint8_t> all;
        for (const auto& frame : line_.Frames()) {
            all.insert(all.end(), frame.begin(), frame.end());
        }
        return all;
    }
    void HangUp() { line_.HungUp = true; }

private:
    // Must stay above line_, which is built with a reference to it; members are initialised in the
    // order they are declared.
    VirtualClock clock_;
    FakeLine line_{clock_};
};

class PtyHarness {
public:
    PtyHarness() {
        // The process id keeps runs going on at the same time from removing each other's file.
        notSerial_ = std::filesystem::temp_directory_path() /
                     ("kestrin-plain-" + std::to_string(::getpid()));
        std::ofstream(notSerial_) << "not a serial line";
    }
    ~PtyHarness() { std::filesystem::remove(notSerial_); }
    std::unique_ptr<SerialPort> MakePort() { return std::make_unique<PosixSerialPort>(); }
    std::string LinePath() const { return peer_.Path(); }
    std::string MissingPath() const { return "/dev/pts/kestrin-missing"; }
    std::string NotSerialPath() const { return notSerial_.string(); }
    void PeerSend(std::span<const std::uint8_t> bytes) { peer_.Send(bytes); }
    std::vector<std::uint8_t> PeerReceive(std::size_t count) { return peer_.Receive(count); }
    void HangUp() { peer_.HangUp(); }

private:
    PtyPeer peer_;
    std::filesystem::path notSerial_;
};

// The bytes that arrived, once count of them have (or what came within a generous wait).
std::vector<std::uint8_t> ReadArrived(SerialPort& port, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // A terminal may hand over the bytes in pieces, so reading goes on until there are enough. A
    // read of 0 bytes just means trying again, while a failed read ends the loop with what has
    // come so far. The deadline is in real time for the fake too.
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
        port.WaitForInput(std::chrono::milliseconds(1));
        std::vector<std::uint8_t> chunk(1024);
        const std::optional<std::size_t> got = port.Read(chunk);
        if (!got) {
            break;
        }
        // Only the first *got bytes of the chunk were filled by the read.
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(*got));
    }
    return bytes;
}

// Waits until input has arrived and then a little longer, so that all of it is waiting.
bool InputWaiting(SerialPort& port) {
    // Gives up after 2000 polls of up to a millisecond each, about two seconds on a line that
    // stays silent.
    for (int poll = 0; poll < 2000; ++poll) {
        if (port.WaitForInput(std::chrono::milliseconds(1))) {
            // The first byte may arrive ahead of the others; the pause lets the rest catch up, so
            // that a single read or purge meets all of them.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        }
    }
    return false;
}

// Raw and without flow control, so that bytes which mean something to a terminal pass as plain
// data.
const LineSettings BridgeLine{.BaudRate = 115200,
                              .DataBits = 8,
                              .ParityMode = Parity::None,
                              .StopBits = 2,
                              .HardwareFlowControl = false,
                              .SoftwareFlowControl = false,
                              .Raw = true};

// The base depends on the template parameter, which is why the tests reach its members through
// this->.
template <typename Harness> class SerialPortContract : public ::testing::Test {
protected:
    // Opens the line and applies the bridge's settings.
    std::unique_ptr<SerialPort> OpenLine() {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        std::unique_ptr<SerialPort> port = harness.MakePort();
        LineSettings settings;
        EXPECT_TRUE(port->Open(harness.LinePath()));
        EXPECT_TRUE(port->GetSettings(settings));
        EXPECT_TRUE(port->SetSettings(BridgeLine));
        return port;
    }

    // Each test gets a fresh harness and so a fresh line. It outlives the ports, which are locals
    // of the test body.
    Harness harness;
};

using Harnesses = ::testing::Types<FakeHarness, PtyHarness>;
// Puts Fake or Pty in the test names in place of the type's index.
class HarnessNames {
public:
    template <typename T> static std::string GetName(int) {
        return std::is_same_v<T, FakeHarness> ? "Fake" : "Pty";
    }
};
TYPED_TEST_SUITE(SerialPortContract, Harnesses, HarnessNames);

TYPED_TEST(SerialPortContract, MissingDeviceDoesNotOpen) {
    std::unique_ptr<SerialPort> port = this->harness.MakePort();
    EXPECT_FALSE(port->Open(this->harness.MissingPath()));
    EXPECT_FALSE(port->IsOpen());
}

TYPED_TEST(SerialPortContract, SecondOpenerIsRefusedUntilTheFirstCloses) {
    std::unique_ptr<SerialPort> first = this->harness.MakePort();
    std::unique_ptr<SerialPort> second = this->harness.MakePort();
    ASSERT_TRUE(first->Open(this->harness.LinePath()));
    // Both ports belong to one process, so the refusal cannot depend on the opener being a
    // different process.
    EXPECT_FALSE(second->Open(this->harness.LinePath()));
    EXPECT_FALSE(second->IsOpen());
    first->Close();
    EXPECT_FALSE(first->IsOpen());
    EXPECT_TRUE(second->Open(this->harness.LinePath()));
}

TYPED_TEST(SerialPortContract, NonSerialDeviceHasNoSettings) {
    std::unique_ptr<SerialPort> port = this->harness.MakePort();
    // Opening succeeds and only the settings fail, so a caller can tell a wrong kind of file from
    // one that cannot be opened.
    ASSERT_TRUE(port->Open(this->harness.NotSerialPath()));
    LineSettings settings;
    EXPECT_FALSE(port->GetSettings(settings));
}

TYPED_TEST(SerialPortContract, AppliedSettingsReadBack) {
    std::unique_ptr<SerialPort> port = this->OpenLine();
    LineSettings settings;
    ASSERT_TRUE(port->GetSettings(settings));
    EXPECT_EQ(settings, BridgeLine);
}

TYPED_TEST(SerialPortContract, AllByteValuesCrossBothWays) {
    std::unique_ptr<SerialPort> port = this->OpenLine();
    // Every value from 0 to 255 once, so a byte that is translated, swallowed or taken as a
    // control character shows up in either direction.
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);

    ASSERT_TRUE(port->Write(all));
    port->Drain();
    EXPECT_EQ(this->harness.PeerReceive(all.size()), all);

    this->harness.PeerSend(all);
    EXPECT_EQ(ReadArrived(*port, all.size()), all);
}

TYPED_TEST(SerialPortContract, WaitingBytesAreTakenInOneRead) {
    std::unique_ptr<SerialPort> port = this->OpenLine();
    std::vector<std::uint8_t> buffer(1024);
    EXPECT_EQ(port->Read(buffer), 0u); // nothing waiting is not a failure
    // XON, XOFF and carriage return: software flow control would swallow the first two, and a
    // cooked terminal would turn the last into a newline.
    const std::vector<std::uint8_t> three = {0x11, 0x13, 0x0D};
    this->harness.PeerSend(three);
    ASSERT_TRUE(InputWaiting(*port));
    ASSERT_EQ(port->Read(buffer), three.size());
    EXPECT_TRUE(std::equal(three.begin(), three.end(), buffer.begin()));
    EXPECT_EQ(port->Read(buffer), 0u);
}

TYPED_TEST(SerialPortContract, ReadTakesNoMoreThanItsBuffer) {
    std::unique_ptr<SerialPort> port = this->OpenLine();
    const std::vector<std::uint8_t> five = {1, 2, 3, 4, 5};
    this->harness.PeerSend(five);
    ASSERT_TRUE(InputWaiting(*port));
    // Smaller than the five bytes waiting: 1 and 2 fit, and 3, 4 and 5 must stay on the line in
    // order for the next read.
    std::vector<std::uint8_t> buffer(2);
    ASSERT_EQ(port->Read(buffer), 2u);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(ReadArrived(*port, 3), (std::vector<std::uint8_t>{3, 4, 5}));
}

TYPED_TEST(SerialPortContract, PurgeDiscardsWaitingInput) {
    std::unique_ptr<SerialPort> port = this->OpenLine();
    const std::vector<std::uint8_t> stale = {1, 2, 3};
    this->harness.PeerSend(stale);
    // Without this wait the bytes could arrive after the purge and be read as fresh input.
    ASSERT_TRUE(InputWaiting(*port));
    port->Purge();
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(port->Read(buffer), 0u);
}

TYPED_TEST(SerialPortContract, HangUpFailsWritesAndReads) {
    std::unique_ptr<SerialPort> port = this->OpenLine();
    this->harness.HangUp();
    const std::vector<std::uint8_t> frame = {0x20};
    EXPECT_FALSE(port->Write(frame));
    std::vector<std::uint8_t> buffer(16);
    // Checks that the read failed, not that it was empty: a result of 0 bytes would count as true
    // here and fail the test.
    EXPECT_FALSE(port->Read(buffer));
}

TYPED_TEST(SerialPortContract, ClosedPortDoesNothing) {
    std::unique_ptr<SerialPort> port = this->harness.MakePort();
    const std::vector<std::uint8_t> frame = {0x20};
    LineSettings settings;
    EXPECT_FALSE(port->Write(frame));
    EXPECT_FALSE(port->GetSettings(settings));
    EXPECT_FALSE(port->WaitForInput(std::chrono::milliseconds(1)));
    std::vector<std::uint8_t> buffer(16);
    EXPECT_FALSE(port->Read(buffer));
    // Closing a port that was never opened is allowed and leaves it closed.
    port->Close();
    EXPECT_FALSE(port->IsOpen());
}

} // namespace
} // namespace kestrin
