// The command line of kestrin-cli: a command, its options and its file names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/FileNames.h"
#include "production/Stamps.h"

namespace kestrin::cli {

enum class Command { Chips, Ports, Read, Write, Verify, Erase, Blank, Convert, Batch, Scan, Detect };

struct CliOptions {
    Command Cmd = Command::Chips;
    bool Help = false; // --help: nothing else is looked at
    // --port: once, or (write and batch) once for each bridge, in the order given.
    std::vector<std::string> Port;
    std::optional<std::string> Chip;
    std::optional<std::uint8_t> Address; // --address: the 7-bit bus address, 0x50 to 0x57
    std::optional<std::string> Output;
    std::optional<FileKind> Format;
    bool ByteMode = false;
    bool AllowEmpty = false;      // write: an empty image file is taken (an all-FF image)
    bool IgnoreChecksums = false; // write: an Intel HEX file with wrong checksums is taken
    bool NoVerify = false;
    bool ChangedOnly = false; // write: read the chip first and write only the pages that differ
    // Read commands in flight (AutomaticReadAhead for --read-ahead auto); automatic when absent.
    std::optional<std::int32_t> ReadAhead;
    // --range START:END: the bytes START to END, both included, as given (checked against the
    // chip once it is known).
    std::optional<std::pair<std::int64_t, std::int64_t>> Range;
    std::string RangeText; // --range as typed, for its messages
    bool Quiet = false;
    // write and batch: each chip's own serial number (--serial), counted from --serial-start by
    // --serial-step or taken from the counter file --serial-file; a checksum (--checksum); the
    // CSV log (--log).
    std::optional<SerialStamp> Serial;
    std::string SerialText; // --serial as typed
    std::optional<std::uint64_t> SerialStart;
    std::optional<std::uint64_t> SerialStep;
    std::optional<std::string> SerialFile;
    std::optional<ChecksumStamp> Checksum;
    std::string ChecksumText; // --checksum as typed
    std::optional<std::string> Log;
    std::vector<std::string> Files;
};

enum class ParseResult {
    Run,        // Options hold a command to run
    MainHelp,   // --help (or -h) without a command
    Version,    // --version
    UsageError, // Error says what is wrong; CommandName names the command when one was given
};

struct ParsedLine {
    ParseResult Result = ParseResult::UsageError;
    CliOptions Options;
    std::string CommandName;
    std::string Error;
};

// The command's name as typed on the command line.
std::string_view CommandWord(Command cmd);

// The text of "kestrin-cli COMMAND --help": what it does and the options it takes.
std::string CommandHelp(Command cmd);

// Reads the arguments after the program name. Options take their value as the next argument
// or after "="; "--" ends the options. A command's --help wins over every other problem.
ParsedLine ParseCommandLine(std::span<const std::string> args);

} // namespace kestrin::cli
