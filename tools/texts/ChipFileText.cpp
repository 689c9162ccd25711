/*
 * Turns a chip file's problem into one English text. For a refused entry, the Fault picks a
 * reason, the problem's Detail fills its gap, and ChipFileRefused puts the file and line in front.
 * CannotRead and NotRegular concern the file as a whole, so they return their own sentence without
 * a line number. Each pattern needs as many "{}" as its Fill call passes values.
 */
#include "ChipFileText.h"

#include <string_view>

#include "PatternFill.h"

namespace kestrin::texts {

namespace {

// A chip file's entry that was refused: the file, its line, the reason.
constexpr std::string_view ChipFileRefused = "{} line {}: entry refused: {}";
// Takes the file, then the problem's Detail.
constexpr std::string_view ChipFileUnreadable = "cannot read the chip file {} ({})";
// The file, what it is instead of a regular file.
constexpr std::string_view ChipFileNotRegular =
    "the chip file {} is {}, not a regular file: not read";
constexpr std::string_view DeviceWord = "a device";
constexpr std::string_view FolderWord = "a folder";
constexpr std::string_view FifoWord = "a FIFO";
constexpr std::string_view SocketWord = "a socket";
// Has no gap to fill, so it is copied and not passed to Fill.
constexpr std::string_view ChipFileNotALine = "not a [name], key = value, comment or blank line";
constexpr std::string_view ChipFileOutsideAnEntry = "a key before the first [name]";
constexpr std::string_view ChipFileBadName =
    "the name '{}' is empty, longer than 24 characters, or holds a blank or a character outside "
    "printable ASCII";
constexpr std::string_view ChipFileNameTaken = "a chip kind is already named '{}'";
constexpr std::string_view ChipFileUnknownKey =
    "unknown key '{}' (like, size, address-bytes, page, block-bits, write-cycle)";
constexpr std::string_view ChipFileKeyTwice = "'{}' given twice";
constexpr std::string_view ChipFileUnknownLike = "like = {}: no chip kind of that name";
// The bounds are 2 to the 7th and 2 to the 18th, which leaves twelve sizes.
constexpr std::string_view ChipFileBadSize = "size {}: give a power of two from 128 to 262144";
constexpr std::string_view ChipFileBadAddressBytes =
    "address-bytes {}: give 1 or 2 (as the kind named by like has)";
constexpr std::string_view ChipFileBadPage =
    "page {}: give 0 or 1 (byte writes), or a power of two up to 256 within a block";
constexpr std::string_view ChipFileBadBlockBits =
    "block-bits {}: give none or device-address bits 1 to 3, each once";
constexpr std::string_view ChipFileBadWriteCycle =
    "write-cycle {}: give milliseconds from 1 to 1000";
// The gap takes the name of the missing key.
constexpr std::string_view ChipFileMissingKey = "{} missing (or like = a chip kind)";
// For example, 2048 bytes with one address byte need three block-bits: 8 blocks of 256 bytes. Two
// bits would leave blocks of 512, beyond what one byte can address.
constexpr std::string_view ChipFileBlocksDoNotFit =
    "a block is larger than the word address reaches (256 bytes, or 64 KiB with two "
    "address bytes): give more block-bits";

// What a file that is not a regular file is instead.
std::string_view FileTypeName(FileType type) {
    // Callers ask only about files that are not regular; Regular has a case so that the switch
    // names each type.
    switch (type) {
    case FileType::Regular:
    case FileType::Device:
        return DeviceWord;
    case FileType::Folder:
        return FolderWord;
    case FileType::Fifo:
        return FifoWord;
    case FileType::Socket:
        return SocketWord;
    }
    // Reached only by a value outside the cases above.
    return DeviceWord;
}

} // namespace

std::string ChipFileProblemText(const ChipFileProblem& p) {
    // Stays empty unless a case sets it, so a new fault without a case would end in "entry
    // refused: " and no reason.
    std::string reason;
    switch (p.Fault) {
    case ChipFileFault::NotALine:
        reason = std::string(ChipFileNotALine);
        break;
    case ChipFileFault::OutsideAnEntry:
        reason = std::string(ChipFileOutsideAnEntry);
        break;
    case ChipFileFault::BadName:
        reason = Fill(ChipFileBadName, p.Detail);
        break;
    case ChipFileFault::NameTaken:
        reason = Fill(ChipFileNameTaken, p.Detail);
        break;
    case ChipFileFault::UnknownKey:
        reason = Fill(ChipFileUnknownKey, p.Detail);
        break;
    case ChipFileFault::KeyTwice:
        reason = Fill(ChipFileKeyTwice, p.Detail);
        break;
    case ChipFileFault::UnknownLike:
        reason = Fill(ChipFileUnknownLike, p.Detail);
        break;
    case ChipFileFault::BadSize:
        reason = Fill(ChipFileBadSize, p.Detail);
        break;
    case ChipFileFault::BadAddressBytes:
        reason = Fill(ChipFileBadAddressBytes, p.Detail);
        break;
    case ChipFileFault::BadPage:
        reason = Fill(ChipFileBadPage, p.Detail);
        break;
    case ChipFileFault::BadBlockBits:
        reason = Fill(ChipFileBadBlockBits, p.Detail);
        break;
    case ChipFileFault::BadWriteCycle:
        reason = Fill(ChipFileBadWriteCycle, p.Detail);
        break;
    case ChipFileFault::MissingKey:
        reason = Fill(ChipFileMissingKey, p.Detail);
        break;
    case ChipFileFault::BlocksDoNotFit:
        reason = std::string(ChipFileBlocksDoNotFit);
        break;
    case ChipFileFault::CannotRead:
        // Returns at once, as the frame for refused entries below does not fit a file that was
        // never read.
        return Fill(ChipFileUnreadable, p.File, p.Detail);
    case ChipFileFault::NotRegular:
        return Fill(ChipFileNotRegular, p.File, FileTypeName(p.Type));
    }
    return Fill(ChipFileRefused, p.File, p.Line, reason);
}

} // namespace kestrin::texts
