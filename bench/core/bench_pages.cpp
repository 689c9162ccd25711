// Page model figures: building three blank 256 KiB pages, and a write-then-read sweep of one.
#include <benchmark/benchmark.h>

#include "LargestPages.h"
#include "dump/DumpPages.h"

namespace kestrin {
namespace {

using bench::LargestChip;
using bench::LargestPages;

// Clearing is timed along with building: the same DumpPages is reused, so each iteration must
// empty it before building again.
void ResetThreeLargestPages(benchmark::State& state) {
    DumpPages pages;
    for (auto _ : state) {
        ClearPages(pages);
        BuildBlankPages(pages, LargestChip, [](int) {});
        benchmark::DoNotOptimize(pages.Page(2).Text().data());
    }
}
BENCHMARK(ResetThreeLargestPages)->Unit(benchmark::kMillisecond);

// The page is set up once, outside the timed loop, so from the second iteration on each write
// stores the value already there.
void WriteThenReadEveryByte(benchmark::State& state) {
    DumpPages pages = LargestPages();
    for (auto _ : state) {
        for (std::int32_t i = 0; i < LargestChip; ++i) {
            // The cast keeps the low eight bits, so the pattern repeats every 256 bytes: offset
            // 257 gets 1.
            WritePageByte(pages.ActivePage(), i, static_cast<std::uint8_t>(i));
        }
        unsigned sum = 0;
        for (std::int32_t i = 0; i < LargestChip; ++i) {
            sum += ReadPageByte(pages.ActivePage(), i).Value;
        }
        // Using the sum keeps the compiler from dropping the reads as dead code.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WriteThenReadEveryByte)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrin
