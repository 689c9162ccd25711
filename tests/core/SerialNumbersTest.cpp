// The serial numbers of a production run: counting in memory, and a counter file in a temporary
// folder that is replaced only once a chip used its number, locked against a second run in this
// process and in another.
#include "production/SerialNumbers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "files/FileIo.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

constexpr std::uint64_t Max64 = std::numeric_limits<std::uint64_t>::max();

enum class Op { Take, GiveBack, Next };

struct Step {
    Op op;
    std::optional<std::uint64_t> number; // Take and Next: what comes; GiveBack: what goes back
};

TEST(SerialNumbers, CountingInMemory) {
    constexpr std::nullopt_t None = std::nullopt;
    const struct {
        const char* what;
        std::uint64_t start;
        std::uint64_t step;
        std::vector<Step> steps;
    } cases[] = {
        {"by one", 1, 1, {{Op::Next, 1}, {Op::Take, 1}, {Op::Take, 2}, {Op::Next, 3}}},
        {"by five from 100",
         100,
         5,
         {{Op::Take, 100}, {Op::Take, 105}, {Op::Take, 110}, {Op::Next, 115}}},
        {"a number given back comes again",
         100,
         5,
         {{Op::Take, 100},
          {Op::Take, 105},
          {Op::Take, 110},
          {Op::GiveBack, 105},
          {Op::Next, 105},
          {Op::Take, 105},
          {Op::Take, 115}}},
        {"the smallest given back first",
         0,
         1,
         {{Op::Take, 0},
          {Op::Take, 1},
          {Op::Take, 2},
          {Op::GiveBack, 2},
          {Op::GiveBack, 0},
          {Op::Take, 0},
          {Op::Take, 2},
          {Op::Take, 3}}},
        {"up to the last number there is",
         Max64 - 1,
         1,
         {{Op::Take, Max64 - 1}, {Op::Take, Max64}, {Op::Next, None}, {Op::Take, None}}},
        {"a step past the last number",
         Max64 - 3,
         2,
         {{Op::Take, Max64 - 3}, {Op::Take, Max64 - 1}, {Op::Take, None}}},
        {"the last number given back after the end",
         Max64,
         1,
         {{Op::Take, Max64}, {Op::Take, None}, {Op::GiveBack, Max64}, {Op::Take, Max64}}},
    };
    for (const auto& c : cases) {
        SerialNumbers numbers(c.start, c.step);
        EXPECT_EQ(numbers.Fault(), CounterFault::None) << c.what;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const Step& s = c.steps[k];
            switch (s.op) {
            case Op::Take:
                EXPECT_EQ(numbers.Take(), s.number) << c.what << ", step " << k;
                break;
            case Op::Next:
                EXPECT_EQ(numbers.Next(), s.number) << c.what << ", step " << k;
                break;
            case Op::GiveBack:
                numbers.GiveBack(*s.number);
                break;
            }
        }
    }
}

TEST(SerialNumbers, UsedAndUnusedInMemory) {
    SerialNumbers numbers(10, 1);
    ASSERT_EQ(numbers.Take(), 10u);
    ASSERT_EQ(numbers.Take(), 11u);
    ASSERT_EQ(numbers.Take(), 12u);
    EXPECT_TRUE(numbers.Used(12).Ok());
    numbers.GiveBack(11);
    EXPECT_TRUE(numbers.Used(10).Ok());
    EXPECT_EQ(numbers.UsedNumbers(), (std::vector<std::uint64_t>{12, 10}));
    EXPECT_EQ(numbers.Unused(), (std::vector<std::uint64_t>{11}));
    ASSERT_EQ(numbers.Take(), 11u);
    EXPECT_TRUE(numbers.Used(11).Ok());
    EXPECT_TRUE(numbers.Unused().empty());
    EXPECT_EQ(numbers.FileName(), "");
}

ino_t InodeOf(const std::string& fileName) {
    struct stat st {};
    EXPECT_EQ(::stat(fileName.c_str(), &st), 0) << fileName;
    return st.st_ino;
}

// Apart from the counter file only its lock may be in the folder: no temporary file is left.
void ExpectOnlyCounterAndLock(const TempFolder& folder) {
    for (const std::string& name : folder.Entries()) {
        EXPECT_TRUE(name == "counter" || name == "counter.lock") << name;
    }
}

TEST(SerialNumbers, CounterFileAdvancesToTheHighestUsedPlusStep) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "1000\n");
    {
        SerialNumbers numbers(counter, 1);
        ASSERT_EQ(numbers.Fault(), CounterFault::None) << numbers.FaultDetail();
        EXPECT_EQ(numbers.FileName(), counter);
        EXPECT_EQ(numbers.Next(), 1000u);
        ASSERT_EQ(numbers.Take(), 1000u);
        ASSERT_EQ(numbers.Take(), 1001u);
        const ino_t before = InodeOf(counter);
        // The second chip verified before the first failed.
        EXPECT_TRUE(numbers.Used(1001).Ok());
        EXPECT_EQ(ReadFileBytes(counter), "1002\n");
        EXPECT_NE(InodeOf(counter), before) << "the file was rewritten in place, not replaced";
        numbers.GiveBack(1000);
        EXPECT_EQ(ReadFileBytes(counter), "1002\n");
        EXPECT_EQ(numbers.Unused(), (std::vector<std::uint64_t>{1000}));
        // The number goes to the next chip; using it leaves the file at the highest plus one.
        ASSERT_EQ(numbers.Take(), 1000u);
        EXPECT_TRUE(numbers.Used(1000).Ok());
        EXPECT_EQ(ReadFileBytes(counter), "1002\n");
        EXPECT_TRUE(numbers.Unused().empty());
        ASSERT_EQ(numbers.Take(), 1002u);
        EXPECT_EQ(numbers.UsedNumbers(), (std::vector<std::uint64_t>{1001, 1000}));
        ExpectOnlyCounterAndLock(folder);
    }
    // The next run starts where this one left the file.
    SerialNumbers again(counter, 1);
    ASSERT_EQ(again.Fault(), CounterFault::None) << again.FaultDetail();
    EXPECT_EQ(again.Take(), 1002u);
}

TEST(SerialNumbers, CounterFileCountsByItsStep) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "50\n");
    SerialNumbers numbers(counter, 10);
    ASSERT_EQ(numbers.Take(), 50u);
    ASSERT_EQ(numbers.Take(), 60u);
    EXPECT_TRUE(numbers.Used(50).Ok());
    EXPECT_EQ(ReadFileBytes(counter), "60\n");
    EXPECT_TRUE(numbers.Used(60).Ok());
    EXPECT_EQ(ReadFileBytes(counter), "70\n");
    ExpectOnlyCounterAndLock(folder);
}

// A number given back, or none taken at all: the file keeps its bytes and is not replaced, and the
// next run gets the same number.
TEST(SerialNumbers, CounterFileLeftAsItWasWhenNothingWasUsed) {
    for (const bool taken : {false, true}) {
        TempFolder folder;
        const std::string counter = folder.File("counter");
        WriteFileBytes(counter, "7\n");
        const ino_t inode = InodeOf(counter);
        {
            SerialNumbers numbers(counter, 3);
            ASSERT_EQ(numbers.Fault(), CounterFault::None) << numbers.FaultDetail();
            if (taken) {
                ASSERT_EQ(numbers.Take(), 7u);
                ASSERT_EQ(numbers.Take(), 10u);
                numbers.GiveBack(10);
                numbers.GiveBack(7);
                EXPECT_EQ(numbers.Take(), 7u);
                numbers.GiveBack(7);
            }
        }
        EXPECT_EQ(ReadFileBytes(counter), "7\n") << taken;
        EXPECT_EQ(InodeOf(counter), inode) << taken;
        ExpectOnlyCounterAndLock(folder);
        SerialNumbers next(counter, 3);
        EXPECT_EQ(next.Take(), 7u) << taken;
    }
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
        {"18446744073709551615\n", CounterFault::None, Max64},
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
        EXPECT_EQ(numbers.Take(), c.next) << '"' << c.text << '"';
        EXPECT_EQ(ReadFileBytes(counter), c.text) << '"' << c.text << '"';
    }
}

// Under a file-size limit the new counter file cannot be written: Used says so, and the old file
// stays, whole, with no temporary file beside it.
TEST(SerialNumbers, ACounterFileThatCannotBeReplacedKeepsItsNumber) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "1000\n");
    const int code = InChild([&] {
        IgnoreFileSizeSignal();
        LimitFileSize(2); // "1001\n" takes five
        SerialNumbers numbers(counter, 1);
        if (numbers.Take() != 1000u) {
            return 2;
        }
        const FileStatus status = numbers.Used(1000);
        return !status.Ok() && !status.ErrorText.empty() ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFileBytes(counter), "1000\n");
    ExpectOnlyCounterAndLock(folder);
}

TEST(SerialNumbers, AMissingCounterFileCannotBeOpened) {
    TempFolder folder;
    for (const std::string& name : {folder.File("absent"), folder.File("no-such-folder/counter")}) {
        SerialNumbers numbers(name, 1);
        EXPECT_EQ(numbers.Fault(), CounterFault::CannotOpen) << name;
        EXPECT_FALSE(numbers.FaultDetail().empty()) << name;
        EXPECT_EQ(numbers.Take(), std::nullopt) << name;
    }
    // Nothing is left behind for a name mistyped: no counter file, and no lock beside it.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

TEST(SerialNumbers, ASecondRunOnTheFileFindsItInUseUntilTheFirstEnds) {
    TempFolder folder;
    const std::string counter = folder.File("counter");
    WriteFileBytes(counter, "5\n");
    std::optional<SerialNumbers> first(std::in_place, counter, 1);
    ASSERT_EQ(first->Fault(), CounterFault::None) << first->FaultDetail();
    ASSERT_EQ(first->Take(), 5u);
    {
        SerialNumbers second(counter, 1);
        EXPECT_EQ(second.Fault(), CounterFault::InUse);
        EXPECT_EQ(second.Take(), std::nullopt);
    }
    // The second's end did not take the first's lock with it.
    {
        SerialNumbers third(counter, 1);
        EXPECT_EQ(third.Fault(), CounterFault::InUse);
    }
    // Another process finds it in use too.
    EXPECT_EQ(InChild([&] {
                  SerialNumbers other(counter, 1);
                  return static_cast<int>(other.Fault());
              }),
              static_cast<int>(CounterFault::InUse));
    // A run moved holds the lock; the object it was moved from gives nothing up.
    SerialNumbers moved = std::move(*first);
    first.reset();
    {
        SerialNumbers fourth(counter, 1);
        EXPECT_EQ(fourth.Fault(), CounterFault::InUse);
    }
    EXPECT_TRUE(moved.Used(5).Ok());
    EXPECT_EQ(ReadFileBytes(counter), "6\n");
    // Once it ends, the file is free for the next run, here and elsewhere.
    moved = SerialNumbers(1, 1);
    EXPECT_EQ(InChild([&] {
                  SerialNumbers other(counter, 1);
                  return static_cast<int>(other.Fault());
              }),
              static_cast<int>(CounterFault::None));
    SerialNumbers next(counter, 1);
    EXPECT_EQ(next.Fault(), CounterFault::None) << next.FaultDetail();
    EXPECT_EQ(next.Take(), 6u);
}

} // namespace
} // namespace kestrin
