// The chip job: each job in each mode, with and without its check, on the whole chip or a range,
// with a bridge that stops answering, a line that hangs up or a cancel; what the job says and
// what the simulated chip and the page hold afterwards, against a plain reference.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "InMemoryBridge.h"
#include "LinkJobs.h"
#include "PageImages.h"
#include "bridge/Frames.h"

namespace kestrin {
namespace {

using testing::ConnectedBridge;

// Where a case breaks off its job: MissingReply and HangUp are set in the simulated bridge before
// the connection is made, while Cancel is raised by the test itself from the progress callback.
enum class Fault { None, MissingReply, HangUp, Cancel };

// The chip before the job, and the page: unlike it in every byte, or like it but in a few
// bytes (for changed-only writes).
enum class PageImage { Unlike, FewChanged };
// Ascending, because the changed-only test merges neighbours that fall in one page. 0x0F7 and
// 0x0FF share a page and 0x0FF and 0x100 lie on either side of a block boundary, so the six bytes
// make five pages of 16. The last entry needs an image of 2048 bytes.
constexpr std::int32_t ChangedBytes[] = {0x003, 0x0F7, 0x0FF, 0x100, 0x1A0, 0x7FF};

std::vector<std::uint8_t> ChipBefore(std::int32_t size) {
    // The helpers below call this again instead of being handed a copy, so it has to give the same
    // bytes for the same size on each call.
    return testing::RandomImage(11, size);
}

std::vector<std::uint8_t> PageBefore(PageImage kind, std::int32_t size) {
    std::vector<std::uint8_t> page = ChipBefore(size);
    switch (kind) {
    case PageImage::Unlike:
        for (std::uint8_t& b : page) {
            // The complement differs from the original for any byte value, so no byte can match by
            // chance.
            b = static_cast<std::uint8_t>(~b);
        }
        break;
    case PageImage::FewChanged:
        for (const std::int32_t i : ChangedBytes) {
            // XOR with a nonzero value always changes the byte, so each listed address is a real
            // difference.
            page[static_cast<std::size_t>(i)] ^= 0x5A;
        }
        break;
    }
    return page;
}

struct Case {
    // Shown in failure messages and turned into the test's name by CaseName, so two rows must
    // still differ once punctuation and letter case are dropped.
    const char* what;
    JobKind job;
    WriteMode mode;
    bool check;
    bool changedOnly;
    // Both ends are inclusive; no value means the whole chip.
    std::optional<ByteRange> range;
    PageImage page;
    Fault fault;
    // A missing reply counts bytes from the start of the range: 20 answers from 0x0F5 stop the job
    // at 0x0F5 + 20. A cancel at 50 percent of 2048 bytes is raised at 1024, and the job is
    // expected to stop at 1040, one step of 16 later. In byte mode the step is one byte: half of
    // the 38 bytes is 19, and the stop is at 20.
    std::uint64_t faultAt; // read commands answered, frames taken, or percent of the phase
    JobPhase faultPhase;   // Cancel: the phase cancelled
    TransferResult result;
    // The phase the job ends in, which can differ from the one it starts with: a checked write
    // ends in Verify, a checked erase in BlankCheck, and a changed-only write that finds nothing
    // to send ends in Read.
    JobPhase phase;
    // A chip address, not an offset into the range, and one past the last byte handled: a finished
    // 0x0F5 to 0x11A gives 0x11B.
    std::int32_t stoppedAt;
};

// The AT24C16A: 2048 bytes in 8 blocks of 256, pages of 16.
constexpr ByteRange AcrossBlocks{0x0F5, 0x11A}; // bytes of two blocks, cut pages at both ends
constexpr ByteRange FirstByte{0, 0};
// Holds just one of the changed bytes, 0x7FF, so a verify of this range against the FewChanged
// page must report exactly one difference.
constexpr ByteRange LastPage{0x7F0, 0x7FF};

constexpr WriteMode P = WriteMode::Page;
constexpr WriteMode B = WriteMode::Byte;
constexpr auto Done = TransferResult::Done;
constexpr auto Cancelled = TransferResult::Cancelled;
// Also the result of a hang-up during a reading phase, where the job is waiting for bytes; a
// hang-up while writing gives NotSent.
constexpr auto NoReply = TransferResult::ReceiveFailed;
constexpr auto NotSent = TransferResult::SendFailed;
constexpr std::nullopt_t Whole = std::nullopt;

// The hang-up rows follow from frame counts. A full page write takes 20 frames: start, two address
// bytes, 16 data bytes and stop. After 100 frames five pages are through, so the stop is at 80. A
// verify cut after 40 frames is expected at 32, two whole batches of 16, since the batch in
// progress does not count.
const Case Cases[] = {
    // what, job, mode, check, changed only, range, page, fault, at, phase -> result, phase, at
    {"read", JobKind::Read, P, true, false, Whole, PageImage::Unlike, Fault::None, 0,
     JobPhase::Read, Done, JobPhase::Read, 2048},
    {"read across blocks", JobKind::Read, P, true, false, AcrossBlocks, PageImage::Unlike,
     Fault::None, 0, JobPhase::Read, Done, JobPhase::Read, 0x11B},
    {"read first byte", JobKind::Read, P, true, false, FirstByte, PageImage::Unlike, Fault::None, 0,
     JobPhase::Read, Done, JobPhase::Read, 1},
    {"read, no reply", JobKind::Read, P, true, false, Whole, PageImage::Unlike, Fault::MissingReply,
     300, JobPhase::Read, NoReply, JobPhase::Read, 300},
    {"read range, no reply", JobKind::Read, P, true, false, AcrossBlocks, PageImage::Unlike,
     Fault::MissingReply, 20, JobPhase::Read, NoReply, JobPhase::Read, 0x0F5 + 20},
    {"read cancelled", JobKind::Read, P, true, false, Whole, PageImage::Unlike, Fault::Cancel, 50,
     JobPhase::Read, Cancelled, JobPhase::Read, 1040},
    {"verify", JobKind::Verify, P, true, false, Whole, PageImage::FewChanged, Fault::None, 0,
     JobPhase::Verify, Done, JobPhase::Verify, 2048},
    {"verify last page", JobKind::Verify, P, true, false, LastPage, PageImage::FewChanged,
     Fault::None, 0, JobPhase::Verify, Done, JobPhase::Verify, 2048},
    {"verify, hang-up", JobKind::Verify, P, true, false, Whole, PageImage::Unlike, Fault::HangUp,
     40, JobPhase::Verify, NoReply, JobPhase::Verify, 32},
    {"write pages, verified", JobKind::Write, P, true, false, Whole, PageImage::Unlike, Fault::None,
     0, JobPhase::Write, Done, JobPhase::Verify, 2048},
    {"write bytes, unverified", JobKind::Write, B, false, false, Whole, PageImage::Unlike,
     Fault::None, 0, JobPhase::Write, Done, JobPhase::Write, 2048},
    {"write pages across blocks", JobKind::Write, P, true, false, AcrossBlocks, PageImage::Unlike,
     Fault::None, 0, JobPhase::Write, Done, JobPhase::Verify, 0x11B},
    {"write bytes, last page", JobKind::Write, B, true, false, LastPage, PageImage::Unlike,
     Fault::None, 0, JobPhase::Write, Done, JobPhase::Verify, 2048},
    {"write, its verify without reply", JobKind::Write, P, true, false, Whole, PageImage::Unlike,
     Fault::MissingReply, 10, JobPhase::Verify, NoReply, JobPhase::Verify, 10},
    {"write pages, hang-up", JobKind::Write, P, true, false, Whole, PageImage::Unlike,
     Fault::HangUp, 100, JobPhase::Write, NotSent, JobPhase::Write, 80},
    {"write pages cancelled", JobKind::Write, P, true, false, Whole, PageImage::Unlike,
     Fault::Cancel, 50, JobPhase::Write, Cancelled, JobPhase::Write, 1040},
    {"write bytes across blocks cancelled", JobKind::Write, B, false, false, AcrossBlocks,
     PageImage::Unlike, Fault::Cancel, 50, JobPhase::Write, Cancelled, JobPhase::Write, 0x0F5 + 20},
    {"write its verify cancelled", JobKind::Write, P, true, false, Whole, PageImage::Unlike,
     Fault::Cancel, 50, JobPhase::Verify, Cancelled, JobPhase::Verify, 1040},
    {"changed only, pages", JobKind::Write, P, true, true, Whole, PageImage::FewChanged,
     Fault::None, 0, JobPhase::Write, Done, JobPhase::Verify, 2048},
    {"changed only, bytes, unverified", JobKind::Write, B, false, true, Whole,
     PageImage::FewChanged, Fault::None, 0, JobPhase::Write, Done, JobPhase::Write, 2048},
    {"changed only across blocks", JobKind::Write, P, true, true, AcrossBlocks,
     PageImage::FewChanged, Fault::None, 0, JobPhase::Write, Done, JobPhase::Verify, 0x11B},
    {"changed only, nothing changed in range", JobKind::Write, P, true, true,
     ByteRange{0x200, 0x2FF}, PageImage::FewChanged, Fault::None, 0, JobPhase::Write, Done,
     JobPhase::Read, 0x300},
    {"changed only, its read without reply", JobKind::Write, P, true, true, Whole,
     PageImage::FewChanged, Fault::MissingReply, 500, JobPhase::Read, NoReply, JobPhase::Read, 500},
    {"changed only, its read cancelled", JobKind::Write, P, true, true, Whole,
     PageImage::FewChanged, Fault::Cancel, 50, JobPhase::Read, Cancelled, JobPhase::Read, 1040},
    {"erase pages, checked", JobKind::Erase, P, true, false, Whole, PageImage::Unlike, Fault::None,
     0, JobPhase::Erase, Done, JobPhase::BlankCheck, 2048},
    {"erase bytes across blocks, unchecked", JobKind::Erase, B, false, false, AcrossBlocks,
     PageImage::Unlike, Fault::None, 0, JobPhase::Erase, Done, JobPhase::Erase, 0x11B},
    {"erase cancelled", JobKind::Erase, P, true, false, Whole, PageImage::Unlike, Fault::Cancel, 25,
     JobPhase::Erase, Cancelled, JobPhase::Erase, 528},
    {"erase, its blank check without reply", JobKind::Erase, B, true, false, LastPage,
     PageImage::Unlike, Fault::MissingReply, 3, JobPhase::BlankCheck, NoReply, JobPhase::BlankCheck,
     0x7F3},
    {"blank check", JobKind::BlankCheck, P, true, false, Whole, PageImage::Unlike, Fault::None, 0,
     JobPhase::BlankCheck, Done, JobPhase::BlankCheck, 2048},
    {"blank check across blocks, hang-up", JobKind::BlankCheck, P, true, false, AcrossBlocks,
     PageImage::Unlike, Fault::HangUp, 30, JobPhase::BlankCheck, NoReply, JobPhase::BlankCheck,
     0x100},
};

// What the chip holds after the job: the page's bytes (an erase: FF) where the job wrote.
std::vector<std::uint8_t> ChipAfter(const Case& c, const JobOutcome& o, ByteRange range,
                                    const std::vector<std::uint8_t>& page) {
    std::vector<std::uint8_t> chip = ChipBefore(2048);
    // Reads, verifies and blank checks must leave the chip exactly as it was loaded.
    if (c.job != JobKind::Write && c.job != JobKind::Erase) {
        return chip;
    }
    // A job stopped in its reading phase before the write wrote nothing.
    if (o.Phase == JobPhase::Read) {
        // This also covers a changed-only write that ended Done in Read because the range held no
        // difference.
        return chip;
    }
    const bool writing = o.Phase == JobPhase::Write || o.Phase == JobPhase::Erase;
    // StoppedAt bounds the written bytes only if the write or erase phase itself was cut short. A
    // write whose verify stops at 10 has already written its whole range, so there the end is the
    // range's end.
    const std::int32_t end = writing && o.Result != Done ? o.StoppedAt : range.End();
    for (std::int32_t i = range.First; i < end; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Holds for changed-only writes too: the bytes they skip already equal the page, so
        // copying them here changes nothing.
        chip[k] = c.job == JobKind::Erase ? BlankByte : page[k];
    }
    return chip;
}

// What the check found: the differing bytes of the range, by a plain comparison.
std::vector<ByteDifference> Differences(const Case& c, ByteRange range,
                                        const std::vector<std::uint8_t>& page) {
    std::vector<ByteDifference> differences;
    if (c.job != JobKind::Verify && c.job != JobKind::BlankCheck) {
        return differences; // a completed write or erase reads back what it wrote
    }
    const std::vector<std::uint8_t> chip = ChipBefore(2048);
    for (std::int32_t i = range.First; i <= range.Last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A blank check compares with the blank value and ignores the page.
        const std::uint8_t expected = c.job == JobKind::Verify ? page[k] : BlankByte;
        if (chip[k] != expected) {
            // The order is address, expected value, value on the chip. The lists are compared
            // whole, so the job has to report its differences in ascending address order as well.
            differences.push_back({i, expected, chip[k]});
        }
    }
    return differences;
}

// The transactions a write or erase of the case sends when it ends Done.
std::int32_t TransactionsWritten(const Case& c, ByteRange range,
                                 const std::vector<std::uint8_t>& page) {
    const ChipParams chip = FindChip("AT24C16A")->Chip;
    // A page write sends up to one page per transaction, a byte write a single byte.
    const std::int32_t unit = c.mode == P ? chip.PageSize : 1;
    const std::vector<std::uint8_t> before = ChipBefore(2048);
    std::int32_t count = 0;
    for (std::int32_t first = range.First; first <= range.Last;) {
        // The end is the next unit boundary after first, clipped to the range. From 0x0F5 with
        // pages of 16, 245 / 16 is 15, so the end is 16 * 16 = 0x100; then come 0x110 and, clipped
        // from 0x120, 0x11B: three transactions.
        const std::int32_t end = std::min(range.End(), (first / unit + 1) * unit);
        bool differs = false;
        for (std::int32_t i = first; i < end; ++i) {
            // Comparing with the page matters only for changed-only cases, and in the table those
            // are all writes.
            differs =
                differs || before[static_cast<std::size_t>(i)] != page[static_cast<std::size_t>(i)];
        }
        // With the FewChanged page the whole chip counts 5 in page mode and 6 in byte mode. Across
        // blocks it counts 2, because 0x110 to 0x11A holds no difference.
        count += (!c.changedOnly || differs) ? 1 : 0;
        // The end is always past first, so the loop moves on by at least one byte and finishes.
        first = end;
    }
    return count;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class EachChipJob : public ::testing::TestWithParam<Case> {};

TEST_P(EachChipJob, ModeCheckRangeAndFault) {
    const ChipParams chip = FindChip("AT24C16A")->Chip;
    const Case& c = GetParam();
    // Stays at its defaults for None and Cancel, which leave the bridge itself working normally.
    sim::Faults faults;
    if (c.fault == Fault::MissingReply) {
        faults.StopAnsweringAfter = c.faultAt;
    }
    if (c.fault == Fault::HangUp) {
        // Connecting already uses one frame, so the extra one makes faultAt count the job's own
        // frames.
        faults.HangUpAfter = c.faultAt + 1; // after the set-up frame
    }
    ConnectedBridge b(chip, faults);
    // Goes straight into the simulated memory, so it uses up none of the frames or replies that
    // the faults count.
    b.bridge.Chip().Load(ChipBefore(chip.ChipSize));
    const std::vector<std::uint8_t> page = PageBefore(c.page, chip.ChipSize);
    DumpPages pages = testing::BlankPages(chip.ChipSize);
    testing::FillPage(pages.ActivePage(), page);

    ChipJob job = JobOf(c.job, c.mode, c.check);
    job.Range = c.range;
    job.ChangedOnly = c.changedOnly;
    // The batch size shapes the expected stops: the reading rows in page mode that are cancelled
    // or hung up stop at whole batches of 16 from where their read began.
    const std::int32_t readAhead = c.mode == P ? 16 : StrictReadAhead;
    CancelFlag cancel;
    JobEvents events;
    // The job holds a pointer to the flag, so the flag has to outlive the run.
    events.Cancel = &cancel;
    std::vector<JobPhase> phases;
    events.PhaseBegins = [&](JobPhase phase, std::int32_t /*bytes*/) { phases.push_back(phase); };
    events.Progress = [&](int position) {
        // The phase test keeps a cancel meant for the verify from firing at 50 percent of the
        // write before it. Reading phases.back() relies on PhaseBegins being called before the
        // first progress report.
        if (c.fault == Fault::Cancel && phases.back() == c.faultPhase &&
            position >= static_cast<int>(c.faultAt)) {
            cancel.Request();
        }
    };
    const JobOutcome o =
        testing::RunLinkJob(b.link, chip, pages.ActivePage(), job, readAhead, events);
    // Turns the optional range into a concrete one, so the expectations below need no special case
    // for the whole chip.
    const ByteRange range = JobRange(chip, job);

    EXPECT_EQ(o.Result, c.result) << c.what;
    EXPECT_EQ(o.Phase, c.phase) << c.what;
    EXPECT_EQ(o.StoppedAt, c.stoppedAt) << c.what;
    // An assertion that ends the test, because back() on an empty vector in the next check would
    // be undefined.
    ASSERT_FALSE(phases.empty()) << c.what;
    EXPECT_EQ(phases.back(), o.Phase) << c.what;
    // A send or receive failure leaves the link's state unknown; a cancel must end tidily enough
    // that the link is still usable.
    EXPECT_EQ(o.LinkInDoubt(), c.result != Done && c.result != Cancelled) << c.what;
    EXPECT_EQ(b.bridge.Chip().Memory(), ChipAfter(c, o, range, page)) << c.what;
    // Differences, the checked flag and the transaction count are compared for finished jobs only;
    // a job cut short is judged by its result, its stop and the memory it leaves.
    if (c.result == Done) {
        EXPECT_EQ(o.Differences, Differences(c, range, page)) << c.what;
        const bool writes = c.job == JobKind::Write || c.job == JobKind::Erase;
        // A write that ends in Read counts as checked, because its read has already shown the
        // range equal to the page.
        EXPECT_EQ(o.Checked, c.job == JobKind::Verify || c.job == JobKind::BlankCheck ||
                                 (writes && (c.check || o.Phase == JobPhase::Read)))
            << c.what;
        if (c.job == JobKind::Write || c.job == JobKind::Erase) {
            EXPECT_EQ(o.Written, TransactionsWritten(c, range, page)) << c.what;
        }
    }
    // A read puts the chip's bytes into the page up to where it stopped, and no others.
    std::vector<std::uint8_t> pageAfter = page;
    if (c.job == JobKind::Read) {
        const std::vector<std::uint8_t> before = ChipBefore(chip.ChipSize);
        // StoppedAt is an exclusive end, so a read from 0x0F5 that got 20 replies copies exactly
        // 20 bytes. For the other jobs the copy is skipped and the page must come out untouched.
        std::copy(before.begin() + range.First, before.begin() + o.StoppedAt,
                  pageAfter.begin() + range.First);
    }
    EXPECT_EQ(testing::PageImage(pages.ActivePage(), chip.ChipSize), pageAfter) << c.what;
}

// Each case by its words: "read, no reply" runs as ReadNoReply.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool wordStart = true;
    for (const char ch : std::string_view(info.param.what)) {
        // GoogleTest allows only letters, digits and underscores in these names. The cast matters
        // because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
            wordStart = true;
            continue;
        }
        // Each run of other characters starts a new word: "verify, hang-up" becomes VerifyHangUp.
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        wordStart = false;
    }
    return name;
}

// A row added to Cases becomes a test of its own with no further change.
INSTANTIATE_TEST_SUITE_P(Cases, EachChipJob, ::testing::ValuesIn(Cases), CaseName);

// A range that does not fit the chip is refused before anything goes on the line.
TEST(ChipJob, RangesOutsideTheChipOrReversedAreRefused) {
    // This chip has 256 bytes, so 255 is the last valid address and {0, 256} is past the end by
    // one.
    const ChipParams chip = FindChip("AT24C02")->Chip;
    const struct {
        ByteRange range;
        RangeFit fit;
    } ranges[] = {
        {{0, 255}, RangeFit::Fits},    {{255, 255}, RangeFit::Fits},
        {{10, 9}, RangeFit::Reversed}, {{0, 256}, RangeFit::PastChip},
        {{-1, 3}, RangeFit::PastChip}, {{300, 400}, RangeFit::PastChip},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(FitOf(chip, r.range), r.fit) << r.range.First << ":" << r.range.Last;
        if (r.fit == RangeFit::Fits) {
            // Ranges that fit are checked through FitOf alone; no job is run for them.
            continue;
        }
        for (const JobKind kind : {JobKind::Read, JobKind::Verify, JobKind::Write, JobKind::Erase,
                                   JobKind::BlankCheck}) {
            ConnectedBridge b(chip);
            // Drops what connecting put on the line, so that any frame found afterwards was sent
            // by the job.
            b.line.Events.clear();
            DumpPages pages = testing::BlankPages(chip.ChipSize);
            ChipJob job = JobOf(kind);
            job.Range = r.range;
            const JobOutcome o = testing::RunLinkJob(b.link, chip, pages.ActivePage(), job);
            EXPECT_TRUE(o.RangeRefused) << r.range.First << ":" << r.range.Last;
            EXPECT_TRUE(b.line.Frames().empty()) << r.range.First << ":" << r.range.Last;
        }
    }
}

} // namespace
} // namespace kestrin

namespace kestrin {
namespace {

// The write transactions on a frame log: start, device address, word address, data, stop (a
// read's start is followed by two address bytes and a repeated start). The AT24C16A's block is
// in bits 1 to 3 of its device address.
std::vector<ByteRange> WrittenOnLine(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::vector<ByteRange> written;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // Each start is tried as the beginning of a write. A read's repeated start is tried too,
        // but read commands follow its address byte instead of a stop, so it adds nothing.
        if (frames[k] != std::vector<std::uint8_t>{CMD_START}) {
            continue;
        }
        std::vector<std::uint8_t> bytes;
        std::size_t j = k + 1;
        for (; j < frames.size() && frames[j].size() == 2 && frames[j][0] == CMD_WRITE; ++j) {
            bytes.push_back(frames[j][1]);
        }
        // The stop must follow the written bytes directly, and more than the two address bytes
        // must be there. This drops the address part of a read, which runs into a repeated start,
        // and a start and stop with no data between them.
        if (j < frames.size() && frames[j] == std::vector<std::uint8_t>{CMD_STOP} &&
            bytes.size() > 2) {
            // With device address 0xA2, the shift and mask give block 1, and word address 0x10
            // makes the first byte 0x110. For 13 bytes, of which 11 are data, the last is 272 + 13
            // - 3 = 282, or 0x11A; the 3 is the two address bytes plus one for the inclusive end.
            const std::int32_t first = ((bytes[0] >> 1) & 0x07) * 256 + bytes[1];
            written.push_back({first, first + static_cast<std::int32_t>(bytes.size()) - 3});
        }
    }
    return written;
}

// A changed-only write sends the pages (bytes) that hold a difference and no other, and reads
// back only those.
TEST(ChipJob, ChangedOnlySendsNoPageOutsideTheDifferences) {
    const ChipParams chip = FindChip("AT24C16A")->Chip;
    for (const WriteMode mode : {P, B}) {
        ConnectedBridge b(chip);
        b.bridge.Chip().Load(ChipBefore(chip.ChipSize));
        const std::vector<std::uint8_t> page = PageBefore(PageImage::FewChanged, chip.ChipSize);
        DumpPages pages = testing::BlankPages(chip.ChipSize);
        testing::FillPage(pages.ActivePage(), page);
        // Cleared after connecting, so the frame and read counts below belong to the job alone.
        b.line.Events.clear();
        ChipJob job = JobOf(JobKind::Write, mode, true);
        job.ChangedOnly = true;
        const JobOutcome o = testing::RunLinkJob(b.link, chip, pages.ActivePage(), job, 16);
        ASSERT_EQ(o.Result, Done);

        std::vector<ByteRange> expected;
        for (const std::int32_t i : ChangedBytes) {
            const std::int32_t unit = mode == P ? chip.PageSize : 1;
            // Rounds down to the start of the unit: 0x0F7 in page mode gives 0x0F0 to 0x0FF, and
            // in byte mode just itself.
            const ByteRange r{i / unit * unit, i / unit * unit + unit - 1};
            // Two changed bytes in one page must give one transaction. Looking at the last entry
            // is enough because ChangedBytes is ascending.
            if (expected.empty() || !(expected.back() == r)) {
                expected.push_back(r);
            }
        }
        EXPECT_EQ(WrittenOnLine(b.line.Frames()), expected);
        EXPECT_EQ(o.Written, static_cast<std::int32_t>(expected.size()));
        EXPECT_EQ(b.bridge.Chip().Memory(), page);
        // One read of the whole chip, then the read-back of what was written.
        const std::vector<std::vector<std::uint8_t>> frames = b.line.Frames();
        // Both read commands count, since each one fetches a byte and they differ only in the
        // acknowledge sent after it.
        const auto reads = std::count_if(frames.begin(), frames.end(), [](const auto& f) {
            return f[0] == CMD_READ_ACK || f[0] == CMD_READ_NACK;
        });
        std::int32_t readBack = 0;
        for (const ByteRange& r : expected) {
            readBack += r.Count();
        }
        // Page mode expects 2048 + 5 * 16 = 2128 reads and byte mode 2048 + 6 = 2054; reading back
        // the whole chip would give 4096.
        EXPECT_EQ(reads, chip.ChipSize + readBack);
    }
}

// A range write in page mode is cut at the chip's page boundaries (and so at its blocks').
TEST(ChipJob, ARangeWriteSplitsAtThePageBoundaries) {
    const ChipParams chip = FindChip("AT24C16A")->Chip;
    ConnectedBridge b(chip);
    DumpPages pages = testing::BlankPages(chip.ChipSize);
    b.line.Events.clear();
    ChipJob job = JobOf(JobKind::Write, P, false);
    // The 38 bytes have to go out as 11, 16 and 11. The chip's address counter wraps within a page
    // during a page write, so a transaction running over a boundary would overwrite the start of
    // the same page.
    job.Range = AcrossBlocks;
    ASSERT_EQ(testing::RunLinkJob(b.link, chip, pages.ActivePage(), job).Result, Done);
    const std::vector<ByteRange> expected = {{0x0F5, 0x0FF}, {0x100, 0x10F}, {0x110, 0x11A}};
    // The check is off, so the job has just its write phase; the helper would pass over reads in
    // any case.
    EXPECT_EQ(WrittenOnLine(b.line.Frames()), expected);
}

} // namespace
} // namespace kestrin
