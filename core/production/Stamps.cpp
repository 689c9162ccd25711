/*
 * Turns the text form of a serial or checksum stamp into a struct, checks the stamps against a
 * chip and a write, and puts their bytes into an image. The parsers judge syntax alone;
 * CheckStamps then settles lengths, bounds and overlaps, and ApplyStamps relies on that having
 * been done. Two constant tables tie the enum values to their names and sizes, and serve both the
 * parsers and the functions that give names and widths. No state is kept between calls.
 */
#include "production/Stamps.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

namespace kestrin {

namespace {

constexpr char FieldSeparator = ':';

// MaxLength is in bytes of the chip, so a BCD row counts half as many as it has digits.
struct FormatName {
    SerialFormat Format;
    std::string_view Name;
    std::int32_t MaxLength;
};

// Binary: a 64-bit number; ASCII: its 20 decimal digits; BCD: those digits two a byte.
constexpr std::array<FormatName, 4> SerialFormats = {{
    {SerialFormat::LittleEndian, "le", 8},
    {SerialFormat::BigEndian, "be", 8},
    {SerialFormat::Ascii, "ascii", 20},
    {SerialFormat::Bcd, "bcd", 10},
}};

// Width is the number of low bytes of ChecksumOf's result that get stored.
struct KindName {
    ChecksumKind Kind;
    std::string_view Name;
    std::int32_t Width;
};

constexpr std::array<KindName, 4> ChecksumKinds = {{
    {ChecksumKind::Crc32, "crc32", 4},
    {ChecksumKind::Crc16, "crc16", 2},
    {ChecksumKind::Sum8, "sum8", 1},
    {ChecksumKind::Twos8, "twos8", 1},
}};

constexpr std::string_view BigEndianWord = "be";
constexpr std::string_view LittleEndianWord = "le";

constexpr std::uint16_t Crc16Polynomial = 0x1021;
constexpr std::uint16_t Crc16Initial = 0xFFFF;

constexpr std::uint32_t BitsPerByte = 8;
constexpr std::uint32_t NibbleBits = 4;

// The fields between the separators.
std::vector<std::string_view> Fields(std::string_view text) {
    // Empty fields are kept: "0::le" gives three with an empty middle one, and empty text gives
    // one empty field. The parsers can therefore count fields first and leave empty ones to fail
    // as a number or a name.
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t colon = text.find(FieldSeparator);
        // Without a further separator colon is npos, and substr then takes all the rest as the
        // last field.
        fields.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) {
            return fields;
        }
        text.remove_prefix(colon + 1);
    }
}

// An address or length: 0 to INT32_MAX.
std::optional<std::int32_t> Number(std::string_view text) {
    // A value too large for the type gives none instead of wrapping, and so does a negative one.
    return NumberOf<std::int32_t>(text);
}

// The match is exact, so "LE" is not found. The pointer leads into the constant table and stays
// valid.
const FormatName* FindFormat(std::string_view name) {
    const auto found = std::find_if(SerialFormats.begin(), SerialFormats.end(),
                                    [&](const FormatName& f) { return f.Name == name; });
    return found == SerialFormats.end() ? nullptr : &*found;
}

// The search result is dereferenced without a test for the end, so each format needs its row in
// SerialFormats.
const FormatName& EntryOf(SerialFormat format) {
    return *std::find_if(SerialFormats.begin(), SerialFormats.end(),
                         [&](const FormatName& f) { return f.Format == format; });
}

const KindName* FindKind(std::string_view name) {
    const auto found = std::find_if(ChecksumKinds.begin(), ChecksumKinds.end(),
                                    [&](const KindName& k) { return k.Name == name; });
    return found == ChecksumKinds.end() ? nullptr : &*found;
}

// As with the formats, a new kind must get a row in ChecksumKinds before it is looked up here.
const KindName& EntryOf(ChecksumKind kind) {
    return *std::find_if(ChecksumKinds.begin(), ChecksumKinds.end(),
                         [&](const KindName& k) { return k.Kind == kind; });
}

std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = Crc16Initial;
    for (const std::uint8_t b : bytes) {
        // The byte enters at the top, as the register shifts left: a first byte of 0x31 turns
        // 0xFFFF into 0xCEFF before the eight shifts.
        crc = static_cast<std::uint16_t>(crc ^ (b << BitsPerByte));
        for (std::uint32_t bit = 0; bit < BitsPerByte; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ Crc16Polynomial
                                                                 : crc << 1);
        }
    }
    return crc;
}

std::uint8_t Sum8Of(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum += b;
    }
    return static_cast<std::uint8_t>(sum);
}

// Whether the bytes first .. first+count-1 lie within the range.
bool Within(std::int32_t first, std::int32_t count, ByteRange range) {
    // Subtracting from the end avoids first + count, which could overflow for a large address. For
    // 8 bytes from 250 in a range of 0 to 255, 8 <= 256 - 250 fails.
    return first >= range.First && count <= range.End() - first;
}

bool Overlap(std::int32_t aFirst, std::int32_t aCount, std::int32_t bFirst, std::int32_t bCount) {
    // Runs that merely touch do not overlap: 4 bytes from 0 and 4 from 4 give 4 < 4, which is
    // false. The sums could overflow for arbitrary values, so CheckStamps bounds both runs by the
    // chip first.
    return aFirst < bFirst + bCount && bFirst < aFirst + aCount;
}

// Stores the value's low count bytes from at, in the order asked for.
void StoreValue(std::span<std::uint8_t> image, std::int32_t at, std::int32_t count,
                std::uint64_t value, bool bigEndian) {
    for (std::int32_t k = 0; k < count; ++k) {
        // The shift is counted in bytes: 0x1234 in two bytes is stored as 12 34 in big endian and
        // 34 12 in little endian. A count above 8 would shift by more than the value's width.
        const std::int32_t shift = bigEndian ? count - 1 - k : k;
        image[static_cast<std::size_t>(at) + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(value >> (static_cast<std::uint32_t>(shift) * BitsPerByte));
    }
}

} // namespace

std::optional<SerialStamp> ParseSerialStamp(std::string_view text) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != 3) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> address = Number(fields[0]);
    const std::optional<std::int32_t> length = Number(fields[1]);
    const FormatName* format = FindFormat(fields[2]);
    if (!address || !length || format == nullptr) {
        return std::nullopt;
    }
    // Length may still be 0 or too long for the format here; CheckStamps refuses that.
    return SerialStamp{*address, *length, format->Format};
}

std::optional<ChecksumStamp> ParseChecksumStamp(std::string_view text) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != 4 && fields.size() != 5) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> address = Number(fields[0]);
    const KindName* kind = FindKind(fields[1]);
    const std::optional<std::int32_t> first = Number(fields[2]);
    const std::optional<std::int32_t> last = Number(fields[3]);
    if (!address || kind == nullptr || !first || !last) {
        return std::nullopt;
    }
    // Four fields mean little endian, the same as an explicit "le".
    bool bigEndian = false;
    if (fields.size() == 5) {
        if (fields[4] != BigEndianWord && fields[4] != LittleEndianWord) {
            return std::nullopt;
        }
        bigEndian = fields[4] == BigEndianWord;
    }
    return ChecksumStamp{*address, kind->Kind, ByteRange{*first, *last}, bigEndian};
}

std::string_view SerialFormatName(SerialFormat format) {
    return EntryOf(format).Name;
}

std::string_view ChecksumKindName(ChecksumKind kind) {
    return EntryOf(kind).Name;
}

std::int32_t MaxSerialLength(SerialFormat format) {
    return EntryOf(format).MaxLength;
}

std::int32_t ChecksumWidth(ChecksumKind kind) {
    return EntryOf(kind).Width;
}

std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes) {
    // zlib takes at most UINT_MAX bytes a call: far above any chip.
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

std::uint32_t ChecksumOf(ChecksumKind kind, std::span<const std::uint8_t> bytes) {
    switch (kind) {
    case ChecksumKind::Crc32:
        return Crc32Of(bytes);
    case ChecksumKind::Crc16:
        return Crc16Of(bytes);
    case ChecksumKind::Sum8:
        return Sum8Of(bytes);
    case ChecksumKind::Twos8:
        // The cast matters for a sum of 0, where 0x100 becomes 0; a sum of 0x30 gives 0xD0.
        return static_cast<std::uint8_t>(0x100 - Sum8Of(bytes));
    }
    return 0;
}

StampFault CheckStamps(const Stamps& stamps, std::int32_t chipSize, ByteRange written) {
    const ByteRange chip{0, chipSize - 1};
    if (const std::optional<SerialStamp>& s = stamps.Serial) {
        // Tested before the bounds, because Within would accept a length of zero or less.
        if (s->Length < 1 || s->Length > MaxSerialLength(s->Format)) {
            return StampFault::SerialLength;
        }
        if (!Within(s->Address, s->Length, chip)) {
            return StampFault::SerialPastChip;
        }
        if (!Within(s->Address, s->Length, written)) {
            return StampFault::OutsideWrite;
        }
    }
    if (const std::optional<ChecksumStamp>& c = stamps.Checksum) {
        const std::int32_t width = ChecksumWidth(c->Kind);
        if (!Within(c->Address, width, chip)) {
            return StampFault::ChecksumPastChip;
        }
        // The order and the bounds of the range are settled before Count() is used in the overlap
        // tests below.
        if (c->Over.First > c->Over.Last) {
            return StampFault::ChecksumRangeReversed;
        }
        if (c->Over.First < 0 || c->Over.Last >= chipSize) {
            return StampFault::ChecksumRangePastChip;
        }
        // Storing the checksum inside its own range would change the bytes it was computed from.
        if (Overlap(c->Address, width, c->Over.First, c->Over.Count())) {
            return StampFault::ChecksumInsideRange;
        }
        if (stamps.Serial &&
            Overlap(c->Address, width, stamps.Serial->Address, stamps.Serial->Length)) {
            return StampFault::ChecksumOverSerial;
        }
        if (!Within(c->Address, width, written)) {
            return StampFault::OutsideWrite;
        }
        if (!Within(c->Over.First, c->Over.Count(), written)) {
            return StampFault::ChecksumOverUnwritten;
        }
    }
    return StampFault::None;
}

std::optional<std::vector<std::uint8_t>> SerialBytes(const SerialStamp& stamp,
                                                     std::uint64_t number) {
    const auto length = static_cast<std::size_t>(stamp.Length);
    switch (stamp.Format) {
    case SerialFormat::LittleEndian:
    case SerialFormat::BigEndian: {
        // An 8-byte field holds any number, and the length test also keeps the shift below 64
        // bits. With 2 bytes, 65536 >> 16 leaves 1, so the number is refused.
        if (length < sizeof(std::uint64_t) && (number >> (length * BitsPerByte)) != 0) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes(length);
        StoreValue(bytes, 0, stamp.Length, number, stamp.Format == SerialFormat::BigEndian);
        return bytes;
    }
    case SerialFormat::Ascii:
    case SerialFormat::Bcd: {
        std::string digits = std::to_string(number);
        const std::size_t room = stamp.Format == SerialFormat::Ascii ? length : 2 * length;
        // This must come before the padding, since room - digits.size() is unsigned and would
        // wrap.
        if (digits.size() > room) {
            return std::nullopt;
        }
        // Number 1234 in a 3-byte BCD field becomes "001234" and is packed below as 00 12 34.
        digits.insert(0, room - digits.size(), '0');
        if (stamp.Format == SerialFormat::Ascii) {
            return std::vector<std::uint8_t>(digits.begin(), digits.end());
        }
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t k = 0; k < length; ++k) {
            bytes[k] = static_cast<std::uint8_t>(((digits[2 * k] - '0') << NibbleBits) |
                                                 (digits[2 * k + 1] - '0'));
        }
        return bytes;
    }
    }
    return std::nullopt;
}

void ApplyStamps(const Stamps& stamps, std::optional<std::uint64_t> serial,
                 std::span<std::uint8_t> image) {
    // A number that does not fit its field leaves the field's bytes as they were, with no report
    // to the caller.
    if (stamps.Serial && serial) {
        if (const std::optional<std::vector<std::uint8_t>> bytes =
                SerialBytes(*stamps.Serial, *serial)) {
            std::copy(bytes->begin(), bytes->end(),
                      image.begin() + static_cast<std::ptrdiff_t>(stamps.Serial->Address));
        }
    }
    // Computed after the serial bytes are in place, so a range that covers the serial field sums
    // this chip's own number.
    if (const std::optional<ChecksumStamp>& c = stamps.Checksum) {
        const std::uint32_t sum =
            ChecksumOf(c->Kind, image.subspan(static_cast<std::size_t>(c->Over.First),
                                              static_cast<std::size_t>(c->Over.Count())));
        StoreValue(image, c->Address, ChecksumWidth(c->Kind), sum, c->BigEndian);
    }
}

} // namespace kestrin
