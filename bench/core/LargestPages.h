// What the page benchmarks measure on: the largest chip, and three blank pages of its size.
#pragma once

#include <cstdint>

#include "dump/DumpPages.h"

namespace kestrin::bench {

inline constexpr std::int32_t LargestChip = 262144; // 256 KiB, 32768 lines a page

inline DumpPages LargestPages() {
    DumpPages pages;
    BuildBlankPages(pages, LargestChip, {});
    return pages;
}

} // namespace kestrin::bench
