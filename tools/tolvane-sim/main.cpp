// tolvane-sim: the bridge simulator as a program. See SimHelpText() for its use.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "ImageFile.h"
#include "PtySimulator.h"
#include "SimCommandLine.h"
#include "files/FileIo.h"

namespace {

using namespace kestrin;
using namespace kestrin::sim;

constexpr long SignalPollNanoseconds = 100'000'000;

void Complain(const std::string& text) {
    std::cerr << "tolvane-sim: " << text << '\n';
}

// A link the simulator makes points at a pseudo-terminal, /dev/pts/N: one left behind by an
// earlier run (ended by SIGKILL) is replaced, any other link is someone else's.
bool PointsAtPseudoTerminal(const std::filesystem::path& link) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(link, error).string();
    constexpr std::string_view Folder = "/dev/pts/";
    if (error || !target.starts_with(Folder) || target.size() == Folder.size()) {
        return false;
    }
    return std::all_of(target.begin() + static_cast<long>(Folder.size()), target.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool MakeLink(const std::string& link, const std::string& target) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(link, error);
    if (std::filesystem::exists(status) || std::filesystem::is_symlink(status)) {
        if (!std::filesystem::is_symlink(status)) {
            Complain(link + " exists and is not a symbolic link: not replaced");
            return false;
        }
        if (!PointsAtPseudoTerminal(link)) {
            Complain(link + " is a symbolic link to " +
                     std::filesystem::read_symlink(link, error).string() +
                     ", not to a pseudo-terminal: not replaced");
            return false;
        }
        std::filesystem::remove(link, error);
    }
    std::filesystem::create_symlink(target, link, error);
    if (error) {
        Complain("cannot make the link " + link + ": " + error.message());
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedCommandLine parsed = ParseSimCommandLine(args);
    if (!parsed.Options) {
        Complain(parsed.Error);
        std::cerr << "Try: tolvane-sim --help\n";
        return 2;
    }
    const SimCommandLine& options = *parsed.Options;
    if (options.Help) {
        std::cout << SimHelpText();
        return 0;
    }
    for (const std::string& note : options.Notes) {
        Complain(note);
    }
    const ChipModelParams chip = options.Chip;

    // The image is checked before anything starts: a file that cannot be taken is not touched.
    std::optional<ImageFile> image;
    std::vector<std::uint8_t> contents;
    if (options.ImagePath) {
        OpenedImage opened = OpenImage(*options.ImagePath, chip.MemorySize, options.ResizeImage);
        if (!opened.File) {
            Complain(opened.Error);
            return 1;
        }
        if (!opened.Note.empty()) {
            Complain(opened.Note);
        }
        image = std::move(opened.File);
        contents = std::move(opened.Contents);
    }

    // A reader of standard output that went away must not end the program before it saves.
    std::signal(SIGPIPE, SIG_IGN);
    IgnoreFileSizeSignal();
    // Signals are taken by the main thread only, with sigtimedwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<std::ofstream> logFile;
    std::ostream* log = nullptr;
    if (options.LogPath) {
        if (*options.LogPath == "-") {
            log = &std::cerr;
        } else {
            logFile = std::make_unique<std::ofstream>(*options.LogPath, std::ios::app);
            if (!*logFile) {
                Complain("cannot write the log " + *options.LogPath);
                return 1;
            }
            log = logFile.get();
        }
    }

    SimSettings settings;
    settings.LineTiming = options.LineTiming;
    settings.WriteCycle = options.WriteCycle;
    settings.StrictWriteCycle = options.StrictWriteCycle;
    settings.UsbLatency = options.UsbLatency;
    settings.InputBufferSize = options.InputBufferSize;
    if (log != &std::cerr) { // a log on standard error has these lines already
        settings.Notices = [](std::string_view line) {
            std::cerr << "tolvane-sim: " << line << '\n';
        };
    }
    settings.FaultInjection = options.FaultInjection;
    if (log != nullptr) {
        settings.FrameLog = [log](std::string_view line) { *log << line << '\n' << std::flush; };
    }
    PtySimulator sim(chip, std::move(settings));
    sim.Load(contents);
    if (!sim.Start()) {
        Complain(sim.Error());
        return 1;
    }
    bool linked = false;
    if (options.LinkPath) {
        linked = MakeLink(*options.LinkPath, sim.PortPath());
        if (!linked) {
            sim.Stop();
            return 1;
        }
    }
    // Everything is in place once the path is out: a script may connect as soon as it reads it.
    std::cout << sim.PortPath() << std::endl;
    const std::string line = SimSettingsText(options);
    std::cerr << "tolvane-sim: " << options.ChipName << " on " << sim.PortPath()
              << (linked ? " (also " + *options.LinkPath + ")" : std::string())
              << (line.empty() ? std::string() : "; " + line)
              << ". Type this port into Kestrin and press Connect; Ctrl+C ends.\n";

    const timespec poll{.tv_sec = 0, .tv_nsec = SignalPollNanoseconds};
    while (!sim.Finished()) {
        if (sigtimedwait(&signals, nullptr, &poll) >= 0) {
            break;
        }
    }
    if (sim.Finished()) {
        std::cerr << "tolvane-sim: line dropped as asked (--hang-up-after)\n";
    }
    sim.Stop();
    if (options.StrictWriteCycle) {
        std::cerr << "tolvane-sim: " << sim.IgnoredAccesses()
                  << " bus accesses lost during the write cycle\n";
    }
    // The link goes only while it still points at this run's terminal.
    std::error_code error;
    if (linked && std::filesystem::read_symlink(*options.LinkPath, error) == sim.PortPath()) {
        std::filesystem::remove(*options.LinkPath, error);
    }
    if (image) {
        const SavedImage saved = SaveImage(*image, sim.Memory());
        if (!saved.Ok) {
            Complain(saved.Error);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Nothing may end the program before it has saved the chip's contents, nor leave it with
    // an uncaught exception.
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        Complain(std::string("unexpected failure: ") + error.what());
    } catch (...) {
        Complain("unexpected failure");
    }
    return 1;
}
