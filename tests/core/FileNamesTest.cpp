/*
 * Checks how a file name decides between Intel HEX and binary: NameSuffix takes the upper-cased
 * end of the name, KindForName maps it to a kind, and SaveNameForChoice also weighs the dialog's
 * filter entry and may append an extension.
 */
#include "files/FileNames.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(FileNames, NameSuffix) {
    struct Case {
        const char* name;
        const char* suffix;
    };
    // The suffix is the last three characters, dot or not, so "dumphex" counts as HEX and a
    // shorter name is taken whole. Characters are counted in UTF-8, with an invalid byte counting
    // as one. Only ASCII letters are raised; "айл" stays lower case.
    const Case cases[] = {
        {"image.hex", "HEX"},
        {"IMAGE.HEX", "HEX"},
        {"a.Hex", "HEX"},
        {"dumphex", "HEX"},
        {"a.bin", "BIN"},
        {"a.ihx", "IHX"},
        {"/tmp/x.eep", "EEP"},
        {"ab", "AB"},
        {"", ""},
        {"a.h-x", "H-X"},
        {"файл.hex", "HEX"},
        {"ф.яя", ".яя"},
        {"файл", "айл"},
        {"a.\xFF\xFE", ".\xFF\xFE"},
        {"z.TxT", "TXT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameSuffix(c.name), c.suffix) << c.name;
    }
}

TEST(FileNames, OpenAndSaveTakeTheSameKind) {
    struct Case {
        const char* name;
        FileKind kind;
    };
    // Only the suffix HEX selects Intel HEX, even for the bare name "hex"; other names, the empty
    // one included, are binary.
    const Case cases[] = {
        {"image.hex", FileKind::IntelHex}, {"IMAGE.HEX", FileKind::IntelHex},
        {"image.bin", FileKind::Binary},   {"IMAGE.BIN", FileKind::Binary},
        {"image.eep", FileKind::Binary},   {"image.ihx", FileKind::Binary},
        {"image.rom", FileKind::Binary},   {"hex", FileKind::IntelHex},
        {"-", FileKind::Binary},           {"", FileKind::Binary},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindForName(c.name), c.kind) << c.name;
    }
}

TEST(FileNames, SaveDialogExtensionRule) {
    struct Case {
        const char* chosen;
        int filterEntry;
        const char* fileName;
        FileKind kind;
        bool added;
    };
    // Entry 1 appends .bin and entry 2 .hex, but only to a name without an extension. A dot in a
    // folder or at the start of the name is none, so "/d.x/a" and ".a" get one. A BIN or HEX
    // suffix overrules the entry; "a.eep" follows it. Entry 3 appends nothing.
    const Case cases[] = {
        {"a.BIN", 1, "a.BIN", FileKind::Binary, false},
        {"a.bin", 1, "a.bin", FileKind::Binary, false},
        {"a.txt", 1, "a.txt", FileKind::Binary, false},
        {"a.hex", 1, "a.hex", FileKind::IntelHex, false},
        {"abin", 1, "abin", FileKind::Binary, false},
        {"/d.x/a", 1, "/d.x/a.bin", FileKind::Binary, true},
        {".a", 1, ".a.bin", FileKind::Binary, true},
        {"a.bin", 2, "a.bin", FileKind::Binary, false},
        {"a.HEX", 2, "a.HEX", FileKind::IntelHex, false},
        {"/d/a", 2, "/d/a.hex", FileKind::IntelHex, true},
        {"a.eep", 2, "a.eep", FileKind::IntelHex, false},
        {"a.eep", 3, "a.eep", FileKind::Binary, false},
        {"a", 3, "a", FileKind::Binary, false},
        {"a.hex", 3, "a.hex", FileKind::IntelHex, false},
    };
    for (const Case& c : cases) {
        const SaveName name = SaveNameForChoice(c.chosen, c.filterEntry);
        EXPECT_EQ(name.FileName, c.fileName) << c.chosen;
        EXPECT_EQ(name.Kind, c.kind) << c.chosen;
        EXPECT_EQ(name.ExtensionAdded, c.added) << c.chosen;
    }
}

} // namespace
} // namespace kestrin
