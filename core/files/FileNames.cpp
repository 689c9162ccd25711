/*
 * Works out an image's kind from the text of its path, without touching the disk. The last three
 * characters, folded to upper case, steer the rest: a plain lookup compares them with one
 * constant. For a save choice a known suffix decides first, then the filter entry, and only then
 * may an extension be appended.
 */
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
        // A UTF-8 sequence has at most four bytes, so no more than three continuation bytes are
        // stepped over.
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

// No dot is needed: "dump.hex" and "dumphex" both end in "HEX" and give Intel HEX.
FileKind KindForName(std::string_view fileName) {
    return NameSuffix(fileName) == HexSuffix ? FileKind::IntelHex : FileKind::Binary;
}

bool HasExtension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    // Only the last part of the path is searched, so the dot in "v1.2/dump" does not count.
    // Neither does the one in ".hex" (position 0) or in "dump." (nothing after it).
    const std::size_t dot = name.find_last_of('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
}

SaveName SaveNameForChoice(std::string_view chosenPath, int filterEntry) {
    SaveName result{std::string(chosenPath), FileKind::Binary, false};
    const std::string suffix = NameSuffix(chosenPath);
    if (suffix == BinSuffix || suffix == HexSuffix) {
        result.Kind = KindForName(chosenPath);
        return result;
    }
    switch (filterEntry) {
    case SaveFilterBinary:
        result.Kind = FileKind::Binary;
        break;
    case SaveFilterHex:
        result.Kind = FileKind::IntelHex;
        break;
    default:
        result.Kind = KindForName(chosenPath);
        return result; // "All files" adds nothing
    }
    if (!HasExtension(chosenPath)) {
        result.FileName += result.Kind == FileKind::IntelHex ? HexExtension : BinExtension;
        result.ExtensionAdded = true;
    }
    return result;
}

} // namespace kestrin
