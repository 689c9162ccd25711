// The serial numbers of a production run: counting in memory, and a counter file in a temporary
// folder that is advanced in place, on the disk, as numbers are taken, locked against a second
// run in this process and in another, whatever name reaches the file.
#include "production/SerialNumbers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "files/FileIo.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

constexpr std::uint64_t Max64 = std::numeric_limits<std::uint64_t>::max();
using Numbers = std::vector<std::uint64_t>;

TEST(SerialNumbers, CountingInMemory) {
    const struct {
        const char* what;
        std::uint64_t start;
        std::uint64_t step;
        std::size_t take; // taken one at a time
        Numbers taken;
        std::optional<std::uint64_t> next;
    } cases[] = {
        {"by one", 1, 1, 3, {1, 2, 3}, 4},
        {"by five from 100", 100, 5, 3, {100, 105, 110}, 115},
        {"from 0", 0, 1, 2, {0, 1}, 2},
        // A number is handed out only while the one after it fits: the counter always holds the
        // next one, never the last again.
        {"up to the last number with one after it",
         Max64 - 2,
         1,
         3,
         {Max64 - 2, Max64 - 1},
         std::nullopt},
        {"a step past the last number", Max64 - 5, 2, 3, {Max64 - 5, Max64 - 3}, std::nullopt},
        {"the last number itself", Max64, 1, 1, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SerialNumbers numbers(c.start, c.step);
        EXPECT_EQ(numbers.Fault(), CounterFault::None) << c.what;
        EXPECT_EQ(numbers.Coming(c.take), c.taken) << c.what;
        Numbers taken;
        for (std::size_t k = 0; k < c.take; ++k) {
            const std::optional<std::uint64_t> next = numbers.Next();
            if (!next) {
                EXPECT_FALSE(numbers.Take(1).Ok()) << c.what;
                break;
            }
            EXPECT_EQ(numbers.Coming(1), Numbers{*next}) << c.what;
            ASSERT_TRUE(numbers.Take(1).Ok()) << c.what;
            taken.push_back(*next);
        }
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(numbers.Next(), c.next) << c.what;
        EXPECT_EQ(numbers.FileName(), "");
    }
}

TEST(SerialNumbers, SeveralTakenAtOnce) {
    SerialNumbers numbers(10, 3);
    EXPECT_EQ(numbers.Coming(4), (Numbers{10, 13, 16, 19}));
    ASSERT_TRUE(numbers.Take(4).Ok());
    EXPECT_EQ(numbers.Recorded(), 22u);
    EXPECT_EQ(numbers.Next(), 22u);
    ASSERT_TRUE(numbers.Take(0).Ok());
    EXPECT_EQ(numbers.Next(), 22u);
}

ino_t InodeOf(const std::string& fileName) {
    struct stat st {};
    EXPECT_EQ(::stat(fileName.c_str(), &st), 0) << fileName;
    return st.st_ino;
}

// A counter file leaves nothing beside it: no lock file, no temporary file.
void ExpectOnlyCounter(const TempFolder& folder) {
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"counter"});
}

// The file holds the next number as soon as a number is taken, before anything is written with
// it, and it is rewritten in place, so that its lock stays on it.
TEST(SerialNumbers, CounterFileAdvancesInPlaceAsNumbersAreTaken) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "1000\n");
    const ino_t inode = InodeOf(counter);
    {
        SerialNumbers numbers(counter, 1);
        ASSERT_EQ(numbers.Fault(), CounterFault::None) << numbers.FaultDetail();
        EXPECT_EQ(numbers.FileName(), counter);
        EXPECT_EQ(numbers.Next(), 1000u);
        EXPECT_EQ(ReadFileBytes(counter), "1000\n"); // nothing taken yet
        ASSERT_TRUE(numbers.Take(1).Ok());
        EXPECT_EQ(ReadFileBytes(counter), "1001\n");
        ASSERT_TRUE(numbers.Take(2).Ok());
        EXPECT_EQ(ReadFileBytes(counter), "1003\n");
        EXPECT_EQ(numbers.Next(), 1003u);
        EXPECT_EQ(InodeOf(counter), inode) << "the file was replaced, not rewritten in place";
        ExpectOnlyCounter(folder);
    }
    // The next run starts where this one left the file, with nothing taken back.
    SerialNumbers again(counter, 1);
    ASSERT_EQ(again.Fault(), CounterFault::None) << again.FaultDetail();
    EXPECT_EQ(again.Next(), 1003u);
}

TEST(SerialNumbers, CounterFileLinesAsTheyAreRewritten) {
    const struct {
        const char* before;
        std::uint64_t step;
        const char* after; // after one number taken
    } cases[] = {
        {"50\n", 10, "60\n"},
        {"999\n", 1, "1000\n"},      // one digit more: the file grows
        {"0042  \n", 1, "43    \n"}, // shorter: padded to the file's length, never cut
        {"7", 3, "10\n"},            // a last line without its line break
        {"\t12\r\n", 1, "13  \n"},   // blanks and a CR around the number
        {"18446744073709551613\n", 1, "18446744073709551614\n"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string counter = folder.File("counter");
        WriteFileBytes(counter, c.before);
        {
            SerialNumbers numbers(counter, c.step);
            ASSERT_EQ(numbers.Fault(), CounterFault::None) << c.before;
            ASSERT_TRUE(numbers.Take(1).Ok()) << c.before;
        }
        EXPECT_EQ(ReadFileBytes(counter), c.after) << c.before;
        SerialNumbers next(counter, c.step);
        EXPECT_EQ(next.Fault(), CounterFault::None) << c.after;
    }
}

// At the end of 64 bits the file holds the last number and hands it out never: a run that
// needs it is refused, again and again, instead of stamping the last number twice.
TEST(SerialNumbers, CounterFileAtTheEndOf64Bits) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, std::to_string(Max64 - 1) + "\n");
    {
        SerialNumbers numbers(counter, 1);
        EXPECT_EQ(numbers.Next(), Max64 - 1);
        EXPECT_EQ(numbers.Coming(2), Numbers{Max64 - 1});
        ASSERT_TRUE(numbers.Take(1).Ok());
        EXPECT_EQ(numbers.Next(), std::nullopt);
        EXPECT_FALSE(numbers.Take(1).Ok());
    }
    EXPECT_EQ(ReadFileBytes(counter), std::to_string(Max64) + "\n");
    for (int run = 0; run < 2; ++run) {
        SerialNumbers numbers(counter, 1);
        EXPECT_EQ(numbers.Fault(), CounterFault::None);
        EXPECT_EQ(numbers.Recorded(), Max64);
        EXPECT_EQ(numbers.Next(), std::nullopt);
        EXPECT_TRUE(numbers.Coming(1).empty());
    }
    EXPECT_EQ(ReadFileBytes(counter), std::to_string(Max64) + "\n");
}

TEST(SerialNumbers, CounterFileTexts) {
    const struct {
        const char* text;
        CounterFault fault;
        std::optional<std::uint64_t> next;
    } cases[] = {
        {"42\n", CounterFault::None, 42},
        {"0\n", CounterFault::None, 0},
        {"42", CounterFault::None, 42}, // a last line without its line break
        {"18446744073709551614\n", CounterFault::None, Max64 - 1},
        // The last number is held, but has none after it to hold next.
        {"18446744073709551615\n", CounterFault::None, std::nullopt},
        {"", CounterFault::NotANumber, std::nullopt},
        {"\n", CounterFault::NotANumber, std::nullopt},
        {"abc\n", CounterFault::NotANumber, std::nullopt},
        {"12abc\n", CounterFault::NotANumber, std::nullopt},
        {"12 34\n", CounterFault::NotANumber, std::nullopt},
        {"12\n13\n", CounterFault::NotANumber, std::nullopt},
        {"-5\n", CounterFault::NotANumber, std::nullopt},
        {"1.5\n", CounterFault::NotANumber, std::nullopt},
        {"0x10\n", CounterFault::NotANumber, std::nullopt},
        {"18446744073709551616\n", CounterFault::NotANumber, std::nullopt}, // 2^64
        {"99999999999999999999\n", CounterFault::NotANumber, std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string counter = folder.File("counter");
        WriteFileBytes(counter, c.text);
        SerialNumbers numbers(counter, 1);
        EXPECT_EQ(numbers.Fault(), c.fault) << '"' << c.text << '"';
        EXPECT_EQ(numbers.Next(), c.next) << '"' << c.text << '"';
        if (!c.next) {
            EXPECT_FALSE(numbers.Take(1).Ok()) << '"' << c.text << '"';
        }
        EXPECT_EQ(ReadFileBytes(counter), c.text) << '"' << c.text << '"';
    }
}

// Under a file-size limit the counter file cannot grow by a digit: Take says so, hands out no
// number then or later, and the file keeps its number, whole.
TEST(SerialNumbers, ACounterFileThatCannotBeRewrittenGivesNoNumber) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "999\n");
    const int code = InChild([&] {
        IgnoreFileSizeSignal();
        LimitFileSize(4); // "1000\n" takes five
        SerialNumbers numbers(counter, 1);
        if (numbers.Next() != 999u) {
            return 2;
        }
        const FileStatus status = numbers.Take(1);
        if (status.Ok() || status.ErrorText.empty()) {
            return 1;
        }
        return numbers.Next() == std::nullopt && numbers.Coming(1).empty() ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFileBytes(counter), "999\n");
    ExpectOnlyCounter(folder);
}

// A counter file removed, or replaced by another file, while the run holds it: its numbers would
// go into a file no run reads again, so none is handed out, and the new file is left alone.
TEST(SerialNumbers, ACounterFileRemovedOrReplacedDuringTheRunGivesNoNumber) {
    for (const bool replaced : {false, true}) {
        TempFolder folder;
        const std::string counter = folder.File("counter");
        WriteFileBytes(counter, "20\n");
        SerialNumbers numbers(counter, 1);
        ASSERT_TRUE(numbers.Take(1).Ok()) << replaced;
        std::filesystem::remove(counter);
        if (replaced) {
            WriteFileBytes(counter, "5\n");
        }
        const FileStatus status = numbers.Take(1);
        EXPECT_FALSE(status.Ok()) << replaced;
        EXPECT_FALSE(status.ErrorText.empty()) << replaced;
        EXPECT_EQ(numbers.Next(), std::nullopt) << replaced;
        if (replaced) {
            EXPECT_EQ(ReadFileBytes(counter), "5\n");
        }
    }
}

TEST(SerialNumbers, ACounterFileThatIsMissingOrNoFileCannotBeOpened) {
    TempFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.File("folder"));
    for (const std::string& name : {folder.File("absent"), folder.File("no-such-folder/counter"),
                                    fifo, folder.File("folder")}) {
        SerialNumbers numbers(name, 1);
        EXPECT_EQ(numbers.Fault(), CounterFault::CannotOpen) << name;
        EXPECT_FALSE(numbers.FaultDetail().empty()) << name;
        EXPECT_EQ(numbers.Next(), std::nullopt) << name;
    }
    // Nothing is left behind for a name mistyped.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"fifo", "folder"}));
}

TEST(SerialNumbers, ASecondRunOnTheFileFindsItInUseUnderAnyNameUntilTheFirstEnds) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "5\n");
    const std::string symbolic = folder.File("symbolic");
    const std::string hard = folder.File("hard");
    std::filesystem::create_symlink(counter, symbolic);
    std::filesystem::create_hard_link(counter, hard);
    const std::string names[] = {counter, symbolic, hard};
    std::optional<SerialNumbers> first(std::in_place, symbolic, 1);
    ASSERT_EQ(first->Fault(), CounterFault::None) << first->FaultDetail();
    ASSERT_TRUE(first->Take(1).Ok());
    for (const std::string& name : names) {
        {
            SerialNumbers second(name, 1);
            EXPECT_EQ(second.Fault(), CounterFault::InUse) << name;
            EXPECT_EQ(second.Next(), std::nullopt) << name;
        }
        // The second's end did not take the first's lock with it.
        {
            SerialNumbers third(name, 1);
            EXPECT_EQ(third.Fault(), CounterFault::InUse) << name;
        }
        // Another process finds it in use too.
        EXPECT_EQ(InChild([&] {
                      SerialNumbers other(name, 1);
                      return static_cast<int>(other.Fault());
                  }),
                  static_cast<int>(CounterFault::InUse))
            << name;
    }
    // A run moved holds the lock; the object it was moved from gives nothing up.
    SerialNumbers moved = std::move(*first);
    first.reset();
    {
        SerialNumbers fourth(hard, 1);
        EXPECT_EQ(fourth.Fault(), CounterFault::InUse);
    }
    ASSERT_TRUE(moved.Take(1).Ok());
    EXPECT_EQ(ReadFileBytes(counter), "7\n");
    // Once it ends, the file is free for the next run, here and elsewhere.
    moved = SerialNumbers(1, 1);
    for (const std::string& name : names) {
        EXPECT_EQ(InChild([&] {
                      SerialNumbers other(name, 1);
                      return static_cast<int>(other.Fault());
                  }),
                  static_cast<int>(CounterFault::None))
            << name;
    }
    SerialNumbers next(counter, 1);
    EXPECT_EQ(next.Fault(), CounterFault::None) << next.FaultDetail();
    EXPECT_EQ(next.Next(), 7u);
}

// Two processes at once, each through its own name of one counter file, taking one number a
// run as fast as they can: every number is handed out once.
TEST(SerialNumbers, TwoProcessesUnderTwoNamesNeverTakeOneNumberTwice) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "100\n");
    const std::string other = folder.File("other");
    std::filesystem::create_symlink(counter, other);
    constexpr int PerProcess = 200;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<pid_t> children;
    for (const std::string& name : {counter, other}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (int taken = 0; taken < PerProcess;) {
                SerialNumbers numbers(name, 1);
                if (numbers.Fault() == CounterFault::InUse) {
                    continue;
                }
                const std::optional<std::uint64_t> number = numbers.Next();
                if (numbers.Fault() != CounterFault::None || !number || !numbers.Take(1).Ok()) {
                    ::_exit(1);
                }
                if (::write(fds[1], &*number, sizeof *number) != sizeof *number) {
                    ::_exit(2);
                }
                ++taken;
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(fds[1]);
    Numbers taken;
    std::uint64_t number = 0;
    while (::read(fds[0], &number, sizeof number) == sizeof number) {
        taken.push_back(number);
    }
    ::close(fds[0]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_EQ(taken.size(), 2u * PerProcess);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "a number twice";
    EXPECT_EQ(taken.front(), 100u);
    EXPECT_EQ(taken.back(), 100u + 2 * PerProcess - 1);
    EXPECT_EQ(ReadFileBytes(counter), std::to_string(100 + 2 * PerProcess) + "\n");
}

} // namespace
} // namespace kestrin
