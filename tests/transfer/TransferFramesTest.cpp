// The frames, pauses and page effects of the read and write engines, exactly, on a recording
// link with the simulated chip behind it, in virtual time.
#include "transfer/ChipJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "InMemoryBridge.h"
#include "LinkJobs.h"
#include "PageImages.h"
#include "bridge/Frames.h"

namespace kestrin {
namespace {

using testing::ConnectedBridge;
using testing::LinkEvent;
using Script = std::vector<std::string>;

std::string Hex(int b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b & 0xFF);
    return text;
}

// "20", "22 A0", "drain", "sleep 11ms" (or "sleep 1500us").
Script Render(const testing::LinkEvents& events) {
    Script script;
    for (const LinkEvent& e : events) {
        switch (e.What) {
        case LinkEvent::Kind::Frame: {
            std::string text;
            for (const std::uint8_t b : e.Bytes) {
                text += (text.empty() ? "" : " ") + Hex(b);
            }
            script.push_back(text);
            break;
        }
        case LinkEvent::Kind::Drain:
            script.emplace_back("drain");
            break;
        case LinkEvent::Kind::Sleep: {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(e.Pause).count();
            script.push_back(us % 1000 == 0 ? "sleep " + std::to_string(us / 1000) + "ms"
                                            : "sleep " + std::to_string(us) + "us");
            break;
        }
        }
    }
    return script;
}

Script& operator+=(Script& a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Script operator+(Script a, const Script& b) {
    return a += b;
}

Script Repeat(const Script& s, int n) {
    Script all;
    for (int k = 0; k < n; ++k) {
        all += s;
    }
    return all;
}

std::string W(int b) {
    return "22 " + Hex(b);
}

// The wait for the wire before a pause: n bytes at 115200 8N2, as rendered.
std::string Wire(int n) {
    return "sleep " + std::to_string(n * 95'487 / 1000) + "us";
}

// s with the wait for the wire before each pause of a transaction that starts on an idle wire:
// before the word-address pause, and after the drain before the write cycle.
Script Timed(const Script& s) {
    Script timed;
    int bytes = 0;
    for (const std::string& e : s) {
        const bool pause = e.starts_with("sleep");
        if (pause) {
            timed.push_back(Wire(bytes));
            bytes = 0;
        } else if (e != "drain") {
            bytes += static_cast<int>(e.size() + 1) / 3;
        }
        timed.push_back(e);
    }
    return timed;
}

// s without the waits for the wire, whose length depends on how far the fake line is behind.
Script WithoutWireWaits(const Script& s) {
    Script kept;
    for (const std::string& e : s) {
        if (!(e.starts_with("sleep ") && e.ends_with("us"))) {
            kept.push_back(e);
        }
    }
    return kept;
}

Script Slice(const Script& s, std::size_t from, std::size_t count) {
    if (from + count > s.size()) {
        return {};
    }
    return Script(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + count));
}

// The value the test image of the page holds at byte i.
std::uint8_t Pattern(std::int32_t i) {
    return static_cast<std::uint8_t>(i * 37 + 11);
}

// The value the chip holds at byte i before a test writes it: never the page's.
std::uint8_t ChipPattern(std::int32_t i) {
    return static_cast<std::uint8_t>(~Pattern(i));
}

// One chip behind a connected link that records everything after the set-up frame.
class Recorded : public ConnectedBridge {
public:
    explicit Recorded(std::string_view chipName, sim::Faults faults = {})
        : ConnectedBridge(FindChip(chipName)->Chip, faults), chip(FindChip(chipName)->Chip),
          pages(testing::BlankPages(chip.ChipSize)) {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(chip.ChipSize));
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = ChipPattern(static_cast<std::int32_t>(i));
        }
        bridge.Chip().Load(image);
    }

    TransferResult Read() { return Run(JobOf(JobKind::Read)); }
    TransferResult Write(WriteMode mode) { return Run(JobOf(JobKind::Write, mode, false)); }
    TransferResult Run(const ChipJob& job) {
        JobEvents events;
        events.Progress = [this](int p) { progress.push_back(p); };
        outcome = testing::RunLinkJob(link, chip, pages.ActivePage(), job, readAhead, events);
        return outcome.Result;
    }
    Script Events() const { return Render(line.Events); }
    // Puts the test image into the active page.
    void FillActivePage() {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(chip.ChipSize));
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = Pattern(static_cast<std::int32_t>(i));
        }
        testing::FillPage(pages.ActivePage(), image);
    }

    ChipParams chip;
    DumpPages pages;
    std::vector<int> progress;
    std::int32_t readAhead = StrictReadAhead;
    JobOutcome outcome;
};

Script ReadBlock(const Script& address, int length) {
    return address + Repeat({"23"}, length - 1) + Script{"24", "21"};
}

TEST(ReadFrames, AT24C02) {
    Recorded r("AT24C02");
    ASSERT_EQ(r.Read(), TransferResult::Done);
    EXPECT_EQ(r.Events(), ReadBlock({"20", W(0xA0), W(0x00), "20", W(0xA1)}, 256));
    EXPECT_EQ(testing::PageImage(r.pages.Page(0), 256), r.bridge.Chip().Memory());
}

TEST(ReadFrames, AT24C16ABlocksAndWhereTheirBytesLand) {
    Recorded r("AT24C16A");
    ASSERT_EQ(r.Read(), TransferResult::Done);
    Script expected;
    for (int b = 0; b < 8; ++b) {
        expected += ReadBlock({"20", W(0xA0 + 2 * b), W(0x00), "20", W(0xA1 + 2 * b)}, 256);
    }
    EXPECT_EQ(r.Events(), expected);
    for (int k : {0, 1, 77, 255}) {
        EXPECT_EQ(ReadPageByte(r.pages.ActivePage(), 768 + k).Value, ChipPattern(768 + k)) << k;
    }
}

TEST(ReadFrames, AT24C512AddressPhasePausesBetweenItsWordAddressBytes) {
    Recorded r("AT24C512");
    ASSERT_EQ(r.Read(), TransferResult::Done);
    EXPECT_EQ(
        r.Events(),
        ReadBlock(Timed({"20", W(0xA0), W(0x00), "sleep 1ms", W(0x00), "20", W(0xA1)}), 65536));
    EXPECT_EQ(ReadPageByte(r.pages.ActivePage(), 65535).Value, ChipPattern(65535));
}

// The bridge answers at once, as on a pseudo-terminal, so the wire clock would run ahead of the
// bytes; but a reply shows that every byte before it has crossed. So the second block's address
// pause waits for the stop and its address bytes alone, not for the first block's 65536 read
// commands' wire time.
TEST(ReadFrames, APauseAfterARepliedReadWaitsForTheBytesSinceTheReply) {
    Recorded r("AT24CM01");
    ASSERT_EQ(r.Read(), TransferResult::Done);
    const Script events = r.Events();
    const Script second = {"21", "20", W(0xA2), W(0x00)};
    const auto at = std::search(events.begin(), events.end(), second.begin(), second.end());
    ASSERT_NE(at, events.end());
    EXPECT_EQ(*std::prev(at), "24");
    EXPECT_EQ(Script(at, at + 6), (Script{"21", "20", W(0xA2), W(0x00), Wire(6), "sleep 1ms"}));
}

TEST(ReadFrames, SdaAddresses) {
    Recorded r("SDA2546");
    ASSERT_EQ(r.Read(), TransferResult::Done);
    EXPECT_EQ(r.Events(), ReadBlock({"20", W(0xA2), W(0x00), "20", W(0xA3)}, 256) +
                              ReadBlock({"20", W(0xA6), W(0x00), "20", W(0xA7)}, 256));
    EXPECT_EQ(testing::PageImage(r.pages.Page(0), 512), r.bridge.Chip().Memory());
}

TEST(ReadFrames, SDA2516FillsItsHundredAndTwentyEightBytes) {
    Recorded r("SDA2516");
    ASSERT_EQ(r.Read(), TransferResult::Done);
    EXPECT_EQ(r.Events(), ReadBlock({"20", W(0xA2), W(0x00), "20", W(0xA3)}, 128));
    EXPECT_EQ(r.pages.Page(0).Length(), PageLength(128));
    EXPECT_EQ(testing::PageImage(r.pages.Page(0), 128), r.bridge.Chip().Memory());
}

TEST(ReadFrames, X24C01ReadsFromWordZeroWithoutAnAddressPhase) {
    Recorded r("X24C01");
    ASSERT_EQ(r.Read(), TransferResult::Done);
    EXPECT_EQ(r.Events(), ReadBlock({"20", W(0x01)}, 128));
    // Not rotated: byte 0 of the page is byte 0 of the chip.
    EXPECT_EQ(testing::PageImage(r.pages.Page(0), 128), r.bridge.Chip().Memory());
}

TEST(ReadFrames, ReplyBytesShowAsPairAndCharacter) {
    Recorded r("AT24C02");
    std::vector<std::uint8_t> image(256, 0x41);
    image[0] = 0x00;
    image[1] = 0xFF;
    r.bridge.Chip().Load(image);
    ASSERT_EQ(r.Read(), TransferResult::Done);
    const std::string& text = r.pages.Page(0).Text();
    EXPECT_EQ(text.substr(HexCellPos(0), 2), "00");
    EXPECT_EQ(text[CharCellPos(0)], '\x1F');
    EXPECT_EQ(text.substr(HexCellPos(1), 2), "FF");
    EXPECT_EQ(text[CharCellPos(1)], '\xFF');
    EXPECT_EQ(text.substr(HexCellPos(2), 2), "41");
    EXPECT_EQ(text[CharCellPos(2)], 'A');
}

TEST(ReadFrames, OnlyTheSelectedPageIsFilledAndTheCaretEndsAfterTheLastPair) {
    Recorded r("AT24C02");
    r.pages.SetTabIndex(2);
    ASSERT_EQ(r.Read(), TransferResult::Done);
    const DumpPages blank = testing::BlankPages(256);
    EXPECT_EQ(r.pages.Page(2).SelStart(), HexCellPos(255) + 2);
    EXPECT_EQ(r.pages.Page(2).SelLength(), 0);
    EXPECT_EQ(r.pages.Page(0).Text(), blank.Pages()[0].Text());
    EXPECT_EQ(r.pages.Page(1).Text(), blank.Pages()[1].Text());
    EXPECT_EQ(testing::PageImage(r.pages.Page(2), 256), r.bridge.Chip().Memory());
}

// One page-mode transaction with its pause.
Script PageWrite(const Script& address, std::int32_t offset, int pageSize,
                 const std::string& pause = "sleep 11ms") {
    Script s = Script{"20"} + address;
    for (int k = 0; k < pageSize; ++k) {
        s.push_back(W(Pattern(offset + k)));
    }
    return Timed(s + Script{"21", "drain", pause});
}

// One byte-mode transaction with its pause.
Script ByteWrite(const Script& address, std::int32_t i) {
    return Timed(Script{"20"} + address + Script{W(Pattern(i)), "21", "drain", "sleep 11ms"});
}

// Beyond 64 KiB, from the data sheets: each 64 KiB is a block with its own device address (A16
// in bit 1 for the AT24CM01, in bit 3 for the 1025s, whose sequential read stops short of the
// next half; A17 A16 in bits 2 and 1 for the AT24CM02). A read addresses each block anew, and
// the page (or byte) that opens a block goes to word 0000 of its device address.
TEST(WriteFrames, PartsBeyond64KiBAtTheirBlockBoundaries) {
    struct Case {
        std::string_view chip;
        std::vector<int> devices; // the device address of each block
        int page;
    };
    const Case cases[] = {
        {"AT24CM01", {0xA0, 0xA2}, 256},
        {"24xx1025", {0xA0, 0xA8}, 128},
        {"AT24CM02", {0xA0, 0xA2, 0xA4, 0xA6}, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip));
        Recorded read(c.chip);
        ASSERT_EQ(read.Read(), TransferResult::Done);
        Script expected;
        for (const int device : c.devices) {
            expected += ReadBlock(
                {"20", W(device), W(0x00), "sleep 1ms", W(0x00), "20", W(device | 1)}, 65536);
        }
        // The read commands of a block leave the fake line long after they were written, so
        // the next block's word-address pause waits for them: its length is the wire clock's
        // (tested above), its place is what counts here.
        const Script reads = read.Events();
        EXPECT_EQ(WithoutWireWaits(reads), expected);
        EXPECT_EQ(reads.size(), expected.size() + c.devices.size());
        EXPECT_EQ(testing::PageImage(read.pages.Page(0), read.chip.ChipSize),
                  read.bridge.Chip().Memory());

        Recorded pages(c.chip);
        pages.FillActivePage();
        ASSERT_EQ(pages.Write(WriteMode::Page), TransferResult::Done);
        const Script events = pages.Events();
        const std::size_t perPage = 6 + static_cast<std::size_t>(c.page) + 4;
        const std::size_t pagesPerBlock = 65536 / static_cast<std::size_t>(c.page);
        ASSERT_EQ(events.size(), c.devices.size() * pagesPerBlock * perPage);
        for (std::size_t b = 1; b < c.devices.size(); ++b) {
            const auto first = static_cast<std::int32_t>(b * 65536);
            // The last page of the block before, and the first of this one.
            EXPECT_EQ(Slice(events, (b * pagesPerBlock - 1) * perPage, perPage),
                      PageWrite({W(c.devices[b - 1]), W(0xFF), "sleep 1ms", W(0x100 - c.page)},
                                first - c.page, c.page));
            EXPECT_EQ(Slice(events, b * pagesPerBlock * perPage, perPage),
                      PageWrite({W(c.devices[b]), W(0x00), "sleep 1ms", W(0x00)}, first, c.page));
        }
        EXPECT_EQ(pages.bridge.Chip().Memory(),
                  testing::PageImage(pages.pages.Page(0), pages.chip.ChipSize));
    }
}

// One write of the test image into a chip in one mode, and what its frames and the chip show.
struct WriteCase {
    const char* name;
    std::string_view chip;
    WriteMode mode;
    std::function<void(Recorded&)> check;
};

// Byte mode across each block boundary beyond 64 KiB: the last byte of a block at word FFFF of
// its device address, the next at word 0000 of the next block's (for the 1025s the upper half,
// device-address bit 3).
WriteCase AcrossBlocksByteMode(const char* name, std::string_view chip, std::vector<int> devices) {
    return {name, chip, WriteMode::Byte, [devices](Recorded& r) {
                const Script events = r.Events();
                const std::size_t perByte = 11;
                ASSERT_EQ(events.size(), devices.size() * 65536 * perByte);
                EXPECT_EQ(Slice(events, 0, perByte),
                          ByteWrite({W(0xA0), W(0x00), "sleep 1ms", W(0x00)}, 0));
                for (std::size_t b = 1; b < devices.size(); ++b) {
                    const auto first = static_cast<std::int32_t>(b * 65536);
                    EXPECT_EQ(
                        Slice(events, static_cast<std::size_t>(first - 1) * perByte, 2 * perByte),
                        ByteWrite({W(devices[b - 1]), W(0xFF), "sleep 1ms", W(0xFF)}, first - 1) +
                            ByteWrite({W(devices[b]), W(0x00), "sleep 1ms", W(0x00)}, first))
                        << b;
                }
                EXPECT_EQ(r.bridge.Chip().Memory(),
                          testing::PageImage(r.pages.Page(0),
                                             static_cast<std::int32_t>(devices.size() * 65536)));
            }};
}

std::vector<WriteCase> WriteCases() {
    return {
        {"AT24C02PageMode", "AT24C02", WriteMode::Page,
         [](Recorded& r) {
             Script expected;
             for (int p = 0; p < 32; ++p) {
                 expected += PageWrite({W(0xA0), W(8 * p)}, 8 * p, 8);
             }
             EXPECT_EQ(r.Events(), expected);
             EXPECT_EQ(r.bridge.Chip().Memory(), testing::PageImage(r.pages.Page(0), 256));
         }},
        {"AT24C16APage17GoesToBlock1Word0x10", "AT24C16A", WriteMode::Page,
         [](Recorded& r) {
             const Script events = r.Events();
             ASSERT_EQ(events.size(), 128u * (3 + 16 + 4));
             EXPECT_EQ(Slice(events, 17 * 23, 23), PageWrite({W(0xA2), W(0x10)}, 272, 16));
         }},
        {"AT24C512Page3", "AT24C512", WriteMode::Page,
         [](Recorded& r) {
             const Script events = r.Events();
             const std::size_t perPage = 6 + 128 + 4;
             ASSERT_EQ(events.size(), 512 * perPage);
             EXPECT_EQ(Slice(events, 3 * perPage, perPage),
                       PageWrite({W(0xA0), W(0x01), "sleep 1ms", W(0x80)}, 384, 128));
         }},
        // The PCF chips pause longer after pages only.
        {"PCF8598C2PausesLongerAfterPages", "PCF8598-C2", WriteMode::Page,
         [](Recorded& r) {
             const Script pages = r.Events();
             EXPECT_EQ(std::count(pages.begin(), pages.end(), "sleep 32ms"), 128);
             EXPECT_EQ(std::count(pages.begin(), pages.end(), "sleep 11ms"), 0);
             EXPECT_EQ(Slice(pages, 127 * 15, 15),
                       PageWrite({W(0xA6), W(0xF8)}, 1016, 8, "sleep 32ms"));
         }},
        {"PCF8598C2PausesAsUsualAfterBytes", "PCF8598-C2", WriteMode::Byte,
         [](Recorded& r) {
             const Script bytes = r.Events();
             EXPECT_EQ(std::count(bytes.begin(), bytes.end(), "sleep 11ms"), 1024);
             EXPECT_EQ(std::count(bytes.begin(), bytes.end(), "sleep 32ms"), 0);
         }},
        {"TwentyFourE16PagesTakeTwoWordAddressBytes", "24E16/25E16", WriteMode::Page,
         [](Recorded& r) {
             const Script events = r.Events();
             const std::size_t perPage = 6 + 8 + 4;
             ASSERT_EQ(events.size(), 256 * perPage);
             for (int p : {0, 1, 32, 255}) {
                 EXPECT_EQ(Slice(events, static_cast<std::size_t>(p) * perPage, perPage),
                           PageWrite({W(0xA0), W((8 * p) >> 8), "sleep 1ms", W(8 * p)}, 8 * p, 8))
                     << p;
             }
         }},
        {"AT24C02ByteMode", "AT24C02", WriteMode::Byte,
         [](Recorded& r) {
             Script expected;
             for (int j = 0; j < 256; ++j) {
                 expected += ByteWrite({W(0xA0), W(j)}, j);
             }
             EXPECT_EQ(r.Events(), expected);
             EXPECT_EQ(r.bridge.Chip().Memory(), testing::PageImage(r.pages.Page(0), 256));
         }},
        {"SDA2586ByteModeBlocks", "SDA2586", WriteMode::Byte,
         [](Recorded& r) {
             const Script events = r.Events();
             ASSERT_EQ(events.size(), 1024u * 8);
             for (int b = 0; b < 4; ++b) {
                 EXPECT_EQ(Slice(events, static_cast<std::size_t>(b * 256 + 5) * 8, 8),
                           ByteWrite({W(0xA2 + 4 * b), W(5)}, b * 256 + 5))
                     << b;
             }
             EXPECT_EQ(r.bridge.Chip().Memory(), testing::PageImage(r.pages.Page(0), 1024));
         }},
        AcrossBlocksByteMode("AT24CM01ByteModeCrossesTheBlockBoundary", "AT24CM01", {0xA0, 0xA2}),
        AcrossBlocksByteMode("Any1025ByteModeCrossesTheBlockBoundary", "24xx1025", {0xA0, 0xA8}),
        AcrossBlocksByteMode("AT24CM02ByteModeCrossesEachBlockBoundary", "AT24CM02",
                             {0xA0, 0xA2, 0xA4, 0xA6}),
        {"SDA2516ByteModeCoversItsBytesOnly", "SDA2516", WriteMode::Byte,
         [](Recorded& r) {
             Script expected;
             for (int j = 0; j < 128; ++j) {
                 expected += ByteWrite({W(0xA2), W(j)}, j);
             }
             EXPECT_EQ(r.Events(), expected);
         }},
        // The X24C01 writes four-byte pages, addressed in their first byte.
        {"X24C01WritesFourBytePagesAddressedInTheirFirstByte", "X24C01", WriteMode::Page,
         [](Recorded& r) {
             Script expected;
             for (int p = 0; p < 32; ++p) {
                 expected += PageWrite({W(8 * p)}, 4 * p, 4);
             }
             EXPECT_EQ(r.Events(), expected);
             EXPECT_EQ(Slice(r.Events(), 10, 2), (Script{"20", W(0x08)})); // page 1
             EXPECT_EQ(r.bridge.Chip().Memory(), testing::PageImage(r.pages.Page(0), 128));
         }},
        {"X24C01WritesBytesAddressedInTheirFirstByte", "X24C01", WriteMode::Byte,
         [](Recorded& r) {
             Script bytes;
             for (int j = 0; j < 128; ++j) {
                 bytes += ByteWrite({W(2 * j)}, j);
             }
             EXPECT_EQ(r.Events(), bytes);
             EXPECT_EQ(r.bridge.Chip().Memory(), testing::PageImage(r.pages.Page(0), 128));
         }},
    };
}

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteFrames : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteFrames, OfTheTestImage) {
    const WriteCase& c = GetParam();
    Recorded r(c.chip);
    r.FillActivePage();
    ASSERT_EQ(r.Write(c.mode), TransferResult::Done);
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WriteFrames, ::testing::ValuesIn(WriteCases()),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(WriteFrames, LowercasePairIsWrittenAsItsByte) {
    Recorded r("AT24C02");
    PageText& page = r.pages.Page(0);
    page.SetSelStart(HexCellPos(5));
    page.SetSelLength(2);
    page.SetSelText("a5");
    ASSERT_EQ(r.Write(WriteMode::Byte), TransferResult::Done);
    EXPECT_EQ(Slice(r.Events(), 5 * 8, 8),
              (Script{"20", W(0xA0), W(5), W(0xA5), "21", "drain", Wire(8), "sleep 11ms"}));
    EXPECT_EQ(r.bridge.Chip().Memory()[5], 0xA5);
}

TEST(WriteFrames, CaretStaysWhereItWasAndOnlyTheSelectedPageIsRead) {
    Recorded r("AT24C02");
    r.pages.SetTabIndex(1);
    r.FillActivePage();
    const std::string untouched = r.pages.Page(0).Text();
    r.pages.Page(1).SetSelStart(HexCellPos(3));
    r.pages.Page(1).SetSelLength(5);
    ASSERT_EQ(r.Write(WriteMode::Page), TransferResult::Done);
    EXPECT_EQ(r.bridge.Chip().Memory(), testing::PageImage(r.pages.Page(1), 256));
    EXPECT_EQ(r.pages.Page(1).SelStart(), HexCellPos(3));
    EXPECT_EQ(r.pages.Page(1).SelLength(), 5);
    EXPECT_EQ(r.pages.Page(0).Text(), untouched);
}

TEST(Progress, PositionsGoFromZeroTo99ForEveryByte) {
    std::vector<int> expected;
    for (int i = 0; i < 256; ++i) {
        expected.push_back(i * 100 / 256);
    }
    ASSERT_EQ(expected.back(), 99);
    Recorded read("AT24C02");
    ASSERT_EQ(read.Read(), TransferResult::Done);
    EXPECT_EQ(read.progress, expected);
    Recorded page("AT24C02");
    ASSERT_EQ(page.Write(WriteMode::Page), TransferResult::Done);
    EXPECT_EQ(page.progress, expected);
    Recorded byte("AT24C02");
    ASSERT_EQ(byte.Write(WriteMode::Byte), TransferResult::Done);
    EXPECT_EQ(byte.progress, expected);
    Recorded large("AT24C512");
    ASSERT_EQ(large.Read(), TransferResult::Done);
    EXPECT_EQ(large.progress.front(), 0);
    EXPECT_EQ(large.progress.back(), 99);
    EXPECT_TRUE(std::is_sorted(large.progress.begin(), large.progress.end()));
}

TEST(Failures, WriteFailingInPage5LeavesPages0To4Complete) {
    Recorded r("AT24C02");
    r.FillActivePage();
    r.line.Writes = 0;
    r.line.FailWriteNumber =
        5 * 12 + 4; // page 5: its start, address, word address, then this first data byte
    EXPECT_EQ(r.Write(WriteMode::Page), TransferResult::SendFailed);
    Script expected;
    for (int p = 0; p < 5; ++p) {
        expected += PageWrite({W(0xA0), W(8 * p)}, 8 * p, 8);
    }
    expected += Script{"20", W(0xA0), W(40)}; // no stop after the failure
    EXPECT_EQ(r.Events(), expected);
    const std::vector<std::uint8_t> memory = r.bridge.Chip().Memory();
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(memory[static_cast<std::size_t>(i)], i < 40 ? Pattern(i) : ChipPattern(i)) << i;
    }
}

TEST(Failures, ReadWithoutReplyToByte10KeepsBytes0To9) {
    Recorded r("AT24C02", {.StopAnsweringAfter = 10});
    std::vector<std::uint8_t> before(256, 0x00);
    testing::FillPage(r.pages.Page(0), before);
    const Clock::Duration start = r.clock.Now();
    EXPECT_EQ(r.Read(), TransferResult::ReceiveFailed);
    // The quiet line awaited as the job begins, then one reply's worth of polls.
    EXPECT_EQ(r.clock.Now() - start, QuietTime + std::chrono::seconds(1));
    const std::vector<std::uint8_t> page = testing::PageImage(r.pages.Page(0), 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(page[static_cast<std::size_t>(i)], i < 10 ? ChipPattern(i) : 0x00) << i;
    }
    EXPECT_EQ(r.Events().back(), "23"); // no stop after the failure
    EXPECT_EQ(r.progress.size(), 10u);
}

TEST(Failures, FailedReadFrameIsASendFailure) {
    Recorded r("AT24C02");
    r.line.Writes = 0;
    r.line.FailWriteNumber = 6; // the first read command
    EXPECT_EQ(r.Read(), TransferResult::SendFailed);
    EXPECT_TRUE(r.progress.empty());
}

TEST(Failures, ExtraByteWithAReplyFailsTheReadAtThatReply) {
    Recorded r("AT24C02", {.ExtraByteAfter = 5});
    EXPECT_EQ(r.Read(), TransferResult::TrailingReply);
    EXPECT_EQ(r.outcome.StoppedAt, 4);
    EXPECT_EQ(r.progress.size(), 4u); // the reply in doubt never reaches the page
}

// Read-ahead changes when replies are waited for, never what goes on the wire, where the bytes
// land or what the progress shows; and it never has more read commands unanswered than it may.
TEST(ReadAhead, SameFramesAndBytesWithAtMostThatManyCommandsInFlight) {
    for (const std::string_view name : {"X24C01", "AT24C16A", "SDA2546", "AT24C512"}) {
        Recorded strict(name);
        ASSERT_EQ(strict.Read(), TransferResult::Done);
        for (const int ahead : {4, 64}) {
            Recorded r(name);
            r.readAhead = ahead;
            int sent = 0;
            int mostInFlight = 0;
            r.line.Peer = [&, answer = r.line.Peer](std::span<const std::uint8_t> frame) {
                if (frame[0] == CMD_READ_ACK || frame[0] == CMD_READ_NACK) {
                    ++sent;
                    mostInFlight =
                        std::max(mostInFlight, sent - static_cast<int>(r.progress.size()));
                }
                answer(frame);
            };
            ASSERT_EQ(r.Read(), TransferResult::Done) << name << " " << ahead;
            EXPECT_EQ(mostInFlight, ahead) << name;
            EXPECT_EQ(r.Events(), strict.Events()) << name << " " << ahead;
            EXPECT_EQ(r.progress, strict.progress) << name;
            EXPECT_EQ(testing::PageImage(r.pages.Page(0), r.chip.ChipSize),
                      testing::PageImage(strict.pages.Page(0), r.chip.ChipSize))
                << name;
        }
    }
}

// A bridge that misbehaves gives the same outcome with read-ahead as without, where the bridge
// gives the host the same bytes; where it cannot, the outcome is still a failure, with the page
// holding the chip's bytes before the byte the failure names and nothing else.
struct FaultCase {
    std::string_view what;
    sim::Faults faults;
    std::optional<int> failWrite;   // the n-th frame written after connecting fails
    std::optional<int> loseCommand; // this read command (from 0) never reaches the bridge
    TransferResult strict;
    std::int32_t strictAt;
    TransferResult ahead;
    std::int32_t aheadAt;
};

TEST(ReadAhead, FaultsEndTheReadAsWithoutIt) {
    using enum TransferResult;
    // Five frames of address phase come before the read command for byte 0.
    const std::vector<FaultCase> cases = {
        {"no reply to byte 10",
         {.StopAnsweringAfter = 10},
         {},
         {},
         ReceiveFailed,
         10,
         ReceiveFailed,
         10},
        {"late reply to byte 3",
         {.AnswerLateAfter = 3},
         {},
         {},
         ReceiveFailed,
         3,
         ReceiveFailed,
         3},
        {"read command 20 not written", {}, 5 + 21, {}, SendFailed, 20, SendFailed, 20},
        {"line dropped after read command 20",
         {.HangUpAfter = 1 + 5 + 21},
         {},
         {},
         ReceiveFailed,
         20,
         ReceiveFailed,
         16},
        // A byte no command asked for fails the read: one at a time, at the reply it came
        // with; in a stream of replies, at the oldest reply in flight when it showed.
        {"extra byte after reply 5",
         {.ExtraByteAfter = 6},
         {},
         {},
         TrailingReply,
         5,
         TrailingReply,
         0},
        {"stray byte before reply 7",
         {.StrayByteBefore = 8},
         {},
         {},
         TrailingReply,
         7,
         TrailingReply,
         0},
        {"echo of each write command",
         {.EchoWrites = true},
         {},
         {},
         TrailingReply,
         0,
         TrailingReply,
         0},
        // An overrun of the bridge's input: the chip sends one byte fewer.
        {"read command 20 lost", {}, {}, 20, ReceiveFailed, 20, ReceiveFailed, 255},
    };
    const std::vector<std::uint8_t> before(256, 0x00);
    for (const FaultCase& c : cases) {
        for (const int ahead : {1, 16}) {
            Recorded r("AT24C02", c.faults);
            r.readAhead = ahead;
            testing::FillPage(r.pages.Page(0), before);
            if (c.failWrite) {
                r.line.Writes = 0;
                r.line.FailWriteNumber = c.failWrite;
            }
            int reads = 0; // outlives the peer below, which counts in it during the read
            if (c.loseCommand) {
                r.line.Peer = [&, answer = r.line.Peer](std::span<const std::uint8_t> frame) {
                    const bool read = frame[0] == CMD_READ_ACK || frame[0] == CMD_READ_NACK;
                    if (!read || reads++ != *c.loseCommand) {
                        answer(frame);
                    }
                };
            }
            const bool strict = ahead == 1;
            const TransferResult result = r.Read();
            EXPECT_EQ(result, strict ? c.strict : c.ahead) << c.what << ", read-ahead " << ahead;
            const std::int32_t at = r.outcome.StoppedAt;
            EXPECT_EQ(at, strict ? c.strictAt : c.aheadAt) << c.what << ", read-ahead " << ahead;
            if (result == TransferResult::TrailingReply) {
                continue; // the bytes read may be shifted
            }
            const std::vector<std::uint8_t> page = testing::PageImage(r.pages.Page(0), 256);
            for (std::int32_t i = 0; i < 256; ++i) {
                ASSERT_EQ(page[static_cast<std::size_t>(i)], i < at ? ChipPattern(i) : 0x00)
                    << c.what << ", read-ahead " << ahead << ", byte " << i;
            }
        }
    }
}

} // namespace
} // namespace kestrin
