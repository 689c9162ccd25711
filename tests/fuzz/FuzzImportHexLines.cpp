// Feeds arbitrary text to the Intel HEX import and checks after every input that the page
// layout is intact: every position outside the byte cells is as in a blank page, every hex cell
// holds two hexadecimal digits with the matching display character, only the active page
// changed, and the progress stayed within 0 to 100 and never went back.
//
// The first byte of an input picks the chip size and the tab to select (3: outside the pages,
// which leaves the first one selected); the rest is the file's text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "dump/DumpPages.h"
#include "files/ImageImport.h"
#include "files/LineStore.h"

namespace {

using namespace kestrin;

// Small chips mostly, so that data past the chip is common; the largest one now and then.
constexpr std::array<std::int32_t, 16> ChipSizes = {128, 128, 128,  128,  256,  256,  256,  256,
                                                    512, 512, 1024, 1024, 2048, 2048, 8192, 65536};

[[noreturn]] void Fail(const char* what, std::int32_t where) {
    std::fprintf(stderr, "layout broken: %s at %d\n", what, where);
    std::abort();
}

const DumpPages& Blank(std::int32_t chipSize) {
    static std::map<std::int32_t, DumpPages> cache;
    auto found = cache.find(chipSize);
    if (found == cache.end()) {
        DumpPages pages;
        BuildBlankPages(pages, chipSize, {});
        found = cache.emplace(chipSize, std::move(pages)).first;
    }
    return found->second;
}

bool IsCell(std::int32_t column) {
    const bool hexCell = column >= HexColumn && column < HexColumn + BytesPerLine * HexColumnStep &&
                         (column - HexColumn) % HexColumnStep != 2;
    const bool charCell = column >= CharColumn && column < CharColumn + BytesPerLine;
    return hexCell || charCell;
}

// Checks the cells of line n, which differs from the blank line.
void CheckLine(const std::string& text, const std::string& blank, std::int32_t n) {
    const std::int32_t first = n * LineStride;
    const std::int32_t end =
        std::min<std::int32_t>(first + LineStride, static_cast<std::int32_t>(text.size()));
    for (std::int32_t p = first; p < end; ++p) {
        if (!IsCell(p - first) &&
            text[static_cast<std::size_t>(p)] != blank[static_cast<std::size_t>(p)]) {
            Fail("character outside the cells", p);
        }
    }
    for (std::int32_t i = n * BytesPerLine; i < (n + 1) * BytesPerLine; ++i) {
        const int high = HexDigitValue(text[static_cast<std::size_t>(HexCellPos(i))]);
        const int low = HexDigitValue(text[static_cast<std::size_t>(HexCellPos(i) + 1)]);
        if (high < 0 || low < 0) {
            Fail("hex cell without two digits", i);
        }
        if (text[static_cast<std::size_t>(CharCellPos(i))] !=
            DisplayChar(static_cast<std::uint8_t>(high << 4 | low))) {
            Fail("character cell not matching its pair", i);
        }
    }
}

void CheckPage(const PageText& page, const PageText& blank, std::int32_t chipSize) {
    const std::string& text = page.Text();
    const std::string& reference = blank.Text();
    if (text.size() != reference.size()) {
        Fail("page length", static_cast<std::int32_t>(text.size()));
    }
    // A line equal to the blank one is sound; only changed lines are looked at closely.
    for (std::int32_t n = 0; n < chipSize / BytesPerLine; ++n) {
        const std::size_t first = static_cast<std::size_t>(n * LineStride);
        if (text.compare(first, LineStride, reference, first, LineStride) != 0) {
            CheckLine(text, reference, n);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::int32_t chipSize = ChipSizes[data[0] % ChipSizes.size()];
    const DumpPages& blank = Blank(chipSize);
    DumpPages pages = blank;
    pages.SetTabIndex(static_cast<int>(data[0] / ChipSizes.size()) % 4);
    const int tab = pages.TabIndex();

    LineStore lines;
    lines.SetText(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    int last = 0;
    const FileProgress progress = [&](int p) {
        if (p < last || p > 100) {
            Fail("progress", p);
        }
        last = p;
    };
    [[maybe_unused]] const HexImportOutcome outcome =
        ImportHexLines(pages.ActivePage(), chipSize, lines.Lines(), progress);

    for (int n = 0; n < PageCount; ++n) {
        if (n == tab) {
            CheckPage(pages.Pages()[static_cast<std::size_t>(n)], blank.Pages()[0], chipSize);
        } else if (pages.Pages()[static_cast<std::size_t>(n)].Text() !=
                   blank.Pages()[static_cast<std::size_t>(n)].Text()) {
            Fail("inactive page changed", n);
        }
    }
    return 0;
}
