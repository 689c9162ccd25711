#include "production/SerialNumbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "files/FileIo.h"

namespace kestrin {

namespace {

constexpr std::string_view Blanks = " \t\r\n";
constexpr char Pad = ' ';
constexpr char LineBreak = '\n';
// Far longer than any 64-bit number: a longer file is no counter.
constexpr std::size_t MaxCounterFileSize = 64;
constexpr std::string_view NotRegularReason = "not a regular file";
constexpr std::string_view GoneReason = "the file was removed or replaced during the run";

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
    const auto fail = [this](CounterFault fault, std::string detail) {
        fault_ = fault;
        faultDetail_ = std::move(detail);
    };
    // Never waiting for a FIFO's other end; the lock is the file's own, so two names of one
    // file (links) find one lock, and nothing is left beside the file.
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        fail(CounterFault::CannotOpen, std::strerror(errno));
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        fail(CounterFault::CannotOpen, std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(CounterFault::CannotOpen, std::string(NotRegularReason));
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        fail(errno == EWOULDBLOCK ? CounterFault::InUse : CounterFault::CannotOpen,
             std::strerror(errno));
        return;
    }
    char buffer[MaxCounterFileSize + 1] = {};
    ssize_t n = 0;
    do {
        n = ::pread(fd_, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        fail(CounterFault::CannotOpen, std::strerror(errno));
        return;
    }
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    const std::string_view digits = Trimmed(text);
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), next_);
    if (text.size() > MaxCounterFileSize || digits.empty() || failure != std::errc{} ||
        end != digits.data() + digits.size()) {
        fail(CounterFault::NotANumber, {});
    }
}

SerialNumbers::~SerialNumbers() {
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with it
    }
}

SerialNumbers::SerialNumbers(SerialNumbers&& other) noexcept
    : next_(other.next_), step_(other.step_), broken_(other.broken_),
      fileName_(std::move(other.fileName_)), fd_(std::exchange(other.fd_, -1)),
      fault_(other.fault_), faultDetail_(std::move(other.faultDetail_)) {}

SerialNumbers& SerialNumbers::operator=(SerialNumbers&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        next_ = other.next_;
        step_ = other.step_;
        broken_ = other.broken_;
        fileName_ = std::move(other.fileName_);
        fd_ = std::exchange(other.fd_, -1);
        fault_ = other.fault_;
        faultDetail_ = std::move(other.faultDetail_);
    }
    return *this;
}

std::optional<std::uint64_t> SerialNumbers::Next() const {
    if (fault_ != CounterFault::None || broken_ || !Plus(next_, step_)) {
        return std::nullopt;
    }
    return next_;
}

std::vector<std::uint64_t> SerialNumbers::Coming(std::size_t count) const {
    std::vector<std::uint64_t> numbers;
    std::optional<std::uint64_t> number = Next();
    while (numbers.size() < count && number && Plus(*number, step_)) {
        numbers.push_back(*number);
        number = Plus(*number, step_);
    }
    return numbers;
}

FileStatus SerialNumbers::Take(std::size_t count) {
    if (count == 0) {
        return {};
    }
    const std::vector<std::uint64_t> numbers = Coming(count);
    if (numbers.size() < count) {
        errno = ERANGE;
        return {FileResult::WriteError, std::strerror(errno)};
    }
    const std::uint64_t after = numbers.back() + step_; // Coming saw that it fits
    if (FileStatus written = Record(after); !written.Ok()) {
        broken_ = true;
        return written;
    }
    next_ = after;
    return {};
}

// The file is rewritten in place, so that its lock, which is the file's own, stays with it:
// a replacement (a new file renamed over it) would leave a second run a fresh file to lock.
// The line is short and always within the file's first block, and a number never gets
// shorter, so what a crash can leave is the old line, the new one, or (while the file grows
// by a digit) the old line followed by zero bytes, which is no number and is refused; a write
// cut part-way leaves the new line's first digits over the old line's last ones, which is a
// number at least as large as the old one. No state gives a number already handed out. A
// shorter line (an old file with blanks or leading zeros) is padded with blanks to the file's
// length, so the file never has to be cut.
FileStatus SerialNumbers::Record(std::uint64_t next) {
    if (fd_ < 0) {
        return {}; // counting in memory
    }
    const auto failure = [] { return FileStatus{FileResult::WriteError, std::strerror(errno)}; };
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return failure();
    }
    // A file removed or replaced under the run would take the numbers nowhere the next run
    // reads them.
    struct stat named {};
    if (::stat(fileName_.c_str(), &named) != 0 || named.st_ino != st.st_ino ||
        named.st_dev != st.st_dev) {
        return {FileResult::WriteError, std::string(GoneReason)};
    }
    std::string line = std::to_string(next);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (line.size() + 1 < size) {
        line.append(size - line.size() - 1, Pad);
    }
    line += LineBreak;
    // Grown first, so that the line itself is written over bytes the file already has.
    if (line.size() > size && ::ftruncate(fd_, static_cast<off_t>(line.size())) != 0) {
        return failure();
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        return failure();
    }
    if (const int error = WriteAll(fd_, line); error != 0) {
        errno = error;
        return failure();
    }
    if (::fdatasync(fd_) != 0) {
        return failure();
    }
    return {};
}

} // namespace kestrin
