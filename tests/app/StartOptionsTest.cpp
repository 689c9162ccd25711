// The window program's command line: --port, --chip, --reset-settings.
#include <QApplication>
#include <QLineEdit>

#include "AppFixture.h"
#include "StartOptions.h"
#include "Unit2.h"

namespace kestrin::test {
namespace {

// Checks the command line in two stages. ParseStartOptions turns the arguments into a result, the
// options and a text, without needing a window; ApplyStartOptions then sets port and chip on an
// existing form and returns a warning, empty when all went well. The parse cases run from a table,
// and the window test applies one good set of options and then an unknown chip to the same form.
TEST(StartOptions, Parse) {
    struct Case {
        QStringList args;
        StartParse result;
        std::optional<QString> port;
        std::optional<QString> chip;
        bool reset;
    };
    // Both spellings of a value are covered, "--port X" and "--port=X". The chip name is passed on
    // as typed, in lower case here, since parsing does not look it up.
    const Case cases[] = {
        {{}, StartParse::Run, std::nullopt, std::nullopt, false},
        {{"--port", "/dev/ttyUSB0"}, StartParse::Run, "/dev/ttyUSB0", std::nullopt, false},
        {{"--port=COM3", "--chip", "at24c512"}, StartParse::Run, "COM3", "at24c512", false},
        {{"--reset-settings"}, StartParse::Run, std::nullopt, std::nullopt, true},
        {{"--help"}, StartParse::Exit, std::nullopt, std::nullopt, false},
        {{"--version"}, StartParse::Exit, std::nullopt, std::nullopt, false},
        {{"--port"}, StartParse::Error, std::nullopt, std::nullopt, false},
        {{"--colour"}, StartParse::Error, std::nullopt, std::nullopt, false},
        {{"image.bin"}, StartParse::Error, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // The program name goes first, as in a real argument list.
        const ParsedStart parsed = ParseStartOptions(QStringList{"kestrin"} + c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.Result, c.result) << what;
        EXPECT_EQ(parsed.Options.Port, c.port) << what;
        EXPECT_EQ(parsed.Options.Chip, c.chip) << what;
        EXPECT_EQ(parsed.Options.ResetSettings, c.reset) << what;
        // A text comes back exactly when the program is not to run: for help, version and errors.
        EXPECT_EQ(parsed.Text.isEmpty(), c.result == StartParse::Run) << what;
    }
    const QString help = ParseStartOptions({"kestrin", "--help"}).Text;
    EXPECT_TRUE(help.startsWith("Usage: kestrin [options]")) << help.toStdString();
    EXPECT_TRUE(help.contains("--reset-settings"));
}

using StartWindow = AppFixture;

TEST_F(StartWindow, PortAndChipFromTheCommandLine) {
    WriteBothPictures();
    StartOptions options;
    options.Port = QStringLiteral("/tmp/tolvane");
    options.Chip = QStringLiteral("24e16/25E16");
    form = std::make_unique<TForm1>(prompts, options.Chip);
    EXPECT_EQ(ApplyStartOptions(*form, options), QString());
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("/tmp/tolvane"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("24E16/25E16"));
    EXPECT_EQ(form->CurrentChip.ChipSize, 2048);

    StartOptions unknown;
    unknown.Chip = QStringLiteral("AT24C03");
    form.reset();
    form = std::make_unique<TForm1>(prompts, unknown.Chip);
    const QString warning = ApplyStartOptions(*form, unknown);
    EXPECT_TRUE(warning.contains("AT24C03") && warning.contains("24E16/25E16"))
        << warning.toStdString();
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("24E16/25E16"))
        << "an unknown chip leaves the remembered one";
    EXPECT_TRUE(prompts.Messages.empty());
}

// Counts the progress windows shown: one for each chip whose pages are built.
class PageBuildCount : public QObject {
public:
    PageBuildCount() { qApp->installEventFilter(this); }
    ~PageBuildCount() override { qApp->removeEventFilter(this); }

    int Builds = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<TLBar*>(watched) != nullptr) {
            ++Builds;
        }
        return false;
    }
};

TEST_F(StartWindow, ChipFromTheCommandLineIsTheOnlyOneBuilt) {
    WriteBothPictures();
    struct Case {
        std::optional<QString> chip;
        const char* shown;
        int builds;
    };
    const Case cases[] = {
        {QStringLiteral("24e16/25E16"), "24E16/25E16", 1},
        {QStringLiteral("AT24C512"), "AT24C512", 1}, // the remembered chip itself
        {QStringLiteral("AT24C03"), "AT24C512", 1},  // unknown: the remembered one
        {std::nullopt, "AT24C512", 1},
    };
    for (const Case& c : cases) {
        const std::string what = c.chip ? c.chip->toStdString() : "none";
        // The --chip of the run before is remembered: start each case from AT24C512.
        StartForm().SelectChip(*FindChip("AT24C512"));
        form.reset();
        PageBuildCount count;
        form = std::make_unique<TForm1>(prompts, c.chip);
        StartOptions options;
        options.Chip = c.chip;
        const QString warning = ApplyStartOptions(*form, options);
        EXPECT_EQ(warning.isEmpty(), c.chip != QStringLiteral("AT24C03")) << what;
        EXPECT_EQ(form->Edit1->text(), QString::fromLatin1(c.shown)) << what;
        EXPECT_EQ(count.Builds, c.builds) << what;
        form.reset();
    }
    EXPECT_TRUE(prompts.Messages.empty());
}

} // namespace
} // namespace kestrin::test
