// Where a production run's serial numbers come from: counting from a start, or a counter file
// that holds the next number and is advanced only once a chip verified.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/FileStatus.h"

namespace kestrin {

enum class CounterFault : std::uint8_t {
    None,
    CannotOpen, // the file cannot be opened (Detail: the system's reason)
    InUse,      // another run holds the file's lock
    NotANumber, // the file does not hold one decimal number on one line
};

class SerialNumbers {
public:
    // Counting from start by step (at least 1), kept in memory only.
    SerialNumbers(std::uint64_t start, std::uint64_t step);
    // The counter file: one line with the next number, in decimal. A lock on "<fileName>.lock"
    // is held for as long as the object lives, so that no two runs hand out the same numbers;
    // Fault says why the file cannot be used (and Take then gives none).
    SerialNumbers(const std::string& fileName, std::uint64_t step);
    ~SerialNumbers();
    SerialNumbers(SerialNumbers&& other) noexcept;
    SerialNumbers& operator=(SerialNumbers&& other) noexcept;
    SerialNumbers(const SerialNumbers&) = delete;
    SerialNumbers& operator=(const SerialNumbers&) = delete;

    CounterFault Fault() const { return fault_; }
    const std::string& FaultDetail() const { return faultDetail_; }
    const std::string& FileName() const { return fileName_; }

    // The number Take would give; none past the last number there is.
    std::optional<std::uint64_t> Next() const;
    // The number for the next chip: the smallest one given back, or else the next one never
    // handed out; none past the last number there is.
    std::optional<std::uint64_t> Take();
    // The chip that got the number verified: the number is used. A counter file is replaced (a
    // whole new file put in its place) to hold the number after the highest one used; what went
    // wrong when it could not be.
    FileStatus Used(std::uint64_t number);
    // The chip that got the number failed: it goes back, for the next chip.
    void GiveBack(std::uint64_t number);

    // The numbers used, in the order they were.
    const std::vector<std::uint64_t>& UsedNumbers() const { return used_; }
    // Numbers given back and not used again that lie below a used one: gaps in the numbers on
    // the chips (a counter file goes on after the highest used), ascending.
    std::vector<std::uint64_t> Unused() const;

private:
    std::uint64_t next_ = 0; // the next number never handed out
    std::uint64_t step_ = 1;
    bool exhausted_ = false; // next_ went past the last number there is
    std::set<std::uint64_t> back_;
    std::vector<std::uint64_t> used_;
    std::string fileName_; // empty: counting in memory
    int lockFd_ = -1;
    CounterFault fault_ = CounterFault::None;
    std::string faultDetail_;
};

} // namespace kestrin
