// Start-up: the application, the main window, the event loop.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "QtPrompts.h"
#include "Unit1.h"
#include "Unit3.h"
#include "files/FileIo.h"

namespace {

// Qt ends the process with a plugin error when no display can be reached; say it plainly.
bool DisplayReachable() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[]) {
    if (!DisplayReachable()) {
        std::fputs("Kestrin needs a display; without one, start it under a virtual display: "
                   "xvfb-run -a scripts/run.sh\n",
                   stderr);
        return 1;
    }
    kestrin::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    try {
        kestrin::QtPrompts prompts;
        kestrin::TForm1 form(prompts);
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
    return 0;
}
