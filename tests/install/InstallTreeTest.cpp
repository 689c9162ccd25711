// cmake --install into a temporary root (DESTDIR) puts every file where a desktop expects it,
// and the installed programs run from there.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Output {
    // The wait status as pclose gives it, not a bare exit code; 0 means a normal exit with code 0.
    // It stays -1 when the command could not be started.
    int Status = -1;
    std::string Text;
};

// Runs a shell command and takes its standard output.
Output Shell(const std::string& command) {
    Output out;
    // The deleter closes the pipe if an exception leaves the function early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return out;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        out.Text.append(buffer.data(), n);
    }
    // release() gives up the pointer first, so the deleter does not close the pipe a second time.
    // pclose waits for the command to end and returns its status.
    out.Status = ::pclose(pipe.release());
    return out;
}

// A file that cannot be opened gives an empty string, so callers see a failed comparison and not
// an exception.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG file's header chunk.
std::pair<unsigned, unsigned> PngSize(const fs::path& path) {
    const std::string bytes = ReadAll(path);
    // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then two numbers of 4. The size 0 by 0 matches no icon.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    const auto word = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // PNG numbers have their high byte first. The cast matters for a width of 128, stored
            // as 00 00 00 80: a signed char would widen 80 to FFFFFF80 and spoil the result.
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return v;
    };
    return {word(16), word(20)};
}

// Installs once for the whole suite, and the tests then share that tree and only read it or run
// programs from it. A failed install is recorded in the static fields, and SetUp turns it into a
// failure of each test.
class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test runs going on at the same time out of each other's trees; a
        // tree left by an earlier process with the same id is cleared next.
        root = fs::temp_directory_path() / ("kestrin-install-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // DESTDIR goes in front of the prefix, so files meant for /usr land in root/usr. Error
        // output joins the log that a failing test prints.
        const Output install =
            Shell("DESTDIR='" + root.string() +
                  "' '" CMAKE_PROGRAM "' --install '" KESTRIN_BINARY_DIR "' --prefix /usr 2>&1");
        installLog = install.Text;
        installed = install.Status == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override { ASSERT_TRUE(installed) << installLog; }

    static inline fs::path root;
    static inline bool installed = false;
    static inline std::string installLog;
    // Not static, unlike root: it is built anew with each test's fixture, after SetUpTestSuite has
    // set root.
    const fs::path usr = root / "usr";
};

TEST_F(InstallTree, EveryFileInItsPlace) {
    struct Case {
        const char* path;
        bool executable;
    };
    const Case cases[] = {
        {"bin/kestrin", true},
        {"bin/kestrin-cli", true},
        {"bin/tolvane-sim", true},
        {"share/kestrin/kestrin_1.jpg", false},
        {"share/kestrin/kestrin_2.jpg", false},
        {"share/kestrin/chips.conf", false},
        {"share/kestrin/kestrin_en.qm", false},
        {"share/applications/kestrin.desktop", false},
        {"share/icons/hicolor/48x48/apps/kestrin.png", false},
        {"share/icons/hicolor/128x128/apps/kestrin.png", false},
        {"share/icons/hicolor/scalable/apps/kestrin.svg", false},
        {"share/man/man1/kestrin.1.gz", false},
        {"share/man/man1/kestrin-cli.1.gz", false},
        {"share/man/man1/tolvane-sim.1.gz", false},
    };
    for (const Case& c : cases) {
        const fs::path path = usr / c.path;
        ASSERT_TRUE(fs::is_regular_file(path)) << c.path;
        // Compared both ways, so a data file with execute permission fails as a program without it
        // does.
        EXPECT_EQ(::access(path.c_str(), X_OK) == 0, c.executable) << c.path;
    }
    // The pictures and the chip file are the ones of the source tree, found by the programs
    // beside their bin/.
    for (const char* picture : {"kestrin_1.jpg", "kestrin_2.jpg", "chips.conf"}) {
        EXPECT_EQ(ReadAll(usr / "share/kestrin" / picture),
                  ReadAll(fs::path(KESTRIN_SOURCE_DIR) / "resources" / picture));
    }
}

TEST_F(InstallTree, DesktopEntryIconsAndManualPages) {
    const std::string entry = ReadAll(usr / "share/applications/kestrin.desktop");
    // The line breaks at both ends make a key match as a whole line: Exec=kestrin with arguments
    // after it would not pass. The header has none in front, as it may open the file.
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=kestrin\n",
                             "\nIcon=kestrin\n", "\nCategories=Development;Electronics;\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(PngSize(usr / "share/icons/hicolor/48x48/apps/kestrin.png"),
              std::make_pair(48u, 48u));
    EXPECT_EQ(PngSize(usr / "share/icons/hicolor/128x128/apps/kestrin.png"),
              std::make_pair(128u, 128u));
    // Searching backwards from position 0 can match at the very start alone, so nothing may come
    // before the svg tag.
    EXPECT_EQ(ReadAll(usr / "share/icons/hicolor/scalable/apps/kestrin.svg").rfind("<svg", 0), 0u);

    for (const char* page : {"kestrin", "kestrin-cli", "tolvane-sim"}) {
        const fs::path path = usr / "share/man/man1" / (std::string(page) + ".1.gz");
        const Output text = Shell("gzip -dc '" + path.string() + "'");
        EXPECT_EQ(text.Status, 0) << page;
        EXPECT_EQ(text.Text.rfind(".TH ", 0), 0u) << page;
        EXPECT_NE(text.Text.find(".SH NAME"), std::string::npos) << page;
    }
}

TEST_F(InstallTree, InstalledProgramsRun) {
    struct Case {
        const char* program;
        const char* arguments;
        const char* says;
    };
    // A leading line break ties the text to the start of a line, and the space after AT24CM02
    // keeps a longer name from matching.
    const Case cases[] = {
        {"bin/kestrin-cli", "--version", "kestrin-cli 2.0"},
        {"bin/kestrin-cli", "ports", "COM10\n"},
        // The kinds of the installed chip file, after the built-in ones.
        {"bin/kestrin-cli", "chips", "AT24CM02 "},
        {"bin/kestrin-cli", "chips", "\n24LC32A        4096 bytes"},
        {"bin/kestrin", "--version", "kestrin 2.0"},
        {"bin/kestrin", "--help", "--port"},
        {"bin/tolvane-sim", "--help", "--chip"},
    };
    for (const Case& c : cases) {
        const Output out = Shell("'" + (usr / c.program).string() + "' " + c.arguments + " 2>&1");
        EXPECT_EQ(out.Status, 0) << c.program << ' ' << c.arguments << ": " << out.Text;
        EXPECT_NE(out.Text.find(c.says), std::string::npos)
            << c.program << ' ' << c.arguments << ": " << out.Text;
    }
}

} // namespace
