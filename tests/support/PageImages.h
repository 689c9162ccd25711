// Images in and out of dump pages.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TestFiles.h"
#include "dump/DumpPages.h"

namespace kestrin::testing {

inline std::vector<std::uint8_t> AsBytes(std::string_view bytes) {
    return {bytes.begin(), bytes.end()};
}

inline std::vector<std::uint8_t> RandomImage(std::uint32_t seed, std::int32_t size) {
    return AsBytes(RandomBytes(static_cast<std::size_t>(size), seed));
}

// Three blank pages for a chip of chipSize bytes, tab 0 selected.
inline DumpPages BlankPages(std::int32_t chipSize, const std::function<void(int)>& progress = {}) {
    DumpPages pages;
    BuildBlankPages(pages, chipSize, progress);
    return pages;
}

// The pair of byte i of a page, read from the text without touching the selection.
inline std::string PairOf(const PageText& page, std::int32_t i) {
    return page.Text().substr(static_cast<std::size_t>(HexCellPos(i)), 2);
}

inline char CharOf(const PageText& page, std::int32_t i) {
    return page.Text()[static_cast<std::size_t>(CharCellPos(i))];
}

// The first size bytes of a page, from its pairs, without touching the selection.
inline std::vector<std::uint8_t> PageImage(const PageText& page, std::int32_t size) {
    std::vector<std::uint8_t> image;
    image.reserve(static_cast<std::size_t>(size));
    for (std::int32_t i = 0; i < size; ++i) {
        const std::string pair = PairOf(page, i);
        image.push_back(
            static_cast<std::uint8_t>(HexDigitValue(pair[0]) << 4 | HexDigitValue(pair[1])));
    }
    return image;
}

// Writes image into a page from byte 0, as a chip read does.
inline void FillPage(PageText& page, std::span<const std::uint8_t> image) {
    for (std::size_t i = 0; i < image.size(); ++i) {
        WritePageByte(page, static_cast<std::int32_t>(i), image[i]);
    }
}

} // namespace kestrin::testing
