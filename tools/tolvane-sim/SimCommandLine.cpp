/*
 * Turns the words of a command line into checked settings for the simulator, or into one message
 * saying what is wrong with them. Parsing runs in two stages: a loop takes the options in the
 * order given and converts their values with small strict helpers, then the chip is looked up and
 * its pins are set from the bus address. The second stage needs the finished first, because the
 * chip's name, the chip file and the address may come in any order. The help text and the summary
 * of line settings are built here too, and the list of chip names serves both the help and the
 * unknown-chip message.
 */
#include "SimCommandLine.h"

#include "ChipFileText.h"
#include "chips/ChipFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kestrin::sim {

namespace {

// Reads an unsigned decimal number that must fill the whole text. An empty text, a sign, a leading
// space or a number beyond 64 bits makes from_chars report an error, which becomes nullopt.
std::optional<std::uint64_t> Count(std::string_view text) {
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check catches what from_chars tolerates: for "12x" it succeeds with 12 and stops at
    // the x, so without this test the tail would be dropped silently.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

// Milliseconds, fractions allowed ("0.5"), converted to microseconds.
std::optional<std::chrono::microseconds> Milliseconds(std::string_view text) {
    // strtod reads up to a terminating zero, which a string_view does not promise, so the text is
    // copied into a string first.
    const std::string copy(text);
    char* end = nullptr;
    const double ms = std::strtod(copy.c_str(), &end);
    // The empty test is needed because strtod then stops at the start, which is also the end, and
    // would pass as a complete number 0. strtod also accepts "nan" and "inf"; a NaN compares false
    // with both limits, so only isfinite turns it away.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(ms) || ms < 0 ||
        ms > 60000) {
        return std::nullopt;
    }
    // Rounds to the nearest microsecond instead of cutting off: 0.5 gives 500, 0.0006 gives 1 and
    // 0.0004 gives 0. The upper limit of 60000 ms keeps the product at 60,000,000 at most.
    return std::chrono::microseconds(std::llround(ms * 1000));
}

// A 7-bit bus address written as i2c tools write it, 0x00 to 0x7F.
std::optional<int> BusAddress(std::string_view text) {
    // The length leaves one or two characters after the prefix, so "0x5" and "0x50" go on to be
    // parsed, while "0x" and "0x050" are refused here. A bare "50" is refused too, which avoids
    // having to choose between decimal and hexadecimal.
    if (text.size() < 3 || text.size() > 4 ||
        (!text.starts_with("0x") && !text.starts_with("0X"))) {
        return std::nullopt;
    }
    int a = 0;
    // Parsing starts behind the prefix, since from_chars does not accept "0x" even in base 16; it
    // would read the 0 and stop at the x.
    const auto [end, failure] = std::from_chars(text.data() + 2, text.data() + text.size(), a, 16);
    // Two hexadecimal digits reach 0xFF, so the upper half has to be refused separately: 0xA0, the
    // 8-bit form of 0x50, fails here.
    if (failure != std::errc{} || end != text.data() + text.size() || a > 0x7F) {
        return std::nullopt;
    }
    return a;
}

// Pads to two digits, so 5 is written "0x05", in the form that the address option takes.
std::string HexAddress(int address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", address);
    return text;
}

std::string ChipNames() {
    std::string names;
    for (const DataSheet& sheet : DataSheets) {
        // The separator goes in front of a name once something is already there, so the list
        // neither starts nor ends with a comma.
        names += names.empty() ? "" : ", ";
        names += sheet.Name;
    }
    return names;
}

} // namespace

// Builds a chip model from a host-side definition, for kinds that have no data sheet here. The
// group of the kind decides how the chip is addressed; sizes and block bits are carried over, and
// the write cycle is derived from the pauses that the host makes.
ChipModelParams ModelOfDefinition(const ChipParams& kind) {
    ChipModelParams chip;
    switch (KindGroupOf(kind)) {
    case KindGroup::X24C01:
        chip.Scheme = AddressScheme::WordInFirstByte;
        break;
    case KindGroup::Sda:
        chip.Scheme = AddressScheme::Sda;
        break;
    case KindGroup::OneByte24C:
    case KindGroup::TwoByte:
    case KindGroup::Pcf:
        chip.Scheme = AddressScheme::Standard;
        break;
    }
    chip.MemorySize = kind.ChipSize;
    chip.AddrBytes = AddrBytes(kind);
    // A definition with page size 0 gets a buffer of one byte, so the model does not receive a
    // page of no bytes.
    chip.PageBuffer = std::max<int>(1, kind.PageSize);
    chip.BlockMask = kind.BlockBits;
    // The host may pause for different times after a page and after a single byte; the shorter
    // pause is the one the write cycle has to fit into.
    const auto pause = std::min(kind.PageCycle, kind.ByteCycle);
    // Half the pause leaves the other half as margin for bytes that are delivered late. With
    // pauses of 10 ms and 4 ms the cycle is at most 2 ms; with long pauses DefaultWriteCycle is
    // the limit. The template argument brings both durations to microseconds before they are
    // compared.
    chip.WriteCycle = std::min<std::chrono::microseconds>(DefaultWriteCycle, pause / 2);
    return chip;
}

// Returns either filled options with an empty error, or no options and a message; the first
// problem met ends the parsing. A repeated option overrides its earlier value, so the later of
// --line-timing and --no-line-timing wins.
ParsedCommandLine ParseSimCommandLine(std::span<const std::string_view> args) {
    SimCommandLine options;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            continue;
        }
        if (arg == "--line-timing") {
            options.LineTiming = true;
            continue;
        }
        if (arg == "--no-line-timing") {
            options.LineTiming = false;
            continue;
        }
        if (arg == "--resize-image") {
            options.ResizeImage = true;
            continue;
        }
        if (arg == "--strict-write-cycle") {
            options.StrictWriteCycle = true;
            continue;
        }
        if (arg == "--echo-writes") {
            options.FaultInjection.EchoWrites = true;
            continue;
        }
        // This list and the chain of branches below must be kept in step. A name listed here
        // without a branch of its own would fall through to the last else, be read as a whole
        // number and end up in AnswerLateAfter.
        const bool takesValue =
            arg == "--chip" || arg == "--chip-file" || arg == "--address" || arg == "--image" ||
            arg == "--link" || arg == "--log" || arg == "--write-cycle" ||
            arg == "--stop-answering-after" || arg == "--hang-up-after" ||
            arg == "--extra-byte-after" || arg == "--answer-late-after" || arg == "--usb-latency" ||
            arg == "--input-buffer" || arg == "--stray-byte-before" || arg == "--late-by";
        if (!takesValue) {
            return {std::nullopt, "unknown option " + std::string(arg)};
        }
        // Must come before the value is fetched, as the increment below would otherwise step past
        // the end of args.
        if (k + 1 == args.size()) {
            return {std::nullopt, std::string(arg) + " needs a value"};
        }
        // Moves k onto the value, so the loop does not look at it as an option. The next word is
        // taken whatever it looks like: "--image --link" makes "--link" the image path.
        const std::string_view value = args[++k];
        if (arg == "--chip") {
            options.ChipName = value;
        } else if (arg == "--chip-file") {
            options.ChipFile = value;
        } else if (arg == "--address") {
            const std::optional<int> address = BusAddress(value);
            if (!address) {
                return {std::nullopt, "--address takes a 7-bit bus address such as 0x50"};
            }
            options.Address = *address;
        } else if (arg == "--image") {
            options.ImagePath = value;
        } else if (arg == "--link") {
            options.LinkPath = value;
        } else if (arg == "--log") {
            options.LogPath = value;
        } else if (arg == "--write-cycle") {
            // The test below asks whether a value is present, not whether it is nonzero. So 0 is
            // kept as an explicit setting, distinct from an option that was not given.
            options.WriteCycle = Milliseconds(value);
            if (!options.WriteCycle) {
                return {std::nullopt, "--write-cycle takes milliseconds from 0 to 60000"};
            }
        } else if (arg == "--usb-latency") {
            // UsbLatency is a plain duration with no empty state, so the result is checked in a
            // local before it is stored.
            const std::optional<std::chrono::microseconds> latency = Milliseconds(value);
            if (!latency) {
                return {std::nullopt, "--usb-latency takes milliseconds from 0 to 60000"};
            }
            options.UsbLatency = *latency;
        } else if (arg == "--late-by") {
            const std::optional<std::chrono::microseconds> late = Milliseconds(value);
            if (!late) {
                return {std::nullopt, "--late-by takes milliseconds from 0 to 60000"};
            }
            options.FaultInjection.LateBy = *late;
        } else if (arg == "--input-buffer") {
            const std::optional<std::uint64_t> n = Count(value);
            // Zero is refused because an unlimited buffer is expressed by leaving the option out.
            // The comparison with the largest size_t protects the cast below where size_t is
            // narrower than 64 bits.
            if (!n || *n == 0 || *n > std::numeric_limits<std::size_t>::max()) {
                return {std::nullopt, "--input-buffer takes a whole number of bytes, at least 1"};
            }
            options.InputBufferSize = static_cast<std::size_t>(*n);
        } else {
            // What remains are the fault options that take a count; they share one conversion and
            // one message, and are told apart only afterwards.
            const std::optional<std::uint64_t> n = Count(value);
            if (!n) {
                return {std::nullopt, std::string(arg) + " takes a whole number"};
            }
            if (arg == "--stop-answering-after") {
                options.FaultInjection.StopAnsweringAfter = n;
            } else if (arg == "--hang-up-after") {
                options.FaultInjection.HangUpAfter = n;
            } else if (arg == "--extra-byte-after") {
                options.FaultInjection.ExtraByteAfter = n;
            } else if (arg == "--stray-byte-before") {
                options.FaultInjection.StrayByteBefore = n;
            } else {
                options.FaultInjection.AnswerLateAfter = n;
            }
        }
    }
    // Help is returned before the chip is looked up, so it is shown even with an unknown chip
    // name; the Chip in these options is then not filled in. A malformed option anywhere on the
    // line still wins, because the loop has run to its end by now.
    if (options.Help) {
        return {options, {}};
    }
    // The chip: from the data sheets, else from the chip file, whose refused entries are told
    // and passed over.
    UserChips userChips;
    // The file is read after the loop, so --chip may stand before or after --chip-file.
    if (options.ChipFile) {
        userChips.AddFile(*options.ChipFile);
        for (const ChipFileProblem& problem : userChips.Problems()) {
            options.Notes.push_back(texts::ChipFileProblemText(problem));
        }
    }
    // A data sheet takes precedence over an entry of the same name in the chip file. Such an entry
    // is used only if FindChip does not know the name either, so a user's file cannot redefine a
    // kind that is already known there.
    if (const std::optional<ChipModelParams> sheet = FindDataSheet(options.ChipName)) {
        options.Chip = *sheet;
    } else if (const CatalogueLine* line = userChips.Find(options.ChipName);
               line != nullptr && FindChip(options.ChipName) == nullptr) {
        options.Chip = ModelOfDefinition(line->Chip);
        // Takes over the name as the definition spells it, for the messages that follow. The
        // assignment copies the characters, which matters because userChips is gone once this
        // function returns.
        options.ChipName = line->Chip.ChipName;
    } else {
        std::string known = ChipNames();
        for (const CatalogueLine& user : userChips.Lines()) {
            known += ", " + std::string(user.Chip.ChipName);
        }
        // A refused chip file may be why the kind is unknown.
        std::string refused;
        // Collects the notes as " (first; second", with the closing bracket added in the message
        // below only when there was a note. The result reads "unknown chip X (first; second);
        // known chips: ...".
        for (const std::string& note : options.Notes) {
            refused += (refused.empty() ? " (" : "; ") + note;
        }
        return {std::nullopt, "unknown chip " + options.ChipName +
                                  (refused.empty() ? "" : refused + ")") +
                                  "; known chips: " + known};
    }
    // Which address bits are pins depends on the chip, so the address can be judged only now that
    // the chip is settled. An address the pins cannot produce is an error and is not rounded to a
    // near one.
    if (options.Address && !PinsFor(options.Chip, *options.Address)) {
        return {std::nullopt, "the " + options.ChipName + "'s pins cannot set the bus address " +
                                  HexAddress(*options.Address)};
    }
    // PinsFor can be dereferenced here because an address without a result has already returned
    // above. Without --address the pins stay as the chip's parameters have them.
    if (options.Address) {
        options.Chip.Pins = *PinsFor(options.Chip, *options.Address);
    }
    return {options, {}};
}

// The default chip and the list of known chips are inserted from the data sheets' own names, so
// they follow changes there. Other figures in the text, such as the 62-byte packet and the 1500 ms
// delay, are plain literals and must be changed by hand along with the values they describe. Kinds
// from a chip file do not appear in the list.
std::string SimHelpText() {
    return "Usage: tolvane-sim [--chip NAME] [--image FILE] [--link PATH] [options]\n"
           "\n"
           "Simulates the Tolvane serial-to-I2C bridge with one EEPROM on its bus, so that\n"
           "Kestrin can read and write a chip without hardware. It opens a pseudo-terminal\n"
           "and prints its path as the first line of output: type that path (or the --link\n"
           "path) into Kestrin's port box and press Connect. Stop it with Ctrl+C.\n"
           "\n"
           "  --chip NAME          the chip on the bus, as named in Kestrin's Chip Select menu\n"
           "                       (default " +
           std::string(DefaultSimChip) +
           "). Known chips:\n"
           "                       " +
           ChipNames() +
           "\n"
           "  --chip-file FILE     kinds of one's own, as Kestrin reads them from chips.conf\n"
           "                       (see kestrin(1)); --chip may name one of them. Refused\n"
           "                       entries are told and passed over\n"
           "  --address ADDR       the 7-bit bus address the chip's pins set, as i2c tools\n"
           "                       write it (default 0x50, device address 0xA0): only the\n"
           "                       device-address bits that do not select a block are pins,\n"
           "                       and the X24C01 and the SDA parts have none\n"
           "  --image FILE         the chip's contents: loaded at start when the file exists\n"
           "                       (all FF otherwise), saved back into it on exit, Ctrl+C or\n"
           "                       SIGTERM, by a temporary file renamed over it. It must be a\n"
           "                       regular file of the chip's size; a symbolic link is followed\n"
           "                       and its target written\n"
           "  --resize-image       take an image file of another size: a shorter one reads as\n"
           "                       FF beyond its end and grows to the chip's size, a longer one\n"
           "                       keeps its bytes beyond the chip as they are\n"
           "  --link PATH          also make PATH a symbolic link to the pseudo-terminal, a\n"
           "                       name that stays the same from run to run; an existing link\n"
           "                       is replaced only when it points at a /dev/pts/N\n"
           "  --line-timing        model a 115200 baud line with 8 data bits, no parity and 2\n"
           "                       stop bits (95.5 us a byte) in both directions: the host's\n"
           "                       bytes are taken no faster than the wire carries them, so a\n"
           "                       host that writes faster is held up once the terminal's own\n"
           "                       buffer (about 20 KiB, 2 s of the wire) is full; replies\n"
           "                       arrive when their last bit would. The host's pauses are\n"
           "                       taken as they come: a host must time them from its last\n"
           "                       byte on the wire, as Kestrin does, since a pseudo-terminal's\n"
           "                       drain returns at once; a pause that ends while the host's\n"
           "                       earlier bytes still wait in the terminal is lost, and page\n"
           "                       writes then reach the chip during its write cycle. What a\n"
           "                       host leaves unsent when it closes the port is taken at once,\n"
           "                       as a real close waits for it. Not modelled: line errors.\n"
           "                       Default: off, replies go out at once\n"
           "  --no-line-timing     the default\n"
           "  --write-cycle MS     the chip's self-timed write cycle in milliseconds (default 5,\n"
           "                       10 for the PCF chips; 0 turns it off). A command that reaches\n"
           "                       the chip during its write cycle is still carried out, and\n"
           "                       reported here and in the log (\"write during the write\n"
           "                       cycle, 2.3 ms after the stop\"): a loaded machine delivers\n"
           "                       the host's bytes late, and the simulator can only time a\n"
           "                       byte when it reads it\n"
           "  --strict-write-cycle such commands are lost, as on a real chip; each is reported\n"
           "                       (\"lost during the write cycle, 2.3 ms after the stop\"),\n"
           "                       and their count when the simulator ends\n"
           "  --usb-latency MS     hand replies over as a USB serial adapter does: the reply\n"
           "                       bytes that have arrived are collected into a packet of at\n"
           "                       most 62 bytes, which goes to the host MS milliseconds after\n"
           "                       its first byte arrived, or at once when its 62nd arrives\n"
           "                       (fractions allowed; default 0: off)\n"
           "  --input-buffer N     the bridge holds at most N received bytes that it has not\n"
           "                       worked through; a byte arriving while N wait is lost (an\n"
           "                       overrun, reported here and in the log). It works through a\n"
           "                       byte at once, and a read command once the previous reply\n"
           "                       has gone from its transmitter onto the wire; bytes wait\n"
           "                       behind a read command. Without --line-timing the bytes of\n"
           "                       one piece read from the terminal arrive together: the read\n"
           "                       commands in it, and the bytes behind them, are held until\n"
           "                       the piece is in. Default: no limit\n"
           "  --log FILE           write one line per frame received to FILE (- for the\n"
           "                       terminal)\n"
           "\n"
           "Faults, to try the program's error handling (N counts from 1):\n"
           "  --stop-answering-after N   answer the first N read commands, then none\n"
           "  --hang-up-after N          drop the line after N frames\n"
           "  --extra-byte-after N       send one extra byte after the N-th reply\n"
           "  --answer-late-after N      answer every read command after the N-th 1.5 s late\n"
           "  --late-by MS               how late --answer-late-after answers (default 1500)\n"
           "  --stray-byte-before N      send one stray byte (A5) just before the N-th reply,\n"
           "                             in one piece with it\n"
           "  --echo-writes              answer every write command with the byte it wrote,\n"
           "                             as a bridge that echoes does\n"
           "\n"
           "Example: tolvane-sim --chip AT24C512 --image chip.bin --link /tmp/tolvane\n";
}

// Joins the parts in a fixed order, whatever the order on the command line. The write cycle
// settings are left out, as they concern the chip and not the line.
std::string SimSettingsText(const SimCommandLine& options) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : ", ") + part;
    };
    if (options.LineTiming) {
        add("line timing");
    }
    // Zero means that no adapter is modelled, so it is not mentioned.
    if (options.UsbLatency > std::chrono::microseconds::zero()) {
        char latency[48];
        // Counting in fractional milliseconds keeps what a whole-number conversion would lose:
        // 1500 microseconds print as "1.5", and %g prints 16000 as "16" without trailing zeros.
        std::snprintf(latency, sizeof latency, "USB latency %g ms",
                      std::chrono::duration<double, std::milli>(options.UsbLatency).count());
        add(latency);
    }
    if (options.InputBufferSize) {
        add("input buffer " + std::to_string(*options.InputBufferSize) + " bytes");
    }
    return text;
}

} // namespace kestrin::sim
