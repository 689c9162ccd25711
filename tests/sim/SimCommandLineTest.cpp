// tolvane-sim's command line, and the program itself run as a user runs it.
#include "SimCommandLine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "bridge/BridgeLink.h"
#include "bridge/Frames.h"
#include "bridge/PosixSerialPort.h"

// POSIX leaves this declaration to the program. The spawns below pass it on, so the simulator runs
// in the test's own environment.
extern char** environ;

namespace kestrin::sim {
namespace {

// Copies the list into a vector, the form the parser is given here. The vector is gone on return,
// but its views point at the caller's characters, which outlive the call.
ParsedCommandLine Parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    return ParseSimCommandLine(list);
}

// An empty command line gives the defaults, and one line with many options at once gives each
// value in its own field.
TEST(SimCommandLine, OptionsAndDefaults) {
    const ParsedCommandLine none = Parse({});
    ASSERT_TRUE(none.Options);
    EXPECT_EQ(none.Options->ChipName, "AT24C02");
    EXPECT_FALSE(none.Options->LineTiming);
    // No value at all rather than zero, so "--write-cycle 0" can be told from a cycle that was not
    // asked for.
    EXPECT_FALSE(none.Options->WriteCycle);
    EXPECT_FALSE(none.Options->StrictWriteCycle);
    EXPECT_FALSE(none.Options->ResizeImage);
    EXPECT_EQ(none.Options->UsbLatency, std::chrono::microseconds(0));
    EXPECT_FALSE(none.Options->InputBufferSize);
    EXPECT_EQ(SimSettingsText(*none.Options), "");

    const ParsedCommandLine all = Parse({"--chip",
                                         "24E16/25E16",
                                         "--image",
                                         "chip.bin",
                                         "--link",
                                         "/tmp/tolvane",
                                         "--log",
                                         "-",
                                         "--line-timing",
                                         "--write-cycle",
                                         "0.5",
                                         "--strict-write-cycle",
                                         "--resize-image",
                                         "--stop-answering-after",
                                         "10",
                                         "--hang-up-after",
                                         "7",
                                         "--extra-byte-after",
                                         "3",
                                         "--answer-late-after",
                                         "0",
                                         "--usb-latency",
                                         "2.5",
                                         "--input-buffer",
                                         "64"});
    ASSERT_TRUE(all.Options) << all.Error;
    const SimCommandLine& o = *all.Options;
    EXPECT_EQ(o.ChipName, "24E16/25E16");
    EXPECT_EQ(o.ImagePath, "chip.bin");
    EXPECT_EQ(o.LinkPath, "/tmp/tolvane");
    EXPECT_EQ(o.LogPath, "-");
    EXPECT_TRUE(o.LineTiming);
    // Milliseconds with a fraction are kept as microseconds: 0.5 becomes 500, and the 2.5 of the
    // latency below becomes 2500.
    EXPECT_EQ(o.WriteCycle, std::chrono::microseconds(500));
    EXPECT_TRUE(o.StrictWriteCycle);
    EXPECT_TRUE(o.ResizeImage);
    EXPECT_EQ(o.FaultInjection.StopAnsweringAfter, 10u);
    EXPECT_EQ(o.FaultInjection.HangUpAfter, 7u);
    EXPECT_EQ(o.FaultInjection.ExtraByteAfter, 3u);
    // Zero is a valid count here, while --input-buffer asks for at least 1.
    EXPECT_EQ(o.FaultInjection.AnswerLateAfter, 0u);
    EXPECT_EQ(o.UsbLatency, std::chrono::microseconds(2500));
    EXPECT_EQ(o.InputBufferSize, 64u);
    // The text covers the line's settings. The write cycle, the strict check and the faults set
    // above do not appear in it.
    EXPECT_EQ(SimSettingsText(o), "line timing, USB latency 2.5 ms, input buffer 64 bytes");
    EXPECT_TRUE(Parse({"--help"}).Options->Help);
}

// A wrong command line gives no options and an error that starts by naming the mistake.
TEST(SimCommandLine, MistakesAreNamed) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view error;
    };
    // "0x80" is one past the highest 7-bit address, 0x7F. The AT24C04 uses the lowest address bit
    // to pick its 256-byte block, so no pin can give 0x51, while 0x56 is accepted in the next
    // test.
    const Case cases[] = {
        {{"--chip", "AT24C03"}, "unknown chip AT24C03"},
        {{"--chip"}, "--chip needs a value"},
        {{"--write-cycle", "-1"}, "--write-cycle takes milliseconds"},
        {{"--write-cycle", "5ms"}, "--write-cycle takes milliseconds"},
        {{"--hang-up-after", "x"}, "--hang-up-after takes a whole number"},
        {{"--stop-answering-after", "-3"}, "--stop-answering-after takes a whole number"},
        {{"--usb-latency", "-1"}, "--usb-latency takes milliseconds"},
        {{"--usb-latency", "fast"}, "--usb-latency takes milliseconds"},
        {{"--input-buffer", "0"}, "--input-buffer takes a whole number of bytes, at least 1"},
        {{"--input-buffer", "-4"}, "--input-buffer takes a whole number"},
        {{"--input-buffer", "4k"}, "--input-buffer takes a whole number"},
        {{"--input-buffer"}, "--input-buffer needs a value"},
        {{"--speed"}, "unknown option --speed"},
        {{"--address", "50"}, "--address takes a 7-bit bus address"},
        {{"--address", "0x80"}, "--address takes a 7-bit bus address"},
        {{"--chip", "AT24C04", "--address", "0x51"},
         "the AT24C04's pins cannot set the bus "
         "address 0x51"},
        {{"--chip", "X24C01", "--address", "0x50"}, "the X24C01's pins cannot"},
        {{"--chip", "SDA2516", "--address", "0x50"}, "the SDA2516's pins cannot"},
        {{"--chip", "24xx1025", "--address", "0x54"}, "the 24xx1025's pins cannot"},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = ParseSimCommandLine(c.args);
        EXPECT_FALSE(parsed.Options) << c.error;
        // Just the beginning is compared, because a message may go on, for instance with the known
        // chips. A message shorter than expected fails the comparison too.
        EXPECT_EQ(parsed.Error.substr(0, c.error.size()), c.error);
    }
    // An unknown kind is answered with the kinds that exist, so a name nobody asked for must turn
    // up in the error.
    EXPECT_NE(Parse({"--chip", "X"}).Error.find("AT24C512"), std::string::npos);
}

// The pins a bus address gives, and a chip file's kinds, modelled from their definitions.
TEST(SimCommandLine, AddressAndChipFile) {
    // The pins are the low three address bits, one place up as in the device address byte: 0x57
    // gives 7 << 1 = 0x0E and 0x53 gives 3 << 1 = 0x06. The SDA2546 differs: it takes 0x51 with no
    // pin set.
    const struct {
        std::string_view chip;
        std::string_view address;
        int pins;
    } addresses[] = {{"AT24C32", "0x57", 0x0E},  {"AT24C04", "0x56", 0x0C},
                     {"24xx1025", "0x53", 0x06}, {"AT24CM02", "0x54", 0x08},
                     {"SDA2546", "0x51", 0x00},  {"AT24C02", "0x50", 0x00}};
    for (const auto& a : addresses) {
        const ParsedCommandLine parsed = Parse({"--chip", a.chip, "--address", a.address});
        ASSERT_TRUE(parsed.Options) << parsed.Error;
        EXPECT_EQ(parsed.Options->Chip.Pins, a.pins) << a.chip;
        // The address moves the chip on the bus and leaves its size as the catalogue has it.
        EXPECT_EQ(parsed.Options->Chip.MemorySize, FindChip(a.chip)->Chip.ChipSize);
    }

    // The process id keeps test runs at the same time from sharing a file.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("sim-chips-" + std::to_string(::getpid())))
            .string();
    std::ofstream(file) << "[CAT24C08]\nsize = 1024\naddress-bytes = 1\npage = 16\n"
                           "block-bits = 1 2\n[BAD]\nsize = 7\naddress-bytes = 1\n";
    const ParsedCommandLine parsed =
        Parse({"--chip-file", std::string_view(file), "--chip", "CAT24C08", "--address", "0x54"});
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    const ChipModelParams& chip = parsed.Options->Chip;
    EXPECT_EQ(chip.MemorySize, 1024);
    EXPECT_EQ(chip.PageBuffer, 16);
    // Block bits 1 and 2 give (1 << 1) | (1 << 2) = 0x06, enough to choose among the four 256-byte
    // blocks of 1024 bytes. The pin from 0x54, 4 << 1 = 0x08, lies outside that mask.
    EXPECT_EQ(chip.BlockMask, 0x06);
    EXPECT_EQ(chip.Pins, 0x08);
    EXPECT_EQ(chip.Scheme, AddressScheme::Standard);
    // The entry gives no write cycle, so this holds the default below 11 ms.
    EXPECT_LT(chip.WriteCycle, std::chrono::milliseconds(11));
    // A refused entry does not fail the command line: it becomes a note, and the good entry beside
    // it stays usable.
    ASSERT_EQ(parsed.Options->Notes.size(), 1u);
    EXPECT_EQ(parsed.Options->Notes[0],
              file + " line 7: entry refused: size 7: give a power of two from 128 to 262144");
    // The refused entry is why the kind is unknown.
    EXPECT_NE(Parse({"--chip-file", std::string_view(file), "--chip", "BAD"})
                  .Error.find("unknown chip BAD (" + file +
                              " line 7: entry refused: size 7: give a power of two from 128 to "
                              "262144); known chips: X24C01"),
              std::string::npos);
    std::filesystem::remove(file);
}

// Besides the options, the help must hold a chip kind and the words "first line". A new option has
// to be added to this list by hand to be checked.
TEST(SimCommandLine, HelpNamesEveryOption) {
    const std::string help = SimHelpText();
    for (const char* option :
         {"--chip", "--image", "--link", "--line-timing", "--no-line-timing", "--write-cycle",
          "--log", "--stop-answering-after", "--hang-up-after", "--extra-byte-after",
          "--answer-late-after", "--strict-write-cycle", "--resize-image", "--usb-latency",
          "--input-buffer", "PCF8598-C2", "first line"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// The faults that put bytes on the line which the host did not ask for, or put them there late.
TEST(SimCommandLine, FaultsOfUnaskedBytes) {
    const ParsedCommandLine parsed = Parse({"--stray-byte-before", "5", "--echo-writes",
                                            "--answer-late-after", "9", "--late-by", "0.3"});
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    const Faults& f = parsed.Options->FaultInjection;
    EXPECT_EQ(f.StrayByteBefore, 5u);
    EXPECT_TRUE(f.EchoWrites);
    EXPECT_EQ(f.AnswerLateAfter, 9u);
    // 0.3 ms is 300 microseconds. Without --late-by the delay is LateReplyDelay, as the next check
    // shows.
    EXPECT_EQ(f.LateBy, std::chrono::microseconds(300));
    EXPECT_EQ(Parse({}).Options->FaultInjection.LateBy, LateReplyDelay);
    EXPECT_EQ(Parse({"--late-by", "soon"}).Error, "--late-by takes milliseconds from 0 to 60000");
    EXPECT_EQ(Parse({"--stray-byte-before", "x"}).Error,
              "--stray-byte-before takes a whole number");
    const std::string help = SimHelpText();
    for (const char* option : {"--stray-byte-before", "--echo-writes", "--late-by"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// Runs tolvane-sim with args; its standard output comes through a pipe.
class SimProcess {
public:
    // If the pipe or the spawn fails, pid_ stays or becomes -1. FirstLine then returns an empty
    // string, and the test's own checks report the failure.
    explicit SimProcess(std::vector<std::string> args) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child: its standard output becomes the pipe's write end, and it
        // gives up the read end, which belongs to the test.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        args.insert(args.begin(), TOLVANE_SIM_PATH);
        // Filled after the insert above, which can move the strings and leave earlier pointers
        // dangling. The characters stay owned by args, which lives until the spawn has returned.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        // The argument list has no count, so a null pointer must end it.
        argv.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno, and the pid is unspecified
        // after a failure, hence the reset.
        if (posix_spawn(&pid_, TOLVANE_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // With the test's own write end closed, a read here meets the end of the file once the
        // program has gone, instead of blocking for ever.
        out_ = pipeFds[0];
    }
    // Cleans up when a failed ASSERT leaves a test before StopWith. The check on pid_ matters:
    // kill with -1 would signal every process the user may signal. The wait keeps a killed program
    // from staying behind as a zombie.
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }
    // Blocks until a whole line has come or the output has ended. Reading one byte at a time
    // leaves what follows the line in the pipe. A program that ends without printing gives an
    // empty string.
    std::string FirstLine() const {
        std::string line;
        char c = 0;
        while (::read(out_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    // Sends the signal and waits for the exit status.
    int StopWith(int signal) {
        ::kill(pid_, signal);
        // Signal 0 sends nothing, so StopWith(0) just waits for a program that ends by itself.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once waited for, the number may be given to another process, which the destructor must
        // not kill.
        pid_ = -1;
        // This is the raw wait status: callers take it apart with WIFEXITED and WEXITSTATUS, so
        // death by a signal is not mistaken for an exit.
        return status;
    }

private:
    // Above 0 while there is a program to stop and wait for.
    pid_t pid_ = -1;
    int out_ = -1;
};

// One full run: load the image, serve it through the link, change two bytes over the bridge, then
// end with SIGTERM and look at what is left on disk.
TEST(SimProgram, ServesTheImageAndSavesItBackOnTerminate) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kestrin-sim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path image = dir / "chip.bin";
    const std::filesystem::path link = dir / "tolvane";
    std::vector<std::uint8_t> original(256);
    for (std::size_t i = 0; i < original.size(); ++i) {
        // Gives 256 different values, so a read from a wrong address shows. Byte 0x10 holds 0x10 ^
        // 0x5A = 0x4A.
        original[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    }
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(original.data()), 256);

    SimProcess sim({"--chip", "AT24C02", "--image", image.string(), "--link", link.string(),
                    "--write-cycle", "0"});
    // Waiting for this line also waits for the program to be ready: the link is read right after
    // it and must exist by then.
    const std::string path = sim.FirstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    EXPECT_EQ(std::filesystem::read_symlink(link), path);

    // Connects through the link rather than the terminal's path, so the link is proved usable as a
    // port name.
    BridgeLink bridge(std::make_unique<PosixSerialPort>(), TheSystemClock());
    ASSERT_EQ(bridge.ConnectBridge(link.string()), ConnectResult::Connected);
    const auto send = [&](std::vector<std::uint8_t> frame) { return bridge.SendFrame(frame); };
    // The loaded image answers a read of byte 0x10...
    for (auto f : std::vector<std::vector<std::uint8_t>>{{CMD_START},
                                                         {CMD_WRITE, 0xA0},
                                                         {CMD_WRITE, 0x10},
                                                         {CMD_START},
                                                         {CMD_WRITE, 0xA1},
                                                         {CMD_READ_NACK}}) {
        ASSERT_TRUE(send(f));
    }
    // Of these six frames just the read is answered. The write of 0x10 set the chip's address, and
    // the second start turned the bus round without a stop.
    ASSERT_TRUE(bridge.ReceiveReply());
    EXPECT_EQ(bridge.RxBuffer[0], original[0x10]);
    // ...and a write of two bytes at 0x20 is saved with the rest.
    for (auto f : std::vector<std::vector<std::uint8_t>>{{CMD_STOP},
                                                         {CMD_START},
                                                         {CMD_WRITE, 0xA0},
                                                         {CMD_WRITE, 0x20},
                                                         {CMD_WRITE, 0xC1},
                                                         {CMD_WRITE, 0xC2},
                                                         {CMD_STOP},
                                                         {CMD_READ_NACK}}) {
        // The first stop ends the read from above. The chip counts its address on, so 0xC1 goes to
        // 0x20 and 0xC2 to 0x21, and the stop after them starts the chip's write.
        ASSERT_TRUE(send(f));
    }
    ASSERT_TRUE(bridge.ReceiveReply()); // every frame before it has been taken
    bridge.DisconnectBridge();

    // StopWith returns after the program has ended, so the image read below is complete.
    const int status = sim.StopWith(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(image, std::ios::binary);
    const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> expected = original;
    expected[0x20] = 0xC1;
    expected[0x21] = 0xC2;
    // Comparing the whole file also checks its length and the 254 bytes nobody wrote.
    EXPECT_EQ(saved, expected);
    // symlink_status looks at the link itself. A plain exists would follow it to a terminal that
    // has gone and report a leftover link as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::filesystem::remove_all(dir);
}

// A directory stands in for the image: the path exists but cannot be read as a file.
TEST(SimProgram, AnImageThatCannotBeTakenStopsTheStart) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kestrin-sim-dir-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SimProcess sim({"--image", dir.string()});
    EXPECT_EQ(sim.FirstLine(), ""); // no port offered
    const int status = sim.StopWith(0);
    // Status 1 is a start that failed; a mistake on the command line gives 2, as in the next test.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove_all(dir);
}

TEST(SimProgram, WrongCommandLineExitsWithAHint) {
    SimProcess sim({"--chip", "AT24C03"});
    EXPECT_EQ(sim.FirstLine(), ""); // nothing on standard output
    const int status = sim.StopWith(0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

// A leftover link to a pseudo-terminal may be taken over, but a link to something else is the
// user's and must survive.
TEST(SimProgram, LinkReplacesOnlyALinkToAPseudoTerminal) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kestrin-sim-link-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path link = dir / "tolvane";
    struct Case {
        std::string Target;
        bool Replaced;
    };
    // The two refused /dev/pts cases show that the prefix is not enough: one is the directory
    // itself and one has no number. The last target is a terminal number not expected to exist, as
    // a simulator that was killed might leave.
    for (const Case& c : {Case{(dir / "notes.txt").string(), false}, Case{"/dev/pts", false},
                          Case{"/dev/pts/ptmx", false}, Case{"/dev/pts/987654", true}}) {
        // A refused round leaves its link behind, and create_symlink throws if the name is taken.
        std::filesystem::remove(link);
        std::filesystem::create_symlink(c.Target, link);
        SimProcess sim({"--link", link.string()});
        const std::string path = sim.FirstLine();
        // When refused, the program prints no path and the link still has its old target.
        EXPECT_EQ(std::filesystem::read_symlink(link), c.Replaced ? path : c.Target) << c.Target;
        const int status = sim.StopWith(path.empty() ? 0 : SIGTERM); // 0: it ended by itself
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (c.Replaced ? 0 : 1))
            << c.Target << ": " << status;
        // A link the program made is removed when it ends; one it refused to replace stays.
        EXPECT_EQ(std::filesystem::is_symlink(std::filesystem::symlink_status(link)), !c.Replaced)
            << c.Target;
    }
    std::filesystem::remove_all(dir);
}

// A chip file that is a FIFO whose writer never writes is refused with the reason at once: the
// program ends (the kind it names is unknown) instead of waiting for ever.
TEST(SimProgram, ChipFileThatIsAFifoIsRefusedWithoutWaiting) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kestrin-sim-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "chips.conf").string();
    const std::string errFile = (dir / "stderr.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // On Linux, opening a FIFO for reading and writing does not wait for the other side. Holding
    // it open means a reader would find neither data nor an end. O_CLOEXEC keeps the program from
    // inheriting it.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Spawned without SimProcess, because this test needs standard error and a time limit, while
    // FirstLine would wait as long as the program hangs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {TOLVANE_SIM_PATH, "--chip", "MINE", "--chip-file", fifo};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, TOLVANE_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Only a hang lasts this long.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // With WNOHANG, 0 means the program is still running. Any other result ends the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The status now tells of a death by signal, so the exit check below fails and the
            // test does not hang.
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(writer);
    // The refused file leaves MINE unknown, which counts as a command line mistake.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    std::ifstream in(errFile);
    const std::string err{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(err.find("the chip file " + fifo + " is a FIFO, not a regular file: not read"),
              std::string::npos)
        << err;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kestrin::sim
