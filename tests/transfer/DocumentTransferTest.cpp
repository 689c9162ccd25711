// A page document and the chip: a complete read, or a write the verify confirmed, keeps nothing
// at stake; a cancelled read, a write without verify, or one the chip did not take keeps the
// page's edits at stake. On a recording link with the simulated chip behind it.
#include "transfer/DocumentTransfer.h"

#include <gtest/gtest.h>

#include "InMemoryBridge.h"
#include "PageImages.h"
#include "TestFiles.h"
#include "bridge/BridgeBus.h"
#include "files/DocumentFiles.h"

namespace kestrin {
namespace {

using testing::ConnectedBridge;

// The cancelled variants run the same job as their plain counterparts, with the progress callback
// asking for the cancel partway. WriteUnverified differs from Write only in the last argument
// given to JobOf.
enum class Op { Read, ReadCancelled, Write, WriteUnverified, WriteCancelled };

// Each row types one byte into a blank page, runs one job and looks at whether that edit is still
// at stake afterwards.
TEST(DocumentTransfer, TheSavedPointMovesOnlyWhenPageAndChipMatch) {
    struct Case {
        const char* what;
        Op op;
        // The chip simulated behind the bridge. The job itself runs with the AT24C02's parameters
        // in every row, so a different name here is how a row gets a write whose verify differs.
        std::string_view busChip;
        bool modified;
        // Compared with outcome.Checked and with whether a verify phase began, in the write rows
        // only; a read row's value is not looked at.
        bool verified;
    };
    const Case cases[] = {
        {"read", Op::Read, "AT24C02", false, false},
        {"read cancelled", Op::ReadCancelled, "AT24C02", true, false},
        {"written and verified", Op::Write, "AT24C02", false, true},
        {"written, no verify", Op::WriteUnverified, "AT24C02", true, false},
        {"written, verify differs", Op::Write, "SDA2516", true, true},
        {"write cancelled", Op::WriteCancelled, "AT24C02", true, false},
    };
    const ChipParams chip = FindChip("AT24C02")->Chip;
    for (const Case& c : cases) {
        ConnectedBridge b(FindChip(c.busChip)->Chip);
        b.bridge.Chip().Load(testing::RandomImage(9, chip.ChipSize));
        DumpPages pages = testing::BlankPages(chip.ChipSize);
        PageDocument& doc = pages.Document(0);
        // The revision has to be read before the byte is written, because the journal is given the
        // text's revision from before the edit together with the recorded change.
        const std::uint64_t revision = doc.Text.Revision();
        doc.Journal.Record(doc.Text, revision, {WritePageByteRecorded(doc.Text, 0, 0x42)},
                           EditKind::Typing);
        // Without an edit at stake to begin with, the rows that expect an unmodified page would
        // pass even if the job did nothing about it.
        ASSERT_TRUE(doc.Modified());

        CancelFlag cancel;
        const bool cancelled = c.op == Op::ReadCancelled || c.op == Op::WriteCancelled;
        bool beforeVerify = false;
        JobEvents events;
        events.Cancel = &cancel;
        events.Progress = [&](int position) {
            // The request comes from inside the running job, at the first position of 50 or more
            // reported to the callback, so the job has begun and not ended. In the other rows the
            // flag is handed over but not raised.
            if (cancelled && position >= 50) {
                cancel.Request();
            }
        };
        events.PhaseBegins = [&](JobPhase phase, std::int32_t /*bytes*/) {
            // Latched: once a verify phase has begun, a later phase cannot reset it.
            beforeVerify = beforeVerify || phase == JobPhase::Verify;
        };
        const bool read = c.op == Op::Read || c.op == Op::ReadCancelled;
        const ChipJob job = JobOf(read ? JobKind::Read : JobKind::Write, WriteMode::Page,
                                  c.op != Op::WriteUnverified);
        BridgeBus bus(b.link, StrictReadAhead);
        const JobOutcome outcome = RunDocumentJob(bus, chip, doc, job, events, "COM1");
        // The row whose verify differs also expects Done. Differing bytes are reported through
        // Differences and do not turn the transfer's result into a failure.
        EXPECT_EQ(outcome.Result, cancelled ? TransferResult::Cancelled : TransferResult::Done)
            << c.what;
        if (!read) {
            EXPECT_EQ(outcome.Checked, c.verified) << c.what;
            EXPECT_EQ(beforeVerify, c.verified) << c.what;
            // Each differing byte is marked on the page, so the two counts agree; both are zero
            // where no difference was found.
            EXPECT_EQ(doc.Text.MarkedCount(), static_cast<std::int32_t>(outcome.Differences.size()))
                << c.what;
        }
        EXPECT_EQ(doc.Modified(), c.modified) << c.what;
    }
}

// The page's home decides what keeps its edits: a whole read makes the page the chip's (no file
// any more), a read that did not end or read some bytes leaves a mixture at stake and says which
// bytes came from the chip, and a verified write keeps only a page without a file.
TEST(DocumentTransfer, ThePageHomeDecidesWhatKeepsIt) {
    // File opens a file of 256 bytes of 0x11 into the page before the job; New leaves the page
    // blank.
    enum class Home { New, File };
    enum class Do {
        ReadWhole,
        ReadCancelled,
        ReadFailed,
        ReadNothing,
        ReadRange,
        WriteVerified,
        WriteUnverified,
        ReadWholeThenWriteVerified
    };
    struct Case {
        const char* what;
        Home home;
        Do op;
        // True expects the page to keep the opened file's name, false expects an empty name.
        bool keepsFile;
        bool readFrom;
        bool modified;
        // The first and last byte, both inclusive, that the page records as the chip's. With 100
        // replies before the bridge falls silent, bytes 0 to 99 arrive, hence {0, 99}. The
        // cancelled rows expect {0, 128}: the range tells where the read ended, not the position
        // of 50 from which the callback asks for the cancel.
        std::optional<ChipBytes> fromChip;
    };
    using enum Home;
    using enum Do;
    // The row that fails at once is the one failed read that leaves the page unmodified: no byte
    // arrived, so the file's bytes are still whole.
    const Case cases[] = {
        {"new, read whole", New, ReadWhole, false, true, false, std::nullopt},
        {"file, read whole", File, ReadWhole, false, true, false, std::nullopt},
        {"new, read cancelled", New, ReadCancelled, false, false, true, ChipBytes{0, 128}},
        {"file, read cancelled", File, ReadCancelled, true, false, true, ChipBytes{0, 128}},
        {"new, read failed", New, ReadFailed, false, false, true, ChipBytes{0, 99}},
        {"file, read failed", File, ReadFailed, true, false, true, ChipBytes{0, 99}},
        {"file, read failed at once", File, ReadNothing, true, false, false, std::nullopt},
        {"file, read of some bytes", File, ReadRange, true, false, true, ChipBytes{16, 31}},
        {"new, typed, written and verified", New, WriteVerified, false, false, false, std::nullopt},
        {"file, typed, written and verified", File, WriteVerified, true, false, true, std::nullopt},
        {"file, typed, written unverified", File, WriteUnverified, true, false, true, std::nullopt},
        {"read whole, typed, written and verified", File, ReadWholeThenWriteVerified, false, true,
         false, std::nullopt},
    };
    const ChipParams chip = FindChip("AT24C02")->Chip;
    for (const Case& c : cases) {
        sim::Faults faults;
        // After 100 replies the read lacks byte 100 and ends there; with 0 not even the first byte
        // is answered, so nothing reaches the page.
        if (c.op == ReadFailed) {
            faults.StopAnsweringAfter = 100;
        } else if (c.op == ReadNothing) {
            faults.StopAnsweringAfter = 0;
        }
        ConnectedBridge b(chip, faults);
        b.bridge.Chip().Load(testing::RandomImage(9, chip.ChipSize));
        DumpPages pages = testing::BlankPages(chip.ChipSize);
        PageDocument& doc = pages.Document(0);
        doc.MarkBlank();
        EXPECT_TRUE(doc.Untouched()) << c.what;
        testing::TempFolder folder;
        const std::string file = (folder.Path() / "a.bin").string();
        if (c.home == File) {
            testing::WriteFileBytes(file, std::string(256, '\x11'));
            ASSERT_TRUE(OpenDocumentFile(doc, chip.ChipSize, file, {}).Ok()) << c.what;
            // Opening a file is enough to end the untouched state, with nothing typed yet.
            EXPECT_FALSE(doc.Untouched()) << c.what;
        }
        // Types 0x42 into byte 0 as a user's edit. As above, the revision is taken before the
        // write because the journal needs the earlier one.
        const auto type = [&] {
            const std::uint64_t revision = doc.Text.Revision();
            doc.Journal.Record(doc.Text, revision, {WritePageByteRecorded(doc.Text, 0, 0x42)},
                               EditKind::Typing);
        };
        CancelFlag cancel;
        JobEvents events;
        events.Cancel = &cancel;
        events.Progress = [&](int position) {
            if (c.op == ReadCancelled && position >= 50) {
                cancel.Request();
            }
        };
        // A new bus for each job over the same link and chip, so the case that reads and then
        // writes runs both jobs against one chip and one document.
        const auto run = [&](ChipJob job) {
            BridgeBus bus(b.link, StrictReadAhead);
            return RunDocumentJob(bus, chip, doc, job, events, "COM1");
        };
        ChipJob job = JobOf(JobKind::Read);
        switch (c.op) {
        // Only the range is added here; the job then runs as the other reads do, which leave Range
        // unset.
        case ReadRange:
            job.Range = ByteRange{16, 31};
            [[fallthrough]];
        case ReadWhole:
        case ReadCancelled:
        case ReadFailed:
        case ReadNothing: {
            (void)run(job);
            // The selection goes to the first byte asked for: byte 16 for the range, byte 0 for
            // the others, and that holds for cancelled and failed reads too.
            EXPECT_EQ(doc.Text.SelStart(), HexCellPos(job.Range ? job.Range->First : 0)) << c.what;
            break;
        }
        case ReadWholeThenWriteVerified:
            // The read has to finish first, since it is what drops the file and makes the page the
            // chip's. Typing and the verified write then follow by falling through.
            ASSERT_EQ(run(job).Result, TransferResult::Done) << c.what;
            [[fallthrough]];
        case WriteVerified:
        case WriteUnverified:
            type();
            ASSERT_TRUE(doc.Modified()) << c.what;
            ASSERT_EQ(run(JobOf(JobKind::Write, WriteMode::Page, c.op != WriteUnverified)).Result,
                      TransferResult::Done)
                << c.what;
            break;
        }
        EXPECT_EQ(doc.FileName, c.keepsFile ? file : std::string()) << c.what;
        // In the case that reads and then writes, the home set by the read has to survive the
        // write.
        EXPECT_EQ(doc.ReadFrom.has_value(), c.readFrom) << c.what;
        if (doc.ReadFrom) {
            EXPECT_EQ(*doc.ReadFrom, (ChipHome{"AT24C02", "COM1"})) << c.what;
        }
        EXPECT_EQ(doc.Modified(), c.modified) << c.what;
        EXPECT_EQ(doc.FromChip, c.fromChip) << c.what;
        EXPECT_EQ(doc.Untouched(), c.op == ReadNothing && c.home == New) << c.what;
        // Whatever did not end, the page's bytes below the stop are the chip's.
        if (c.fromChip) {
            const std::vector<std::uint8_t> chipBytes = b.bridge.Chip().Memory();
            const std::vector<std::uint8_t> page = testing::PageImage(doc.Text, chip.ChipSize);
            // Last is inclusive, so {16, 31} compares sixteen bytes. A mismatch ends the whole
            // test, the remaining rows included.
            for (std::int32_t i = c.fromChip->First; i <= c.fromChip->Last; ++i) {
                ASSERT_EQ(page[static_cast<std::size_t>(i)], chipBytes[static_cast<std::size_t>(i)])
                    << c.what << " at " << i;
            }
        }
    }
}

// Byte 200 is the one byte that is not FF, and the ranges run right up to it from both sides. As
// both ends are inclusive, {0, 199} and {201, 255} must miss it while {200, 200} must see it.
TEST(DocumentTransfer, AReadOfEveryByteFFIsSeen) {
    const ChipParams chip = FindChip("AT24C02")->Chip;
    DumpPages pages = testing::BlankPages(chip.ChipSize);
    PageText& page = pages.Page(0);
    EXPECT_TRUE(ReadAllBlank(page, WholeChip(chip)));
    WritePageByte(page, 200, 0x00);
    EXPECT_FALSE(ReadAllBlank(page, WholeChip(chip)));
    EXPECT_TRUE(ReadAllBlank(page, {0, 199}));
    EXPECT_TRUE(ReadAllBlank(page, {201, 255}));
    EXPECT_FALSE(ReadAllBlank(page, {200, 200}));
}

} // namespace
} // namespace kestrin
