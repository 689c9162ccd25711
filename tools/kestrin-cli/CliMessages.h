// Every text kestrin-cli prints: help, summaries and the one-line failure messages. Each {}
// is filled in where the text is used, in the order they appear (see Fill in CliText.h).
#pragma once

#include <string_view>

namespace kestrin::cli::msg {

// Every text here is an inline constexpr view of a string literal, so including the header in many
// sources gives one definition and no view can dangle. The help texts and error suffixes spell the
// program's name out themselves, so changing this constant alone leaves them as they are.
inline constexpr std::string_view ProgramName = "kestrin-cli";

// Adjacent literals are joined before printing, so the break between "usage " and "error" exists
// only in the source. The exit statuses listed here are the contract for scripts. They are
// repeated in part in the help of write, batch, verify, blank, scan and detect, so a change to one
// has to be carried through to those texts.
inline constexpr std::string_view MainHelp =
    "Usage: kestrin-cli COMMAND [OPTIONS]\n"
    "Read, write and verify I2C serial EEPROMs through the Tolvane bridge, and convert image\n"
    "files, exactly as the Kestrin window does.\n"
    "\n"
    "Commands:\n"
    "  chips     list the chip kinds\n"
    "  ports     list the serial ports present\n"
    "  read      read a chip into an image file\n"
    "  write     write an image file into a chip\n"
    "  verify    compare a chip with an image file\n"
    "  erase     write FF into every byte of a chip\n"
    "  blank     check that every byte of a chip is FF\n"
    "  convert   convert an image file between raw binary and Intel HEX\n"
    "  batch     write and verify chip after chip, each with its own serial number, into a log\n"
    "  scan      list the addresses that answer on a Linux I2C adapter (/dev/i2c-N)\n"
    "  detect    propose the kind of the chip on a Linux I2C adapter, from reads only\n"
    "\n"
    "  kestrin-cli COMMAND --help   shows the options of a command\n"
    "  kestrin-cli --version        shows the version\n"
    "\n"
    "Exit status: 0 done, 1 verify found differences (blank: the chip is not blank), 2 usage "
    "error, 3 link or transfer\n"
    "failure, 4 file error, 130 and 143 stopped by SIGINT (Ctrl+C) and SIGTERM: the transfer\n"
    "ends its bus transaction (a write finishes the page it is in) and no file is written.\n";

// What each command does; its options follow, one a line, from the texts below.
inline constexpr std::string_view ChipsHelp =
    "Usage: kestrin-cli chips\n"
    "Lists the chip kinds in the order of the window's \"Chip Select\" menu, one a line:\n"
    "name, size in bytes, word-address bytes, page size, device-address blocks, and whether\n"
    "page write is offered.\n";

// The COM1 to COM10 names listed here are the ones PortOptionHelp maps onto /dev/ttyS0 to
// /dev/ttyS9, the device number being one less than the COM number: COM3 is /dev/ttyS2.
inline constexpr std::string_view PortsHelp =
    "Usage: kestrin-cli ports\n"
    "Lists the port names the window's port box offers, one a line: COM1 to COM10, then the\n"
    "serial devices present, the adapters' stable names under /dev/serial/by-id first.\n";

// The rule that a name ending in HEX means Intel HEX is stated here, in WriteHelp, in ConvertHelp
// and in FormatInOptionHelp, and OpenImage is declared with the same rule. These have to change
// together.
inline constexpr std::string_view ReadHelp =
    "Usage: kestrin-cli read --port PORT --chip NAME -o FILE [--format bin|hex]\n"
    "       [--read-ahead N] [--range START:END] [--quiet]\n"
    "Reads the whole chip and saves the image in FILE, which is written only when the read\n"
    "succeeded. A name ending in HEX (any case) gives an Intel HEX file, any other name a raw\n"
    "binary file, unless --format says otherwise.\n";

// The order told here carries the guarantee on serial numbers: the number is taken first, then the
// chip is written. A failed chip therefore leaves a gap in the numbers, not a duplicate, which is
// why the result and summary texts list the numbers of failed chips separately. The refusals come
// before anything is sent, so their messages can say that nothing was written.
inline constexpr std::string_view WriteHelp =
    "Usage: kestrin-cli write --port PORT [--port PORT ...] --chip NAME [--format bin|hex]\n"
    "       [--byte-mode] [--allow-empty] [--ignore-checksums] [--no-verify] [--changed-only]\n"
    "       [--read-ahead N] [--range START:END] [--serial ADDR:LEN:FORMAT\n"
    "       (--serial-start N [--serial-step K] | --serial-file FILE)]\n"
    "       [--checksum ADDR:KIND:START:END[:be]] [--log LOG.csv] [--quiet] FILE\n"
    "Opens FILE onto an all-FF image of the chip (a name ending in HEX, any case, is Intel\n"
    "HEX, any other name raw binary, unless --format says otherwise; - is standard input) and\n"
    "writes the whole image into the chip: by pages, or byte by byte with --byte-mode or for\n"
    "a chip without page write. A FILE that puts no byte into the chip (an empty file, an\n"
    "Intel HEX file with no data for the chip's addresses) is refused unless --allow-empty is\n"
    "given, an Intel HEX file with wrong checksums unless --ignore-checksums is given, and a\n"
    "FILE about to be taken as raw binary that is all Intel HEX text until --format names its\n"
    "kind. Then reads the chip back and compares it as 'verify' does (the exit status is 1\n"
    "when they differ), unless --no-verify is given. With --changed-only it reads the chip\n"
    "first, writes only the pages (in byte mode: the bytes) that differ from the image, and\n"
    "reads back only those. With --serial or --checksum each chip gets the image with its own\n"
    "serial number and the checksum stamped in. A number is taken before its chip is written\n"
    "and never given again, also when that chip fails; a run that would need a number past\n"
    "the field or past 64 bits is refused before anything is sent. With several --port\n"
    "options the same image goes to every bridge at once, each chip with its own number,\n"
    "verify and result line. The exit status is 0 only when every chip verified; otherwise\n"
    "that of the first chip (in port order) that did not.\n";

// Unlike write, batch shows --log without brackets, because a log is required, and it offers no
// --no-verify (BatchVerifies refuses it). Standard input carries the operator's answers, so its
// end counts as q and FILE cannot be read from it.
inline constexpr std::string_view BatchHelp =
    "Usage: kestrin-cli batch --port PORT [--port PORT ...] --chip NAME [--format bin|hex]\n"
    "       [--byte-mode] [--allow-empty] [--ignore-checksums] [--changed-only] [--read-ahead N]\n"
    "       [--range START:END] [--serial ADDR:LEN:FORMAT\n"
    "       (--serial-start N [--serial-step K] | --serial-file FILE)]\n"
    "       [--checksum ADDR:KIND:START:END[:be]] --log LOG.csv FILE\n"
    "Writes and verifies one chip on each bridge as 'write' does, prints one result line for\n"
    "each, appends one row for each to the log, then waits: Enter writes the next chip, q\n"
    "(or the end of standard input) ends the run. Ctrl+C while it waits ends the run too; at\n"
    "the end a summary tells the chips written and failed and the serial numbers used. The\n"
    "exit status is 0 when every chip verified, else that of the first that did not (130 or\n"
    "143 when a signal stopped a chip).\n";

// The image starts as all FF, so a FILE shorter than the chip makes verify expect FF in the
// remaining bytes.
inline constexpr std::string_view VerifyHelp =
    "Usage: kestrin-cli verify --port PORT --chip NAME [--format bin|hex] [--read-ahead N]\n"
    "       [--range START:END] [--quiet] FILE\n"
    "Opens FILE onto an all-FF image of the chip as 'write' does, reads the chip and compares\n"
    "them. Prints the number of differing bytes and the first ones (address, expected, read);\n"
    "the exit status is 1 when they differ.\n";

// An erase is an ordinary write of an all-FF image, because these chips have no separate erase
// command here. That is why it shares --byte-mode, --range and --read-ahead with write, and why
// its check is the blank check.
inline constexpr std::string_view EraseHelp =
    "Usage: kestrin-cli erase --port PORT --chip NAME [--byte-mode] [--no-verify]\n"
    "       [--read-ahead N] [--range START:END] [--quiet]\n"
    "Writes FF into every byte of the chip as 'write' writes an all-FF image (by pages, or\n"
    "byte by byte with --byte-mode or for a chip without page write), then checks that the\n"
    "chip is blank as 'blank' does, unless --no-verify is given.\n";

inline constexpr std::string_view BlankHelp =
    "Usage: kestrin-cli blank --port PORT --chip NAME [--read-ahead N]\n"
    "       [--range START:END] [--quiet]\n"
    "Reads the chip and checks that every byte is FF. Prints the number of other bytes and the\n"
    "first ones; the exit status is 1 when the chip is not blank.\n";

// The chip must be named although no chip is connected, because its size fixes the length of the
// image: a short IN is filled up with FF and data past the chip is left out.
inline constexpr std::string_view ConvertHelp =
    "Usage: kestrin-cli convert --chip NAME [--format bin|hex] [--quiet] IN OUT\n"
    "Opens IN onto an all-FF image of the chip as 'write' does and saves it as OUT as 'read'\n"
    "does: a name ending in HEX (any case) gives an Intel HEX file, any other name a raw\n"
    "binary file, unless --format says otherwise. OUT is written only when IN was read whole.\n"
    "IN - is standard input, OUT - standard output.\n";

// The leading newline puts a blank line between a command's usage text and its options. Each
// option text ends in a newline of its own, so a command's help is made by printing the pieces one
// after another.
inline constexpr std::string_view OptionsHeading = "\nOptions:\n";
// Descriptions start in column 19, after an 18-column field, and continuation lines are indented
// by the same 18 spaces. An option too long for the field is followed by two spaces instead.
inline constexpr std::string_view PortOptionHelp =
    "  --port PORT     COM1 to COM10 (/dev/ttyS0 to /dev/ttyS9), a device name under /dev,\n"
    "                  or a path\n";
inline constexpr std::string_view ChipOptionHelp =
    "  --chip NAME     a name from 'kestrin-cli chips' (any case)\n";
// The bus address is the device address without its read/write bit, so the two differ by one shift
// to the left: 0x50 becomes 0xA0 and 0x57 becomes 0xAE.
inline constexpr std::string_view AddressOptionHelp =
    "  --address ADDR  the chip's 7-bit bus address as its pins set it, 0x50 to 0x57\n"
    "                  (default 0x50: device address 0xA0); the kind must allow it\n";
inline constexpr std::string_view OutputOptionHelp = "  -o, --output FILE  - is standard output\n";
// For commands that save a file. FormatInOptionHelp is the counterpart for commands that open one,
// and also tells what the name decides when the option is absent.
inline constexpr std::string_view FormatOptionHelp =
    "  --format bin|hex  the kind of file to save, whatever its name\n";
inline constexpr std::string_view FormatInOptionHelp =
    "  --format bin|hex  the kind of FILE, whatever its name (else a name ending in .hex is\n"
    "                  Intel HEX, any other raw binary)\n";
inline constexpr std::string_view ByteModeOptionHelp =
    "  --byte-mode     one write transaction per byte\n";
// Without this option an empty FILE is refused, because writing it would wipe the chip. With a
// range it also lets an Intel HEX file leave addresses out, which then become FF (see
// RangeNotGivenHint).
inline constexpr std::string_view AllowEmptyOptionHelp =
    "  --allow-empty   take an empty FILE (the chip becomes all FF)\n";
inline constexpr std::string_view IgnoreChecksumsOptionHelp =
    "  --ignore-checksums  take an Intel HEX FILE with wrong checksums, its data as written\n";
// Offered by write and erase. A batch run refuses it with BatchVerifies.
inline constexpr std::string_view NoVerifyOptionHelp =
    "  --no-verify     do not read the chip back after writing it\n";
// The unit is the page only in page mode; in byte mode single bytes are compared and written, as
// WriteHelp says.
inline constexpr std::string_view ChangedOnlyOptionHelp =
    "  --changed-only  read the chip first and write only the pages that differ\n";
// The limit of 256 is typed into this text, while BadReadAhead gets its limit through a
// placeholder, so a new limit has to be entered here by hand.
inline constexpr std::string_view ReadAheadOptionHelp =
    "  --read-ahead N  keep up to N read commands unanswered (1 to 256; 1: each reply\n"
    "                  awaited); auto, the default, finds how many the bridge holds\n";
// Both ends count, so 0x100:0x1FF is 256 bytes. With a 2048-byte chip, a binary FILE of 256 bytes
// is taken as the range alone, and one of 2048 bytes supplies its own bytes 0x100 to 0x1FF.
// Another length is refused with RangeFileLength, since nothing tells where its bytes belong. An
// Intel HEX FILE carries addresses, so there the rule is completeness instead of length.
inline constexpr std::string_view RangeOptionHelp =
    "  --range START:END  only the bytes START to END, both included (hex with 0x, or\n"
    "                  decimal); a read saves them alone; a write or verify takes them from a\n"
    "                  binary FILE of the range's length (as a read saves them) or of the\n"
    "                  chip's (at the same offsets), or from an Intel HEX FILE at their own\n"
    "                  addresses, which must give every one of them\n";
inline constexpr std::string_view QuietOptionHelp =
    "  -q, --quiet     no progress bar, notes or summary; failures and differences still show\n";
// The same number looks different in each format. 1234 is 0x4D2, so in 4 bytes le stores D2 04 00
// 00, be stores 00 00 04 D2, and ascii stores the characters 1234, bytes 31 32 33 34.
inline constexpr std::string_view SerialOptionHelp =
    "  --serial ADDR:LEN:FORMAT  stamp each chip's serial number into LEN bytes from ADDR;\n"
    "                  FORMAT le or be (binary), ascii (decimal digits, zero-padded), bcd\n";
inline constexpr std::string_view SerialStartOptionHelp =
    "  --serial-start N  the first chip's number (decimal, or hex with 0x)\n";
// Starting at 100 with a step of 5, the chips get 100, 105, 110 and so on. A step of 0 would
// repeat one number, so BadSerialStep asks for a number from 1.
inline constexpr std::string_view SerialStepOptionHelp =
    "  --serial-step K  from one chip's number to the next (default 1)\n";
// Advancing the file before the write means that a run broken off halfway skips a number and does
// not hand it out twice. The lock keeps two runs from reading the same next number.
inline constexpr std::string_view SerialFileOptionHelp =
    "  --serial-file FILE  a counter file with the next number on one line, advanced before\n"
    "                  each chip is written (locked while the run lasts)\n";
// The default byte order is little endian: a crc16 of 0x1234 is stored as 34 12, and with :be as
// 12 34. For twos8, covered bytes adding up to 0x1F3 keep the low byte F3 and store 0D, so that
// the sum of all of them plus the stored byte ends in 00.
inline constexpr std::string_view ChecksumOptionHelp =
    "  --checksum ADDR:KIND:START:END[:be]  store the checksum of bytes START to END at\n"
    "                  ADDR, little endian unless :be; KIND crc32, crc16 (CCITT), sum8 or\n"
    "                  twos8 (the two's complement of the sum)\n";
// The column list is the order of the fields in a row, so anything that parses the log depends on
// it. A column added to the rows has to be added here too.
inline constexpr std::string_view LogOptionHelp =
    "  --log LOG.csv   append one row for each chip: time,chip,port,serial,result,crc32,seconds\n";
inline constexpr std::string_view HelpOptionHelp = "  -h, --help      this text\n";

// Usage errors: "kestrin-cli COMMAND: <text> (see kestrin-cli COMMAND --help)".
inline constexpr std::string_view NoCommand = "no command given";
// The quotes around a typed value in this and similar messages make an empty argument or a stray
// space visible: an empty command prints as ''.
inline constexpr std::string_view UnknownCommand = "unknown command '{}'";
inline constexpr std::string_view UnknownOption = "unknown option '{}'";
inline constexpr std::string_view OptionNeedsValue = "option {} needs a value";
inline constexpr std::string_view OptionTakesNoValue = "option {} takes no value";
inline constexpr std::string_view OptionTwice = "option {} given twice";
// The placeholder takes whatever is missing, so the text works for a required option such as
// --port as well as for one given with its value name.
inline constexpr std::string_view MissingOption = "missing {}";
inline constexpr std::string_view BadFormat = "--format takes bin or hex, not '{}'";
// The first placeholder is the upper limit and the second the value as typed: "--read-ahead takes
// a number from 1 to 256 or auto, not '300'".
inline constexpr std::string_view BadReadAhead =
    "--read-ahead takes a number from 1 to {} or auto, not '{}'";
inline constexpr std::string_view BadRange =
    "--range takes START:END, each hex with 0x or decimal, not '{}'";
// A range that does not fit the chip: the range as given, the chip, its last byte.
inline constexpr std::string_view RangeReversed = "--range {}: its end comes before its start";
// The last byte is the size less one, so a 2048-byte chip has bytes 0 to 2047, and a range ending
// at 2048 is already one byte past it.
inline constexpr std::string_view RangePastChip = "--range {}: the {} has bytes 0 to {} ({})";
// The first placeholder takes one of the phrases OneFile or InAndOut or one of the two "no file
// names" texts, which therefore read as the object of "expects": "expects one file, got 3".
inline constexpr std::string_view WrongFileCount = "expects {}, got {}";
inline constexpr std::string_view NoFiles = "no file names";
// For a command that names its file through -o, as read does; NoFiles serves commands that take no
// file at all.
inline constexpr std::string_view NoFilesButOutput = "no file names besides -o";
inline constexpr std::string_view OneFile = "one file";
inline constexpr std::string_view InAndOut = "two files, IN and OUT";
inline constexpr std::string_view UnknownChip = "unknown chip '{}'; 'kestrin-cli chips' lists them";
// Refuses a value that is no address from 0x50 to 0x57. An address inside those limits that the
// chosen kind cannot have goes to BadBusAddress instead.
inline constexpr std::string_view BadAddressValue =
    "--address takes a 7-bit bus address from 0x50 to 0x57, not '{}'";
// A kind with several blocks uses the low address bits to select the block, which leaves fewer
// addresses to its pins. A chip with eight blocks takes all of 0x50 to 0x57 and so can only start
// at 0x50.
inline constexpr std::string_view BadBusAddress =
    "the {} cannot be at bus address {}; its pins allow {}";
// For a kind that is sent its word address where others expect a device address, as DetectX24c01
// describes. There is nothing on such a chip that an --address could select.
inline constexpr std::string_view NoBusAddress =
    "the {} has no device address, so no bus address ({} given)";
inline constexpr std::string_view BadPortName =
    "port name '{}' is empty or longer than {} characters";
// The options of a production run.
inline constexpr std::string_view BadSerial =
    "--serial takes ADDR:LEN:FORMAT, FORMAT le, be, ascii or bcd, not '{}'";
inline constexpr std::string_view BadSerialStart =
    "--serial-start takes a number, decimal or hex with 0x, not '{}'";
// "From 1" rules out a step of 0, which would give every chip of the run the same number.
inline constexpr std::string_view BadSerialStep =
    "--serial-step takes a number from 1, decimal or hex with 0x, not '{}'";
inline constexpr std::string_view BadChecksum =
    "--checksum takes ADDR:KIND:START:END or ADDR:KIND:START:END:be, KIND crc32, crc16, sum8 "
    "or twos8, not '{}'";
// A field and a format alone do not say which number to stamp, so one of the two sources is
// required; SerialStartAndFile refuses both at once, because they could disagree.
inline constexpr std::string_view SerialWithoutSource =
    "--serial needs --serial-start or --serial-file";
inline constexpr std::string_view SerialStartAndFile =
    "--serial takes its numbers from --serial-start or from --serial-file, not both";
// The placeholder is the option that was given without --serial, such as --serial-start or
// --serial-step, which has no meaning without a field to stamp.
inline constexpr std::string_view NeedsSerial = "{} goes only with --serial";
inline constexpr std::string_view BatchVerifies =
    "batch verifies every chip and takes no --no-verify";
// If FILE were read from standard input, it would be read to its end, and the first question
// between chips would then meet end of input and end the run.
inline constexpr std::string_view BatchImageFromInput =
    "the answers between chips come from standard input, so FILE cannot be -";
// The same port named twice: as given, or under two names.
inline constexpr std::string_view PortTwice = "port {} given twice";
// Comparing the names is not enough, because one device can have several: COM1 and /dev/ttyS0 are
// the same line, and so are a name under /dev/serial/by-id and the device it links to. Two
// transfers on one line would mix their frames.
inline constexpr std::string_view PortsAlike = "ports {} and {} are the same device ({})";
// Stamps refused for the chip: the option as given, then the reason.
inline constexpr std::string_view SerialLength = "--serial {}: the {} format takes 1 to {} bytes";
// A field of LEN bytes ends at ADDR + LEN - 1. On a 2048-byte chip 4 bytes from 0x7FC end at 0x7FF
// and fit, while from 0x7FD they would end at 0x800, one past the last byte.
inline constexpr std::string_view SerialPastChip =
    "--serial {}: the field goes past the end of the {} (bytes 0 to {})";
// The size comes from the kind and not from the user, so it is named in the message: a crc32 takes
// 4 bytes and at 0x7FE would reach 0x801 on a 2048-byte chip.
inline constexpr std::string_view ChecksumPastChip =
    "--checksum {}: its {} bytes go past the end of the {} (bytes 0 to {})";
// END is included, so START equal to END is a valid range of one byte and only a smaller END is
// reversed.
inline constexpr std::string_view ChecksumRangeReversed = "--checksum {}: END comes before START";
inline constexpr std::string_view ChecksumRangePastChip =
    "--checksum {}: END goes past the end of the {} (bytes 0 to {})";
// Storing the result there would change the very bytes it was computed from, so a later check over
// the same range would not give the stored value.
inline constexpr std::string_view ChecksumInsideRange =
    "--checksum {}: it would be stored among the bytes it covers";
// The two fields cannot share bytes, because the one stamped second would overwrite part of the
// other.
inline constexpr std::string_view ChecksumOverSerial =
    "--checksum {}: it shares bytes with the --serial field {}";
// The first two placeholders are the option's name and its value, so one text serves both stamps:
// "--serial 0x10:4:le: it lies outside the bytes written, --range 0x100:0x1FF". A stamp there
// would change the image but not reach the chip.
inline constexpr std::string_view StampOutsideWrite =
    "{} {}: it lies outside the bytes written, --range {}";
// --checksum as typed, --range as typed.
inline constexpr std::string_view ChecksumOverUnwritten =
    "--checksum {}: it covers bytes outside the bytes written, --range {}, whose values on the "
    "chip the image does not give";
// A number that does not fit the serial field: number, length, byte(s), format.
inline constexpr std::string_view SerialDoesNotFit =
    "serial number {} does not fit in {} {} as {}; nothing was written";
inline constexpr std::string_view SerialsRunOut =
    "no serial numbers are left for the next chip; nothing was written";

// The counter file and the log that cannot be used: the file, and the reason.
inline constexpr std::string_view CounterCannotOpen = "cannot open the counter file {}: {}";
// Follows from the lock that a run holds on its counter file until it ends.
inline constexpr std::string_view CounterInUse = "the counter file {} is in use by another run";
// The file holds decimal digits only, although --serial-start also accepts hex with 0x.
inline constexpr std::string_view CounterNotANumber =
    "the counter file {} does not hold one decimal number on one line";
// A number that cannot be marked as taken is not used: writing the chip anyway would let the next
// run read the same number from the file.
inline constexpr std::string_view CounterNotAdvanced =
    "cannot advance the counter file {} ({}); nothing was written";
// A start at or below a number the log records: the start, the log, the number.
inline constexpr std::string_view StartLogged =
    "serial numbers from {} would repeat the log {}, which records {}; nothing was written";
inline constexpr std::string_view LogCannotOpen = "cannot open the log {} ({})";
// The row carries the result and the seconds, so it can be written only after the chip is
// finished. The message names the chip because what happened to it is then missing from the log.
inline constexpr std::string_view LogRowLost =
    "cannot append the row of chip {} to the log {} ({})";

// One result line for each chip: its number, port, the word (OK, FAIL), the rest.
inline constexpr std::string_view ChipResultLine = "chip {} on {}: {}{}";
// OkWord and FailWord are the plain words for output that is not a terminal, where escape
// sequences would end up as characters in a file or pipe.
inline constexpr std::string_view OkWord = "OK";
inline constexpr std::string_view FailWord = "FAIL";
// The words on a terminal: green and red.
inline constexpr std::string_view OkWordColoured = "\x1b[32mOK\x1b[0m";
// The sequence sets red and ends with a reset, so that the rest of the line keeps the terminal's
// normal colour. A \x escape takes in every hex digit that follows it; here the [ ends it.
inline constexpr std::string_view FailWordColoured = "\x1b[31mFAIL\x1b[0m";
// The last placeholder of ChipResultLine follows the word directly, so this piece and the ones
// below bring their own leading space or comma: "chip 3 on COM1: OK (not verified), serial 12, 4
// s".
inline constexpr std::string_view NotVerified = " (not verified)";
inline constexpr std::string_view ResultSerial = ", serial {}";
// Replaces ResultSerial where the number was spent on a chip that failed, so that the operator
// does not expect to see it again on the next chip.
inline constexpr std::string_view ResultSerialSpent = ", serial {} (not given again)";
inline constexpr std::string_view ResultCrc = ", CRC-32 {}";
inline constexpr std::string_view ResultSeconds = ", {} s";
// Why a chip failed, after "FAIL: ".
inline constexpr std::string_view WhyDiffers =
    ": {} bytes differ after the write, the first at {} (expected {}, read {})";
// The leading colon joins this to the word before it, giving "FAIL: write stopped at byte ...".
// The placeholders are those of TransferStopped without the chip, port, device and size, because
// the result line already names the port.
inline constexpr std::string_view WhyStopped = ": {} stopped at byte {} ({}): {}; {}";
inline constexpr std::string_view WhyNoBridge = ": no bridge";

// The batch's question between chips, and its end.
inline constexpr std::string_view BatchPrompt = "Enter: next chip, q: end > ";
inline constexpr std::string_view BatchAnswerAgain = "type Enter for the next chip or q to end";
// The second placeholder takes ChipWord or ChipsWord to match the count: "batch: 1 chip written
// and verified, 0 failed".
inline constexpr std::string_view BatchSummary = "batch: {} {} written and verified, {} failed";
inline constexpr std::string_view ChipWord = "chip";
inline constexpr std::string_view ChipsWord = "chips";
inline constexpr std::string_view SerialsUsed = "serial numbers used: {}";
inline constexpr std::string_view SerialsUsedNone = "serial numbers used: none";
// Kept apart from the numbers used so that gaps in a production series can be accounted for: these
// numbers were taken but no verified chip carries them.
inline constexpr std::string_view SerialsOfFailed =
    "serial numbers on chips that failed (not given again): {}";
// A run of numbers, each the step after the one before: first, last.
inline constexpr std::string_view SerialRun = "{} to {}";
// Appended to a run so that its length can be told. The numbers 100, 110 and 120 print as "100 to
// 120 (step 10)"; without the note that would read as 21 numbers instead of 3.
inline constexpr std::string_view SerialStepNote = " (step {})";

// Starts with a space because it is appended to a usage error: "kestrin-cli read: option --port
// needs a value (see kestrin-cli read --help)". SeeMainHelp is for errors that have no valid
// command to point to.
inline constexpr std::string_view SeeHelp = " (see kestrin-cli {} --help)";
inline constexpr std::string_view SeeMainHelp = " (see kestrin-cli --help)";

// Link failures while connecting; each names the port and its device.
inline constexpr std::string_view PortOpenFailed = "cannot open port {} ({})";
// A USB adapter that holds every reply for its latency timer: the milliseconds and the command.
inline constexpr std::string_view LatencyTimerSlow =
    "note: the adapter's latency timer is {} ms and every reply waits for it; lower it with: {}";
// Appended to it when reads wait for each reply.
inline constexpr std::string_view ReadAheadHint =
    " (or let reads keep commands in flight with --read-ahead auto, the default)";
inline constexpr std::string_view PortNotSerial = "port {} ({}) is not a serial line";
// The settings are written out in the text and not filled in, so they have to be changed along
// with the code that sets the line. With a start bit, 8 data bits and 2 stop bits a byte takes 11
// bits, which limits the line to about 10472 bytes a second each way.
inline constexpr std::string_view PortSettingsRefused =
    "port {} ({}) refused the line settings 115200 baud, 8 data bits, no parity, 2 stop bits";
// Why, after the failure above and ": ".
inline constexpr std::string_view ReasonNoSuchDevice = "no such device";
inline constexpr std::string_view ReasonInUse = "in use by another program";
// The form for when the process holding the port could be found; ReasonInUse serves when its PID
// is not known.
inline constexpr std::string_view ReasonInUseBy = "in use by another program (PID {})";
// $USER is printed as it stands, for the user's shell to expand when the command is pasted. The -a
// matters: without it usermod -G would replace the user's other groups. Group membership is read
// at login, hence the last words.
inline constexpr std::string_view ReasonPermissionDenied =
    "permission denied; add yourself to the dialout group: sudo usermod -aG dialout $USER, "
    "then log in again";
inline constexpr std::string_view ReasonNotSerial = "not a serial device";
// "Left as it was" is a promise: this reason fits only where the terminal's settings have not been
// touched. ReasonTerminalOf makes the same promise and adds the PID.
inline constexpr std::string_view ReasonTerminal =
    "a console or another program's terminal, not a line to the bridge; left as it was";
inline constexpr std::string_view ReasonTerminalOf =
    "the terminal of another program (PID {}), not a line to the bridge; left as it was";
// The serial line itself opened and took its settings by this point; it is the first frame to the
// bridge that failed, so no chip has been addressed.
inline constexpr std::string_view BridgeSetupFailed =
    "port {} ({}) did not take the bridge set-up frame";

// Transfer failures: what, chip, port, device, byte, byte in hex, chip size, cause, and what
// that leaves behind.
inline constexpr std::string_view TransferStopped =
    "{} of {} on port {} ({}) stopped at byte {} ({}) of {}: {}; {}";
// The words for the first placeholder of TransferStopped, each a noun before "of": "read of
// AT24C16A on port COM1 (/dev/ttyS0) stopped at byte 256 (0x100) of 2048: no reply came from the
// bridge; nothing was saved".
inline constexpr std::string_view ReadWhat = "read";
inline constexpr std::string_view WriteWhat = "write";
inline constexpr std::string_view VerifyWhat = "verify";
inline constexpr std::string_view EraseWhat = "erase";
inline constexpr std::string_view BlankWhat = "blank";
inline constexpr std::string_view CauseSendFailed = "the port did not take a frame";
inline constexpr std::string_view CauseReceiveFailed = "no reply came from the bridge";
// Surplus bytes mean that replies may no longer line up with the commands they answer, so a byte
// could be counted for the wrong address. The whole read is given up, not just its end.
inline constexpr std::string_view CauseTrailingReply =
    "the bridge sent more bytes than were asked for, so the bytes read cannot be trusted";
inline constexpr std::string_view CauseInterrupted = "interrupted";
// On a Linux I2C adapter, which hears whether the chip acknowledges: the address in hex.
inline constexpr std::string_view CauseNoChip =
    "no chip answers at {} (check the wiring, the power and the address)";
// Names the write-protect pin, which blocks writes but not reads. CauseStoppedReading therefore
// suggests a removed chip instead.
inline constexpr std::string_view CauseStoppedWriting =
    "the chip at {} stopped acknowledging (its write-protect pin may be high, or it is another "
    "kind)";
inline constexpr std::string_view CauseStoppedReading =
    "the chip at {} stopped acknowledging (it may have been taken away, or it is another kind)";
inline constexpr std::string_view CauseAdapterFailed = "the adapter failed at {}: {}";
// Completed by one of the Refused texts below, which for that reason all begin with a bare verb:
// "the adapter cannot carry a transfer this long".
inline constexpr std::string_view CauseRefused = "the adapter cannot {}";
// Reading from a chosen address takes a write of the word address followed by a read without a
// stop in between, which is what a combined transfer is.
inline constexpr std::string_view RefusedNoPlainI2c =
    "carry this kind: it offers no combined I2C transfers";
// An SMBus byte-data call has room for one command byte, which serves as the word address. A
// second address byte has no place in it.
inline constexpr std::string_view RefusedTwoAddressBytes =
    "address a chip with two word-address bytes: it offers SMBus byte-data calls alone";
inline constexpr std::string_view RefusedNoWordAddress =
    "address a chip without a word address with its SMBus calls";
inline constexpr std::string_view RefusedTooLong = "carry a transfer this long";
inline constexpr std::string_view RefusedCannotProbe = "address a chip without transferring data";
// An image file is written only after the whole read succeeded, so a read that stops leaves no
// partial file behind.
inline constexpr std::string_view ReadLeavesNothing = "nothing was saved";
// For a read that comes before a write, as with --changed-only: the chip still holds its old
// contents.
inline constexpr std::string_view ReadLeavesChip = "nothing was written";
inline constexpr std::string_view VerifyLeavesNothing = "nothing was compared";
// Says "sent" and not "written", because over the bridge nothing tells whether the chip
// acknowledged the bytes. A chip left in this state holds a mix of new and old contents.
inline constexpr std::string_view WriteLeavesBefore = "the bytes before it were sent";

// File failures: "<file>: <text>: <the system's reason>".
inline constexpr std::string_view FileCannotOpen = "cannot open";
// Joined as in "image.bin: cannot read: Input/output error". The four texts tell apart the step
// that failed: opening or reading an input, creating or writing an output.
inline constexpr std::string_view FileReadError = "cannot read";
inline constexpr std::string_view FileCannotCreate = "cannot create";
inline constexpr std::string_view FileWriteError = "cannot write";
// 64 MiB is 67108864 bytes. The figure is part of the text, so it has to follow the limit applied
// when image files are opened.
inline constexpr std::string_view FileTooLarge =
    "the file is larger than 64 MiB, the limit for an image file";
inline constexpr std::string_view FileNotRegular = "not a regular file";
// A stop asked for while a file was read: the file.
inline constexpr std::string_view InterruptedReading =
    "interrupted while reading {}; nothing was written";
// For a file without a single byte, the case OpenOutcome marks with EmptyFile. NothingForChip
// covers an Intel HEX file that has content but none for this chip's addresses.
inline constexpr std::string_view EmptyImage =
    "{}: the image file is empty (--allow-empty writes it: the chip becomes all FF)";
// An Intel HEX file that puts no byte into the chip: file, chip.
inline constexpr std::string_view NothingForChip =
    "{}: the image file holds no data for the {} (--allow-empty writes it: the chip becomes all "
    "FF)";
// A file taken as raw binary that is Intel HEX text: file.
inline constexpr std::string_view HexTextRefused =
    "{}: the whole file is Intel HEX text, but its name makes it a raw binary image: name the "
    "format (--format hex reads its records, --format bin takes the text's own bytes)";
// Standard input has no name with a suffix, so it is taken as raw binary by default.
// HexTextRefused blames the file's name, which would make no sense here.
inline constexpr std::string_view HexTextOnInputRefused =
    "-: standard input is Intel HEX text, but it is taken as a raw binary image: name the format "
    "(--format hex reads its records, --format bin takes the text's own bytes)";
// A note where HexTextRefused is a refusal: the file is still taken, and the characters of its
// lines become the bytes of the image.
inline constexpr std::string_view NoteHexText =
    "note: {} is Intel HEX text, taken as a raw binary image by its name: its records are not "
    "read";
// A binary file for a range of another length: file, its bytes, --range as typed, the range's
// bytes, chip, chip size.
inline constexpr std::string_view RangeFileLength =
    "{}: the file holds {} bytes, but --range {} takes {} bytes: give a file of those bytes "
    "alone (as read --range saves them) or a whole {} image of {} bytes";
// An Intel HEX file that leaves bytes of the range out: file, first address missing, --range
// as typed.
inline constexpr std::string_view RangeNotGiven =
    "{}: the file gives no byte for address {} of --range {}";
// Starts with a space because it is appended to RangeNotGiven. The missing addresses come out as
// FF since the image is all FF before a file is opened onto it.
inline constexpr std::string_view RangeNotGivenHint =
    " (--allow-empty writes FF where it gives none)";
// Intel HEX records with wrong or missing checksums: file, count, line of the first.
inline constexpr std::string_view BadChecksumsRefused =
    "{}: {} Intel HEX records have wrong checksums, the first on line {} (--ignore-checksums "
    "writes the data as written)";

// Intel HEX imports that end before an end record: file, line number.
inline constexpr std::string_view HexStartSegment =
    "{} line {}: start segment address record (type 03): a file for the 8086/80186";
inline constexpr std::string_view HexStartLinear =
    "{} line {}: start linear address record (type 05): a file for the 80386";
// One bad record ends the import, and the line number is the place to look. A record that is well
// formed but has a wrong checksum is not counted here; it goes to BadChecksumsRefused or
// NoteBadChecksums.
inline constexpr std::string_view HexMalformed =
    "{} line {}: malformed Intel HEX record or unknown record type";
// The second placeholder is the number of lines in the file, not the line of a fault. The end
// record is the only sign that a file is whole, so one cut off in the middle is refused even
// though each of its lines is valid.
inline constexpr std::string_view HexNoEndRecord = "{}: no end record (type 01) in its {} lines";

// Notes on what an opened file held besides the image. Intel HEX records with wrong or missing
// checksums: file, count, line of the first. Data for addresses past the chip: file, count of
// bytes, chip, chip size, the lowest of those addresses.
inline constexpr std::string_view NoteBadChecksums =
    "note: {}: {} Intel HEX records have wrong checksums, the first on line {}; their data is "
    "taken as written";
// On a 2048-byte chip, data for 0x7FE to 0x801 puts two bytes into the image and leaves two out,
// so the note counts 2 bytes, the first at 0x800.
inline constexpr std::string_view NoteDataOutside =
    "note: {} holds {} bytes for addresses past the {} {}, the first at {}; they are left out";
// Notes on binary files whose size is not the chip's: file, file size, chip, chip size.
inline constexpr std::string_view NoteShortFile =
    "note: {} holds {} bytes, the {} {}; the rest of the image is FF";
// The fifth placeholder repeats the chip's size: of a 4096-byte file for a 2048-byte chip, the
// first 2048 bytes are used and the rest is ignored.
inline constexpr std::string_view NoteLongFile =
    "note: {} holds {} bytes, the {} {}; only the first {} are used";

// A read that repeats with the size of a smaller kind: chip size, period, kinds, chip.
inline constexpr std::string_view NoteSmallerChip =
    "note: the {} bytes read repeat every {} bytes: the chip is probably a smaller {}, not the "
    "{} chosen; the image is kept as read";

// Summaries on standard error; the lists of differences on standard output.
inline constexpr std::string_view ReadDone = "read {} bytes of {} from port {} into {} ({})";
// The file comes before the chip and the port here, and after them in ReadDone, and the last
// placeholder is the write mode where ReadDone has the kind of file.
inline constexpr std::string_view WriteDone = "wrote {} bytes of {} into {} on port {} ({})";
// A changed-only write: count, page(s) or byte(s), file, chip, port, mode.
inline constexpr std::string_view WroteChanged =
    "wrote {} changed {} of {} into {} on port {} ({})";
inline constexpr std::string_view PagesWord = "pages";
// Also fits the unit in SerialDoesNotFit: "serial number 70000 does not fit in 2 bytes as le",
// where 65535 is the largest that does.
inline constexpr std::string_view BytesWord = "bytes";
// The singular forms are for a count of exactly one, as in "wrote 1 changed page of".
inline constexpr std::string_view PageWord = "page";
inline constexpr std::string_view ByteWord = "byte";
inline constexpr std::string_view ConvertDone = "converted {} into {} ({}, {} bytes)";
inline constexpr std::string_view VerifyMatch = "{} on port {} matches {} ({} bytes)";
// The count covers all differing bytes, while only the first of them are listed below it, so the
// list may be shorter than the count.
inline constexpr std::string_view VerifyDiffer = "{} bytes differ from {}; the first ones:";
inline constexpr std::string_view VerifyDifference = "  {}: expected {}, read {}";
inline constexpr std::string_view EraseDone = "erased {} on port {} ({})";
inline constexpr std::string_view BlankChip = "{} on port {} is blank ({} bytes of FF)";
inline constexpr std::string_view NotBlank =
    "{} bytes of {} on port {} are not FF; the first ones:";
// Gives only the address and the byte read, since the expected value is FF on every line.
inline constexpr std::string_view NotBlankByte = "  {}: {}";
// The kind of file as shown in summaries, in contrast to the words bin and hex that --format
// accepts.
inline constexpr std::string_view BinaryKind = "raw binary";
inline constexpr std::string_view HexKind = "Intel HEX";
inline constexpr std::string_view PageModeName = "page mode";
inline constexpr std::string_view ByteModeName = "byte mode";

// The chip list: name, size, address bytes, page size, blocks, page write.
inline constexpr std::string_view ChipLine =
    "{} {} bytes  {} address {}  page {}  {} {}  page write {}";
// The trailing space makes it as long as "bytes", so the columns after it in ChipLine stay
// aligned. ByteWord is the unpadded form for use in sentences.
inline constexpr std::string_view AddressByte = "byte ";
inline constexpr std::string_view AddressBytes = "bytes";
// Padded to the six characters of "blocks" for the same alignment.
inline constexpr std::string_view Block = "block ";
inline constexpr std::string_view Blocks = "blocks";
// Needs no padding although it is longer than "no", because it is the last column of the line.
inline constexpr std::string_view Yes = "yes";
inline constexpr std::string_view No = "no";

// scan: the devices on a Linux I2C adapter.
inline constexpr std::string_view ScanHelp =
    "Usage: kestrin-cli scan --port /dev/i2c-N\n"
    "Prints the 7-bit addresses at which a device answers on the Linux I2C adapter, one a\n"
    "line (0x50), probing each with a one-byte read (nothing is written): the EEPROM addresses\n"
    "0x50 to 0x57 and every address a chip kind can sit at. An address a kernel driver holds\n"
    "is not probed; a note names the driver. The Tolvane bridge cannot tell whether a chip\n"
    "answers, so a bridge port cannot be scanned (exit status 2).\n";
// The bridge passes bytes on without reporting acknowledgement, so every address would look the
// same to a scan.
inline constexpr std::string_view ScanOnBridge =
    "port {} is a Tolvane bridge, which cannot tell whether a chip answers: only a Linux I2C "
    "adapter (/dev/i2c-N) can be scanned";
// An address a kernel driver holds: the driver and the device it is bound to, each twice.
inline constexpr std::string_view HeldBy =
    "the kernel driver {} holds it (unbind it with 'echo {} > /sys/bus/i2c/drivers/{}/unbind' as "
    "root, or use its file /sys/bus/i2c/devices/{}/eeprom)";
// The form for when the driver's name is not known, so it points to the device's directory instead
// of giving an unbind command.
inline constexpr std::string_view HeldUnnamed =
    "a kernel driver holds it (see /sys/bus/i2c/devices/{})";
// The second placeholder takes HeldBy or HeldUnnamed, filled in beforehand. CauseHeld wraps the
// same reasons for a command that needs that address and so cannot go on.
inline constexpr std::string_view ScanHeld = "{} not probed: {}";
inline constexpr std::string_view CauseHeld = "{} cannot be used: {}";
inline constexpr std::string_view ScanNoneAnswer = "no device answers on {}";
inline constexpr std::string_view I2cNoAccess =
    "cannot open {}: {} (add yourself to the group i2c, or give the adapter to your user with a "
    "udev rule)";
inline constexpr std::string_view I2cMissing = "cannot open {}: no such I2C adapter ({})";
inline constexpr std::string_view I2cInUse = "cannot open {}: another program is using it";
inline constexpr std::string_view I2cNotAdapter = "{} is not an I2C adapter ({})";
inline constexpr std::string_view I2cOpenFailed = "cannot open {}: {}";
// The scan promises that nothing is written, so it probes with reads alone; an adapter without a
// one-byte read leaves it no other way to ask.
inline constexpr std::string_view I2cCannotProbe =
    "{} offers no one-byte read, so it cannot tell which addresses answer";
inline constexpr std::string_view I2cFailed = "the adapter {} failed at {}: {}";

// detect: the kind of the chip on a Linux I2C adapter.
inline constexpr std::string_view DetectHelp =
    "Usage: kestrin-cli detect --port /dev/i2c-N [--address ADDR]\n"
    "Proposes the kind of the chip at ADDR (default: the lowest address from 0x50 to 0x57 that\n"
    "answers), with reads only (nothing is written): the addresses it answers on tell its\n"
    "blocks, reads with one word-address byte whether it takes one or two, and reads where its\n"
    "address would wrap around how long a block is. Prints each kind that fits and its bus\n"
    "address, one a line (\"AT24C16A 0x50\"); a note says what was seen. When the contents\n"
    "cannot tell (a blank chip: all bytes the same), every kind the addresses allow is printed.\n"
    "Kinds that differ only in write cycles and pages are printed together. Exit status 3 when\n"
    "no chip answers or none of the kinds fits; a bridge port cannot detect (exit status 2).\n";
inline constexpr std::string_view DetectOnBridge =
    "port {} is a Tolvane bridge, which cannot tell whether a chip answers: only a Linux I2C "
    "adapter (/dev/i2c-N) can detect a chip";
// The third placeholder is the plural ending, DetectPlural or nothing, and the last two take one
// width text and one block text: "the chip at 0x50 answers on 8 addresses; one word-address byte;
// 256 bytes a block".
inline constexpr std::string_view DetectSeen = "the chip at {} answers on {} address{}; {}; {}";
inline constexpr std::string_view DetectPlural = "es";
inline constexpr std::string_view DetectOneByte = "one word-address byte";
inline constexpr std::string_view DetectTwoBytes = "two word-address bytes";
// One of three possible answers on the address width. It is used when the reads do not settle it,
// so that the note does not claim a width that was not seen.
inline constexpr std::string_view DetectWidthUntold = "word-address bytes not told";
inline constexpr std::string_view DetectBlock = "{} bytes a block";
inline constexpr std::string_view DetectBlockUntold = "block length not told";
// The tests look for reads that return the same bytes again after an address wraps around. When
// all bytes are equal, every read looks like a repeat and proves nothing, so only the addresses
// that answered narrow down the kinds.
inline constexpr std::string_view DetectSilent =
    "the bytes read are all the same (a blank chip?), so the contents cannot tell these kinds "
    "apart: {}";
// These kinds have the same size, blocks and address bytes, so no read can separate them. Choosing
// the wrong one matters for writing, where the page size counts.
inline constexpr std::string_view DetectTwins =
    "reads cannot tell these kinds apart (they differ in write cycles and pages only): {}";
// Such a chip takes the first seven bits on the bus as a word address, so to it each bus address
// is just another byte to read. That is why it answers on all sixteen, beyond the 0x50 to 0x57
// that other chips use.
inline constexpr std::string_view DetectX24c01 =
    "every address from 0x50 to 0x5F answers: an X24C01, which takes its word address in place "
    "of a device address";
// Repeated reads of unchanged cells must agree; when they do not, no conclusion drawn from
// comparing bytes holds, so no kind is proposed.
inline constexpr std::string_view DetectNoFit =
    "the chip at {} on {} does not answer as any of the kinds: the same reads gave different "
    "bytes";
// For one particular address, while DetectNoChipAtAll reports that the whole search from 0x50 to
// 0x57 found nothing.
inline constexpr std::string_view DetectNoChip = "no chip answers at {} on {}";
inline constexpr std::string_view DetectNoChipAtAll = "no chip answers on {} (0x50 to 0x57)";

// The progress bar: label, bar, bytes done, total, rate, time left.
inline constexpr std::string_view ProgressLine = "\r{} [{}] {}/{} bytes  {}  {} left";
// Shown while no rate is known to work out the time from. It has the width of minutes and seconds,
// and because the bar is redrawn over itself with \r, a steady width keeps remains of the earlier
// line from showing.
inline constexpr std::string_view UnknownTimeLeft = "--:--";

} // namespace kestrin::cli::msg
