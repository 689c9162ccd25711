#include "i2c/Detect.h"

#include <algorithm>
#include <bit>

#include "chips/BusAddress.h"

namespace kestrin {

namespace {

constexpr std::uint8_t EepromLowest = 0x50;
constexpr std::uint8_t EepromHighest = 0x57;
constexpr std::uint8_t ProbedHighest = 0x5F;
// Bytes of each width read: within the smallest block of any kind (128 bytes), and enough that
// contents which differ from one place to the next cannot agree by chance.
constexpr std::int32_t ReadCount = 32;

bool Uniform(std::span<const std::uint8_t> bytes) {
    return std::adjacent_find(bytes.begin(), bytes.end(), std::not_equal_to<>()) == bytes.end();
}

bool Agree(const WidthReads& reads) {
    const auto half = static_cast<std::ptrdiff_t>(reads.First.size() / 2);
    return reads.Done() && reads.Again == reads.First &&
           std::equal(reads.Second.begin(), reads.Second.end(), reads.First.begin() + half,
                      reads.First.end());
}

bool IsX24c01(const ChipParams& kind) {
    return KindGroupOf(kind) == KindGroup::X24C01;
}

// The addresses of the kind's blocks when block 0 is at first.
std::vector<std::uint8_t> BlocksAt(const ChipParams& kind, std::uint8_t first) {
    std::vector<std::uint8_t> blocks;
    for (std::uint32_t b = 0; b < BlockCount(kind); ++b) {
        blocks.push_back(
            static_cast<std::uint8_t>(((first << 1) | DepositBlock(b, kind.BlockBits)) >> 1));
    }
    return blocks;
}

bool Answers(const DetectSightings& seen, std::uint8_t a) {
    return std::binary_search(seen.Answering.begin(), seen.Answering.end(), a);
}

// The driver's name where a driver holds the address.
const DriverHold* HolderOf(const DetectSightings& seen, std::uint8_t a) {
    const auto held =
        std::ranges::lower_bound(seen.Held, a, {}, [](const auto& h) { return h.first; });
    return held != seen.Held.end() && held->first == a ? &held->second : nullptr;
}

bool AnswersOrHeld(const DetectSightings& seen, std::uint8_t a) {
    return Answers(seen, a) || HolderOf(seen, a) != nullptr;
}

// An X24C01's footprint. Held addresses count, so that no word address goes where one may be.
bool AllAnswer(const DetectSightings& seen) {
    const std::vector<std::uint8_t> all = DetectAddresses();
    return std::all_of(all.begin(), all.end(),
                       [&](std::uint8_t a) { return AnswersOrHeld(seen, a); });
}

// Count bytes from the word address, in reads the bus can carry; nothing (and why in failure)
// when a read did not succeed.
std::optional<std::vector<std::uint8_t>> ReadAt(I2cBus& bus, std::uint8_t device,
                                                std::uint8_t wordBytes, std::int32_t word,
                                                std::int32_t count, BusResult& failure) {
    const std::int32_t most = std::max(bus.Abilities().MaxRead[wordBytes], 0);
    if (most == 0) {
        failure = BusResult{BusStatus::Refused, 0, 0, bus.Abilities().ReadRefusal[wordBytes], {}};
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    for (std::int32_t done = 0; done < count;) {
        const std::int32_t n = std::min(most, count - done);
        const BusResult r = bus.Read(
            device, {wordBytes, static_cast<std::uint16_t>(word + done)},
            std::span(bytes).subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(n)));
        if (!Succeeded(r)) {
            failure = r;
            return std::nullopt;
        }
        done += n;
    }
    return bytes;
}

// The consistency reads of one width; false with failure set when the bus failed (a refusal
// leaves the reads empty and is no failure).
bool ReadWidth(I2cBus& bus, std::uint8_t device, std::uint8_t wordBytes, WidthReads& reads,
               BusResult& failure) {
    BusResult r;
    const auto first = ReadAt(bus, device, wordBytes, 0, ReadCount, r);
    const auto second =
        first ? ReadAt(bus, device, wordBytes, ReadCount / 2, ReadCount / 2, r) : std::nullopt;
    const auto again = second ? ReadAt(bus, device, wordBytes, 0, ReadCount, r) : std::nullopt;
    if (!again) {
        if (r.Status == BusStatus::Refused) {
            return true;
        }
        failure = r;
        return false;
    }
    reads.First = *first;
    reads.Second = *second;
    reads.Again = *again;
    return true;
}

bool ReadWraps(I2cBus& bus, std::uint8_t device, std::uint8_t wordBytes,
               std::span<const std::int32_t> lengths, WidthReads& reads, BusResult& failure) {
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
        const auto bytes = ReadAt(bus, device, wordBytes, lengths[i], ReadCount, failure);
        if (!bytes) {
            return false;
        }
        reads.Wraps.push_back({lengths[i], *bytes});
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> DetectAddresses() {
    std::vector<std::uint8_t> addresses;
    for (int a = EepromLowest; a <= ProbedHighest; ++a) {
        addresses.push_back(static_cast<std::uint8_t>(a));
    }
    return addresses;
}

bool OneByteChipPossible(const WidthReads& oneByte) {
    return !oneByte.Done() || Agree(oneByte);
}

WidthFinding WidthOf(const DetectSightings& seen) {
    if (!seen.OneByte.Done()) {
        return WidthFinding::NotRead;
    }
    if (Agree(seen.OneByte)) {
        // A chip of either width gives the same bytes everywhere when they are all equal.
        return Uniform(seen.OneByte.First) ? WidthFinding::Unknown : WidthFinding::One;
    }
    // A one-byte chip always agrees with itself: this one takes two address bytes.
    if (seen.TwoByte.Done() && !Agree(seen.TwoByte)) {
        return WidthFinding::Inconsistent;
    }
    return WidthFinding::Two;
}

std::optional<std::int32_t> BlockLengthOf(const WidthReads& reads,
                                          std::span<const std::int32_t> lengths) {
    if (!reads.Done() || Uniform(reads.First) || lengths.empty()) {
        return std::nullopt;
    }
    // A block of length L gives at word L what it gives at word 0; a longer one only by chance.
    for (const WidthReads::AtOffset& at : reads.Wraps) {
        if (at.Bytes == reads.First) {
            return at.Offset;
        }
    }
    return lengths.back();
}

std::vector<std::int32_t> BlockLengthsOf(std::span<const ChipParams* const> kinds,
                                         std::uint8_t wordBytes) {
    std::vector<std::int32_t> lengths;
    for (const ChipParams* kind : kinds) {
        const std::int32_t length = BlockLength(*kind);
        if (!IsX24c01(*kind) && AddrBytes(*kind) == wordBytes && length > 0 &&
            std::has_single_bit(static_cast<std::uint32_t>(length))) {
            lengths.push_back(length);
        }
    }
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

DetectProposal ProposeKinds(const DetectSightings& seen, std::span<const ChipParams* const> kinds) {
    DetectProposal proposal;
    proposal.Width = WidthOf(seen);
    if (proposal.Width == WidthFinding::One) {
        proposal.BlockLength = BlockLengthOf(seen.OneByte, BlockLengthsOf(kinds, 1));
    } else if (proposal.Width == WidthFinding::Two) {
        proposal.BlockLength = BlockLengthOf(seen.TwoByte, BlockLengthsOf(kinds, 2));
    }
    const bool everywhere = AllAnswer(seen);
    std::vector<std::pair<DetectedKind, std::size_t>> fitting;
    for (const ChipParams* kind : kinds) {
        if (IsX24c01(*kind)) {
            if (everywhere) {
                fitting.push_back({{kind, std::nullopt}, DetectAddresses().size()});
            }
            continue;
        }
        // Only an X24C01 answers beyond 0x57.
        if (everywhere || proposal.Width == WidthFinding::Inconsistent) {
            continue;
        }
        if ((proposal.Width == WidthFinding::One && AddrBytes(*kind) != 1) ||
            (proposal.Width == WidthFinding::Two && AddrBytes(*kind) != 2) ||
            (proposal.BlockLength && BlockLength(*kind) != *proposal.BlockLength)) {
            continue;
        }
        for (const std::uint8_t first : BusAddresses(*kind)) {
            const std::vector<std::uint8_t> blocks = BlocksAt(*kind, first);
            if (std::find(blocks.begin(), blocks.end(), seen.Examined) != blocks.end() &&
                std::all_of(blocks.begin(), blocks.end(),
                            [&](std::uint8_t a) { return AnswersOrHeld(seen, a); })) {
                fitting.push_back({{kind, first}, blocks.size()});
                break;
            }
        }
    }
    std::size_t most = 0;
    for (const auto& [kind, blocks] : fitting) {
        most = std::max(most, blocks);
    }
    for (const auto& [kind, blocks] : fitting) {
        if (blocks == most) {
            proposal.Remaining.push_back(kind);
        }
    }
    proposal.Blocks = static_cast<std::int32_t>(most);
    proposal.ContentsSilent =
        !everywhere &&
        (proposal.Width == WidthFinding::Unknown ||
         ((proposal.Width == WidthFinding::One || proposal.Width == WidthFinding::Two) &&
          !proposal.BlockLength));
    return proposal;
}

DetectResult DetectChip(I2cBus& bus, std::optional<std::uint8_t> address,
                        std::span<const ChipParams* const> kinds) {
    DetectResult result;
    if (!bus.Abilities().CanProbe) {
        result.Status = DetectStatus::CannotProbe;
        return result;
    }
    for (const std::uint8_t a : DetectAddresses()) {
        const BusResult r = bus.Probe(a);
        switch (r.Status) {
        case BusStatus::Acknowledged:
            result.Seen.Answering.push_back(a);
            break;
        case BusStatus::NotAcknowledged:
            break;
        case BusStatus::Held:
            result.Seen.Held.emplace_back(a, r.Holder);
            break;
        case BusStatus::Refused:
            result.Status = DetectStatus::CannotProbe;
            return result;
        case BusStatus::Sent:
        case BusStatus::Failed:
        case BusStatus::Cancelled:
        case BusStatus::SendFailed:
        case BusStatus::ReceiveFailed:
        case BusStatus::TrailingReply:
            result.Status = DetectStatus::Failed;
            result.Failure = r;
            result.At = a;
            return result;
        }
    }
    std::optional<std::uint8_t> examined = address;
    if (!examined) {
        const auto lowest = std::find_if(result.Seen.Answering.begin(), result.Seen.Answering.end(),
                                         [](std::uint8_t a) { return a <= EepromHighest; });
        if (lowest != result.Seen.Answering.end()) {
            examined = *lowest;
        } else if (!result.Seen.Held.empty() && result.Seen.Held.front().first <= EepromHighest) {
            examined = result.Seen.Held.front().first;
        }
    }
    if (const DriverHold* holder = examined ? HolderOf(result.Seen, *examined) : nullptr) {
        result.Status = DetectStatus::Held;
        result.Failure.Status = BusStatus::Held;
        result.Failure.Holder = *holder;
        result.At = *examined;
        return result;
    }
    if (!examined || !Answers(result.Seen, *examined)) {
        result.Status = DetectStatus::NoChip;
        result.At = examined.value_or(0);
        return result;
    }
    result.Seen.Examined = *examined;
    // An X24C01 would take a word address as data: nothing but the probes goes to it.
    if (!AllAnswer(result.Seen)) {
        const auto failed = [&result](std::uint8_t at) {
            result.Status = DetectStatus::Failed;
            result.At = at;
            return result;
        };
        DetectSightings& seen = result.Seen;
        if (!ReadWidth(bus, *examined, 1, seen.OneByte, result.Failure)) {
            return failed(*examined);
        }
        if (OneByteChipPossible(seen.OneByte)) {
            if (seen.OneByte.Done() && !ReadWraps(bus, *examined, 1, BlockLengthsOf(kinds, 1),
                                                  seen.OneByte, result.Failure)) {
                return failed(*examined);
            }
        } else if (!ReadWidth(bus, *examined, 2, seen.TwoByte, result.Failure) ||
                   (seen.TwoByte.Done() && !ReadWraps(bus, *examined, 2, BlockLengthsOf(kinds, 2),
                                                      seen.TwoByte, result.Failure))) {
            return failed(*examined);
        }
    }
    result.Proposal = ProposeKinds(result.Seen, kinds);
    return result;
}

DetectResult DetectChip(I2cBus& bus, std::optional<std::uint8_t> address) {
    std::vector<const ChipParams*> kinds;
    for (const CatalogueLine* line : CatalogueChips()) {
        kinds.push_back(&line->Chip);
    }
    return DetectChip(bus, address, kinds);
}

std::string KindNames(const DetectProposal& proposal) {
    std::string names;
    for (const DetectedKind& k : proposal.Remaining) {
        if (!names.empty()) {
            names += ", ";
        }
        names += k.Kind->ChipName;
    }
    return names;
}

} // namespace kestrin
