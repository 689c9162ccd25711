// kestrin-cli on what an opened file held besides the image: notes on wrong Intel HEX checksums,
// data past the chip and a binary file longer than the chip; write refuses a file with wrong
// checksums and one that puts nothing into the chip unless told to take them.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace kestrin::cli::testing {
namespace {

// One byte 11 at 0, then the end record.
constexpr std::string_view GoodHex = ":0100000011EE\r\n:00000001FF\r\n";
// Wrong checksums on lines 2 and 3.
constexpr std::string_view BadChecksumHex =
    ":0100000011EE\r\n:0100010022DD\r\n:0100020033DA\r\n:00000001FF\r\n";
constexpr std::string_view OnlyEndRecord = ":00000001FF\r\n";
// Two bytes for 0x810000 and up, as a toolchain puts a microcontroller's EEPROM section.
constexpr std::string_view OutsideOnlyHex = ":02000004008179\r\n:0200000055AAFF\r\n:00000001FF\r\n";

// 512 bytes, 0 to 1FF, in 16-byte records.
std::string Hex512() {
    std::string text;
    for (int a = 0; a < 0x200; a += 16) {
        char line[64];
        std::snprintf(line, sizeof line, ":10%04X00", a);
        text += line;
        int sum = 0x10 + (a >> 8) + (a & 0xFF);
        for (int k = 0; k < 16; ++k) {
            std::snprintf(line, sizeof line, "%02X", (a + k) & 0xFF);
            text += line;
            sum += (a + k) & 0xFF;
        }
        std::snprintf(line, sizeof line, "%02X\r\n", (256 - sum % 256) % 256);
        text += line;
    }
    return text + ":00000001FF\r\n";
}

// The program's own lines of standard error (notes and errors), without the summary that follows.
std::string NotesOf(const std::string& err) {
    std::string notes;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        const std::size_t next = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(start, 13, "kestrin-cli: ") == 0) {
            notes += err.substr(start, next - start);
        }
        start = next;
    }
    return notes;
}

TEST(CliFindings, ConvertNotesWhatTheFileHeld) {
    struct Case {
        std::string name;
        std::string contents;
        std::string notes; // after "kestrin-cli: note: <file>"
    };
    const Case cases[] = {
        {"good.hex", std::string(GoodHex), ""},
        {"checksums.hex", std::string(BadChecksumHex),
         ": 2 Intel HEX records have wrong checksums, the first on line 2; their data is taken "
         "as written\n"},
        {"outside.hex", std::string(OutsideOnlyHex),
         " holds 2 bytes for addresses past the AT24C02 256, the first at 0x810000; they are "
         "left out\n"},
        {"512.hex", Hex512(),
         " holds 256 bytes for addresses past the AT24C02 256, the first at 0x0100; they are "
         "left out\n"},
        {"long.bin", std::string(300, 'x'),
         " holds 300 bytes, the AT24C02 256; only the first 256 are used\n"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string in = folder.File(c.name);
        WriteFileBytes(in, c.contents);
        const ProgramRun run =
            RunProgram(folder, {"convert", "--chip", "AT24C02", in, folder.File("out.bin")});
        EXPECT_EQ(run.Status, 0) << c.name << run.Err;
        const std::string expected = c.notes.empty() ? "" : "kestrin-cli: note: " + in + c.notes;
        EXPECT_EQ(NotesOf(run.Err), expected) << c.name;
        const ProgramRun quiet =
            RunProgram(folder, {"convert", "-q", "--chip", "AT24C02", in, folder.File("out.bin")});
        EXPECT_EQ(quiet.Err, "") << c.name;
    }
}

TEST_F(CliFixture, WriteRefusesWrongChecksumsAndFilesThatPutNothingIntoTheChip) {
    StartSim("AT24C02", {}, std::vector<std::uint8_t>(256, 0x5A));
    const std::string old(256, '\x5A');
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> options;
        int status;
        std::string err;    // after "kestrin-cli: <file>"; the refusal, or the notes
        std::string memory; // the chip afterwards
    };
    std::string counting(256, '\0');
    for (int i = 0; i < 256; ++i) {
        counting[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    const std::string checksumsNote =
        ": 2 Intel HEX records have wrong checksums, the first on line 2; their data is taken as "
        "written\n";
    const Case cases[] = {
        {"checksums.hex",
         std::string(BadChecksumHex),
         {},
         4,
         ": 2 Intel HEX records have wrong checksums, the first on line 2 (--ignore-checksums "
         "writes the data as written)\n",
         old},
        {"end-only.hex",
         std::string(OnlyEndRecord),
         {},
         4,
         ": the image file holds no data for the AT24C02 (--allow-empty writes it: the chip "
         "becomes all FF)\n",
         old},
        {"outside.hex",
         std::string(OutsideOnlyHex),
         {},
         4,
         "note: {} holds 2 bytes for addresses past the AT24C02 256, the first at 0x810000; "
         "they are left out\nkestrin-cli: {}: the image file holds no data for the AT24C02 "
         "(--allow-empty writes it: the chip becomes all FF)\n",
         old},
        {"checksums.hex",
         std::string(BadChecksumHex),
         {"--ignore-checksums"},
         0,
         "note: {}" + checksumsNote,
         std::string("\x11\x22\x33", 3) + std::string(253, '\xFF')},
        {"outside.hex",
         std::string(OutsideOnlyHex),
         {"--allow-empty"},
         0,
         "note: {} holds 2 bytes for addresses past the AT24C02 256, the first at 0x810000; "
         "they are left out\n",
         std::string(256, '\xFF')},
        {"512.hex",
         Hex512(),
         {},
         0,
         "note: {} holds 256 bytes for addresses past the AT24C02 256, the first at 0x0100; "
         "they are left out\n",
         counting},
    };
    for (const Case& c : cases) {
        ReplaceMemory(std::vector<std::uint8_t>(256, 0x5A));
        const std::string in = File(c.name);
        WriteFileBytes(in, c.contents);
        std::vector<std::string> args = {"write", "--port", Port(), "--chip", "AT24C02"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(in);
        const ProgramRun run = RunProgram(folder, args);
        Settle();
        EXPECT_EQ(run.Status, c.status) << c.name << run.Err;
        std::string err = c.err;
        if (err.find("{}") == std::string::npos) {
            err = in + err;
        }
        // A note names the file after "note: ", a refusal after "kestrin-cli: ".
        for (std::size_t at = err.find("{}"); at != std::string::npos; at = err.find("{}", at)) {
            err.replace(at, 2, in);
        }
        EXPECT_EQ(NotesOf(run.Err), "kestrin-cli: " + err) << c.name;
        EXPECT_EQ(testing::Bytes(sim->Memory()), c.memory) << c.name;
    }
}

} // namespace
} // namespace kestrin::cli::testing
