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
        TransferControl control{&cancel, 0};
        const bool cancelled = c.op == Op::ReadCancelled || c.op == Op::WriteCancelled;
        const TransferProgress progress = [&](int position) {
            if (cancelled && position >= 50) {
                cancel.Request();
            }
        };
        bool beforeVerify = false;
        if (c.op == Op::Read || c.op == Op::ReadCancelled) {
            EXPECT_EQ(ReadChipIntoDocument(b.link, chip, doc, progress, &control),
                      cancelled ? TransferResult::Cancelled : TransferResult::Done)
                << c.what;
        } else {
            const DocumentWrite written = WriteChipFromDocument(
                b.link, chip, doc, WriteMode::Page, c.op != Op::WriteUnverified, progress,
                [&] { beforeVerify = true; }, &control);
            EXPECT_EQ(written.Result, cancelled ? TransferResult::Cancelled : TransferResult::Done)
                << c.what;
            EXPECT_EQ(written.Verified, c.verified) << c.what;
            EXPECT_EQ(beforeVerify, c.verified) << c.what;
            EXPECT_EQ(doc.Text.MarkedCount(), static_cast<std::int32_t>(written.Differences.size()))
                << c.what;
        }
        EXPECT_EQ(doc.Modified(), c.modified) << c.what;
    }
}

} // namespace
} // namespace kestrin
