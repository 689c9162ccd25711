// Open and the settings file where they could freeze the window or lose a word: warnings on what
// an opened file held, files that are not regular, a settings lock that is never free and a
// settings file that links to something else than a regular file.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "Messages.h"
#include "PageImages.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;

// Long enough for any slow machine; only a hang lasts that long.
constexpr auto GuardTime = 20s;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

void WriteBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Runs undo on a thread of its own unless the test body ends within GuardTime, so that a body
// that hangs is freed (and the test fails on Fired) instead of hanging the test run.
class HangGuard {
public:
    explicit HangGuard(std::function<void()> undo)
        : thread_([this, undo = std::move(undo)] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, GuardTime, [this] { return finished_; })) {
                  Fired = true;
                  undo();
              }
          }) {}
    ~HangGuard() { Finish(); }
    void Finish() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    std::atomic<bool> Fired = false;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

class OpenAndSettingsTrouble : public AppFixture {
protected:
    void TearDown() override {
        AppFixture::TearDown();
        // The settings folder is shared by all the tests of the run.
        std::error_code ignored;
        std::filesystem::remove_all((SettingsFile() + QStringLiteral(".lock")).toStdString(),
                                    ignored);
        if (std::filesystem::is_symlink(SettingsFile().toStdString(), ignored)) {
            std::filesystem::remove(SettingsFile().toStdString(), ignored);
        }
    }
    TForm1& Start() {
        WriteBothPictures();
        TForm1& f = StartForm();
        f.show();
        return f;
    }
    void Open(const QString& path) {
        prompts.OpenAnswers.push_back({path, 0});
        form->Open1->trigger();
    }
    std::vector<QString> Texts(const QString& caption) const {
        std::vector<QString> texts;
        for (const FakePrompts::Shown& shown : prompts.Messages) {
            if (shown.Caption == caption) {
                texts.push_back(shown.Text);
            }
        }
        return texts;
    }
    static QString SettingsFile() {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kestrin/kestrin.conf");
    }
};

TEST_F(OpenAndSettingsTrouble, WarningsOnWhatAnOpenedFileHeld) {
    const QString badChecksum = Utf8(msg::HexBadChecksums);
    const QString outside = Utf8(msg::DataOutsideChip);
    const QString longer = Utf8(msg::FileLongerThanChip);
    const QString hexText = Utf8(msg::HexTextAsBinary);
    struct Case {
        const char* name;
        std::string contents;
        std::vector<QString> warnings;
        const char* firstPair; // of the page after the open
    };
    std::string twice; // 512 bytes, 0 to 1FF, in 16-byte records
    for (int a = 0; a < 0x200; a += 16) {
        char line[64];
        std::snprintf(line, sizeof line, ":10%04X00", a);
        twice += line;
        int sum = 0x10 + (a >> 8) + (a & 0xFF);
        for (int k = 0; k < 16; ++k) {
            std::snprintf(line, sizeof line, "%02X", (a + k) & 0xFF);
            twice += line;
            sum += (a + k) & 0xFF;
        }
        std::snprintf(line, sizeof line, "%02X\r\n", (256 - sum % 256) % 256);
        twice += line;
    }
    twice += ":00000001FF\r\n";
    const Case cases[] = {
        {"good.hex", ":0100000011EE\r\n:00000001FF\r\n", {}, "11"},
        {"checksums.hex",
         ":0100000011EE\r\n:0100010022DD\r\n:0100020033DA\r\n:0100030044FF\r\n:00000001FF\r\n",
         {badChecksum.arg(3).arg(2)},
         "11"},
        {"avr.hex",
         ":0100000011EE\r\n:02000004008179\r\n:0200000055AAFF\r\n:00000001FF\r\n",
         {outside.arg(2).arg(QStringLiteral("810000"))},
         "11"},
        {"both.hex",
         ":0100000011EF\r\n:0100FF0022DE\r\n:0101000022DC\r\n:00000001FF\r\n",
         {badChecksum.arg(1).arg(1), outside.arg(1).arg(QStringLiteral("0100"))},
         "11"},
        {"512.hex", twice, {outside.arg(256).arg(QStringLiteral("0100"))}, "00"},
        {"long.bin", std::string(300, '\x33'), {longer.arg(300).arg(256)}, "33"},
        {"short.bin", std::string(100, '\x44'), {}, "44"},
        // Intel HEX text under a name that makes it a raw binary image: the text is the page.
        {"image.eep", twice, {hexText}, "3A"},
        {"image.ihx", ":0100000011EE\n:00000001FF\n", {hexText}, "3A"},
        {"spoilt.eep", ":0100000011EF\r\n:00000001FF\r\n", {}, "3A"},
        {"garbage.eep", ":0100000011EE\r\n:00000001FF\r\nmore\r\n", {}, "3A"},
        {"upper.HEX", ":0100000011EE\r\n:00000001FF\r\n", {}, "11"},
    };
    // Addresses are written as in every other message: hex digits, no prefix.
    ASSERT_TRUE(outside.arg(1).arg(QStringLiteral("0100")).endsWith(QStringLiteral(" 0100")));
    TForm1& f = Start();
    for (const Case& c : cases) {
        f.SelectChip(*FindChip("AT24C02"));
        prompts.Messages.clear();
        const QString path = Path(QString::fromLatin1(c.name));
        WriteBytes(path, c.contents);
        Open(path);
        EXPECT_EQ(Texts(QStringLiteral("Warning")), c.warnings) << c.name;
        EXPECT_EQ(prompts.Messages.size(), c.warnings.size()) << c.name;
        EXPECT_EQ(f.CurrentFileName(), path.toStdString()) << c.name;
        EXPECT_EQ(testing::PairOf(f.Pages.Page(0), 0), c.firstPair) << c.name;
        EXPECT_EQ(f.LBar, nullptr) << c.name; // the warnings come after the progress window
    }
}

TEST_F(OpenAndSettingsTrouble, OpenTakesRegularFilesOnlyAndNeverWaits) {
    TForm1& f = Start();
    const QString fifo = Path(QStringLiteral("silent.bin"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString fifoHex = Path(QStringLiteral("silent.hex"));
    ASSERT_EQ(::mkfifo(fifoHex.toLocal8Bit().constData(), 0600), 0);
    const QString folder = Path(QStringLiteral("folder.bin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString path;
        const char* what;
    };
    const Case cases[] = {
        {fifo, msg::FileIsFifo},
        {fifoHex, msg::FileIsFifo},
        {QStringLiteral("/dev/zero"), msg::FileIsDevice},
        {folder, msg::FileIsFolder},
    };
    WritePageByte(f.Pages.ActivePage(), 0, 0x42);
    const std::string before = f.Pages.Page(0).Text();
    for (const Case& c : cases) {
        prompts.Messages.clear();
        // A writer that comes and goes frees a reader stuck on a FIFO.
        HangGuard guard([&c] { std::ofstream(c.path.toStdString()) << ""; });
        Open(c.path);
        guard.Finish();
        EXPECT_FALSE(guard.Fired) << c.path.toStdString();
        ASSERT_EQ(prompts.Messages.size(), 1u) << c.path.toStdString();
        EXPECT_EQ(prompts.Messages[0].Text,
                  Utf8(msg::FileNotRegular).arg(Utf8(c.what)) + QLatin1Char('\n') + c.path);
        EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
        EXPECT_EQ(f.Pages.Page(0).Text(), before) << c.path.toStdString();
        EXPECT_TRUE(f.CurrentFileName().empty());
        EXPECT_EQ(f.LBar, nullptr);
    }
}

// A chip file that is a FIFO with a writer that never writes is refused at start, in the chip
// file's box, instead of keeping the window from ever showing.
TEST_F(OpenAndSettingsTrouble, ChipFileThatIsAFifoIsRefusedAtStart) {
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kestrin");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/chips.conf");
    ASSERT_EQ(::mkfifo(file.toLocal8Bit().constData(), 0600), 0);
    const int writer = ::open(file.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    {
        // The writer going ends a read stuck on the FIFO.
        HangGuard guard([writer] { ::close(writer); });
        Start();
        guard.Finish();
        EXPECT_FALSE(guard.Fired);
        if (!guard.Fired) {
            ::close(writer);
        }
    }
    QFile::remove(file);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              Utf8(msg::ChipFileNotRegular).arg(file, Utf8(msg::FileIsFifo)));
    EXPECT_EQ(prompts.Messages[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(form->UserKinds.Lines().empty());
}

TEST_F(OpenAndSettingsTrouble, LockThatIsNeverFreeGivesUpTheSettingsOnce) {
    const QString lock = SettingsFile() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(lock));
    TForm1& f = Start();
    const QString image = Path(QStringLiteral("image.bin"));
    WriteBytes(image, "\x01");
    {
        HangGuard guard([&lock] { QDir(lock).removeRecursively(); });
        Open(image); // remembers the file among the recent ones
        Open(image);
        guard.Finish();
        EXPECT_FALSE(guard.Fired);
    }
    EXPECT_EQ(Texts(QStringLiteral("Warning")),
              std::vector<QString>{Utf8(msg::SettingsNotSaved) + QLatin1Char('\n') +
                                   SettingsFile() + QLatin1Char('\n') + Utf8(msg::SettingsLocked)});
    EXPECT_TRUE(form->Remembered.GaveUp());
    EXPECT_EQ(f.CurrentFileName(), image.toStdString()); // the program went on
    ASSERT_TRUE(QDir(lock).removeRecursively());
    // A new run writes again.
    form.reset();
    Settings().AddRecentFile(image);
    EXPECT_EQ(Settings().RecentFiles(), QStringList{image});
}

TEST_F(OpenAndSettingsTrouble, SettingsFileLinkedToAnythingButARegularFileIsNeverWritten) {
    const std::filesystem::path file = SettingsFile().toStdString();
    const std::filesystem::path fifo = Path(QStringLiteral("settings-fifo")).toStdString();
    const std::filesystem::path folder = Path(QStringLiteral("settings-folder")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    const QString image = Path(QStringLiteral("image.bin"));
    WriteBytes(image, "\x01");
    for (const std::filesystem::path& target : {fifo, folder}) {
        std::filesystem::remove(file);
        std::filesystem::create_symlink(target, file);
        prompts.Messages.clear();
        {
            // A writer or reader that comes and goes frees one stuck on the FIFO.
            HangGuard guard([&fifo] {
                const int fd = ::open(fifo.c_str(), O_RDWR);
                ::close(fd);
            });
            Start(); // reads the settings
            Open(image);
            Open(image);
            guard.Finish();
            EXPECT_FALSE(guard.Fired) << target;
        }
        EXPECT_EQ(Texts(QStringLiteral("Warning")),
                  std::vector<QString>{Utf8(msg::SettingsNotSaved) + QLatin1Char('\n') +
                                       SettingsFile() + QLatin1Char('\n') +
                                       Utf8(msg::SettingsNotRegular)})
            << target;
        EXPECT_TRUE(std::filesystem::is_symlink(file)) << target;
        EXPECT_EQ(std::filesystem::read_symlink(file), target);
        form.reset();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

} // namespace
} // namespace kestrin::test
