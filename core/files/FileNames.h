// The rules that pick the kind of an image file from its name, and the extension rule of the
// save dialog.
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

enum class FileKind { Binary, IntelHex };

inline constexpr std::string_view HexSuffix = "HEX";
inline constexpr std::string_view BinSuffix = "BIN";
inline constexpr std::string_view HexExtension = ".hex";
inline constexpr std::string_view BinExtension = ".bin";

// Filter entries of the save dialog, counted from 1: "*.bin", "*.hex", then "All files".
inline constexpr int SaveFilterBinary = 1;
inline constexpr int SaveFilterHex = 2;

// The last three characters of a file name (the whole name when shorter), with the ASCII
// letters a-z turned into A-Z. Characters are UTF-8 sequences; a byte that is not valid UTF-8
// counts as one character.
std::string NameSuffix(std::string_view fileName);

// The kind of an image file by its name, for Open and for Save alike: Intel HEX text only for
// names whose suffix is "HEX", raw binary for all others.
FileKind KindForName(std::string_view fileName);

struct SaveName {
    std::string FileName; // the name to write
    FileKind Kind = FileKind::Binary;
    bool ExtensionAdded = false; // FileName is the chosen name with ".bin" or ".hex" appended
};

// Whether the last part of a path has an extension: a dot after its first character, with
// something after the dot.
bool HasExtension(std::string_view fileName);

// What a name chosen in the save dialog with the given filter entry becomes. A name whose suffix
// is "BIN" or "HEX" stays as typed, in the kind its suffix gives. Otherwise the "*.bin" entry
// gives a binary file and the "*.hex" entry Intel HEX, appending ".bin" or ".hex" only to a name
// without an extension (a typed extension wins); "All files" keeps the name as typed, binary.
SaveName SaveNameForChoice(std::string_view chosenPath, int filterEntry);

} // namespace kestrin
