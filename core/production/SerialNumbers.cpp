/*
 * Hands out serial numbers for a run's chips, counted in memory or read from a counter file under
 * an exclusive lock. Take gives a number; its caller then answers with Used once the chip
 * verified, or with GiveBack when it failed, and only Used writes the file. Take goes through
 * Next, which gives nothing while a fault is set, prefers numbers given back, and otherwise
 * reports the running count that Take moves on.
 */
#include "production/SerialNumbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "files/FileIo.h"

namespace kestrin {

namespace {

constexpr std::string_view LockSuffix = ".lock";
constexpr std::string_view Blanks = " \t\r\n";
// Far longer than any 64-bit number: a longer file is no counter.
constexpr std::uint64_t MaxCounterFileSize = 64;

// Both ends found are inclusive, hence the + 1: " 42\n" has first 1 and last 2, so 2 characters
// remain. Text of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// The sum, or none past the last number there is.
std::optional<std::uint64_t> Plus(std::uint64_t a, std::uint64_t b) {
    // Tested before adding, since an unsigned sum would wrap round to a small number already
    // handed out.
    if (a > std::numeric_limits<std::uint64_t>::max() - b) {
        return std::nullopt;
    }
    return a + b;
}

} // namespace

// A step of 0 becomes 1; otherwise Take would give the same number for ever.
SerialNumbers::SerialNumbers(std::uint64_t start, std::uint64_t step)
    : next_(start), step_(step == 0 ? 1 : step) {}

SerialNumbers::SerialNumbers(const std::string& fileName, std::uint64_t step)
    : step_(step == 0 ? 1 : step), fileName_(fileName) {
    // A name typed wrong leaves no lock file behind.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        fault_ = CounterFault::CannotOpen;
        faultDetail_ = std::strerror(errno);
        return;
    }
    // The lock needs a file of its own: Used puts a new counter file in place of the old one, and
    // a lock on the old one would not cover its successor.
    const std::string lockName = fileName + std::string(LockSuffix);
    lockFd_ = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lockFd_ < 0) {
        fault_ = CounterFault::CannotOpen;
        faultDetail_ = std::strerror(errno);
        return;
    }
    // Locked before the counter is read, so no second run can read the same number in between.
    // LOCK_NB reports a held lock at once instead of waiting for it.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        fault_ = errno == EWOULDBLOCK ? CounterFault::InUse : CounterFault::CannotOpen;
        faultDetail_ = std::strerror(errno);
        return;
    }
    std::string text;
    if (const FileStatus read = ReadWholeFile(fileName, text, true); !read.Ok()) {
        fault_ = CounterFault::CannotOpen;
        faultDetail_ = read.ErrorText;
        return;
    }
    const std::string_view digits = Trimmed(text);
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), next_);
    // The number must take up all of the trimmed text: "12 34" stops at the blank and is refused.
    // next_ may then hold 12, but Next looks at fault_ first.
    if (text.size() > MaxCounterFileSize || digits.empty() || failure != std::errc{} ||
        end != digits.data() + digits.size()) {
        fault_ = CounterFault::NotANumber;
    }
}

SerialNumbers::~SerialNumbers() {
    if (lockFd_ >= 0) {
        ::close(lockFd_); // the lock goes with it
    }
}

// The source's descriptor becomes -1, so just one destructor closes it and the lock lasts as long
// as the new owner.
SerialNumbers::SerialNumbers(SerialNumbers&& other) noexcept
    : next_(other.next_), step_(other.step_), exhausted_(other.exhausted_),
      back_(std::move(other.back_)), used_(std::move(other.used_)),
      fileName_(std::move(other.fileName_)), lockFd_(std::exchange(other.lockFd_, -1)),
      fault_(other.fault_), faultDetail_(std::move(other.faultDetail_)) {}

SerialNumbers& SerialNumbers::operator=(SerialNumbers&& other) noexcept {
    if (this != &other) {
        if (lockFd_ >= 0) {
            ::close(lockFd_);
        }
        next_ = other.next_;
        step_ = other.step_;
        exhausted_ = other.exhausted_;
        back_ = std::move(other.back_);
        used_ = std::move(other.used_);
        fileName_ = std::move(other.fileName_);
        lockFd_ = std::exchange(other.lockFd_, -1);
        fault_ = other.fault_;
        faultDetail_ = std::move(other.faultDetail_);
    }
    return *this;
}

std::optional<std::uint64_t> SerialNumbers::Next() const {
    if (fault_ != CounterFault::None) {
        return std::nullopt;
    }
    if (!back_.empty()) {
        return *back_.begin();
    }
    if (exhausted_) {
        return std::nullopt;
    }
    return next_;
}

std::optional<std::uint64_t> SerialNumbers::Take() {
    const std::optional<std::uint64_t> number = Next();
    if (!number) {
        return std::nullopt;
    }
    if (!back_.empty()) {
        back_.erase(back_.begin());
        return number;
    }
    // After the last number next_ stays put and exhausted_ stops the count; numbers given back can
    // still be taken.
    if (const std::optional<std::uint64_t> after = Plus(next_, step_)) {
        next_ = *after;
    } else {
        exhausted_ = true;
    }
    return number;
}

FileStatus SerialNumbers::Used(std::uint64_t number) {
    // Recorded before the file is replaced, so the number counts as used even when that fails.
    used_.push_back(number);
    if (fileName_.empty()) {
        return {};
    }
    // The file holds the number after the highest one used, so no number on a chip comes again;
    // numbers given back below it are skipped (Unused).
    const std::uint64_t highest = *std::max_element(used_.begin(), used_.end());
    const std::optional<std::uint64_t> after = Plus(highest, step_);
    // Past the last number: the file keeps the highest, which Take never gives again here.
    return ReplaceFile(fileName_, std::to_string(after.value_or(highest)) + "\n");
}

void SerialNumbers::GiveBack(std::uint64_t number) {
    back_.insert(number);
}

std::vector<std::uint64_t> SerialNumbers::Unused() const {
    if (used_.empty()) {
        return {};
    }
    const std::uint64_t highest = *std::max_element(used_.begin(), used_.end());
    // With 7 and 12 given back and 9 the highest used, only 7 is a gap.
    return {back_.begin(), back_.lower_bound(highest)};
}

} // namespace kestrin
