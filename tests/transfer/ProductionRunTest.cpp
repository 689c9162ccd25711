// A production run: its start and each refusal of it, rounds on one station over the in-memory
// bridge (what the chip holds, the report, the log row, the counter file after a verified, a
// failed and a refused chip), the log's rows, quoting and rows cut short, and rounds on two and
// four simulators on pseudo-terminals at once, one of them failing.
#include "production/ProductionRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DataSheets.h"
#include "FakeI2cAdapter.h"
#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "PageImages.h"
#include "PtySimulator.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "bridge/BridgeBus.h"
#include "bridge/PosixSerialPort.h"
#include "files/FileIo.h"
#include "i2c/LinuxI2cBus.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

// The AT24C02: 256 bytes, pages of 8. The serial in bytes 0x10 to 0x13, the CRC-32 of all bytes
// before it in the last four.
const ChipParams Chip = FindChip("AT24C02")->Chip;
// The serial lies inside the range the CRC-32 covers, so it has to be in place before the sum is
// taken. That range is inclusive, 252 bytes, and stops right before the checksum's own first byte.
const Stamps SerialAndCrc{SerialStamp{0x10, 4, SerialFormat::LittleEndian},
                          ChecksumStamp{0xFC, ChecksumKind::Crc32, {0, 0xFB}, false}};

// Tests call this repeatedly and compare the results, so they rely on the fixed seed giving the
// same bytes each time.
std::vector<std::uint8_t> Image() {
    return RandomImage(2026, Chip.ChipSize);
}

// The image as a chip with the number should receive it, stamped by hand.
std::vector<std::uint8_t> Stamped(std::uint32_t serial) {
    // Serial 500 is 0x1F4, so bytes 0x10 to 0x13 become F4 01 00 00. The bytes are placed here
    // without the run's stamping code, so that a mistake there shows as a difference.
    std::vector<std::uint8_t> image = Image();
    for (int i = 0; i < 4; ++i) {
        image[static_cast<std::size_t>(0x10 + i)] = static_cast<std::uint8_t>(serial >> (8 * i));
    }
    // Taken after the serial is in place and over the bytes before 0xFC, so two serials give two
    // different images in both fields.
    const std::uint32_t crc = Crc32Of(std::span<const std::uint8_t>(image).first(0xFC));
    for (int i = 0; i < 4; ++i) {
        image[static_cast<std::size_t>(0xFC + i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return image;
}

// A page write with a verify. The numbers are not set here: a test with a serial stamp wraps the
// result in FromCounter or FromStart.
ProductionSettings SettingsWithLog(const std::string& logFile, Stamps stamps = SerialAndCrc) {
    ProductionSettings settings;
    settings.Stamp = stamps;
    settings.Job = JobOf(JobKind::Write, WriteMode::Page, true);
    settings.LogFile = logFile;
    return settings;
}

// The settings with their numbers from a counter file, or counted from a start.
ProductionSettings FromCounter(ProductionSettings settings, const std::string& counter) {
    settings.Serials.CounterFile = counter;
    return settings;
}

// Leaves the counter file unset, so the numbers are counted by the run alone and no file is
// touched for them.
ProductionSettings FromStart(ProductionSettings settings, std::uint64_t start) {
    settings.Serials.Start = start;
    return settings;
}

// The run of the settings, which starts.
std::unique_ptr<ProductionRun> Started(ProductionSettings settings, Clock& clock) {
    // A refusal is recorded as a failure without ending the test, and the pointer returned is then
    // null. Callers have to check it before they use the run.
    ProductionStart start = ProductionRun::Start(Chip, Image(), std::move(settings), clock);
    EXPECT_FALSE(start.Refused) << static_cast<int>(start.Refused.Kind) << " "
                                << start.Refused.Detail;
    return std::move(start.Run);
}

// The lines of a file, without their line breaks.
std::vector<std::string> LinesOf(const std::string& fileName) {
    // Breaks of LF and CR LF give the same lines. A break at the end of the file adds no empty
    // line, and a last line without a break is still returned, so a row cut short can be seen.
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(fileName));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Splits at every comma and knows nothing of quotes, so it suits only rows whose port needs no
// quoting.
std::vector<std::string> FieldsOf(const std::string& row) {
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    // getline gives no field after a final comma, so the empty one is added by hand: "a,b," has
    // three fields, the last one empty.
    if (!row.empty() && row.back() == ',') {
        fields.emplace_back();
    }
    return fields;
}

std::string Hex8(std::uint32_t value) {
    // Eight digits and the terminating zero. Small values are padded in front: 0xABCD gives
    // 0000ABCD.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// The row is compared as text, so this has to round as the log does: 12.3456 becomes 12.35.
std::string TwoDecimals(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// The log row of a chip, field by field, against its report.
void ExpectRowOf(const std::string& row, const ChipReport& chip, const std::string& what) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. Seven fields are
    // expected, which a port with a comma in it would break.
    const std::vector<std::string> f = FieldsOf(row);
    ASSERT_EQ(f.size(), 7u) << what << ": " << row;
    // The shape is checked apart from the report. Comparing the two alone would pass if both held
    // the same badly formed time.
    EXPECT_TRUE(std::regex_match(f[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << what << ": " << f[0];
    EXPECT_EQ(f[0], chip.Time) << what;
    EXPECT_EQ(f[1], std::to_string(chip.ChipNumber)) << what;
    EXPECT_EQ(f[2], chip.Port) << what;
    // A chip without a serial leaves the field empty, but the field and its commas stay.
    EXPECT_EQ(f[3], chip.Serial ? std::to_string(*chip.Serial) : "") << what;
    EXPECT_EQ(f[4], ResultWord(chip.Result)) << what;
    // Nothing was written without a bridge: no CRC-32 to give.
    EXPECT_EQ(f[5], chip.Result == ChipResult::NoBridge ? "" : Hex8(chip.Crc32)) << what;
    EXPECT_TRUE(std::regex_match(f[6], std::regex(R"(\d+\.\d\d)"))) << what << ": " << f[6];
    EXPECT_EQ(f[6], TwoDecimals(chip.Seconds)) << what;
}

// Now in UTC, as the log writes it.
std::string UtcNow() {
    // The fields have fixed widths and run from year to second, so comparing two of these strings
    // as text compares the times. The first test uses that to place a chip's time between two
    // calls.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The same inode before and after a round shows that the file was rewritten in place, not replaced
// by a new file under its name. A failed stat is recorded and gives 0.
ino_t InodeOf(const std::string& fileName) {
    struct stat st {};
    EXPECT_EQ(::stat(fileName.c_str(), &st), 0) << fileName;
    return st.st_ino;
}

// A bridge in memory on a clock of the test's, and a link to it, connected.
struct MemoryStation {
    // writeCycle: the chip's own instead of the data sheet's, and each byte taken once it has
    // crossed the wire.
    MemoryStation(VirtualClock& clock, std::string port, sim::Faults faults = {},
                  std::optional<std::chrono::microseconds> writeCycle = std::nullopt)
        : line(clock), bridge(line, Chip, faults, writeCycle, port),
          link(std::make_unique<FakeSerialPort>(line), clock), name(std::move(port)) {
        // Setting a write cycle also turns on the timing of bytes on the wire. Without one, the
        // bridge is left as it was built.
        if (writeCycle) {
            bridge.TimeBytesOnWire();
        }
        EXPECT_EQ(link.ConnectBridge(name), ConnectResult::Connected);
        clock.Advance(std::chrono::milliseconds(1)); // the set-up frame has left the wire
        // An FF chip makes untouched bytes recognisable after a round: a test can tell that
        // nothing was written, or that a range write stayed inside its range.
        bridge.Chip().Load(std::vector<std::uint8_t>(256, 0xFF));
        // The set-up traffic is dropped, so that line.Frames() afterwards holds only what a run
        // sent. Tests that expect nothing to be sent check that it is empty.
        line.Events.clear();
    }
    // The station points at this object's bus and does not own it, so the MemoryStation has to
    // outlive it and stay at its address. Tests that need several hold them by unique_ptr, which
    // keeps the addresses when the vector grows.
    Station AsStation() { return Station{name, &bus, {}}; }

    // The order of these members matters, as they are built from top to bottom: the line before
    // the bridge and the link that use it, the link before its bus. The name is last because it
    // moves the constructor's port, which the bridge has to receive first.
    FakeLine line;
    InMemoryBridge bridge;
    BridgeLink link;
    BridgeBus bus{link, StrictReadAhead};
    std::string name;
};

// The time zone of the process set for the life of the object, so that a time written in local
// time shows.
class TimeZone {
public:
    // The old value is copied because the pointer from getenv may not hold after setenv. The
    // variable belongs to the whole process, and tzset makes the C library take up the change.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A variable that was not set before is removed again and not set to an empty text, because
    // the two do not mean the same to the C library.
    ~TimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore the zone a second time, at the end of its own life.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(ProductionRun, OneStationGetsTheStampedImageAndIsLoggedAndCounted) {
    // Nine hours ahead of UTC. A chip's time written in local time would fall outside the UTC
    // times taken before and after the round.
    const TimeZone faraway("JST-9");
    TempFolder folder;
    const std::string counter = folder.File("counter");
    const std::string log = folder.File("run.csv");
    WriteFileBytes(counter, "500\n");
    VirtualClock clock;
    MemoryStation a(clock, "/dev/ttyS0");
    const auto run = Started(FromCounter(SettingsWithLog(log), counter), clock);
    ASSERT_TRUE(run);
    // Starting the run already creates the log with its header, before any chip is tried.
    EXPECT_EQ(LinesOf(log), std::vector<std::string>{std::string(LogHeader())});
    EXPECT_EQ(LogHeader(), "time,chip,port,serial,result,crc32,seconds");

    // Both rounds use the same station and chip, so the second one writes over the image that
    // carries serial 500.
    for (const std::uint32_t serial : {500u, 501u}) {
        const std::string what = "serial " + std::to_string(serial);
        Station stations[] = {a.AsStation()};
        const std::string before = UtcNow();
        // The number is taken, the counter file on the disk, before the first frame goes.
        bool takenFirst = false;
        const std::size_t framesBefore = a.line.Frames().size();
        // The callback runs inside Round. For serial 500 it has to find 501 in the file while the
        // frame count is still the one taken before the round, so that a program killed during the
        // write cannot give 500 out again.
        const RoundOutcome round = run->Round(stations, [&] {
            takenFirst = a.line.Frames().size() == framesBefore &&
                         ReadFileBytes(counter) == std::to_string(serial + 1) + "\n";
        });
        const std::string after = UtcNow();
        EXPECT_TRUE(takenFirst) << what;
        ASSERT_FALSE(round.Refused) << what;
        ASSERT_EQ(round.Chips.size(), 1u) << what;
        const ChipReport& chip = round.Chips[0];
        EXPECT_EQ(chip.Result, ChipResult::Verified) << what;
        EXPECT_TRUE(chip.Ok()) << what;
        // Chips are counted from 1 whatever the serials are: 500 is chip 1 and 501 is chip 2.
        EXPECT_EQ(chip.ChipNumber, static_cast<std::int32_t>(serial - 499)) << what;
        EXPECT_EQ(chip.Port, "/dev/ttyS0") << what;
        EXPECT_EQ(chip.Serial, serial) << what;
        EXPECT_EQ(chip.Job.Result, TransferResult::Done) << what;
        EXPECT_TRUE(chip.Job.Checked) << what;
        EXPECT_EQ(a.bridge.Chip().Memory(), Stamped(serial)) << what;
        EXPECT_EQ(chip.Crc32, Crc32Of(Stamped(serial))) << what;
        EXPECT_GT(chip.Seconds, 0.0) << what; // the write's pauses on the run's clock
        EXPECT_GE(chip.Time, before) << what;
        EXPECT_LE(chip.Time, after) << what;
        EXPECT_TRUE(chip.LogStatus.Ok()) << what;
        EXPECT_EQ(ReadFileBytes(counter), std::to_string(serial + 1) + "\n") << what;
        const std::vector<std::string> lines = LinesOf(log);
        // The header and one row for each chip so far: two lines after serial 500, three after
        // 501.
        ASSERT_EQ(lines.size(), serial - 498u) << what;
        EXPECT_EQ(lines[0], LogHeader());
        ExpectRowOf(lines.back(), chip, what);
        EXPECT_EQ(FieldsOf(lines.back())[4], "OK") << what;
    }
    EXPECT_EQ(run->ChipsTried(), 2);
    EXPECT_EQ(run->ChipsOk(), 2);
    EXPECT_EQ(run->ChipsFailed(), 0);
    EXPECT_EQ(run->NumbersOk(), (std::vector<std::uint64_t>{500, 501}));
    EXPECT_TRUE(run->NumbersFailed().empty());
}

// Each way a chip fails: it keeps its number (the counter file, rewritten in place, already holds
// the next one), the log row says why, and the next chip gets the next number: a gap, never a
// repeat. A station without a bridge takes no number.
TEST(ProductionRun, AFailedChipKeepsItsNumberAndTheNextChipGetsTheNext) {
    // What goes wrong with the first chip. The faults in the simulated bridge are set before it is
    // built, the cancel and the missing bus on the station afterwards.
    enum class Failure {
        None,
        ReplyMissingInVerify,
        HangUpInWrite,
        ChipTooSlow,
        Cancelled,
        NoBridge
    };
    const struct {
        const char* what;
        Failure failure;
        ChipResult result;
        const char* word;
        // HangUpInWrite and ReplyMissingInVerify give the same result and log word, so the phase
        // is what tells them apart.
        std::optional<JobPhase> phase; // where the job ended; none: not asked
    } cases[] = {
        {"verified", Failure::None, ChipResult::Verified, "OK", JobPhase::Verify},
        {"no reply in the verify", Failure::ReplyMissingInVerify, ChipResult::LinkFailure,
         "LINK FAILURE", JobPhase::Verify},
        {"hang-up in the write", Failure::HangUpInWrite, ChipResult::LinkFailure, "LINK FAILURE",
         JobPhase::Write},
        {"pages lost in a write cycle longer than the pause", Failure::ChipTooSlow,
         ChipResult::Differs, "DIFFERS", JobPhase::Verify},
        {"cancelled", Failure::Cancelled, ChipResult::Cancelled, "CANCELLED", std::nullopt},
        {"no bridge", Failure::NoBridge, ChipResult::NoBridge, "NO BRIDGE", std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string counter = folder.File("counter");
        const std::string log = folder.File("run.csv");
        WriteFileBytes(counter, "500\n");
        const ino_t inode = InodeOf(counter);
        VirtualClock clock;
        sim::Faults faults;
        if (c.failure == Failure::ReplyMissingInVerify) {
            faults.StopAnsweringAfter = 100; // the write reads nothing: byte 100 of the verify
        }
        if (c.failure == Failure::HangUpInWrite) {
            // A page of eight bytes takes twelve frames. After the set-up frame, four pages end at
            // frame 49 and the fifth runs from 50 to 61, so the line drops inside it.
            faults.HangUpAfter = 60; // frames, the set-up frame counted: in the fifth page
        }
        // Twice the delay PageDelay gives for this chip: it is still busy when the next page comes
        // and loses it. No transfer error results, and the loss shows only when the verify
        // compares the bytes.
        MemoryStation a(clock, "/dev/ttyS0", faults,
                        c.failure == Failure::ChipTooSlow
                            ? std::optional(std::chrono::microseconds(PageDelay(Chip)) * 2)
                            : std::nullopt);
        MemoryStation b(clock, "/dev/ttyS1");
        const auto run = Started(FromCounter(SettingsWithLog(log), counter), clock);
        ASSERT_TRUE(run) << c.what;

        // The request is made before the round, so the job finds it from the start. The flag
        // reaches the station only in the cancelled case.
        CancelFlag cancel;
        cancel.Request();
        Station first = a.AsStation();
        if (c.failure == Failure::Cancelled) {
            first.Events.Cancel = &cancel;
        }
        if (c.failure == Failure::NoBridge) {
            // A station without a bus stands for a missing bridge. It still gets a report and a
            // log row, but nothing is sent and no number is used.
            first.Bus = nullptr;
        }
        Station stations[] = {first};
        const RoundOutcome round = run->Round(stations);
        ASSERT_FALSE(round.Refused) << c.what;
        ASSERT_EQ(round.Chips.size(), 1u) << c.what;
        const ChipReport& chip = round.Chips[0];
        EXPECT_EQ(chip.Result, c.result) << c.what;
        EXPECT_EQ(chip.Ok(), c.failure == Failure::None) << c.what;
        EXPECT_EQ(chip.ChipNumber, 1) << c.what;
        if (c.failure == Failure::NoBridge) {
            EXPECT_TRUE(a.line.Frames().empty()) << c.what;
        } else {
            // The report gives the number and the CRC-32 of the image meant for the chip even when
            // the write did not finish.
            EXPECT_EQ(chip.Serial, 500u) << c.what;
            EXPECT_EQ(chip.Crc32, Crc32Of(Stamped(500))) << c.what;
        }
        if (c.phase) {
            EXPECT_EQ(chip.Job.Phase, *c.phase) << c.what;
        }
        if (c.failure == Failure::ChipTooSlow) {
            // The failure is told by the list of differing bytes, so a chip reported as differing
            // must not come with an empty list.
            EXPECT_FALSE(chip.Job.Differences.empty()) << c.what;
        }
        std::vector<std::string> lines = LinesOf(log);
        ASSERT_EQ(lines.size(), 2u) << c.what;
        ExpectRowOf(lines[1], chip, c.what);
        EXPECT_EQ(FieldsOf(lines[1])[4], c.word) << c.what;
        EXPECT_EQ(run->ChipsTried(), 1) << c.what;
        EXPECT_EQ(run->ChipsFailed(), c.failure == Failure::None ? 0 : 1) << c.what;
        // Chip numbers and serials advance apart from each other. Without a bridge the chip still
        // counts as chip 1 and as failed, but the counter stays at 500. In the other cases 500 is
        // spent and the file holds 501.
        const bool numbered = c.failure != Failure::NoBridge;
        const std::uint32_t next = numbered ? 501 : 500;
        EXPECT_EQ(ReadFileBytes(counter), std::to_string(next) + "\n") << c.what;
        EXPECT_EQ(InodeOf(counter), inode) << c.what << ": the counter file was replaced";
        EXPECT_EQ(run->Serials()->Next(), next) << c.what;
        if (c.failure == Failure::None) {
            EXPECT_EQ(run->NumbersOk(), std::vector<std::uint64_t>{500}) << c.what;
            // The rest is about the chip that follows a failed one, which the first test already
            // covers for good chips.
            continue;
        }
        EXPECT_TRUE(run->NumbersOk().empty()) << c.what;
        // A station without a bridge counts in ChipsFailed but adds nothing here, as it had no
        // number to lose. The two figures therefore need not agree.
        EXPECT_EQ(run->NumbersFailed(),
                  numbered ? std::vector<std::uint64_t>{500} : std::vector<std::uint64_t>{})
            << c.what;

        // The next chip, on a good bridge, gets the next number.
        Station following[] = {b.AsStation()};
        // The same run goes on with another station, so the counts carry over: chip 2, with serial
        // 501 after a spent number or 500 after a missing bridge.
        const RoundOutcome again = run->Round(following);
        ASSERT_EQ(again.Chips.size(), 1u) << c.what;
        EXPECT_EQ(again.Chips[0].Result, ChipResult::Verified) << c.what;
        EXPECT_EQ(again.Chips[0].Serial, next) << c.what;
        EXPECT_EQ(again.Chips[0].ChipNumber, 2) << c.what;
        EXPECT_EQ(b.bridge.Chip().Memory(), Stamped(next)) << c.what;
        EXPECT_EQ(ReadFileBytes(counter), std::to_string(next + 1) + "\n") << c.what;
        lines = LinesOf(log);
        ASSERT_EQ(lines.size(), 3u) << c.what;
        ExpectRowOf(lines[2], again.Chips[0], c.what);
        EXPECT_EQ(run->ChipsTried(), 2) << c.what;
        EXPECT_EQ(run->ChipsOk(), 1) << c.what;
    }
}

// A counter file that cannot be advanced (under a file-size limit it cannot grow by a digit):
// the round is refused before anything is sent, and the file keeps its number, whole.
TEST(ProductionRun, ACounterFileThatCannotBeAdvancedWritesNothing) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    const std::string log = folder.File("run.csv");
    WriteFileBytes(counter, "999\n");
    // The header is written before the limit applies. At four bytes the run could not write it
    // itself, and would fail at the log before it came to the counter.
    WriteFileBytes(log, std::string(LogHeader()) + "\n");
    // The limit and the ignored signal hold for a whole process, so they are set in a child and
    // cannot disturb other tests. The child's findings come back as its exit code, and the files
    // are looked at afterwards in the parent.
    const int code = InChild([&] {
        // Going past the limit raises a signal that by default ends the process. Ignored, it lets
        // the write fail with an error that the run can report.
        IgnoreFileSizeSignal();
        LimitFileSize(4); // "1000\n" takes five
        VirtualClock clock;
        MemoryStation a(clock, "/dev/ttyS0");
        const auto run = Started(FromCounter(SettingsWithLog(log), counter), clock);
        if (!run) {
            return 1;
        }
        Station stations[] = {a.AsStation()};
        const RoundOutcome round = run->Round(stations);
        // The refusal also has to carry a text that says what went wrong, not only its kind.
        if (round.Refused.Kind != RunRefusal::CounterNotAdvanced || round.Refused.Detail.empty()) {
            return 2;
        }
        // All three are needed for "nothing happened": no report, no frame on the line and no chip
        // counted.
        return round.Chips.empty() && a.line.Frames().empty() && run->ChipsTried() == 0 ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: not started, 2: not refused, 3: something was written";
    EXPECT_EQ(ReadFileBytes(counter), "999\n");
    EXPECT_EQ(LinesOf(log).size(), 1u);
}

// A full disk (a file-size limit that lets part of the row in): the row is taken back whole, the
// report says so, with the chip still verified, and the log ends where it did.
TEST(ProductionRun, ALogRowCutShortIsTakenBack) {
    TempFolder folder;
    // The log already has its header, so the limit can be set relative to it and strikes in the
    // middle of the row.
    const std::string log = folder.File("run.csv");
    const std::string before = std::string(LogHeader()) + "\n";
    WriteFileBytes(log, before);
    const int code = InChild([&] {
        IgnoreFileSizeSignal();
        // Ten bytes of the row still fit, so the write begins and then fails. That leaves a
        // partial row to remove, which a write failing at its first byte would not.
        LimitFileSize(before.size() + 10); // a row takes some fifty bytes
        VirtualClock clock;
        MemoryStation a(clock, "/dev/ttyS0");
        // Numbers are counted from a start here, so the log is the only file the run writes.
        const auto run = Started(FromStart(SettingsWithLog(log), 500), clock);
        if (!run) {
            return 1;
        }
        Station stations[] = {a.AsStation()};
        const RoundOutcome round = run->Round(stations);
        // The chip's own result must not suffer from the log: it was written and verified before
        // its row failed.
        if (round.Chips.size() != 1 || round.Chips[0].Result != ChipResult::Verified) {
            return 2;
        }
        // Code 4 stands for a log status of Ok and also for a failed one without a text.
        return round.Chips[0].LogStatus.Ok() || round.Chips[0].LogStatus.ErrorText.empty() ? 4 : 0;
    });
    EXPECT_EQ(code, 0) << "1: not started, 2: not verified, 4: log status Ok";
    // Compared byte for byte, so not even a part of the row or an extra line break may stay
    // behind.
    EXPECT_EQ(ReadFileBytes(log), before);
}

// A number that does not fit the field, or no number left: the first refuses the run, a later
// one the round, which writes nothing, logs nothing and takes no number.
TEST(ProductionRun, ARefusedSerialWritesNothing) {
    // The largest 64-bit value is not given out: a start there is refused as having no number.
    // Starting one below it, the first station could be served and the second could not.
    constexpr std::uint64_t Max64 = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* what;
        SerialStamp field;
        std::uint64_t start;
        int stations;
        // The first number is checked when the run starts. A start of 100 in one BCD byte, which
        // holds two digits, is refused there. A start of 99 fits, and the trouble shows only when
        // a round needs 100 for its second station.
        bool atStart; // the run is refused, not its round
        RunRefusal refusal;
        // The number that did not fit, which need not be the start: 99 with two stations names
        // 100. When the numbers run out there is none to name.
        std::optional<std::uint64_t> number;
    } cases[] = {
        {"100 in one BCD byte",
         {0x10, 1, SerialFormat::Bcd},
         100,
         1,
         true,
         RunRefusal::SerialDoesNotFit,
         100},
        {"99 fits one BCD byte, 100 on the second station not",
         {0x10, 1, SerialFormat::Bcd},
         99,
         2,
         false,
         RunRefusal::SerialDoesNotFit,
         100},
        {"65536 in two bytes",
         {0x10, 2, SerialFormat::BigEndian},
         65535,
         2,
         false,
         RunRefusal::SerialDoesNotFit,
         65536},
        {"five digits in four",
         {0x10, 4, SerialFormat::Ascii},
         9999,
         2,
         false,
         RunRefusal::SerialDoesNotFit,
         10000},
        {"the numbers run out on the second station",
         {0x10, 8, SerialFormat::LittleEndian},
         Max64 - 1,
         2,
         false,
         RunRefusal::SerialsRunOut,
         std::nullopt},
        {"no number at all",
         {0x10, 8, SerialFormat::LittleEndian},
         Max64,
         1,
         true,
         RunRefusal::SerialsRunOut,
         std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string log = folder.File("run.csv");
        // A clock a station, the run's the system's: a round of two runs them on two threads.
        std::vector<std::unique_ptr<VirtualClock>> clocks;
        std::vector<std::unique_ptr<MemoryStation>> bridges;
        std::vector<Station> stations;
        for (int i = 0; i < c.stations; ++i) {
            clocks.push_back(std::make_unique<VirtualClock>());
            bridges.push_back(
                std::make_unique<MemoryStation>(*clocks.back(), "/dev/ttyS" + std::to_string(i)));
            stations.push_back(bridges.back()->AsStation());
        }
        // The stamps hold the serial field of the case and no checksum, so the field alone decides
        // about the refusal.
        ProductionStart start = ProductionRun::Start(
            Chip, Image(), FromStart(SettingsWithLog(log, {c.field, std::nullopt}), c.start),
            TheSystemClock());
        RunRefused refused = start.Refused;
        if (c.atStart) {
            EXPECT_EQ(start.Run, nullptr) << c.what;
            // The serial is looked at before the log is opened, so a refused run does not leave a
            // log with only a header behind.
            EXPECT_TRUE(folder.Entries().empty()) << c.what << ": the log was opened";
        } else {
            ASSERT_NE(start.Run, nullptr) << c.what;
            EXPECT_FALSE(refused) << c.what;
            // A round takes its numbers for all stations or for none. The first station's 99 would
            // fit, yet it is not used, its chip stays blank and Next() is still 99 afterwards.
            const RoundOutcome round = start.Run->Round(stations);
            refused = round.Refused;
            EXPECT_TRUE(round.Chips.empty()) << c.what;
            EXPECT_EQ(start.Run->Serials()->Next(), c.start) << c.what;
            EXPECT_TRUE(start.Run->NumbersOk().empty()) << c.what;
            // Only the header, which the start wrote; a refused round adds no row.
            EXPECT_EQ(LinesOf(log).size(), 1u) << c.what;
            EXPECT_EQ(start.Run->ChipsTried(), 0) << c.what;
        }
        EXPECT_EQ(refused.Kind, c.refusal) << c.what;
        EXPECT_EQ(refused.Number, c.number) << c.what;
        // Checked for the stations whose number would have fitted as well as for the one whose
        // number did not.
        for (const auto& b : bridges) {
            EXPECT_TRUE(b->line.Frames().empty()) << c.what << ", " << b->name;
            EXPECT_EQ(b->bridge.Chip().Memory(), std::vector<std::uint8_t>(256, 0xFF)) << c.what;
        }
    }
}

// Every other refusal of a run, in the order they are looked at; each before anything is
// written: no chip, no log opened, and a counter file left as it was.
TEST(ProductionRun, StartRefusesWhatCannotBeUsed) {
    // None counts from the start given in the row. Missing names a file that does not exist, InUse
    // one that another holder has open, and NotANumber one that holds a word.
    enum class Counter { None, Missing, InUse, NotANumber, Good };
    const struct {
        const char* what;
        Stamps stamps;
        std::optional<ByteRange> range;
        Counter counter;
        bool logInMissingFolder;
        std::uint64_t start; // counted, when there is no counter file
        // Whether the start has to lie above the highest serial in the log. The same log accepts a
        // start of 1000 when this is off and refuses 1007 when it is on.
        bool startAfterLog;
        RunRefusal refusal;
        StampFault stamp;
        CounterFault counterFault;
        // For a start that is refused this is the highest number in the log, not the start: a
        // start of 3 is answered with 1007, and 1008 is the first one accepted.
        std::optional<std::uint64_t> number;
    } cases[] = {
        {"a range past the chip", SerialAndCrc, ByteRange{0x80, 0x100}, Counter::Good, false, 0,
         false, RunRefusal::Range, StampFault::None, CounterFault::None, std::nullopt},
        {"a range reversed, without stamps",
         {},
         ByteRange{0x40, 0x30},
         Counter::None,
         false,
         0,
         false,
         RunRefusal::Range,
         StampFault::None,
         CounterFault::None,
         std::nullopt},
        {"serial past the chip",
         {SerialStamp{0xFE, 4, SerialFormat::BigEndian}, std::nullopt},
         std::nullopt,
         Counter::Good,
         false,
         0,
         false,
         RunRefusal::Stamp,
         StampFault::SerialPastChip,
         CounterFault::None,
         std::nullopt},
        {"checksum inside its range",
         {std::nullopt, ChecksumStamp{0x10, ChecksumKind::Crc16, {0, 0xFF}, false}},
         std::nullopt,
         Counter::None,
         false,
         0,
         false,
         RunRefusal::Stamp,
         StampFault::ChecksumInsideRange,
         CounterFault::None,
         std::nullopt},
        {"serial outside the range written",
         {SerialStamp{0x10, 4, SerialFormat::Ascii}, std::nullopt},
         ByteRange{0x80, 0xFF},
         Counter::Good,
         false,
         0,
         false,
         RunRefusal::Stamp,
         StampFault::OutsideWrite,
         CounterFault::None,
         std::nullopt},
        {"no counter file", SerialAndCrc, std::nullopt, Counter::Missing, false, 0, false,
         RunRefusal::Counter, StampFault::None, CounterFault::CannotOpen, std::nullopt},
        {"a counter file in use", SerialAndCrc, std::nullopt, Counter::InUse, false, 0, false,
         RunRefusal::Counter, StampFault::None, CounterFault::InUse, std::nullopt},
        {"a counter file without a number", SerialAndCrc, std::nullopt, Counter::NotANumber, false,
         0, false, RunRefusal::Counter, StampFault::None, CounterFault::NotANumber, std::nullopt},
        {"a log that cannot be opened", SerialAndCrc, std::nullopt, Counter::Good, true, 0, false,
         RunRefusal::Log, StampFault::None, CounterFault::None, std::nullopt},
        {"a start the log records", SerialAndCrc, std::nullopt, Counter::None, false, 1007, true,
         RunRefusal::StartLogged, StampFault::None, CounterFault::None, 1007},
        {"a start below the log's numbers", SerialAndCrc, std::nullopt, Counter::None, false, 3,
         true, RunRefusal::StartLogged, StampFault::None, CounterFault::None, 1007},
        {"a start past the log's numbers", SerialAndCrc, std::nullopt, Counter::None, false, 1008,
         true, RunRefusal::None, StampFault::None, CounterFault::None, std::nullopt},
        {"a start the log records, not looked at", SerialAndCrc, std::nullopt, Counter::None, false,
         1000, false, RunRefusal::None, StampFault::None, CounterFault::None, std::nullopt},
        {"a counter file, whatever the log records", SerialAndCrc, std::nullopt, Counter::Good,
         false, 0, true, RunRefusal::None, StampFault::None, CounterFault::None, std::nullopt},
    };
    // Rows of an earlier run: a failed chip's number counts as much as a good one's.
    const std::string oldRows = std::string(LogHeader()) +
                                "\n2026-12-19T17:30:05Z,1,\"COM1,x\",1006,OK,00000000,1.00\n"
                                "2026-12-19T17:30:09Z,2,COM1,1007,DIFFERS,00000000,1.00\n";
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string counter = folder.File("counter");
        const std::string log =
            c.logInMissingFolder ? folder.File("missing/run.csv") : folder.File("run.csv");
        if (!c.logInMissingFolder) {
            // Every log that can be opened has rows already, so any header or row added by the
            // start would show in the comparison at the end.
            WriteFileBytes(log, oldRows);
        }
        const std::string counterText = c.counter == Counter::NotANumber ? "many\n" : "500\n";
        if (c.counter != Counter::None && c.counter != Counter::Missing) {
            WriteFileBytes(counter, counterText);
        }
        // Keeps the counter file open for the length of the iteration, so that the run's own
        // attempt to open it finds it in use.
        std::optional<SerialNumbers> holder;
        if (c.counter == Counter::InUse) {
            holder.emplace(counter, 1);
        }
        ProductionSettings settings = SettingsWithLog(log, c.stamps);
        settings.Job.Range = c.range;
        settings.StartAfterLog = c.startAfterLog;
        // A run gets its numbers from one source: the start is used only in the rows without a
        // counter file, and the other rows leave it at 0.
        settings = c.counter == Counter::None ? FromStart(settings, c.start)
                                              : FromCounter(settings, counter);
        VirtualClock clock;
        const ProductionStart start = ProductionRun::Start(Chip, Image(), settings, clock);
        EXPECT_EQ(start.Refused.Kind, c.refusal) << c.what;
        // A refusal and a run exclude each other: the pointer is null exactly when a reason is
        // given.
        EXPECT_EQ(start.Run == nullptr, c.refusal != RunRefusal::None) << c.what;
        EXPECT_EQ(start.Refused.Stamp, c.stamp) << c.what;
        EXPECT_EQ(start.Refused.Counter, c.counterFault) << c.what;
        EXPECT_EQ(start.Refused.Number, c.number) << c.what;
        if (c.refusal == RunRefusal::Counter || c.refusal == RunRefusal::Log) {
            // A counter file or log that cannot be opened has to come with a detail text. A
            // counter file in use or without a number may leave it empty, as the fault already
            // says everything.
            EXPECT_FALSE(start.Refused.Detail.empty() && c.counterFault != CounterFault::InUse &&
                         c.counterFault != CounterFault::NotANumber)
                << c.what;
        }
        // Checked for the accepted runs as well: starting a run writes neither a header nor a row
        // into a log that has rows.
        if (!c.logInMissingFolder) {
            EXPECT_EQ(ReadFileBytes(log), oldRows) << c.what;
        }
        if (c.counter != Counter::None && c.counter != Counter::Missing) {
            // An accepted run leaves the file at 500 too, since a number is taken by a round and
            // not by the start.
            EXPECT_EQ(ReadFileBytes(counter), counterText) << c.what;
        }
    }
}

TEST(ProductionRun, HighestLoggedSerial) {
    TempFolder folder;
    const std::string header(LogHeader());
    // The highest number counts wherever it stands: 70 in the first row wins over 9 in the second.
    // The quoted port has commas and doubled quotes inside it and is still one field, so the
    // serial after it is 12. The last row reaches the largest 64-bit value, which has to be read
    // without overflow.
    const struct {
        const char* what;
        std::optional<std::string> text; // none: no file
        std::optional<std::uint64_t> highest;
    } cases[] = {
        {"no file", std::nullopt, std::nullopt},
        {"the header alone", header + "\n", std::nullopt},
        {"rows without numbers", header + "\nt,1,COM1,,OK,00000000,1.00\n", std::nullopt},
        {"the highest, not the last", header + "\nt,1,COM1,70,OK,0,1\nt,2,COM1,9,OK,0,1\n", 70},
        {"a quoted port with commas and quotes",
         header + "\nt,1,\"a,\"\"b\"\",c\",12,LINK FAILURE,0,1\n", 12},
        {"a row cut short after its serial", header + "\nt,1,COM1,5,OK\nt,2,COM1,6", 6},
        {"CR LF breaks", header + "\r\nt,1,COM1,18446744073709551615,OK,0,1\r\n",
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& c : cases) {
        // The case's name becomes the file's name, so a new case must not have a slash in it.
        const std::string log = folder.File(std::string(c.what) + ".csv");
        if (c.text) {
            WriteFileBytes(log, *c.text);
        }
        // No file, no rows and rows with an empty serial field give the same answer: no number,
        // which is not the same as 0.
        EXPECT_EQ(HighestLoggedSerial(log), c.highest) << c.what;
    }
}

// A write of a range holds the stamps inside it; the report's CRC-32 is of the bytes written.
TEST(ProductionRun, ARangeWriteStampsAndSumsOnlyItsBytes) {
    VirtualClock clock;
    MemoryStation a(clock, "/dev/ttyS0");
    // Both stamps lie inside the range written, 0x20 to 0x3F. The checksum takes its last byte and
    // sums the 31 bytes before it, the serial included.
    const Stamps stamps{SerialStamp{0x20, 2, SerialFormat::BigEndian},
                        ChecksumStamp{0x3F, ChecksumKind::Twos8, {0x20, 0x3E}, false}};
    ProductionSettings settings = SettingsWithLog("", stamps);
    settings.Job.Range = ByteRange{0x20, 0x3F};
    const auto run = Started(FromStart(settings, 0x1234), clock);
    ASSERT_TRUE(run);
    Station stations[] = {a.AsStation()};
    const RoundOutcome round = run->Round(stations);
    ASSERT_EQ(round.Chips.size(), 1u);
    EXPECT_EQ(round.Chips[0].Result, ChipResult::Verified);

    std::vector<std::uint8_t> expected(256, 0xFF);
    const std::vector<std::uint8_t> image = Image();
    // The end is exclusive here, so bytes 0x20 to 0x3F come from the image. The rest stays FF, as
    // the station loaded it, which shows that the write kept to its range.
    std::copy(image.begin() + 0x20, image.begin() + 0x40, expected.begin() + 0x20);
    // 0x1234 with the high byte first. It has to be placed before the sum below, which covers
    // these two bytes.
    expected[0x20] = 0x12;
    expected[0x21] = 0x34;
    std::uint32_t sum = 0;
    for (int i = 0x20; i <= 0x3E; ++i) {
        sum += expected[static_cast<std::size_t>(i)];
    }
    // The low byte of the negated sum, so that the range and its checksum add up to 0 modulo 256.
    // A sum of 0x1234 would give 0xCC, as 0x34 + 0xCC = 0x100.
    expected[0x3F] = static_cast<std::uint8_t>(-sum);
    EXPECT_EQ(a.bridge.Chip().Memory(), expected);
    // The 32 bytes as written, both stamps included, and not the whole chip.
    EXPECT_EQ(round.Chips[0].Crc32,
              Crc32Of(std::span<const std::uint8_t>(expected).subspan(0x20, 0x20)));
}

// Without stamps and without a verify: the image as it is, unverified, no serial in the row.
TEST(ProductionRun, NoStampsAndNoVerify) {
    TempFolder folder;
    const std::string log = folder.File("run.csv");
    VirtualClock clock;
    MemoryStation a(clock, "/dev/ttyUSB3");
    // The empty braces replace the default stamps, so the run needs no source of numbers and
    // FromStart or FromCounter is left out.
    ProductionSettings settings = SettingsWithLog(log, {});
    settings.Job.Check = false;
    const auto run = Started(settings, clock);
    ASSERT_TRUE(run);
    Station stations[] = {a.AsStation()};
    const RoundOutcome round = run->Round(stations);
    ASSERT_EQ(round.Chips.size(), 1u);
    const ChipReport& chip = round.Chips[0];
    EXPECT_EQ(chip.Result, ChipResult::Unverified);
    // A chip that was not verified because no verify was asked for counts as good, here and in
    // ChipsOk, but its log word keeps it apart from a verified one.
    EXPECT_TRUE(chip.Ok());
    // No number at all, as opposed to 0; the row's serial field is empty in turn.
    EXPECT_EQ(chip.Serial, std::nullopt);
    EXPECT_EQ(a.bridge.Chip().Memory(), Image());
    EXPECT_EQ(chip.Crc32, Crc32Of(Image()));
    const std::vector<std::string> lines = LinesOf(log);
    ASSERT_EQ(lines.size(), 2u);
    ExpectRowOf(lines[1], chip, "unverified");
    EXPECT_EQ(FieldsOf(lines[1])[4], "UNVERIFIED");
    EXPECT_EQ(FieldsOf(lines[1])[3], "");
    EXPECT_EQ(run->ChipsOk(), 1);
}

// Stations on Linux I2C adapters beside each other: the one with its chip is written and
// verified, the one without is NO CHIP, logged so, with nothing written; its number is spent.
TEST(ProductionRun, AdaptersBesideEachOtherAndASocketLeftEmpty) {
    TempFolder folder;
    const std::string log = folder.File("run.csv");
    // Each station runs on a thread of its own, on a clock of its own.
    VirtualClock clockOne;
    VirtualClock clockTwo;
    testing::FakeI2cAdapter full(clockOne, testing::StubFuncs, "/dev/i2c-1");
    // Only this adapter gets a chip. The reference gives access to its memory after the round.
    sim::ChipModel& chip = full.AddChip(sim::DataSheetOf(Chip));
    testing::FakeI2cAdapter empty(clockTwo, testing::PlainI2cFuncs, "/dev/i2c-2");
    LinuxBusOpenError error;
    const std::unique_ptr<LinuxI2cBus> one =
        LinuxI2cBus::Open(full, "/dev/i2c-1", clockOne, {}, error);
    const std::unique_ptr<LinuxI2cBus> two =
        LinuxI2cBus::Open(empty, "/dev/i2c-2", clockTwo, {}, error);
    // Both adapters open, the empty one too: a missing chip is not an error of the bus and shows
    // only when the round tries to use it.
    ASSERT_TRUE(one && two);
    const auto run = Started(FromStart(SettingsWithLog(log), 40), TheSystemClock());
    ASSERT_TRUE(run);
    // The stations borrow the buses, which one and two own and have to keep until the round is
    // over.
    Station stations[] = {{"i2c-1", one.get(), {}}, {"i2c-2", two.get(), {}}};
    const RoundOutcome round = run->Round(stations);
    ASSERT_EQ(round.Chips.size(), 2u);
    EXPECT_EQ(round.Chips[0].Result, ChipResult::Verified);
    EXPECT_EQ(chip.Memory(), Stamped(40));
    EXPECT_EQ(round.Chips[1].Result, ChipResult::NoChip);
    EXPECT_EQ(round.Chips[1].Job.Device, 0x50);
    // Unlike a station without a bridge, an empty socket uses up its number: the bus is there, so
    // the number is taken before the chip is found missing.
    EXPECT_EQ(round.Chips[1].Serial, 41u);
    // Looks at every message sent through the empty adapter, so a write would show even if it had
    // failed for want of a chip.
    for (const testing::BusCall& call : empty.Calls()) {
        for (const testing::BusCall::Message& m : call.Messages) {
            EXPECT_TRUE(m.Read) << "nothing is written where no chip answers";
        }
    }
    const std::vector<std::string> lines = LinesOf(log);
    ASSERT_EQ(lines.size(), 3u);
    // The rows follow the order of the stations after the header, so this is the second station's,
    // whichever thread ended first.
    EXPECT_EQ(FieldsOf(lines[2])[4], "NO CHIP");
    EXPECT_EQ(run->NumbersFailed(), std::vector<std::uint64_t>{41});
}

TEST(ProductionRun, LogRowsWordsAndQuoting) {
    // These words are written into logs that are kept, so a changed word would make old and new
    // rows differ.
    const struct {
        ChipResult result;
        const char* word;
    } words[] = {
        {ChipResult::Verified, "OK"},         {ChipResult::Unverified, "UNVERIFIED"},
        {ChipResult::Differs, "DIFFERS"},     {ChipResult::LinkFailure, "LINK FAILURE"},
        {ChipResult::Cancelled, "CANCELLED"}, {ChipResult::NoBridge, "NO BRIDGE"},
        {ChipResult::NoChip, "NO CHIP"},
    };
    for (const auto& w : words) {
        EXPECT_EQ(ResultWord(w.result), w.word);
    }
    // The chip number and the time are fixed, so a row's text depends only on the fields that vary
    // between the cases.
    const auto report = [](std::string port, std::optional<std::uint64_t> serial, ChipResult result,
                           std::uint32_t crc, double seconds) {
        ChipReport chip;
        chip.ChipNumber = 12;
        chip.Time = "2026-12-19T17:30:05Z";
        chip.Port = std::move(port);
        chip.Serial = serial;
        chip.Result = result;
        chip.Crc32 = crc;
        chip.Seconds = seconds;
        return chip;
    };
    // The first row pads the CRC-32 to eight digits and rounds 12.3456 to 12.35. A port with a
    // comma or a quote is put in quotes, with each quote inside it doubled. In the last row the
    // CRC-32 is 1 but its field is empty, because the result is NO BRIDGE.
    const struct {
        ChipReport chip;
        const char* row;
    } rows[] = {
        {report("/dev/ttyUSB0", 42, ChipResult::Verified, 0xABCD, 12.3456),
         "2026-12-19T17:30:05Z,12,/dev/ttyUSB0,42,OK,0000ABCD,12.35"},
        {report("COM4", std::nullopt, ChipResult::LinkFailure, 0xCBF43926, 0.5),
         "2026-12-19T17:30:05Z,12,COM4,,LINK FAILURE,CBF43926,0.50"},
        {report("a,b", 18446744073709551615u, ChipResult::Differs, 0, 0),
         "2026-12-19T17:30:05Z,12,\"a,b\",18446744073709551615,DIFFERS,00000000,0.00"},
        {report("say \"x\"", 7, ChipResult::NoBridge, 1, 100),
         "2026-12-19T17:30:05Z,12,\"say \"\"x\"\"\",7,NO BRIDGE,,100.00"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(LogRow(r.chip), r.row);
    }
}

// The header goes into a new or empty log only; a row starts on a line of its own even after a
// row cut short (a full disk, a program killed), and only a row does: opening the log adds
// nothing.
TEST(ProductionRun, AppendLogLineWritesTheHeaderIntoANewOrEmptyLogOnly) {
    TempFolder folder;
    const std::string header(LogHeader());
    const struct {
        const char* what;
        std::optional<std::string> before; // none: no file
        // In the last two cases the text before has no final line break. The cut line stays as it
        // is, and row 1 goes below it, not onto its end.
        std::vector<std::string> after;
    } cases[] = {
        {"new", std::nullopt, {header, "row 1", "row 2"}},
        {"empty", std::string(), {header, "row 1", "row 2"}},
        {"with rows", header + "\nold\n", {header, "old", "row 1", "row 2"}},
        {"a last line cut short",
         header + "\nold\n2026-12-19T17:3",
         {header, "old", "2026-12-19T17:3", "row 1", "row 2"}},
        {"no line break at all", "x", {"x", "row 1", "row 2"}},
    };
    for (const auto& c : cases) {
        // The name is also the file's name, so it has to be one that a file can have.
        const std::string log = folder.File(std::string(c.what) + ".csv");
        if (c.before) {
            WriteFileBytes(log, *c.before);
        }
        // An empty row opens the log without adding a row. It still creates a new log and gives
        // the header to an empty one, which is how a log can be checked before a run begins.
        EXPECT_TRUE(AppendLogLine(log, "").Ok()) << c.what;
        if (c.before && !c.before->empty()) {
            // Byte for byte, so the missing line break after a cut line must not be added yet;
            // that is left to the first row.
            EXPECT_EQ(ReadFileBytes(log), *c.before) << c.what;
        }
        EXPECT_TRUE(AppendLogLine(log, "row 1").Ok()) << c.what;
        // A second row shows that the line break is supplied once, where it was missing, and not
        // before every row: an empty line between the two would fail the comparison.
        EXPECT_TRUE(AppendLogLine(log, "row 2").Ok()) << c.what;
        EXPECT_EQ(LinesOf(log), c.after) << c.what;
        const std::string bytes = ReadFileBytes(log);
        // LinesOf treats a last line with and without a break alike, so the final break is checked
        // on the bytes.
        EXPECT_TRUE(!bytes.empty() && bytes.back() == '\n') << c.what;
    }
    // A missing folder is not created; the failure is returned to the caller.
    EXPECT_FALSE(AppendLogLine(folder.File("no-folder/run.csv"), "row").Ok());
}

// The stations of a round write at once: each waits, as its write begins, until every other
// station's write has begun too, which a round that runs them one after another never lets
// happen (each gives up after a while and says so).
TEST(ProductionRun, TheStationsOfARoundWriteAtOnce) {
    constexpr int Count = 3;
    std::vector<std::unique_ptr<VirtualClock>> clocks;
    std::vector<std::unique_ptr<MemoryStation>> bridges;
    std::vector<Station> stations;
    // The callbacks run on the stations' own threads, so the count they share is atomic. Each
    // station records its finding in a slot of its own.
    std::atomic<int> begun{0};
    std::atomic<bool> metAll[Count] = {};
    for (int i = 0; i < Count; ++i) {
        clocks.push_back(std::make_unique<VirtualClock>());
        bridges.push_back(
            std::make_unique<MemoryStation>(*clocks.back(), "/dev/ttyS" + std::to_string(i)));
        stations.push_back(bridges.back()->AsStation());
        // The index is captured by value, because the loop variable is gone when the callback
        // runs. The rest is captured by reference and lives in the test until Round has returned.
        stations.back().Events.PhaseBegins = [&, i](JobPhase phase, std::int32_t) {
            // The verify begins a phase too; counting it would let a station pass for two.
            if (phase != JobPhase::Write) {
                return;
            }
            ++begun;
            // Real time, not the station's virtual clock, which does not advance while a thread
            // sleeps here. If the stations ran one after another, the first would wait with a
            // count of 1, give up after ten seconds and record false, so the test fails and does
            // not hang.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (begun.load() < Count && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Asked again after the loop, since the wait may have ended by giving up. The
            // comparison is exact, so it also relies on each station beginning its write phase
            // once.
            metAll[i] = begun.load() == Count;
        };
    }
    // The stations have a virtual clock each, and the run gets the system's, so no virtual clock
    // is shared between threads.
    const auto run = Started(FromStart(SettingsWithLog(""), 7), TheSystemClock());
    ASSERT_TRUE(run);
    const RoundOutcome round = run->Round(stations);
    ASSERT_EQ(round.Chips.size(), static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_TRUE(metAll[i]) << "station " << i << " wrote while another had not begun";
        EXPECT_EQ(round.Chips[k].Result, ChipResult::Verified) << i;
        // The numbers follow the order of the stations, 7, 8 and 9, whichever thread gets ahead.
        EXPECT_EQ(round.Chips[k].Serial, 7u + k) << i;
        EXPECT_EQ(bridges[k]->bridge.Chip().Memory(), Stamped(7 + static_cast<std::uint32_t>(i)))
            << i;
    }
}

// Several simulators on pseudo-terminals, each with its own link; rounds on all of them at once.
class ParallelRound : public ::testing::Test {
protected:
    // DropsAReply falls silent after 100 replies; the write needs none, so the verify fails.
    // LinkClosed keeps its bus but has its link disconnected, so the station counts as having a
    // bridge and takes a number.
    enum class Failure { None, DropsAReply, LinkClosed };

    // The vectors are filled in step, so index i means the same station in all of them. A bus
    // refers to its link and a station to its bus; the unique_ptrs keep those addresses valid
    // while the vectors grow.
    void Start(const std::vector<Failure>& failures) {
        for (const Failure failure : failures) {
            sim::SimSettings settings;
            settings.WriteCycle = std::chrono::microseconds(0); // pauses are not the question
            if (failure == Failure::DropsAReply) {
                settings.FaultInjection.StopAnsweringAfter = 100; // in the verify
            }
            sims.push_back(std::make_unique<sim::PtySimulator>(Chip, settings));
            ASSERT_TRUE(sims.back()->Start()) << sims.back()->Error();
            links.push_back(std::make_unique<BridgeLink>(std::make_unique<PosixSerialPort>(),
                                                         TheSystemClock()));
            ASSERT_EQ(links.back()->ConnectBridge(sims.back()->PortPath()),
                      ConnectResult::Connected);
            if (failure == Failure::LinkClosed) {
                // Closed after a successful connect, so the failure comes from the round's first
                // use of the link.
                links.back()->DisconnectBridge();
            }
            buses.push_back(std::make_unique<BridgeBus>(*links.back(), StrictReadAhead));
            stations.push_back(Station{sims.back()->PortPath(), buses.back().get(), {}});
        }
    }

    // Runs one round on every station from a counter file at 1000; each station with a link in
    // order gets the next number, the failing ones fail (keeping theirs) and the others are
    // verified and logged in order.
    void ExpectOneRound(const std::vector<Failure>& failures) {
        Start(failures);
        // An ASSERT that fails in Start leaves only Start, so it has to be asked for here before
        // the incomplete stations are used.
        if (HasFatalFailure()) {
            return;
        }
        WriteFileBytes(counter, "1000\n");
        run = Started(FromCounter(SettingsWithLog(log), counter), TheSystemClock());
        ASSERT_TRUE(run);
        const RoundOutcome round = run->Round(stations);
        ASSERT_FALSE(round.Refused);
        ASSERT_EQ(round.Chips.size(), failures.size());
        const std::vector<std::string> lines = LinesOf(log);
        // The header and one row for each station, the failing ones included.
        ASSERT_EQ(lines.size(), failures.size() + 1);
        std::vector<std::uint64_t> good;
        std::vector<std::uint64_t> failed;
        for (std::size_t i = 0; i < failures.size(); ++i) {
            const ChipReport& chip = round.Chips[i];
            const std::string what = "station " + std::to_string(i);
            // Station i gets 1000 + i, failing or not, because the numbers are given out in order
            // before the stations run.
            const std::uint32_t serial = 1000 + static_cast<std::uint32_t>(i);
            EXPECT_EQ(chip.Port, sims[i]->PortPath()) << what;
            EXPECT_EQ(chip.ChipNumber, static_cast<std::int32_t>(i) + 1) << what;
            EXPECT_EQ(chip.Serial, serial) << what;
            EXPECT_EQ(chip.Crc32, Crc32Of(Stamped(serial))) << what;
            ExpectRowOf(lines[i + 1], chip, what);
            if (failures[i] == Failure::None) {
                EXPECT_EQ(chip.Result, ChipResult::Verified) << what;
                // The memory is compared only for good stations; what a failing one holds depends
                // on how far it got.
                EXPECT_EQ(sims[i]->Memory(), Stamped(serial)) << what;
                good.push_back(serial);
            } else {
                EXPECT_EQ(chip.Result, ChipResult::LinkFailure) << what;
                failed.push_back(serial);
            }
        }
        // Four stations from 1000 take 1000 to 1003, so the file ends at 1004, however many of
        // them failed.
        EXPECT_EQ(ReadFileBytes(counter), std::to_string(1000 + failures.size()) + "\n");
        EXPECT_EQ(run->ChipsFailed(), static_cast<std::int32_t>(failed.size()));
        EXPECT_EQ(run->NumbersOk(), good);
        EXPECT_EQ(run->NumbersFailed(), failed);
        EXPECT_EQ(run->ChipsTried(), static_cast<std::int32_t>(failures.size()));
    }

    // The order matters twice. The folder has to exist before the two file names made from it. At
    // the end members go in reverse: the run first, then the stations, the buses, the links and
    // the simulators, so each goes before what it uses.
    TempFolder folder;
    std::string counter = folder.File("counter");
    std::string log = folder.File("run.csv");
    std::vector<std::unique_ptr<sim::PtySimulator>> sims;
    std::vector<std::unique_ptr<BridgeLink>> links;
    std::vector<std::unique_ptr<BridgeBus>> buses;
    std::vector<Station> stations;
    std::unique_ptr<ProductionRun> run;
};

TEST_F(ParallelRound, TwoStationsTheSecondDroppingAReply) {
    ExpectOneRound({Failure::None, Failure::DropsAReply});
}

TEST_F(ParallelRound, FourStationsOneWithItsLinkClosed) {
    // The closed link is in the middle and takes 1002. The station after it still gets 1003, so a
    // failure does not shift the numbers of the others.
    ExpectOneRound({Failure::None, Failure::None, Failure::LinkClosed, Failure::None});
}

// The first station's number is below the others' and stays its own: the next round goes on
// after the highest.
TEST_F(ParallelRound, FourStationsTheFirstDroppingAReplyKeepsItsNumber) {
    ExpectOneRound({Failure::DropsAReply, Failure::None, Failure::None, Failure::None});
    // A failed ASSERT inside the helper returns only from the helper, and run may then be null.
    if (HasFatalFailure()) {
        return;
    }
    // The station that dropped a reply is left out. The new round has its own order, so the
    // simulator at index 1 comes first and gets 1004.
    Station next[] = {stations[1], stations[2]};
    const RoundOutcome round = run->Round(next);
    ASSERT_EQ(round.Chips.size(), 2u);
    EXPECT_EQ(round.Chips[0].Serial, 1004u);
    EXPECT_EQ(round.Chips[1].Serial, 1005u);
    EXPECT_EQ(round.Chips[0].Result, ChipResult::Verified);
    EXPECT_EQ(round.Chips[1].Result, ChipResult::Verified);
    EXPECT_EQ(sims[1]->Memory(), Stamped(1004));
    EXPECT_EQ(sims[2]->Memory(), Stamped(1005));
    EXPECT_EQ(ReadFileBytes(counter), "1006\n");
    EXPECT_EQ(run->NumbersFailed(), std::vector<std::uint64_t>{1000});
    // The header, four rows of the first round and two of the second. In the same way six chips
    // were tried, of which the one with number 1000 failed and five are good.
    EXPECT_EQ(LinesOf(log).size(), 7u);
    EXPECT_EQ(run->ChipsTried(), 6);
    EXPECT_EQ(run->ChipsOk(), 5);
}

} // namespace
} // namespace kestrin
