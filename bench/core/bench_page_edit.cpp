// The Edit commands on the largest page (256 KiB, 32768 lines): a find that scans the whole page
// and fails, a fill of the whole page, the undo of that fill, a compare of two pages and the
// CRC-32 of a page. Goals: under 5, 20, 20, 5 and 2 ms.
#include "dump/PageEdit.h"
#include "dump/UndoJournal.h"

#include <benchmark/benchmark.h>

#include "LargestPages.h"

namespace {

using namespace kestrin;

using bench::LargestChip;
using bench::LargestPages;

void FindThatFails(benchmark::State& state) {
    DumpPages pages = LargestPages();
    const std::vector<std::uint8_t> needle{0xDE, 0xAD, 0xBE, 0xEF};
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindBytes(pages.Page(0), LargestChip, needle, 0));
    }
}

void FillWholePage(benchmark::State& state) {
    DumpPages pages = LargestPages();
    std::uint8_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FillBytes(pages.Page(0), 0, LargestChip - 1, value++));
    }
}

// Each iteration undoes one whole-page fill; the fill itself is made outside the timing.
void UndoWholePageFill(benchmark::State& state) {
    DumpPages pages = LargestPages();
    PageText& page = pages.Page(0);
    UndoJournal journal;
    std::uint8_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t revision = page.Revision();
        journal.Record(page, revision, FillBytes(page, 0, LargestChip - 1, ++value),
                       EditKind::Fill);
        state.ResumeTiming();
        benchmark::DoNotOptimize(journal.Undo(page));
    }
}

void CompareTwoPages(benchmark::State& state) {
    DumpPages pages = LargestPages();
    for (std::int32_t i = 0; i < LargestChip; i += 97) {
        WritePageByte(pages.Page(1), i, static_cast<std::uint8_t>(i));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComparePages(pages.Page(0), pages.Page(1), LargestChip));
    }
}

// The page's bytes read from the pairs and their CRC-32 and sums, as Page information does.
void Crc32OfPage(benchmark::State& state) {
    DumpPages pages = LargestPages();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Checksums(PageBytes(pages.Page(0), LargestChip)).Crc32);
    }
}

} // namespace

BENCHMARK(FindThatFails)->Unit(benchmark::kMillisecond);
BENCHMARK(FillWholePage)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoWholePageFill)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareTwoPages)->Unit(benchmark::kMillisecond);
BENCHMARK(Crc32OfPage)->Unit(benchmark::kMillisecond);
