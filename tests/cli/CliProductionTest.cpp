// kestrin-cli's production runs against simulators on pseudo-terminals: write with serial
// numbers, a checksum and a log, on one bridge and on several at once, and the batch loop
// driven through a terminal. The checksums are judged by python3.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "bridge/Clock.h"

namespace kestrin::cli::testing {
namespace {

// python3's checksum of the bytes first to last of the file: zlib.crc32, or (crc16)
// binascii.crc_hqx from 0xFFFF.
std::uint32_t PythonChecksum(const std::string& file, std::string_view kind, int first, int last) {
    const std::string command =
        "python3 -c 'import sys, zlib, binascii\n"
        "d = open(sys.argv[1], \"rb\").read()[int(sys.argv[2]):int(sys.argv[3]) + 1]\n"
        "print(zlib.crc32(d) if sys.argv[4] == \"crc32\" else binascii.crc_hqx(d, 0xFFFF))' " +
        file + ' ' + std::to_string(first) + ' ' + std::to_string(last) + ' ' + std::string(kind);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run python3";
        return 0;
    }
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    EXPECT_EQ(::pclose(pipe), 0) << command;
    EXPECT_TRUE(read) << command;
    return static_cast<std::uint32_t>(std::strtoul(line, nullptr, 10));
}

std::string Hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int k = count - 1; k >= 0; --k) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(k)];
    }
    return value;
}

// The rows of a log after its header, each split at its commas (no field here needs quotes).
std::vector<std::vector<std::string>> LogRows(const std::string& fileName) {
    std::istringstream text(ReadFileBytes(fileName));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "time,chip,port,serial,result,crc32,seconds");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(text, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

// How often what occurs in text.
std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Field numbers of a log row.
constexpr std::size_t ChipField = 1;
constexpr std::size_t PortField = 2;
constexpr std::size_t SerialField = 3;
constexpr std::size_t ResultField = 4;
constexpr std::size_t CrcField = 5;

// Simulators of one chip kind, each on its own pseudo-terminal, as many as a test needs.
class ProductionFixture : public CliFixture {
protected:
    sim::PtySimulator& AddSim(std::string_view chipName, const sim::Faults& faults = {}) {
        chip = FindChip(chipName)->Chip;
        sim::SimSettings settings;
        settings.WriteCycle = std::chrono::microseconds(0);
        settings.FaultInjection = faults;
        sims.push_back(std::make_unique<sim::PtySimulator>(chip, settings));
        EXPECT_TRUE(sims.back()->Start()) << sims.back()->Error();
        return *sims.back();
    }

    // The simulator's memory saved into a file, for python3 to judge.
    std::string SaveMemory(const sim::PtySimulator& s, const std::string& name) const {
        const std::string file = File(name);
        WriteFileBytes(file, Bytes(s.Memory()));
        return file;
    }

    std::vector<std::unique_ptr<sim::PtySimulator>> sims;
};

// One bridge: the serial number from a counter file, a CRC-32 over the rest of the chip and the
// log; the counter is advanced before each chip, so a chip whose reply goes missing during the
// verify keeps its number, and the next good chip takes the next one.
TEST_F(ProductionFixture, CounterFileAdvancesBeforeEachChip) {
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(26, 256);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(image));
    const std::string counter = File("serial.txt");
    WriteFileBytes(counter, "41000\n");
    const std::string log = File("log.csv");
    const std::vector<std::string> args = {
        "write", "--chip",     "AT24C02",           "--serial", "0x10:4:le", "--serial-file",
        counter, "--checksum", "0xFC:crc32:0:0xFB", "--log",    log,         in};
    const auto onPort = [&](const std::string& port) {
        std::vector<std::string> a = args;
        a.insert(a.begin() + 1, {"--port", port});
        return a;
    };

    sim::PtySimulator& good = AddSim("AT24C02");
    const CliRun first = RunWith(onPort(good.PortPath()));
    ASSERT_EQ(first.Status, ExitStatus::Done) << first.Err;
    const std::vector<std::uint8_t> chip1 = good.Memory();
    EXPECT_EQ(LittleEndian(chip1, 0x10, 4), 41000u);
    const std::string saved = SaveMemory(good, "chip1.bin");
    EXPECT_EQ(LittleEndian(chip1, 0xFC, 4), PythonChecksum(saved, "crc32", 0, 0xFB));
    // Every other byte is the image's.
    for (std::size_t k = 0; k < 0xFC; ++k) {
        if (k < 0x10 || k >= 0x14) {
            ASSERT_EQ(chip1[k], image[k]) << k;
        }
    }
    EXPECT_EQ(ReadFileBytes(counter), "41001\n");
    const std::string crc = Hex8(PythonChecksum(saved, "crc32", 0, 0xFF));
    EXPECT_NE(first.Err.find("chip 1 on " + good.PortPath() + ": OK, serial 41000, CRC-32 " + crc),
              std::string::npos)
        << first.Err;

    // 40 read commands answered, then silence: the verify stops.
    sim::PtySimulator& silent = AddSim("AT24C02", {.StopAnsweringAfter = 40});
    const CliRun second = RunWith(onPort(silent.PortPath()));
    EXPECT_EQ(second.Status, ExitStatus::LinkFailure) << second.Err;
    EXPECT_NE(second.Err.find("chip 1 on " + silent.PortPath() + ": FAIL: verify stopped at byte "),
              std::string::npos)
        << second.Err;
    EXPECT_NE(second.Err.find("no reply came from the bridge; nothing was compared, serial 41001 "
                              "(not given again)"),
              std::string::npos)
        << second.Err;
    EXPECT_EQ(ReadFileBytes(counter), "41002\n");
    EXPECT_EQ(LittleEndian(silent.Memory(), 0x10, 4), 41001u); // it was written all the same

    const CliRun third = RunWith(onPort(good.PortPath()));
    ASSERT_EQ(third.Status, ExitStatus::Done) << third.Err;
    EXPECT_EQ(LittleEndian(good.Memory(), 0x10, 4), 41002u);
    EXPECT_EQ(ReadFileBytes(counter), "41003\n");

    const auto rows = LogRows(log);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"41000", "OK"}, {"41001", "LINK FAILURE"}, {"41002", "OK"}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 7u);
        EXPECT_EQ(rows[k][ChipField], "1"); // each write is a run of its own
        EXPECT_EQ(rows[k][SerialField], expected[k].first);
        EXPECT_EQ(rows[k][ResultField], expected[k].second);
    }
    EXPECT_EQ(rows[0][CrcField], crc);
    EXPECT_EQ(rows[2][CrcField],
              Hex8(PythonChecksum(SaveMemory(good, "chip3.bin"), "crc32", 0, 0xFF)));

    // Without the verify the counter file is advanced all the same.
    std::vector<std::string> unverified = onPort(good.PortPath());
    unverified.insert(unverified.begin() + 1, "--no-verify");
    const CliRun fourth = RunWith(unverified);
    ASSERT_EQ(fourth.Status, ExitStatus::Done) << fourth.Err;
    EXPECT_NE(fourth.Err.find(": OK (not verified), serial 41003"), std::string::npos)
        << fourth.Err;
    EXPECT_EQ(LittleEndian(good.Memory(), 0x10, 4), 41003u);
    EXPECT_EQ(ReadFileBytes(counter), "41004\n");
}

struct ParallelCase {
    std::string_view Name;
    int Bridges;
    int Failing;      // the station that fails
    bool NoSimulator; // it has no simulator behind its port (else it stops answering)
    std::string_view FailedWord;
    bool Terminal; // standard error is a terminal
};

void PrintTo(const ParallelCase& c, std::ostream* out) {
    *out << c.Name;
}

class Parallel : public ProductionFixture, public ::testing::WithParamInterface<ParallelCase> {};

// The same image, each chip with its own number, on every bridge at once; the one that fails
// stops none of the others, and the exit status is its own.
TEST_P(Parallel, EveryOtherBridgeIsWrittenVerifiedAndLogged) {
    const ParallelCase& c = GetParam();
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(7, 4096);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(image));
    const std::string log = File("log.csv");
    std::vector<std::string> args = {"write",
                                     "--chip",
                                     "AT24C32",
                                     "--serial",
                                     "0x20:6:ascii",
                                     "--serial-start",
                                     "995",
                                     "--serial-step",
                                     "5",
                                     "--checksum",
                                     "0xFFE:crc16:0:0xFFD:be",
                                     "--log",
                                     log,
                                     in};
    std::vector<std::string> ports;
    std::vector<sim::PtySimulator*> behind;
    for (int k = 0; k < c.Bridges; ++k) {
        if (k == c.Failing && c.NoSimulator) {
            ports.push_back(File("no-such-port"));
            behind.push_back(nullptr);
        } else {
            behind.push_back(&AddSim("AT24C32", k == c.Failing
                                                    ? sim::Faults{.StopAnsweringAfter = 100}
                                                    : sim::Faults{}));
            ports.push_back(behind.back()->PortPath());
        }
        args.insert(args.begin() + 1 + 2 * k, {"--port", ports.back()});
    }
    // Threads of their own: the system's clock, which they may share.
    const CliRun run = RunWith(args, c.Terminal, &TheSystemClock());
    EXPECT_EQ(run.Status, ExitStatus::LinkFailure) << run.Err;
    // On a terminal the words are green and red; no progress bar for several bridges.
    const std::string ok = c.Terminal ? "\x1b[32mOK\x1b[0m" : "OK";
    const std::string fail = c.Terminal ? "\x1b[31mFAIL\x1b[0m" : "FAIL";
    EXPECT_EQ(run.Err.find('\r'), std::string::npos) << run.Err;
    EXPECT_EQ(Count(run.Err, ok + ", serial "), static_cast<std::size_t>(c.Bridges - 1)) << run.Err;

    const auto rows = LogRows(log);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.Bridges)) << ReadFileBytes(log);
    int serial = 995;
    for (int k = 0; k < c.Bridges; ++k) {
        SCOPED_TRACE(k);
        const auto& row = rows[static_cast<std::size_t>(k)];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[ChipField], std::to_string(k + 1));
        EXPECT_EQ(row[PortField], ports[static_cast<std::size_t>(k)]);
        const std::string line =
            "chip " + std::to_string(k + 1) + " on " + ports[static_cast<std::size_t>(k)] + ": ";
        if (k == c.Failing) {
            EXPECT_EQ(row[ResultField], c.FailedWord);
            EXPECT_NE(run.Err.find(line + fail + ": "), std::string::npos) << run.Err;
            // A bridge that was reached took a number (kept by its chip); one not reached none.
            if (!c.NoSimulator) {
                serial += 5;
            }
            continue;
        }
        EXPECT_EQ(row[ResultField], "OK");
        EXPECT_EQ(row[SerialField], std::to_string(serial));
        const sim::PtySimulator& s = *behind[static_cast<std::size_t>(k)];
        const std::vector<std::uint8_t> memory = s.Memory();
        std::string digits = std::to_string(serial);
        digits.insert(0, 6 - digits.size(), '0');
        EXPECT_EQ(std::string(memory.begin() + 0x20, memory.begin() + 0x26), digits);
        const std::string saved = SaveMemory(s, "chip" + std::to_string(k) + ".bin");
        EXPECT_EQ((memory[0xFFE] << 8) | memory[0xFFF], PythonChecksum(saved, "crc16", 0, 0xFFD));
        EXPECT_EQ(row[CrcField], Hex8(PythonChecksum(saved, "crc32", 0, 0xFFF)));
        EXPECT_NE(run.Err.find(line + ok + ", serial " + std::to_string(serial)), std::string::npos)
            << run.Err;
        serial += 5;
    }
}

INSTANTIATE_TEST_SUITE_P(Bridges, Parallel,
                         ::testing::Values(ParallelCase{"TwoOneWithoutSimulator", 2, 0, true,
                                                        "NO BRIDGE", false},
                                           ParallelCase{"FourOneFallingSilentOnATerminal", 4, 2,
                                                        false, "LINK FAILURE", true}),
                         [](const ::testing::TestParamInfo<ParallelCase>& info) {
                             return std::string(info.param.Name);
                         });

// A terminal for the program's standard input: the test types on its master side.
class InputTerminal {
public:
    InputTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(slave_, 0);
    }
    ~InputTerminal() {
        for (const int fd : {slave_, master_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    InputTerminal(const InputTerminal&) = delete;
    InputTerminal& operator=(const InputTerminal&) = delete;

    int Slave() const { return slave_; }
    void Type(std::string_view keys) const {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

constexpr std::string_view Prompt = "Enter: next chip, q: end > ";

// Waits until the program's standard error (in errFile) holds the prompt count times; false when it
// does not within the limit.
bool WaitForPrompts(const std::string& errFile, std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (Count(ReadFileBytes(errFile), Prompt) >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The batch as a user drives it: Enter, Enter, q on its terminal.
TEST_F(ProductionFixture, BatchOnATerminalWritesAChipForEachEnterUntilQ) {
    sim::PtySimulator& s = AddSim("AT24C02");
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(3, 256);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(image));
    const std::string counter = File("serial.txt");
    WriteFileBytes(counter, "1001\n");
    const std::string log = File("log.csv");
    InputTerminal terminal;
    Program batch(folder,
                  {"batch", "--port", s.PortPath(), "--chip", "AT24C02", "--serial", "0:2:bcd",
                   "--serial-file", counter, "--checksum", "0xFF:twos8:0:0xFE", "--log", log, in},
                  terminal.Slave());
    for (std::size_t k = 1; k <= 3; ++k) {
        ASSERT_TRUE(WaitForPrompts(File("stderr.txt"), k)) << ReadFileBytes(File("stderr.txt"));
        // The chip of this round is the one in the simulator now.
        const std::vector<std::uint8_t> memory = s.Memory();
        EXPECT_EQ(memory[0], 0x10) << k;
        EXPECT_EQ(memory[1], static_cast<std::uint8_t>(k)) << k; // 1001, 1002, 1003 in BCD
        unsigned sum = 0;
        for (const std::uint8_t b : memory) {
            sum += b;
        }
        EXPECT_EQ(sum % 256, 0u) << k;
        EXPECT_EQ(ReadFileBytes(counter), std::to_string(1001 + k) + "\n");
        terminal.Type(k < 3 ? "\n" : "q\n");
    }
    const ProgramRun run = batch.Finish(std::chrono::seconds(60));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Count(run.Err, Prompt), 3u) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("batch: 3 chips written and verified, 0 failed\n"
                                  "serial numbers used: 1001 to 1003\n"))
        << run.Err;
    const auto rows = LogRows(log);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][ChipField], std::to_string(k + 1));
        EXPECT_EQ(rows[k][SerialField], std::to_string(1001 + k));
        EXPECT_EQ(rows[k][ResultField], "OK");
        EXPECT_NE(run.Err.find("chip " + std::to_string(k + 1) + " on " + s.PortPath() +
                               ": OK, serial " + std::to_string(1001 + k) + ", CRC-32 " +
                               rows[k][CrcField]),
                  std::string::npos)
            << run.Err;
    }
    EXPECT_EQ(rows[2][CrcField], Hex8(PythonChecksum(SaveMemory(s, "last.bin"), "crc32", 0, 0xFF)));
    EXPECT_EQ(ReadFileBytes(counter), "1004\n");
}

struct BetweenChipsCase {
    std::string_view Name;
    sim::Faults Faults;
    int Status;              // the first chip's, or 0
    std::string_view Result; // its log row's
    std::string_view Used;   // the summary's numbers
};

void PrintTo(const BetweenChipsCase& c, std::ostream* out) {
    *out << c.Name;
}

class SignalBetweenChips : public ProductionFixture,
                           public ::testing::WithParamInterface<BetweenChipsCase> {};

// SIGINT while the batch waits for the next chip ends it as q does, with the summary; the exit
// status is that of the chips so far.
TEST_P(SignalBetweenChips, EndsTheBatchWithItsSummary) {
    const BetweenChipsCase& c = GetParam();
    sim::PtySimulator& s = AddSim("AT24C02", c.Faults);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(kestrin::testing::RandomImage(5, 256)));
    const std::string log = File("log.csv");
    InputTerminal terminal;
    Program batch(folder,
                  {"batch", "--port", s.PortPath(), "--chip", "AT24C02", "--serial", "0x40:1:le",
                   "--serial-start", "7", "--log", log, in},
                  terminal.Slave());
    ASSERT_TRUE(WaitForPrompts(File("stderr.txt"), 1)) << ReadFileBytes(File("stderr.txt"));
    batch.Signal(SIGINT);
    const ProgramRun run = batch.Finish(std::chrono::seconds(60));
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_TRUE(run.Err.ends_with(std::string(Prompt) + "\nbatch: " +
                                  (c.Status == 0 ? "1 chip written and verified, 0 failed\n"
                                                 : "0 chips written and verified, 1 failed\n") +
                                  std::string(c.Used) + "\n"))
        << run.Err;
    const auto rows = LogRows(log);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][ResultField], c.Result);
}

INSTANTIATE_TEST_SUITE_P(
    FirstChip, SignalBetweenChips,
    ::testing::Values(BetweenChipsCase{"Verified", {}, 0, "OK", "serial numbers used: 7"},
                      BetweenChipsCase{"NoReply",
                                       {.StopAnsweringAfter = 10},
                                       3,
                                       "LINK FAILURE",
                                       "serial numbers used: none\n"
                                       "serial numbers on chips that failed (not given again): 7"}),
    [](const ::testing::TestParamInfo<BetweenChipsCase>& info) {
        return std::string(info.param.Name);
    });

// Answers from a stream: anything but Enter or q asks again, and the end of the answers ends
// the batch.
TEST_F(ProductionFixture, BatchAsksAgainAndEndsWithItsInput) {
    sim::PtySimulator& s = AddSim("AT24C01A");
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(kestrin::testing::RandomImage(9, 128)));
    const std::string log = File("log.csv");
    std::istringstream answers("next\n\n");
    kestrin::testing::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    CliEnvironment environment{clock};
    environment.In = &answers;
    const ExitStatus status =
        RunCli(std::vector<std::string>{"batch", "--port", s.PortPath(), "--chip", "AT24C01A",
                                        "--log", log, in},
               out, err, environment);
    EXPECT_EQ(status, ExitStatus::Done) << err.str();
    EXPECT_EQ(Count(err.str(), Prompt), 3u) << err.str();
    EXPECT_EQ(Count(err.str(), "type Enter for the next chip or q to end\n"), 1u) << err.str();
    EXPECT_TRUE(err.str().ends_with(std::string(Prompt) +
                                    "\nbatch: 2 chips written and verified, 0 failed\n"))
        << err.str();
    EXPECT_EQ(LogRows(log).size(), 2u);
    EXPECT_EQ(out.str(), "");
}

// A chip whose bridge stopped answering leaves the line in doubt: it is closed, and opened
// afresh for the next chip, which takes the next number: the failed chip keeps its own.
TEST_F(ProductionFixture, BatchReconnectsAfterALinkInDoubt) {
    sim::PtySimulator& s = AddSim("AT24C02", {.StopAnsweringAfter = 10});
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(kestrin::testing::RandomImage(2, 256)));
    const std::string log = File("log.csv");
    std::istringstream answers("\n");
    kestrin::testing::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    CliEnvironment environment{clock};
    environment.In = &answers;
    const ExitStatus status = RunCli(
        std::vector<std::string>{"batch", "--port", s.PortPath(), "--chip", "AT24C02", "--serial",
                                 "0:1:le", "--serial-start", "7", "--log", log, in},
        out, err, environment);
    EXPECT_EQ(status, ExitStatus::LinkFailure) << err.str();
    const auto rows = LogRows(log);
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][SerialField], std::to_string(7 + k));
        EXPECT_EQ(rows[k][ResultField], "LINK FAILURE");
    }
    // Closed after the first chip and after the second.
    const auto end = std::chrono::steady_clock::now() + SettleLimit;
    while (s.HostCloses() < 2 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(s.HostCloses(), 2u) << err.str();
}

// kestrin-cli killed (SIGKILL: nothing of its own runs) while a line-timed simulator answers
// the verify: the counter file already holds the next number, so the chip's number is never
// given again, and the next run's log row starts on a line of its own.
TEST_F(ProductionFixture, ARunKilledDuringItsVerifyNeverGivesItsNumberAgain) {
    const ChipParams at24c32 = FindChip("AT24C32")->Chip;
    const std::vector<std::uint8_t> image = kestrin::testing::RandomImage(32, 4096);
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(image));
    const std::string counter = File("serial.txt");
    WriteFileBytes(counter, "500\n");
    const std::string log = File("log.csv");
    std::atomic<int> taken{0};
    sim::SimSettings settings;
    settings.LineTiming = true;
    settings.FrameLog = [&taken](std::string_view) { ++taken; };
    sim::PtySimulator slow(at24c32, settings);
    ASSERT_TRUE(slow.Start()) << slow.Error();
    std::vector<std::uint8_t> stamped = image;
    stamped[0x10] = 500 & 0xFF;
    stamped[0x11] = 500 >> 8;
    stamped[0x12] = 0;
    stamped[0x13] = 0;
    const auto args = [&](const std::string& port) {
        return std::vector<std::string>{"write",   "--port",   port,        "--chip",
                                        "AT24C32", "--serial", "0x10:4:le", "--serial-file",
                                        counter,   "--log",    log,         in};
    };
    Program write(folder, args(slow.PortPath()));
    // The whole image is in the chip: the verify is under way; some of its reads are answered.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (slow.Memory() != stamped && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(slow.Memory(), stamped) << "the write did not end";
    const int written = taken.load();
    while (taken.load() < written + 100 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    write.Signal(SIGKILL);
    const ProgramRun killed = write.Finish();
    EXPECT_EQ(killed.Status, -SIGKILL) << killed.Err;
    EXPECT_EQ(ReadFileBytes(counter), "501\n");
    // A row cut short by another crash: the next row still has a line of its own.
    const std::string header = ReadFileBytes(log);
    EXPECT_EQ(header, "time,chip,port,serial,result,crc32,seconds\n");
    WriteFileBytes(log, header + "2026-12-19T17:30:05Z,1,COM");

    sim::PtySimulator& good = AddSim("AT24C32");
    const CliRun next = RunWith(args(good.PortPath()));
    ASSERT_EQ(next.Status, ExitStatus::Done) << next.Err;
    EXPECT_EQ(LittleEndian(good.Memory(), 0x10, 4), 501u);
    EXPECT_EQ(ReadFileBytes(counter), "502\n");
    const auto rows = LogRows(log);
    ASSERT_EQ(rows.size(), 2u) << ReadFileBytes(log);
    EXPECT_EQ(rows[0].size(), 3u);
    ASSERT_EQ(rows[1].size(), 7u);
    EXPECT_EQ(rows[1][SerialField], "501");
    EXPECT_EQ(rows[1][ResultField], "OK");
}

struct EndCase {
    std::string_view Name;
    std::string_view Serial;  // --serial
    std::uint64_t First;      // the counter file's number at the start
    std::string_view Refusal; // after two chips, {} the command
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.Name;
}

class EndOfTheNumbers : public ProductionFixture, public ::testing::WithParamInterface<EndCase> {};

// The numbers run out (past the field, past 64 bits): a batch writes the chips that still get a
// number, then is refused before anything is sent for the next; the counter file holds the
// number after the last one stamped, and the next run is refused before anything is sent.
TEST_P(EndOfTheNumbers, TwoChipsThenARefusal) {
    const EndCase& c = GetParam();
    sim::PtySimulator& s = AddSim("AT24C02");
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(kestrin::testing::RandomImage(12, 256)));
    const std::string counter = File("serial.txt");
    WriteFileBytes(counter, std::to_string(c.First) + "\n");
    const std::string log = File("log.csv");
    const auto command = [&](const std::string& word, const std::string& port) {
        return std::vector<std::string>{word,
                                        "--port",
                                        port,
                                        "--chip",
                                        "AT24C02",
                                        "--serial",
                                        std::string(c.Serial),
                                        "--serial-file",
                                        counter,
                                        "--log",
                                        log,
                                        in};
    };
    std::istringstream answers("\n\n\n");
    kestrin::testing::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    CliEnvironment environment{clock};
    environment.In = &answers;
    const ExitStatus status = RunCli(command("batch", s.PortPath()), out, err, environment);
    EXPECT_EQ(status, ExitStatus::UsageError) << err.str();
    EXPECT_NE(err.str().find("kestrin-cli: " + Fill(c.Refusal, "batch") + "\n"), std::string::npos)
        << err.str();
    EXPECT_EQ(Count(err.str(), Prompt), 2u) << err.str();
    const auto rows = LogRows(log);
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][SerialField], std::to_string(c.First + k));
        EXPECT_EQ(rows[k][ResultField], "OK");
    }
    const std::string after = std::to_string(c.First + 2) + "\n";
    EXPECT_EQ(ReadFileBytes(counter), after);

    StartSim("AT24C02");
    const CliRun again = RunWith(command("write", Port()));
    EXPECT_EQ(again.Status, ExitStatus::UsageError) << again.Err;
    EXPECT_EQ(again.Err, "kestrin-cli write: " + Fill(c.Refusal, "write") +
                             " (see kestrin-cli write --help)\n");
    EXPECT_EQ(frames.load(), 0);
    EXPECT_EQ(ReadFileBytes(counter), after);
    EXPECT_EQ(LogRows(log).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, EndOfTheNumbers,
    ::testing::Values(EndCase{"OneBcdByteFrom98", "0x10:1:bcd", 98,
                              "serial number 100 does not fit in 1 byte as bcd; nothing was "
                              "written"},
                      EndCase{"SixtyFourBits", "0x10:8:le", 18446744073709551613u,
                              "no serial numbers are left for the next chip; nothing was "
                              "written"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.Name); });

struct RefusalCase {
    std::string_view Name;
    std::string_view Counter; // the counter file's contents; empty: none
    bool Locked;              // another run holds its lock, through another name of the file
    bool LogInAFolderMissing;
    ExitStatus Status;
    std::string_view Err; // {counter} and {log} stand for the files
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.Name;
}

class Refusal : public ProductionFixture, public ::testing::WithParamInterface<RefusalCase> {};

// A counter file or a log that cannot be used, and a first number from the counter file that
// does not fit, end the command before anything is sent.
TEST_P(Refusal, NothingIsSent) {
    const RefusalCase& c = GetParam();
    StartSim("AT24C02");
    const std::string in = File("in.bin");
    WriteFileBytes(in, Bytes(kestrin::testing::RandomImage(1, 256)));
    const std::string counter = File("serial.txt");
    if (!c.Counter.empty()) {
        WriteFileBytes(counter, std::string(c.Counter));
    }
    int lock = -1;
    if (c.Locked) {
        const std::string other = File("other-name");
        ASSERT_EQ(::symlink(counter.c_str(), other.c_str()), 0);
        lock = ::open(other.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    }
    const std::string log = c.LogInAFolderMissing ? File("missing/log.csv") : File("log.csv");
    const CliRun run = RunWith({"write", "--port", Port(), "--chip", "AT24C02", "--serial",
                                "0:1:le", "--serial-file", counter, "--log", log, in});
    if (lock >= 0) {
        ::close(lock);
    }
    EXPECT_EQ(run.Status, c.Status);
    std::string expected = Fill(c.Err, counter, counter);
    if (c.LogInAFolderMissing) {
        expected = Fill(c.Err, log);
    }
    EXPECT_EQ(run.Err, expected + "\n");
    EXPECT_EQ(frames.load(), 0);
    EXPECT_EQ(ReadFileBytes(counter), std::string(c.Counter));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refusal,
    ::testing::Values(
        RefusalCase{"NoCounterFile", "", false, false, ExitStatus::FileError,
                    "kestrin-cli: cannot open the counter file {}: No such file or directory"},
        RefusalCase{"CounterNotANumber", "twelve\n", false, false, ExitStatus::FileError,
                    "kestrin-cli: the counter file {} does not hold one decimal number on one "
                    "line"},
        RefusalCase{"CounterInUse", "12\n", true, false, ExitStatus::FileError,
                    "kestrin-cli: the counter file {} is in use by another run"},
        RefusalCase{"CountersNumberDoesNotFit", "256\n", false, false, ExitStatus::UsageError,
                    "kestrin-cli write: serial number 256 does not fit in 1 byte as le; nothing "
                    "was written (see kestrin-cli write --help)"},
        RefusalCase{"LogCannotBeOpened", "12\n", false, true, ExitStatus::FileError,
                    "kestrin-cli: cannot open the log {} (No such file or directory)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kestrin::cli::testing
