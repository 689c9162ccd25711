// A page document and the chip: a complete read, or a write the verify confirmed, keeps nothing
// at stake; a cancelled read, a write without verify, or one the chip did not take keeps the
// page's edits at stake. On a recording link with the simulated chip behind it.
#include "transfer/DocumentTransfer.h"

#include <gtest/gtest.h>

#include "InMemoryBridge.h"
#include "PageImages.h"

namespace kestrin {
namespace {

using testing::ConnectedBridge;

enum class Op { Read, ReadCancelled, Write, WriteUnverified, WriteCancelled };

TEST(DocumentTransfer, TheSavedPointMovesOnlyWhenPageAndChipMatch) {
    struct Case {
        const char* what;
        Op op;
        std::string_view busChip;
        bool modified;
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
        const std::uint64_t revision = doc.Text.Revision();
        doc.Journal.Record(doc.Text, revision, {WritePageByteRecorded(doc.Text, 0, 0x42)},
                           EditKind::Typing);
        ASSERT_TRUE(doc.Modified());

        CancelFlag cancel;
        const bool cancelled = c.op == Op::ReadCancelled || c.op == Op::WriteCancelled;
        bool beforeVerify = false;
        JobEvents events;
        events.Cancel = &cancel;
        events.Progress = [&](int position) {
            if (cancelled && position >= 50) {
                cancel.Request();
            }
        };
        events.PhaseBegins = [&](JobPhase phase, std::int32_t /*bytes*/) {
            beforeVerify = beforeVerify || phase == JobPhase::Verify;
        };
        const bool read = c.op == Op::Read || c.op == Op::ReadCancelled;
        const ChipJob job = JobOf(read ? JobKind::Read : JobKind::Write, WriteMode::Page,
                                  c.op != Op::WriteUnverified);
        const JobOutcome outcome = RunDocumentJob(b.link, chip, doc, job, events);
        EXPECT_EQ(outcome.Result, cancelled ? TransferResult::Cancelled : TransferResult::Done)
            << c.what;
        if (!read) {
            EXPECT_EQ(outcome.Checked, c.verified) << c.what;
            EXPECT_EQ(beforeVerify, c.verified) << c.what;
            EXPECT_EQ(doc.Text.MarkedCount(), static_cast<std::int32_t>(outcome.Differences.size()))
                << c.what;
        }
        EXPECT_EQ(doc.Modified(), c.modified) << c.what;
    }
}

} // namespace
} // namespace kestrin
