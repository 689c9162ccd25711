// Decoding of the JPEG wiring pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

struct RgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb; // Width * Height * 3 bytes, row by row
};

// Decodes a JPEG file into 8-bit RGB. A missing, unreadable or corrupt file gives nothing;
// decoding errors never end the process.
std::optional<RgbImage> DecodeJpegFile(const std::string& path);

} // namespace kestrin
