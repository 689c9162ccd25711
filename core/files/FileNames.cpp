#include "files/FileNames.h"

namespace kestrin {

namespace {
constexpr std::size_t SuffixLength = 3;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

std::string NameSuffix(std::string_view fileName) {
    std::size_t start = fileName.size();
    for (std::size_t characters = 0; characters < SuffixLength && start > 0; ++characters) {
        // Step back over one UTF-8 sequence: its continuation bytes, then its lead byte.
        std::size_t p = start;
        while (p > 0 && start - p < 3 && IsContinuationByte(fileName[p - 1])) {
            --p;
        }
        if (p > 0 && !IsContinuationByte(fileName[p - 1]) &&
            static_cast<unsigned char>(fileName[p - 1]) >= 0xC0) {
            start = p - 1;
        } else {
            start -= 1; // an ASCII character, or a byte that is not part of a sequence
        }
    }
    std::string suffix(fileName.substr(start));
    for (char& c : suffix) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return suffix;
}

FileKind KindForName(std::string_view fileName) {
    return NameSuffix(fileName) == HexSuffix ? FileKind::IntelHex : FileKind::Binary;
}

SaveName SaveNameForChoice(std::string_view chosenPath, int filterEntry) {
    SaveName result{std::string(chosenPath), FileKind::Binary, false};
    const std::string suffix = NameSuffix(chosenPath);
    if (filterEntry == SaveFilterBinary) {
        if (suffix != BinSuffix) {
            result.FileName += BinExtension;
            result.ExtensionAdded = true;
        }
    } else {
        result.Kind = FileKind::IntelHex;
        if (suffix != HexSuffix) {
            result.FileName += HexExtension;
            result.ExtensionAdded = true;
        }
    }
    return result;
}

} // namespace kestrin
