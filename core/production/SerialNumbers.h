// Where a production run's serial numbers come from: counting from a start, or a counter file
// that holds the next number. A number is taken before its chip is written and never handed out
// again, whatever becomes of that chip: a chip that fails leaves a gap, never a repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/FileStatus.h"

namespace kestrin {

enum class CounterFault : std::uint8_t {
    None,
    CannotOpen, // the file cannot be opened or read (Detail: the system's reason)
    InUse,      // another run holds the file's lock
    NotANumber, // the file does not hold one decimal number on one line
};

class SerialNumbers {
public:
    // Counting from start by step (at least 1), kept in memory only.
    SerialNumbers(std::uint64_t start, std::uint64_t step);
    // The counter file: one line with the next number, in decimal. The file itself is locked
    // (flock on the file, so one lock whatever name reaches it: a symbolic or a hard link) for
    // as long as the object lives, so that no two runs hand out the same numbers; Fault says
    // why the file cannot be used (and Next then gives none).
    SerialNumbers(const std::string& fileName, std::uint64_t step);
    ~SerialNumbers();
    SerialNumbers(SerialNumbers&& other) noexcept;
    SerialNumbers& operator=(SerialNumbers&& other) noexcept;
    SerialNumbers(const SerialNumbers&) = delete;
    SerialNumbers& operator=(const SerialNumbers&) = delete;

    CounterFault Fault() const { return fault_; }
    const std::string& FaultDetail() const { return faultDetail_; }
    const std::string& FileName() const { return fileName_; }

    // The number the counter holds: the next one, whether or not it can be handed out.
    std::uint64_t Recorded() const { return next_; }
    // The number Take would give first; none when the file cannot be used, a write of it
    // failed, or no number is left. A number is handed out only when the one after it (by the
    // step) fits in 64 bits, so that the counter can always hold the next one.
    std::optional<std::uint64_t> Next() const;
    // The count numbers Take(count) would give, fewer when they run out.
    std::vector<std::uint64_t> Coming(std::size_t count) const;
    // Takes the count numbers Coming(count) gives (all of them there): a counter file is
    // rewritten in place to hold the number after the last of them and is on the disk when it
    // returns Done. When it cannot be written, what went wrong: no number is taken and none is
    // handed out from then on.
    [[nodiscard]] FileStatus Take(std::size_t count);

private:
    FileStatus Record(std::uint64_t next);

    std::uint64_t next_ = 0; // the next number to hand out
    std::uint64_t step_ = 1;
    bool broken_ = false;  // a write of the counter file failed
    std::string fileName_; // empty: counting in memory
    int fd_ = -1;          // the counter file, open and locked
    CounterFault fault_ = CounterFault::None;
    std::string faultDetail_;
};

} // namespace kestrin
