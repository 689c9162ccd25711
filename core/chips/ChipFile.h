// Chip kinds of a user's own, from small INI files that a person edits:
//
//   ; an ordinary 24C32 sold under another name: the AT24C32's row under a name of its own
//   [24LC32A]
//   like = AT24C32
//
//   ; the same chip with a larger page
//   [M24C02]
//   like = AT24C02
//   page = 16
//
//   [CAT24C08]
//   size = 1024          ; bytes, a power of two from 128 to 262144
//   address-bytes = 1    ; word-address bytes after the device address, 1 or 2
//   page = 16            ; bytes a page write takes; 0 or 1: byte writes only
//   block-bits = 1 2     ; device-address bits that carry the block number (none, or 1 to 3)
//   write-cycle = 11     ; milliseconds of pause after each page or byte written
//
// An entry without `like` needs size and address-bytes; page defaults to 1, block-bits to none,
// write-cycle to 11. An entry that is malformed is refused as a whole, with the line and the
// reason; the others load. The files are read with inih (key = value lines, ; and # comments).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "chips/ChipCatalogue.h"
#include "files/FileStatus.h"

namespace kestrin {

// Why an entry was refused.
enum class ChipFileFault {
    NotALine,        // not a [name], key = value, comment or blank line
    OutsideAnEntry,  // a key = value before the first [name]
    BadName,         // empty, longer than 24 characters, a blank or outside printable ASCII
    NameTaken,       // a built-in kind or an earlier entry has it
    UnknownKey,      // Detail: the key
    KeyTwice,        // Detail: the key
    UnknownLike,     // Detail: the name after like =
    BadSize,         // Detail: the value
    BadAddressBytes, // Detail: the value
    BadPage,         // Detail: the value; a power of two up to 256 that fits a block
    BadBlockBits,    // Detail: the value; bits 1 to 3 (2 and 3 for an SDA kind, none for X24C01)
    BadWriteCycle,   // Detail: the value; 1 to 1000 milliseconds
    MissingKey,      // Detail: the key (size or address-bytes)
    BlocksDoNotFit,  // the block length is beyond what the word address reaches
    CannotRead,      // Detail: the system's reason; Line is 0
    NotRegular,      // not a regular file (Type says what it is), so never read; Line is 0
};

struct ChipFileProblem {
    std::string File;
    int Line = 0; // counted from 1; 0 when the file could not be read
    ChipFileFault Fault = ChipFileFault::NotALine;
    std::string Detail;
    FileType Type = FileType::Regular; // NotRegular: what the file is instead
};

// The kinds read from chip files, in the order read, with what was refused. The lines stay
// where they are (a deque), so that a `CatalogueLine*` of one lives as long as the set.
class UserChips {
public:
    const std::deque<CatalogueLine>& Lines() const { return lines_; }
    const std::vector<ChipFileProblem>& Problems() const { return problems_; }

    // Reads the definitions in text; fileName names the file in the problems.
    void AddText(std::string_view text, const std::string& fileName);
    // Reads a file; a missing file is no problem, one that cannot be read is, and so is one that
    // is not a regular file (a FIFO could keep the program waiting for a writer, a device never
    // ends): it is refused before a byte is read.
    void AddFile(const std::string& path);

    // The kind of this name, the built-in ones first: exact name, else any letter case.
    const CatalogueLine* Find(std::string_view name) const;

private:
    std::deque<std::string> names_; // storage of the names the lines view
    std::deque<CatalogueLine> lines_;
    std::vector<ChipFileProblem> problems_;
};

// Where chip files are looked for, in the order read: the installed share folder (share/kestrin
// beside the program's bin folder), then the user's (~/.config/Kestrin, or under
// $XDG_CONFIG_HOME).
inline constexpr std::string_view ChipFileName = "chips.conf";
std::vector<std::string> ChipFilePaths(const std::string& programDir);

// The user's chip files read in that order.
UserChips LoadUserChips(const std::string& programDir);

} // namespace kestrin
