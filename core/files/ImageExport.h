// Saving the page as a raw binary image or as Intel HEX text.
//
// Both writers read byte i of the image back from the hex cell of address i of the page
// (the character cells are not read), setting the progress to i * 100 / chipSize for every i
// that is a multiple of 16, and put the result in place of the file with ReplaceFile: on any
// failure the old file stays as it was. The page is not changed: its text, caret and selection
// stay as they were.
#pragma once

#include <cstdint>
#include <string>

#include "dump/DumpPages.h"
#include "files/FileStatus.h"
#include "files/ImageImport.h"

namespace kestrin {

// The image as exactly chipSize bytes. A pair that does not hold two hexadecimal digits (only
// possible after the page layout was broken by other means) counts its non-digits as 0.
std::string BinaryImageBytes(const PageText& page, std::int32_t chipSize,
                             const FileProgress& progress);

// The image as Intel HEX text: chipSize / 16 data records of 16 bytes with 16-bit addresses,
// each ended by CR LF; beyond 64 KiB, an extended linear address record (type 04) before the
// first data record of each further 64 KiB; then the end record ":00000001FF" with no line break.
// The data pairs are copied as the page holds them, lowercase digits included; the address and
// checksum digits are uppercase. A pair that does not hold two hexadecimal digits is written as the
// uppercase digits of the value it reads as, so that the file stays well formed.
std::string HexImageText(const PageText& page, std::int32_t chipSize, const FileProgress& progress);

// The bytes from First up to (not including) End of an image: a range saved alone.
struct ImageSpan {
    std::int32_t First = 0;
    std::int32_t End = 0;
};

// The span's bytes alone, as BinaryImageBytes gives the whole image.
std::string BinaryRangeBytes(const PageText& page, ImageSpan span);

// The span's bytes as Intel HEX text at their own addresses: records of up to 16 bytes that
// end at 16-byte boundaries, an extended linear address record before the first data record
// of each 64 KiB beyond the first, then the end record, as HexImageText writes them.
std::string HexRangeText(const PageText& page, ImageSpan span);

FileStatus WriteBinaryImage(const PageText& page, std::int32_t chipSize,
                            const std::string& fileName, const FileProgress& progress);

FileStatus WriteHexImage(const PageText& page, std::int32_t chipSize, const std::string& fileName,
                         const FileProgress& progress);

} // namespace kestrin
