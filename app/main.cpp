// Start-up: the command line, the application, the main window, the event loop.
#include <QApplication>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Language.h"
#include "Pictures.h"
#include "QtPrompts.h"
#include "Settings.h"
#include "StartOptions.h"
#include "Unit1.h"
#include "Unit3.h"
#include "files/FileIo.h"

namespace {

constexpr int FatalErrorStatus = 1;

// Qt ends the process with a plugin error when no display can be reached; say it plainly.
bool DisplayReachable() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

constexpr int UsageErrorStatus = 2;

} // namespace

int main(int argc, char* argv[]) {
    // --help and --version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const kestrin::ParsedStart start = kestrin::ParseStartOptions(arguments);
    switch (start.Result) {
    case kestrin::StartParse::Exit:
        std::fputs(qPrintable(start.Text), stdout);
        return 0;
    case kestrin::StartParse::Error:
        std::fprintf(stderr, "%s\n", qPrintable(start.Text));
        return UsageErrorStatus;
    case kestrin::StartParse::Run:
        break;
    }
    if (!DisplayReachable()) {
        std::fputs("Kestrin needs a display; without one, start it under a virtual display: "
                   "xvfb-run -a scripts/run.sh\n",
                   stderr);
        return 1;
    }
    kestrin::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    if (start.Options.ResetSettings) {
        kestrin::Settings().Clear();
    }
    // Before any window is built: every text is translated as it is shown.
    QTranslator translator;
    const kestrin::Language language = kestrin::LanguageFor(
        kestrin::Settings().Language(), QProcessEnvironment::systemEnvironment());
    if (!kestrin::InstallLanguage(translator, language, kestrin::ProgramDataFolders())) {
        std::fprintf(stderr, "The English catalogue %s was not found; the texts stay Russian\n",
                     kestrin::EnglishCatalogue);
    }
    try {
        kestrin::QtPrompts prompts;
        // The window starts with the chip of --chip: only its pages are built.
        kestrin::TForm1 form(prompts, start.Options.Chip);
        if (const QString warning = kestrin::ApplyStartOptions(form, start.Options);
            !warning.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(warning));
        }
        kestrin::TAboutBox aboutBox; // hidden until Help, About
        form.AboutBox = &aboutBox;
        form.show();
        return app.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Error"),
                              QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Error"), QString());
    }
    return FatalErrorStatus; // the run ended on an error nobody handled
}
