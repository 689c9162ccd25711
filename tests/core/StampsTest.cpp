// The stamps of a production run: the two texts they are written in, each serial format's bytes
// and where a number stops fitting, each fault of a stamp on a chip, the four checksums against
// Python's, and the order in which a stamp goes into the image.
#include "production/Stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PageImages.h"
#include "TestFiles.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

// Follows a stamp from its text to the bytes in an image: the parsers turn text into stamp
// structs, CheckStamps judges the structs against a chip size and a written range, and ApplyStamps
// changes the image. Most tests walk a table of inputs and expected results, with the case printed
// on failure. SerialBytes is held to literal bytes and ChecksumOf to Python's results, and the
// apply test then uses both to build the image it expects. If one of those earlier tests fails,
// look there first, because the apply test's expectation rests on them. The tests share no state
// beyond these constants.
constexpr auto LE = SerialFormat::LittleEndian;
constexpr auto BE = SerialFormat::BigEndian;
constexpr auto Ascii = SerialFormat::Ascii;
constexpr auto Bcd = SerialFormat::Bcd;
constexpr std::uint64_t Max64 = std::numeric_limits<std::uint64_t>::max();

// A serial stamp reads address:length:format, with each number in decimal or in hexadecimal after
// 0x. The parser must use up the whole text: an empty field, a fourth field or a stray character
// after the digits refuses it all, not just the bad part.
TEST(Stamps, SerialStampTexts) {
    const struct {
        const char* text;
        // An empty optional means that the text is refused.
        std::optional<SerialStamp> stamp;
    } cases[] = {
        {"0:4:le", SerialStamp{0, 4, LE}},
        {"16:2:be", SerialStamp{16, 2, BE}},
        {"0x10:8:ascii", SerialStamp{0x10, 8, Ascii}},
        {"0x7ff0:0x3:bcd", SerialStamp{0x7FF0, 3, Bcd}},
        {"0xFFFF:1:le", SerialStamp{0xFFFF, 1, LE}},
        {"2147483647:1:le", SerialStamp{2147483647, 1, LE}},
        {"", std::nullopt},
        {"16", std::nullopt},
        {"16:4", std::nullopt},
        {"16:4:", std::nullopt},
        {":4:le", std::nullopt},
        {"16::le", std::nullopt},
        {"16:4:hex", std::nullopt},
        {"16:4:le:be", std::nullopt},
        {"16:4:le:", std::nullopt},
        {"1a:4:le", std::nullopt}, // hexadecimal only after 0x
        {"0x:4:le", std::nullopt}, // 0x with no digit
        {"0x1g:4:le", std::nullopt},
        {"12abc:4:le", std::nullopt},
        {"-1:4:le", std::nullopt},
        {"16:-4:le", std::nullopt},
        {"2147483648:1:le", std::nullopt}, // past the largest address there can be
        {"4294967296:1:le", std::nullopt}, // 2^32: would wrap to 0
        {"16;4;le", std::nullopt},
    };
    for (const auto& c : cases) {
        // The optionals are compared whole, so one line covers both a wrong field and a text
        // wrongly taken or refused. The quotes keep the empty text visible in a failure.
        EXPECT_EQ(ParseSerialStamp(c.text), c.stamp) << '"' << c.text << '"';
    }
}

// The fields are address, kind, first and last address of the range, then an optional byte order.
// Without the order, or with le, the checksum is little endian; only be sets the last member.
// Leaving the order out is fine, but a colon with nothing after it is refused. The 0x-1 case
// matters because a number reader handed what follows the 0x could accept the minus sign.
TEST(Stamps, ChecksumStampTexts) {
    using K = ChecksumKind;
    const struct {
        const char* text;
        // The pair in braces is the range with both ends included. In the first case it ends at
        // 0x7FFB and the four bytes of the CRC follow directly, at 0x7FFC to 0x7FFF.
        std::optional<ChecksumStamp> stamp;
    } cases[] = {
        {"0x7FFC:crc32:0:0x7FFB", ChecksumStamp{0x7FFC, K::Crc32, {0, 0x7FFB}, false}},
        {"254:crc16:0:253", ChecksumStamp{254, K::Crc16, {0, 253}, false}},
        {"0:sum8:1:0xff", ChecksumStamp{0, K::Sum8, {1, 255}, false}},
        {"0x100:twos8:0x10:0x1F", ChecksumStamp{0x100, K::Twos8, {0x10, 0x1F}, false}},
        {"0:crc32:4:99:be", ChecksumStamp{0, K::Crc32, {4, 99}, true}},
        {"0:crc16:4:99:le", ChecksumStamp{0, K::Crc16, {4, 99}, false}},
        {"", std::nullopt},
        {"0:crc32", std::nullopt},
        {"0:crc32:4", std::nullopt},
        {"0:crc32:4:", std::nullopt},
        {"0:crc8:4:99", std::nullopt},
        {"0:CRC-32:4:99", std::nullopt},
        {"0:crc32:4:99:xx", std::nullopt},
        {"0:crc32:4:99:be:le", std::nullopt},
        {"0:crc32:4:99:", std::nullopt},
        {"0:crc32:0x:99", std::nullopt},
        {"0:crc32:4:9z", std::nullopt},
        {"x:crc32:4:99", std::nullopt},
        {"-2:crc32:4:99", std::nullopt},
        {"0:crc32:-1:99", std::nullopt},
        {"0:crc32:0x-1:99", std::nullopt},
        {"0:crc32:4:4294967296", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseChecksumStamp(c.text), c.stamp) << '"' << c.text << '"';
    }
}

// The names each parser takes are the names it writes; the widths and longest fields.
TEST(Stamps, NamesWidthsAndLongestFields) {
    const struct {
        SerialFormat format;
        const char* name;
        // The longest field is what the largest 64-bit number needs: 8 bytes in binary, 20 bytes
        // as decimal digits, and 10 bytes with two digits packed in each.
        std::int32_t longest;
    } formats[] = {{LE, "le", 8}, {BE, "be", 8}, {Ascii, "ascii", 20}, {Bcd, "bcd", 10}};
    for (const auto& f : formats) {
        EXPECT_EQ(SerialFormatName(f.format), f.name);
        EXPECT_EQ(MaxSerialLength(f.format), f.longest) << f.name;
        // Going from the enum to its name and back through the parser catches a name changed on
        // one side only.
        const std::string text = "3:2:" + std::string(SerialFormatName(f.format));
        EXPECT_EQ(ParseSerialStamp(text), (SerialStamp{3, 2, f.format})) << text;
    }
    const struct {
        ChecksumKind kind;
        const char* name;
        std::int32_t width;
    } kinds[] = {{ChecksumKind::Crc32, "crc32", 4},
                 {ChecksumKind::Crc16, "crc16", 2},
                 {ChecksumKind::Sum8, "sum8", 1},
                 {ChecksumKind::Twos8, "twos8", 1}};
    for (const auto& k : kinds) {
        EXPECT_EQ(ChecksumKindName(k.kind), k.name);
        EXPECT_EQ(ChecksumWidth(k.kind), k.width) << k.name;
        // No byte order is given, so the expected stamp is little endian for the one-byte sums
        // too, where the order makes no difference.
        const std::string text = "9:" + std::string(ChecksumKindName(k.kind)) + ":0:8";
        EXPECT_EQ(ParseChecksumStamp(text), (ChecksumStamp{9, k.kind, {0, 8}, false})) << text;
    }
}

std::vector<std::uint8_t> AsciiBytes(std::string_view digits) {
    // The braces choose the constructor that takes a pair of iterators, copying the digits without
    // a terminating zero.
    return {digits.begin(), digits.end()};
}

// A field of n bytes holds numbers below 256^n in binary, 10^n in ASCII and 100^n in BCD, so the
// cases sit on both sides of those limits. Shorter numbers are filled with leading zeros: 42 in
// three BCD bytes is 00 00 42. The full-length cases with Max64 guard the limit test itself, since
// 256^8 and 10^20 do not fit in 64 bits and cannot be computed there as a plain bound.
TEST(Stamps, SerialBytesOfEachFormatAndWhereANumberStopsFitting) {
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        SerialFormat format;
        std::int32_t length;
        std::uint64_t number;
        // A number too long for its field gives no bytes at all, never a shortened number, which
        // could repeat an earlier serial.
        std::optional<Bytes> bytes;
    } cases[] = {
        {LE, 2, 0x1234, Bytes{0x34, 0x12}},
        {LE, 2, 65535, Bytes{0xFF, 0xFF}},
        {LE, 2, 65536, std::nullopt},
        {LE, 1, 0, Bytes{0x00}},
        {LE, 1, 255, Bytes{0xFF}},
        {LE, 1, 256, std::nullopt},
        {LE, 3, 0x010203, Bytes{0x03, 0x02, 0x01}},
        {LE, 4, 0x100000000, std::nullopt},
        {LE, 8, Max64, Bytes(8, 0xFF)},
        {LE, 8, 0x0102030405060708, Bytes{8, 7, 6, 5, 4, 3, 2, 1}},
        {BE, 2, 0x1234, Bytes{0x12, 0x34}},
        {BE, 2, 65536, std::nullopt},
        {BE, 3, 0x0A0B0C, Bytes{0x0A, 0x0B, 0x0C}},
        {BE, 4, 1, Bytes{0, 0, 0, 1}},
        {BE, 8, 0x0102030405060708, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
        {Ascii, 4, 42, AsciiBytes("0042")},
        {Ascii, 4, 0, AsciiBytes("0000")},
        {Ascii, 4, 9999, AsciiBytes("9999")},
        {Ascii, 4, 10000, std::nullopt}, // five digits in four bytes
        {Ascii, 1, 7, AsciiBytes("7")},
        {Ascii, 1, 10, std::nullopt},
        {Ascii, 20, Max64, AsciiBytes("18446744073709551615")},
        {Ascii, 20, 5, AsciiBytes("00000000000000000005")},
        {Bcd, 1, 99, Bytes{0x99}},
        {Bcd, 1, 100, std::nullopt},
        {Bcd, 1, 9, Bytes{0x09}},
        {Bcd, 2, 1234, Bytes{0x12, 0x34}},
        {Bcd, 2, 9999, Bytes{0x99, 0x99}},
        {Bcd, 2, 10000, std::nullopt},
        {Bcd, 3, 42, Bytes{0x00, 0x00, 0x42}},
        {Bcd, 3, 105070, Bytes{0x10, 0x50, 0x70}},
        {Bcd, 10, Max64, Bytes{0x18, 0x44, 0x67, 0x44, 0x07, 0x37, 0x09, 0x55, 0x16, 0x15}},
    };
    for (const auto& c : cases) {
        // The address is left at 0 because the bytes depend on the length, the format and the
        // number alone.
        const SerialStamp stamp{0, c.length, c.format};
        EXPECT_EQ(SerialBytes(stamp, c.number), c.bytes)
            << SerialFormatName(c.format) << " " << c.length << " bytes, " << c.number;
    }
}

// Some cases break more than one rule, and the expected fault then fixes which is reported. A
// serial of 4 bytes at 253 ends at 256, past both the chip and the write, and must give
// SerialPastChip, not OutsideWrite. Reordering the checks in CheckStamps can therefore fail cases
// that look unrelated.
TEST(Stamps, EachFaultOfTheStampsOnAChip) {
    using K = ChecksumKind;
    using F = StampFault;
    constexpr std::int32_t Size = 256;
    // Both ends are included, so this is the whole chip of 256 bytes, and a write of it adds no
    // limit beyond the chip's own.
    constexpr ByteRange All{0, 255};
    const auto serial = [](std::int32_t address, std::int32_t length, SerialFormat format = LE) {
        return std::optional<SerialStamp>(SerialStamp{address, length, format});
    };
    // The byte order is fixed because it changes neither where the checksum lies nor how many
    // bytes it takes.
    const auto sum = [](std::int32_t address, K kind, ByteRange over) {
        return std::optional<ChecksumStamp>(ChecksumStamp{address, kind, over, false});
    };
    // A bare None is a stamp that is absent, while F::None is the verdict that nothing is wrong.
    constexpr std::nullopt_t None = std::nullopt;
    // Overlaps are judged by every byte a stamp occupies, not by its address. A crc32 at 7 takes 7
    // to 10 and so touches a range that starts at 10; at 21 it clears a range that ends at 20.
    // Likewise a crc32 at 5 reaches 8, the first byte of a serial there.
    const struct {
        const char* what;
        Stamps stamps;
        // The first and last address being written. Both stamps must lie inside it, and so must
        // the range that the checksum covers.
        ByteRange written;
        StampFault fault;
    } cases[] = {
        {"no stamps", {None, None}, All, F::None},
        {"serial at the start", {serial(0, 4), None}, All, F::None},
        {"serial in the last bytes", {serial(252, 4), None}, All, F::None},
        {"serial of 8 bytes", {serial(0, 8), None}, All, F::None},
        {"serial of 9 bytes", {serial(0, 9), None}, All, F::SerialLength},
        {"serial of 9 bytes big endian", {serial(0, 9, BE), None}, All, F::SerialLength},
        {"serial of no bytes", {serial(0, 0), None}, All, F::SerialLength},
        {"20 ASCII digits", {serial(0, 20, Ascii), None}, All, F::None},
        {"21 ASCII digits", {serial(0, 21, Ascii), None}, All, F::SerialLength},
        {"10 BCD bytes", {serial(0, 10, Bcd), None}, All, F::None},
        {"11 BCD bytes", {serial(0, 11, Bcd), None}, All, F::SerialLength},
        {"serial a byte past the chip", {serial(253, 4), None}, All, F::SerialPastChip},
        {"serial wholly past the chip", {serial(256, 1), None}, All, F::SerialPastChip},
        {"serial before the chip", {serial(-1, 2), None}, All, F::SerialPastChip},
        {"crc32 in the last bytes", {None, sum(252, K::Crc32, {0, 251})}, All, F::None},
        {"crc32 a byte past the chip",
         {None, sum(253, K::Crc32, {0, 252})},
         All,
         F::ChecksumPastChip},
        {"crc16 in the last bytes", {None, sum(254, K::Crc16, {0, 253})}, All, F::None},
        {"crc16 a byte past the chip",
         {None, sum(255, K::Crc16, {0, 254})},
         All,
         F::ChecksumPastChip},
        {"sum8 in the last byte", {None, sum(255, K::Sum8, {0, 254})}, All, F::None},
        {"twos8 past the chip", {None, sum(256, K::Twos8, {0, 254})}, All, F::ChecksumPastChip},
        {"checksum before its range", {None, sum(0, K::Crc32, {4, 255})}, All, F::None},
        {"range of one byte", {None, sum(0, K::Sum8, {9, 9})}, All, F::None},
        {"range reversed", {None, sum(0, K::Crc32, {20, 10})}, All, F::ChecksumRangeReversed},
        {"range past the chip", {None, sum(0, K::Crc32, {4, 256})}, All, F::ChecksumRangePastChip},
        {"range before the chip",
         {None, sum(250, K::Crc32, {-1, 200})},
         All,
         F::ChecksumRangePastChip},
        {"checksum at its range's start",
         {None, sum(10, K::Sum8, {10, 20})},
         All,
         F::ChecksumInsideRange},
        {"checksum at its range's end",
         {None, sum(20, K::Twos8, {10, 20})},
         All,
         F::ChecksumInsideRange},
        {"checksum's last byte on its range's start",
         {None, sum(7, K::Crc32, {10, 20})},
         All,
         F::ChecksumInsideRange},
        {"checksum's first byte on its range's end",
         {None, sum(20, K::Crc16, {0, 20})},
         All,
         F::ChecksumInsideRange},
        {"checksum right after its range", {None, sum(21, K::Crc32, {0, 20})}, All, F::None},
        {"range over the serial", {serial(0, 4), sum(252, K::Crc32, {0, 251})}, All, F::None},
        {"checksum on the serial's last byte",
         {serial(0, 4), sum(3, K::Crc16, {10, 20})},
         All,
         F::ChecksumOverSerial},
        {"checksum's last byte on the serial",
         {serial(8, 2), sum(5, K::Crc32, {10, 20})},
         All,
         F::ChecksumOverSerial},
        {"checksum right after the serial",
         {serial(0, 4), sum(4, K::Crc32, {10, 20})},
         All,
         F::None},
        {"stamps inside a range write",
         {serial(16, 4), sum(28, K::Crc32, {16, 27})},
         {16, 31},
         F::None},
        {"serial before the write", {serial(12, 4), None}, {16, 31}, F::OutsideWrite},
        {"serial partly past the write", {serial(30, 4), None}, {16, 31}, F::OutsideWrite},
        {"checksum partly past the write",
         {None, sum(30, K::Crc32, {16, 29})},
         {16, 31},
         F::OutsideWrite},
        {"checksum before the write", {None, sum(0, K::Sum8, {16, 31})}, {16, 31}, F::OutsideWrite},
        // The chip's bytes outside the write are not the image's: a sum over them is a guess.
        {"checksum over bytes before the write",
         {None, sum(16, K::Sum8, {0, 15})},
         {16, 63},
         F::ChecksumOverUnwritten},
        {"checksum over bytes partly past the write",
         {None, sum(16, K::Crc16, {18, 64})},
         {16, 63},
         F::ChecksumOverUnwritten},
        {"checksum over the written bytes to the write's ends",
         {None, sum(16, K::Twos8, {17, 63})},
         {16, 63},
         F::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckStamps(c.stamps, Size, c.written), c.fault) << c.what;
    }
}

// Writes each pattern into a file of its own and has Python compute the four checksums of each.
TEST(Stamps, ChecksumsAgreeWithPython) {
    // A missing python3 fails the test here with a clear message instead of skipping the
    // comparison.
    ASSERT_EQ(RunCommand("command -v python3 >/dev/null"), 0) << "python3 is missing";
    TempFolder folder;
    const std::string judged = folder.File("judged.txt");
    // The single zero byte is built with a count, because a plain literal would end at the zero
    // and repeat the empty pattern.
    const struct {
        const char* what;
        std::string bytes;
    } patterns[] = {
        {"empty", ""},
        {"one zero byte", std::string(1, '\0')},
        {"one FF byte", "\xFF"},
        {"123456789", "123456789"},
        {"256 ascending",
         [] {
             // Each byte value occurs once. They add up to 32640, which is 0x7F80, so sum8 and
             // twos8 are both 0x80.
             std::string s;
             for (int i = 0; i < 256; ++i) {
                 s.push_back(static_cast<char>(i));
             }
             return s;
         }()},
        {"4 KiB of FF", std::string(4096, '\xFF')},
        {"random 1000", RandomBytes(1000, 26)},
        {"random 64 KiB", RandomBytes(65536, 6426)},
    };
    // Each name brings its own leading space, so the list can follow the closing quote of the
    // Python program directly. Python answers in argument order, which keeps its lines in step
    // with the patterns.
    std::string files;
    for (std::size_t k = 0; k < std::size(patterns); ++k) {
        const std::string file = folder.File("pattern" + std::to_string(k) + ".bin");
        WriteFileBytes(file, patterns[k].bytes);
        files += " " + file;
    }
    // The CRC-16 meant here is the one crc_hqx computes from a start value of 0xFFFF; another
    // start value would give other results. Masking with 0xFF keeps the low byte: 123456789 adds
    // up to 0x1DD, so sum8 is 0xDD and twos8 is 0x23.
    ASSERT_EQ(RunCommand("python3 -c \"import sys, zlib, binascii\n"
                         "for name in sys.argv[1:]:\n"
                         "    d = open(name, 'rb').read()\n"
                         "    print(zlib.crc32(d), binascii.crc_hqx(d, 0xFFFF), sum(d) & 0xFF, "
                         "(-sum(d)) & 0xFF)\"" +
                         files + " > " + judged),
              0);
    std::istringstream python(ReadFileBytes(judged));
    for (const auto& p : patterns) {
        // The one-byte sums are read into 32-bit variables too, because a stream extracting into a
        // std::uint8_t takes a single character, not a number.
        std::uint32_t crc32 = 0, crc16 = 0, sum8 = 0, twos8 = 0;
        // Stops at the first number that cannot be read, since every later pattern would be
        // compared with nothing useful.
        ASSERT_TRUE(python >> crc32 >> crc16 >> sum8 >> twos8) << p.what;
        const std::vector<std::uint8_t> bytes = AsBytes(p.bytes);
        EXPECT_EQ(ChecksumOf(ChecksumKind::Crc32, bytes), crc32) << p.what;
        EXPECT_EQ(Crc32Of(bytes), crc32) << p.what;
        EXPECT_EQ(ChecksumOf(ChecksumKind::Crc16, bytes), crc16) << p.what;
        EXPECT_EQ(ChecksumOf(ChecksumKind::Sum8, bytes), sum8) << p.what;
        EXPECT_EQ(ChecksumOf(ChecksumKind::Twos8, bytes), twos8) << p.what;
    }
    std::string rest;
    // Extraction skips white space, so the last line break does not count as a leftover.
    EXPECT_FALSE(python >> rest) << "Python judged more patterns than there are";
}

// The value's width bytes, least significant first unless big endian.
std::vector<std::uint8_t> Stored(std::uint32_t value, std::int32_t width, bool bigEndian) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t i = 0; i < width; ++i) {
        // The cast keeps the low eight bits of the shifted value. 0x1234 in two bytes gives 34 12,
        // and the reversal below makes it 12 34. The widths used are at most 4, so the shift stays
        // at 24 or less, within the 32 bits of the value.
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    if (bigEndian) {
        std::reverse(bytes.begin(), bytes.end());
    }
    return bytes;
}

// The serial goes in first and the checksum covers the stamped bytes: the range here holds the
// serial field, which lies after the checksum in the image.
TEST(Stamps, ApplyPutsTheSerialInFirstAndTheChecksumOverTheStampedBytes) {
    const std::vector<std::uint8_t> before = RandomImage(2612, 256);
    for (const ChecksumKind kind :
         {ChecksumKind::Crc32, ChecksumKind::Crc16, ChecksumKind::Sum8, ChecksumKind::Twos8}) {
        for (const bool bigEndian : {false, true}) {
            for (const SerialFormat format : {LE, BE, Ascii, Bcd}) {
                // The checksum takes at most 0x08 to 0x0B, its range is 0x20 to 0xEF and the
                // serial takes 0x40 to 0x45. With the serial inside the range, a checksum computed
                // before the serial is in would cover the old bytes and differ.
                const Stamps stamps{SerialStamp{0x40, 6, format},
                                    ChecksumStamp{0x08, kind, {0x20, 0xEF}, bigEndian}};
                const std::string what = std::string(ChecksumKindName(kind)) +
                                         (bigEndian ? ":be" : ":le") + ", serial " +
                                         std::string(SerialFormatName(format));
                // The stamps must pass the check before they are applied, so the layout tested is
                // one that CheckStamps accepts.
                ASSERT_EQ(CheckStamps(stamps, 256, {0, 255}), StampFault::None) << what;
                // Fits six bytes in all four formats and fills the ASCII field exactly. Little
                // endian gives 40 E2 01 00 00 00 and BCD gives 00 00 00 12 34 56.
                constexpr std::uint64_t Number = 123456;
                const std::optional<std::vector<std::uint8_t>> serial =
                    SerialBytes(*stamps.Serial, Number);
                ASSERT_TRUE(serial) << what;

                std::vector<std::uint8_t> expected = before;
                std::copy(serial->begin(), serial->end(), expected.begin() + 0x40);
                // The range includes its last byte while subspan takes a count, hence the 1 added:
                // 0xEF - 0x20 + 1 is 208 bytes.
                const std::uint32_t value = ChecksumOf(
                    kind, std::span<const std::uint8_t>(expected).subspan(0x20, 0xEF - 0x20 + 1));
                const std::vector<std::uint8_t> sum = Stored(value, ChecksumWidth(kind), bigEndian);
                std::copy(sum.begin(), sum.end(), expected.begin() + 0x08);

                std::vector<std::uint8_t> image = before;
                ApplyStamps(stamps, Number, image);
                // The whole image is compared, so a stray byte written outside the two fields
                // fails as well.
                EXPECT_EQ(image, expected) << what;
            }
        }
    }
}

TEST(Stamps, ApplyWithOneStampTouchesOnlyItsBytes) {
    const std::vector<std::uint8_t> before = RandomImage(77, 128);
    // The serial alone.
    std::vector<std::uint8_t> image = before;
    // The field is the last four bytes of the 128, and the number needs all four, so a wrong order
    // or a write one byte off shows.
    ApplyStamps({SerialStamp{0x7C, 4, BE}, std::nullopt}, 0xA1B2C3D4, image);
    std::vector<std::uint8_t> expected = before;
    const std::uint8_t serial[] = {0xA1, 0xB2, 0xC3, 0xD4};
    std::copy(std::begin(serial), std::end(serial), expected.begin() + 0x7C);
    EXPECT_EQ(image, expected);
    // The checksum alone, over the whole image but its own last four bytes.
    image = before;
    // With no serial stamp there is no number to pass. The range ends at 0x7B, right before the
    // checksum's own first byte.
    ApplyStamps({std::nullopt, ChecksumStamp{0x7C, ChecksumKind::Crc32, {0, 0x7B}, false}},
                std::nullopt, image);
    expected = before;
    // Taking the first 0x7C bytes matches the range 0 to 0x7B, whose end is included.
    const std::vector<std::uint8_t> crc =
        Stored(Crc32Of(std::span<const std::uint8_t>(before).first(0x7C)), 4, /*bigEndian=*/false);
    std::copy(crc.begin(), crc.end(), expected.begin() + 0x7C);
    EXPECT_EQ(image, expected);
    // The bytes and their two's complement add up to 0.
    image = before;
    // The sum byte is the last of the 128 and covers the 127 before it. If those add up to 0x1DD,
    // the stamp is 0x23 and the total is 0x200, a multiple of 256.
    ApplyStamps({std::nullopt, ChecksumStamp{127, ChecksumKind::Twos8, {0, 126}, false}},
                std::nullopt, image);
    // Added up in 32 bits, where 128 bytes reach 32640 at most, and reduced only at the end.
    std::uint32_t total = 0;
    for (const std::uint8_t b : image) {
        total += b;
    }
    EXPECT_EQ(total % 256, 0u);
}

} // namespace
} // namespace kestrin
