// Images in and out of dump pages, for the transfer tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "dump/DumpPages.h"

namespace kestrin::testing {

inline std::vector<std::uint8_t> RandomImage(std::uint32_t seed, std::int32_t size) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    for (std::uint8_t& b : image) {
        b = static_cast<std::uint8_t>(byte(random));
    }
    return image;
}

// Three blank pages for a chip of chipSize bytes, tab 0 selected.
inline DumpPages BlankPages(std::int32_t chipSize) {
    DumpPages pages;
    BuildBlankPages(pages, chipSize, {});
    return pages;
}

// Writes image into the page of tab; the selected tab stays as it was.
inline void FillPage(DumpPages& pages, int tab, const std::vector<std::uint8_t>& image) {
    const int selected = pages.TabIndex();
    pages.SetTabIndex(tab);
    for (std::size_t i = 0; i < image.size(); ++i) {
        WritePageByte(pages.ActivePage(), static_cast<std::int32_t>(i), image[i]);
    }
    pages.SetTabIndex(selected);
}

// The image held by the page of tab.
inline std::vector<std::uint8_t> PageImage(DumpPages& pages, int tab, std::int32_t size) {
    const int selected = pages.TabIndex();
    pages.SetTabIndex(tab);
    std::vector<std::uint8_t> image;
    for (std::int32_t i = 0; i < size; ++i) {
        image.push_back(ReadPageByte(pages.ActivePage(), i).Value);
    }
    pages.SetTabIndex(selected);
    return image;
}

} // namespace kestrin::testing
