/*
 * Turns the arguments into a ParsedLine with the help of two constant tables: one describes the
 * options, the other the commands, with bit masks for the options a command accepts and requires.
 * ParseCommandLine picks the command and looks for a help request, then hands the rest to
 * ParseCommandArgs, which finds each option in the table, stores its value through Store and looks
 * for gaps and clashes once all arguments are read. Errors travel back as text, and an empty text
 * means success. CommandHelp builds its text from the same tables, so one mask decides both what
 * is parsed and what is listed.
 */
#include "CliArgs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "CliMessages.h"
#include "CliText.h"
#include "bridge/BridgeLink.h"
#include "files/FileIo.h"

namespace kestrin::cli {

namespace {

// Each value is a bit position in the 32-bit masks built by Bit, so there is room for 32 options
// at most. A new option needs a row in OptionTable and a case in both Store and Given.
enum class Opt : std::uint8_t {
    Port,
    Chip,
    Address,
    Output,
    Format,
    ByteMode,
    AllowEmpty,
    IgnoreChecksums,
    NoVerify,
    ChangedOnly,
    ReadAhead,
    Range,
    Quiet,
    Serial,
    SerialStart,
    SerialStep,
    SerialFile,
    Checksum,
    Log
};

// Opt::Port is 0 and gives 1, Opt::Address is 2 and gives 4, and Opt::Log, the last, is 18 and
// gives 0x40000.
constexpr std::uint32_t Bit(Opt o) {
    return 1u << static_cast<unsigned>(o);
}

struct OptionEntry {
    Opt Which;
    std::string_view Long;
    std::string_view Short; // empty when there is none
    // When true, the value follows "=" or is the next argument; when false, a "=" after the name
    // is an error.
    bool TakesValue;
    std::string_view Help; // its lines in a command's --help
};

// The row order shows: a command's help lists its options in this order, and the first missing one
// in this order is the one reported. With both absent, --port is named before --chip.
constexpr std::array<OptionEntry, 19> OptionTable = {{
    {Opt::Port, "--port", "", true, msg::PortOptionHelp},
    {Opt::Chip, "--chip", "", true, msg::ChipOptionHelp},
    {Opt::Address, "--address", "", true, msg::AddressOptionHelp},
    {Opt::Output, "--output", "-o", true, msg::OutputOptionHelp},
    {Opt::Format, "--format", "", true, msg::FormatOptionHelp},
    {Opt::ByteMode, "--byte-mode", "", false, msg::ByteModeOptionHelp},
    {Opt::AllowEmpty, "--allow-empty", "", false, msg::AllowEmptyOptionHelp},
    {Opt::IgnoreChecksums, "--ignore-checksums", "", false, msg::IgnoreChecksumsOptionHelp},
    {Opt::NoVerify, "--no-verify", "", false, msg::NoVerifyOptionHelp},
    {Opt::ChangedOnly, "--changed-only", "", false, msg::ChangedOnlyOptionHelp},
    {Opt::ReadAhead, "--read-ahead", "", true, msg::ReadAheadOptionHelp},
    {Opt::Range, "--range", "", true, msg::RangeOptionHelp},
    {Opt::Quiet, "--quiet", "-q", false, msg::QuietOptionHelp},
    {Opt::Serial, "--serial", "", true, msg::SerialOptionHelp},
    {Opt::SerialStart, "--serial-start", "", true, msg::SerialStartOptionHelp},
    {Opt::SerialStep, "--serial-step", "", true, msg::SerialStepOptionHelp},
    {Opt::SerialFile, "--serial-file", "", true, msg::SerialFileOptionHelp},
    {Opt::Checksum, "--checksum", "", true, msg::ChecksumOptionHelp},
    {Opt::Log, "--log", "", true, msg::LogOptionHelp},
}};

struct CommandEntry {
    Command Cmd;
    std::string_view Word;
    std::string_view Help;  // what the command does
    // An option outside this mask is refused as unknown, even though OptionTable has a row for it.
    std::uint32_t Accepted; // options the command takes
    // Must be a subset of Accepted, since an option that is refused can never be given.
    std::uint32_t Required; // of those, the ones it cannot do without
    // An exact count, not a limit: one file more or one fewer is a usage error.
    std::size_t FileCount;
    std::string_view FileWords; // how the usage error names the files expected
    bool ManyPorts = false;     // --port may be given once for each bridge
};

constexpr std::uint32_t PortChip = Bit(Opt::Port) | Bit(Opt::Chip);
// Every command that reads the chip.
constexpr std::uint32_t Reading =
    PortChip | Bit(Opt::Address) | Bit(Opt::ReadAhead) | Bit(Opt::Range) | Bit(Opt::Quiet);
// The 7-bit bus addresses of the device type 1010.
constexpr int LowestBusAddress = 0x50;
// The four bits 1010 followed by three free bits run from 1010000 to 1010111 in binary, which is
// 0x50 to 0x57.
constexpr int HighestBusAddress = 0x57;
constexpr std::string_view HexPrefix = "0x";
// The options of a production run: the stamps and the log.
constexpr std::uint32_t Production = Bit(Opt::Serial) | Bit(Opt::SerialStart) |
                                     Bit(Opt::SerialStep) | Bit(Opt::SerialFile) |
                                     Bit(Opt::Checksum) | Bit(Opt::Log);
// What write and batch both take.
constexpr std::uint32_t Writing = PortChip | Bit(Opt::Address) | Bit(Opt::ReadAhead) |
                                  Bit(Opt::Range) | Bit(Opt::ByteMode) | Bit(Opt::AllowEmpty) |
                                  Bit(Opt::IgnoreChecksums) | Bit(Opt::ChangedOnly) |
                                  Bit(Opt::Format) | Production;

// Rows are found by Cmd or by Word, so their order matters only to EntryOf, which falls back to
// the first one.
constexpr std::array<CommandEntry, 11> CommandTable = {{
    {Command::Chips, "chips", msg::ChipsHelp, 0, 0, 0, msg::NoFiles},
    {Command::Ports, "ports", msg::PortsHelp, 0, 0, 0, msg::NoFiles},
    {Command::Read, "read", msg::ReadHelp, Reading | Bit(Opt::Output) | Bit(Opt::Format),
     PortChip | Bit(Opt::Output), 0, msg::NoFilesButOutput},
    {Command::Write, "write", msg::WriteHelp, Writing | Bit(Opt::NoVerify) | Bit(Opt::Quiet),
     PortChip, 1, msg::OneFile, true},
    {Command::Verify, "verify", msg::VerifyHelp, Reading | Bit(Opt::Format), PortChip, 1,
     msg::OneFile},
    {Command::Erase, "erase", msg::EraseHelp, Reading | Bit(Opt::ByteMode) | Bit(Opt::NoVerify),
     PortChip, 0, msg::NoFiles},
    {Command::Blank, "blank", msg::BlankHelp, Reading, PortChip, 0, msg::NoFiles},
    {Command::Convert, "convert", msg::ConvertHelp,
     Bit(Opt::Chip) | Bit(Opt::Format) | Bit(Opt::Quiet), Bit(Opt::Chip), 2, msg::InAndOut},
    {Command::Batch, "batch", msg::BatchHelp, Writing, PortChip | Bit(Opt::Log), 1, msg::OneFile,
     true},
    {Command::Scan, "scan", msg::ScanHelp, Bit(Opt::Port), Bit(Opt::Port), 0, msg::NoFiles},
    {Command::Detect, "detect", msg::DetectHelp, Bit(Opt::Port) | Bit(Opt::Address), Bit(Opt::Port),
     0, msg::NoFiles},
}};

constexpr std::string_view HelpLong = "--help";
constexpr std::string_view HelpShort = "-h";
constexpr std::string_view VersionLong = "--version";
constexpr std::string_view EndOfOptions = "--";
constexpr std::string_view OptionPrefix = "-"; // "-" alone is a file name
// The same text as EndOfOptions, but used as a prefix: it tells which arguments may carry
// "=value".
constexpr std::string_view LongOptionPrefix = "--";
constexpr char ValueSeparator = '=';
constexpr std::string_view FormatBin = "bin";
constexpr std::string_view FormatHex = "hex";

// One end of a --range.
std::optional<std::int64_t> RangeEnd(std::string_view text) {
    return NumberOf<std::int64_t>(text);
}

// Compares the whole argument, so "--help=x" is no help request; it goes on to the option lookup
// and is unknown there.
bool IsHelp(std::string_view arg) {
    return arg == HelpLong || arg == HelpShort;
}

// The result points into the constant table, so it stays valid and must not be freed; nullptr
// means there is no such option. Names must match in full: "--out" does not find "--output".
const OptionEntry* FindOption(std::string_view name) {
    const auto found = std::find_if(OptionTable.begin(), OptionTable.end(), [&](const auto& o) {
        // The test for an empty Short keeps an empty name from matching the rows that have no
        // short form.
        return name == o.Long || (!o.Short.empty() && name == o.Short);
    });
    return found == OptionTable.end() ? nullptr : &*found;
}

// Stores one option's value; false with error set when it was given before or is not valid.
// manyPorts: --port may be given more than once.
bool Store(CliOptions& options, const OptionEntry& entry, std::string value, bool manyPorts,
           std::string& error) {
    // Sets an optional field a single time; on a repeat the field keeps its first value and the
    // error names the long form, even if -o was typed. The cases below check a value before they
    // call this, so a repeated option with a bad value is reported as bad, not as repeated.
    const auto once = [&](auto& field, auto v) {
        if (field) {
            error = Fill(msg::OptionTwice, entry.Long);
            return false;
        }
        field = std::move(v);
        return true;
    };
    switch (entry.Which) {
    case Opt::Port:
        // With manyPorts the values collect in the order given; without it a second --port gets
        // the same error as any other repeated option.
        if (!options.Port.empty() && !manyPorts) {
            error = Fill(msg::OptionTwice, entry.Long);
            return false;
        }
        options.Port.push_back(std::move(value));
        return true;
    case Opt::Chip:
        return once(options.Chip, std::move(value));
    case Opt::Address: {
        // Hexadecimal after 0x, as i2c tools write it.
        int a = 0;
        // The size must exceed that of the prefix, so a bare "0x" does not count as prefixed.
        // std::from_chars does not take a "0x" of its own in base 16, which is why the prefix is
        // stepped over by hand.
        const bool prefixed = value.size() > HexPrefix.size() &&
                              (value.starts_with(HexPrefix) || value.starts_with("0X"));
        const char* first = value.data() + (prefixed ? HexPrefix.size() : 0);
        const auto [end, failure] = std::from_chars(first, value.data() + value.size(), a, 16);
        // std::from_chars stops at the first character it cannot use, so the end is compared too.
        // "0x50" gives 80 and passes; "0x5g" stops after the 5, "50" lacks the prefix and "0x58"
        // is above the range, so these three fail.
        if (!prefixed || failure != std::errc{} || end != value.data() + value.size() ||
            a < LowestBusAddress || a > HighestBusAddress) {
            error = Fill(msg::BadAddressValue, value);
            return false;
        }
        // The range check above makes sure that the number fits in eight bits.
        return once(options.Address, static_cast<std::uint8_t>(a));
    }
    case Opt::Output:
        return once(options.Output, std::move(value));
    case Opt::Format:
        if (value != FormatBin && value != FormatHex) {
            error = Fill(msg::BadFormat, value);
            return false;
        }
        return once(options.Format, value == FormatBin ? FileKind::Binary : FileKind::IntelHex);
    case Opt::ByteMode:
        // The plain switches just set their flag, so repeating one is harmless, unlike the options
        // that go through once.
        options.ByteMode = true;
        return true;
    case Opt::AllowEmpty:
        options.AllowEmpty = true;
        return true;
    case Opt::IgnoreChecksums:
        options.IgnoreChecksums = true;
        return true;
    case Opt::NoVerify:
        options.NoVerify = true;
        return true;
    case Opt::ChangedOnly:
        options.ChangedOnly = true;
        return true;
    case Opt::ReadAhead: {
        // The word is tried before the number and becomes a constant of the same integer field, so
        // one field holds both forms.
        if (value == "auto") {
            return once(options.ReadAhead, AutomaticReadAhead);
        }
        std::int32_t n = 0;
        const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The failure code covers an empty text and a number too large for 32 bits; the comparison
        // with the end refuses leftovers, as in "8x". Both limits are themselves allowed.
        if (failure != std::errc{} || end != value.data() + value.size() || n < StrictReadAhead ||
            n > MaxReadAhead) {
            error = Fill(msg::BadReadAhead, std::to_string(MaxReadAhead), value);
            return false;
        }
        return once(options.ReadAhead, n);
    }
    case Opt::Range: {
        // Splits at the first colon: "16:31" gives the texts "16" and "31". Without a colon both
        // ends stay empty, so that case shares the error of an end that is not a number.
        const std::size_t colon = value.find(':');
        const std::optional<std::int64_t> first =
            colon == std::string::npos ? std::nullopt
                                       : RangeEnd(std::string_view(value).substr(0, colon));
        const std::optional<std::int64_t> last =
            colon == std::string::npos ? std::nullopt
                                       : RangeEnd(std::string_view(value).substr(colon + 1));
        if (!first || !last) {
            error = Fill(msg::BadRange, value);
            return false;
        }
        options.RangeText = value;
        return once(options.Range, std::pair{*first, *last});
    }
    case Opt::Quiet:
        options.Quiet = true;
        return true;
    case Opt::Serial: {
        const std::optional<SerialStamp> stamp = ParseSerialStamp(value);
        if (!stamp) {
            error = Fill(msg::BadSerial, value);
            return false;
        }
        options.SerialText = value;
        return once(options.Serial, *stamp);
    }
    case Opt::SerialStart: {
        const std::optional<std::uint64_t> start = NumberOf<std::uint64_t>(value);
        if (!start) {
            error = Fill(msg::BadSerialStart, value);
            return false;
        }
        return once(options.SerialStart, *start);
    }
    case Opt::SerialStep: {
        const std::optional<std::uint64_t> step = NumberOf<std::uint64_t>(value);
        // A step of zero would give chip after chip the same serial number, so it is refused along
        // with text that is no number.
        if (!step || *step == 0) {
            error = Fill(msg::BadSerialStep, value);
            return false;
        }
        return once(options.SerialStep, *step);
    }
    case Opt::SerialFile:
        return once(options.SerialFile, std::move(value));
    case Opt::Checksum: {
        const std::optional<ChecksumStamp> stamp = ParseChecksumStamp(value);
        if (!stamp) {
            error = Fill(msg::BadChecksum, value);
            return false;
        }
        options.ChecksumText = value;
        return once(options.Checksum, *stamp);
    }
    case Opt::Log:
        return once(options.Log, std::move(value));
    }
    return false;
}

// Judges by the field that Store filled: a list that is not empty for --port, a value present for
// the optional fields, the flag itself for the switches. It must agree with Store on which field
// belongs to which option, or the check for required options goes wrong.
bool Given(const CliOptions& options, Opt o) {
    switch (o) {
    case Opt::Port:
        return !options.Port.empty();
    case Opt::Chip:
        return options.Chip.has_value();
    case Opt::Address:
        return options.Address.has_value();
    case Opt::Output:
        return options.Output.has_value();
    case Opt::Format:
        return options.Format.has_value();
    case Opt::ByteMode:
        return options.ByteMode;
    case Opt::AllowEmpty:
        return options.AllowEmpty;
    case Opt::IgnoreChecksums:
        return options.IgnoreChecksums;
    case Opt::NoVerify:
        return options.NoVerify;
    case Opt::ChangedOnly:
        return options.ChangedOnly;
    case Opt::ReadAhead:
        return options.ReadAhead.has_value();
    case Opt::Range:
        return options.Range.has_value();
    case Opt::Quiet:
        return options.Quiet;
    case Opt::Serial:
        return options.Serial.has_value();
    case Opt::SerialStart:
        return options.SerialStart.has_value();
    case Opt::SerialStep:
        return options.SerialStep.has_value();
    case Opt::SerialFile:
        return options.SerialFile.has_value();
    case Opt::Checksum:
        return options.Checksum.has_value();
    case Opt::Log:
        return options.Log.has_value();
    }
    return false;
}

// The options of a production run that only go together: the empty text when they do.
std::string ProductionMismatch(const CommandEntry& command, const CliOptions& options) {
    if (options.Serial) {
        // Equal answers mean that both sources of the number were given or neither, and exactly
        // one is needed. If --serial-start is there, it is the clash of both; if not, both are
        // absent.
        if (options.SerialStart.has_value() == options.SerialFile.has_value()) {
            return std::string(options.SerialStart ? msg::SerialStartAndFile
                                                   : msg::SerialWithoutSource);
        }
    } else {
        // These three only serve --serial and would have nothing to act on without it. The first
        // one found, in this order, is reported. --checksum and --log stand on their own and are
        // not in the list.
        for (const Opt o : {Opt::SerialStart, Opt::SerialStep, Opt::SerialFile}) {
            if (Given(options, o)) {
                // The result is used without a test for the end because each of the three options
                // has a row in the table.
                const auto entry = std::find_if(OptionTable.begin(), OptionTable.end(),
                                                [o](const OptionEntry& e) { return e.Which == o; });
                return Fill(msg::NeedsSerial, entry->Long);
            }
        }
    }
    // Its answers come from standard input.
    if (command.Cmd == Command::Batch && !options.Files.empty() &&
        options.Files.front() == StandardStreamName) {
        return std::string(msg::BatchImageFromInput);
    }
    return {};
}

// The options and file names after the command word.
std::string ParseCommandArgs(const CommandEntry& command, std::span<const std::string> args,
                             CliOptions& options) {
    // Set by "--". From then on each argument is a file name, which is how a file whose name
    // begins with a dash can be given.
    bool optionsEnded = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // File names may stand before, between or after the options; they are only collected here
        // and counted after the loop.
        if (optionsEnded || !arg.starts_with(OptionPrefix) || arg == OptionPrefix) {
            options.Files.push_back(arg);
            continue;
        }
        if (arg == EndOfOptions) {
            optionsEnded = true;
            continue;
        }
        // Only a long option takes its value after "=".
        const std::size_t equals = arg.find(ValueSeparator);
        // In "--format=hex" the "=" is at index 8, so the name is "--format". Without "=" the
        // search gives npos and the whole argument is the name. "-o=x" is not cut either, so it is
        // looked up whole and found unknown.
        const std::string_view name = std::string_view(arg).substr(
            0, arg.starts_with(LongOptionPrefix) ? equals : std::string::npos);
        const OptionEntry* entry = FindOption(name);
        // The null test must come first, since the mask is looked up through the entry. An option
        // that belongs to other commands gets the same error as a word that is no option at all.
        if (entry == nullptr || (command.Accepted & Bit(entry->Which)) == 0) {
            // batch verifies every chip.
            if (command.Cmd == Command::Batch && entry != nullptr &&
                entry->Which == Opt::NoVerify) {
                return std::string(msg::BatchVerifies);
            }
            return Fill(msg::UnknownOption, name);
        }
        std::string value;
        // A name shorter than the argument means that "=" and a value were cut off. The value may
        // be empty here; Store decides whether that is valid.
        if (name.size() < arg.size()) {
            if (!entry->TakesValue) {
                return Fill(msg::OptionTakesNoValue, entry->Long);
            }
            value = arg.substr(equals + 1);
        } else if (entry->TakesValue) {
            // The next argument is taken as the value whatever it looks like: "-o -q" names an
            // output file "-q" and does not make the command quiet.
            if (k + 1 == args.size()) {
                return Fill(msg::OptionNeedsValue, entry->Long);
            }
            // Moving k on consumes the value; otherwise the next round would read it again as a
            // file name or an option.
            value = args[++k];
        }
        std::string error;
        if (!Store(options, *entry, std::move(value), command.ManyPorts, error)) {
            return error;
        }
    }
    // Waits until all arguments are read, since a required option may come last, even after the
    // file names.
    for (const OptionEntry& entry : OptionTable) {
        if ((command.Required & Bit(entry.Which)) != 0 && !Given(options, entry.Which)) {
            return Fill(msg::MissingOption, entry.Long);
        }
    }
    if (options.Files.size() != command.FileCount) {
        return Fill(msg::WrongFileCount, command.FileWords, options.Files.size());
    }
    // Comes last because it compares options with each other and looks at the first file name, so
    // all of them must be in place.
    return ProductionMismatch(command, options);
}

// Returns a reference into the constant table, so the entry can be kept without a copy. The
// fallback after the loop only gives the function something to return for a value without a row.
const CommandEntry& EntryOf(Command cmd) {
    for (const CommandEntry& entry : CommandTable) {
        if (entry.Cmd == cmd) {
            return entry;
        }
    }
    return CommandTable.front();
}

} // namespace

std::string_view CommandWord(Command cmd) {
    return EntryOf(cmd).Word;
}

// --help has no row in OptionTable, because it is dealt with before the options are looked up; its
// line is therefore added by hand at the end.
std::string CommandHelp(Command cmd) {
    const CommandEntry& entry = EntryOf(cmd);
    std::string help(entry.Help);
    help += msg::OptionsHeading;
    for (const OptionEntry& option : OptionTable) {
        if ((entry.Accepted & Bit(option.Which)) != 0) {
            // The commands with one FILE read it; --format names its kind.
            help += option.Which == Opt::Format && entry.FileCount == 1 ? msg::FormatInOptionHelp
                                                                        : option.Help;
        }
    }
    help += msg::HelpOptionHelp;
    return help;
}

ParsedLine ParseCommandLine(std::span<const std::string> args) {
    // Result starts as UsageError, so the early returns below that fail need to set only the error
    // text.
    ParsedLine parsed;
    if (args.empty()) {
        parsed.Error = msg::NoCommand;
        return parsed;
    }
    if (IsHelp(args[0])) {
        parsed.Result = ParseResult::MainHelp;
        return parsed;
    }
    // Counts only as the first argument; after a command word it is looked up like any option and
    // is unknown.
    if (args[0] == VersionLong) {
        parsed.Result = ParseResult::Version;
        return parsed;
    }
    const auto command = std::find_if(CommandTable.begin(), CommandTable.end(),
                                      [&](const CommandEntry& c) { return c.Word == args[0]; });
    if (command == CommandTable.end()) {
        parsed.Error = Fill(msg::UnknownCommand, args[0]);
        return parsed;
    }
    // Set before the options are read, so that an error among them can still be shown with the
    // command's name.
    parsed.CommandName = command->Word;
    parsed.Options.Cmd = command->Cmd;
    const std::span<const std::string> rest = args.subspan(1);
    // Help is searched for only up to the first "--", as what follows are file names. The search
    // runs before any option is parsed, so "read --bogus --help" gives the help and not an error.
    // It does not tell values from options: in "read --output -h" the -h asks for help too.
    const auto end = std::find(rest.begin(), rest.end(), EndOfOptions);
    if (std::any_of(rest.begin(), end, [](const std::string& a) { return IsHelp(a); })) {
        // Help is returned as Run with nothing else checked, so the caller must look at
        // Options.Help before it relies on a required option or a file name.
        parsed.Options.Help = true;
        parsed.Result = ParseResult::Run;
        return parsed;
    }
    parsed.Error = ParseCommandArgs(*command, rest, parsed.Options);
    parsed.Result = parsed.Error.empty() ? ParseResult::Run : ParseResult::UsageError;
    return parsed;
}

} // namespace kestrin::cli
