#include "files/ImageExport.h"

#include "files/FileIo.h"
#include "files/IntelHex.h"

namespace kestrin {

namespace {

constexpr std::int32_t ProgressStride = 16;

void ReportProgress(const FileProgress& progress, std::int32_t i, std::int32_t chipSize) {
    if (progress && i % ProgressStride == 0) {
        progress(static_cast<int>(static_cast<std::int64_t>(i) * 100 / chipSize));
    }
}

void AppendPair(std::string& text, std::uint8_t value) {
    const std::array<char, 2> pair = HexPair(value);
    text.append(pair.data(), pair.size());
}

// The extended linear address record that makes the following data addresses start at
// base x 64 KiB.
void AppendLinearBase(std::string& text, std::int32_t base) {
    const auto high = static_cast<std::uint8_t>(base >> 8);
    const auto low = static_cast<std::uint8_t>(base & 0xFF);
    const unsigned sum = HexAddressValueLength / 2 +
                         static_cast<unsigned>(HexRecordType::ExtendedLinearAddress) + high + low;
    text.push_back(HexStartCode);
    AppendPair(text, static_cast<std::uint8_t>(HexAddressValueLength / 2));
    AppendPair(text, 0);
    AppendPair(text, 0);
    AppendPair(text, static_cast<std::uint8_t>(HexRecordType::ExtendedLinearAddress));
    AppendPair(text, high);
    AppendPair(text, low);
    AppendPair(text, static_cast<std::uint8_t>((256 - sum % 256) % 256));
    text.append(HexLineEnd);
}

} // namespace

std::string BinaryImageBytes(PageText& page, std::int32_t chipSize, const FileProgress& progress) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(chipSize));
    for (std::int32_t i = 0; i < chipSize; ++i) {
        bytes.push_back(static_cast<char>(ReadPageByte(page, i).Value));
        ReportProgress(progress, i, chipSize);
    }
    return bytes;
}

std::string HexImageText(PageText& page, std::int32_t chipSize, const FileProgress& progress) {
    std::string text;
    text.reserve(HexImageLength(chipSize));
    unsigned sum = 0;
    for (std::int32_t j = 0; j < chipSize; ++j) {
        if (j > 0 && j % HexLinearSpan == 0) {
            AppendLinearBase(text, j / HexLinearSpan);
        }
        if (j % HexRecordBytes == 0) {
            const auto high = static_cast<std::uint8_t>(j / 256 % 256);
            const auto low = static_cast<std::uint8_t>(j % 256);
            text.push_back(HexStartCode);
            AppendPair(text, static_cast<std::uint8_t>(HexRecordBytes));
            AppendPair(text, high);
            AppendPair(text, low);
            AppendPair(text, static_cast<std::uint8_t>(HexRecordType::Data));
            sum = HexRecordBytes + high + low;
        }
        const PageByte cell = ReadPageByte(page, j);
        if (cell.Valid) {
            text.append(cell.Pair.data(), cell.Pair.size());
        } else {
            AppendPair(text, cell.Value);
        }
        sum += cell.Value;
        if ((j + 1) % HexRecordBytes == 0) {
            AppendPair(text, static_cast<std::uint8_t>((256 - sum % 256) % 256));
            text.append(HexLineEnd);
        }
        ReportProgress(progress, j, chipSize);
    }
    text.append(HexEndRecord);
    return text;
}

FileStatus WriteBinaryImage(PageText& page, std::int32_t chipSize, const std::string& fileName,
                            const FileProgress& progress) {
    return ReplaceFile(fileName, BinaryImageBytes(page, chipSize, progress));
}

FileStatus WriteHexImage(PageText& page, std::int32_t chipSize, const std::string& fileName,
                         const FileProgress& progress) {
    return ReplaceFile(fileName, HexImageText(page, chipSize, progress));
}

} // namespace kestrin
