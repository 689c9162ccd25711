// The main window's own figures, offscreen: choosing the 64 KiB chip (three pages of 8192 lines
// built behind the progress window and shown again), and the resident memory afterwards; a
// 64 KiB Read Chip against the simulator beside the engine's own read on the same simulator, and
// how often the event loop runs (and so how late a paint or expose event is handled) meanwhile.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "DumpPageView.h"
#include "FakePrompts.h"
#include "PtySimulator.h"
#include "Unit1.h"
#include "bridge/PosixSerialPort.h"

namespace kestrin {
namespace {

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(256, '\n');
    }
    return 0;
}

void SelectLargestChip(benchmark::State& state) {
    test::FakePrompts prompts;
    TForm1 form(prompts);
    form.show();
    const CatalogueLine& largest = *FindChip("AT24C512");
    for (auto _ : state) {
        form.SelectChip(largest);
    }
    QApplication::processEvents();
    state.counters["resident_MiB"] = static_cast<double>(ResidentKiB()) / 1024.0;
}
BENCHMARK(SelectLargestChip)->Unit(benchmark::kMillisecond);

// Read Chip of the AT24C512 in the shown window, line timing off, then the engine alone on the
// same simulator (what kestrin-cli runs). A timer due every 5 ms updates the visible page; the
// gaps between its runs are how long a paint event may wait during the transfer.
void WindowReadBesideEngineRead(benchmark::State& state) {
    const ChipParams chip = FindChip("AT24C512")->Chip;
    sim::PtySimulator sim(chip, {});
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    test::FakePrompts prompts;
    TForm1 form(prompts);
    form.show();
    form.SelectChip(*FindChip("AT24C512"));
    form.ComboBox1->setCurrentText(QString::fromStdString(sim.PortPath()));
    form.Button3->click();
    QElapsedTimer sinceLast;
    qint64 longestGap = 0;
    qint64 gaps = 0;
    qint64 gapTotal = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceLast.isValid()) {
            const qint64 gap = sinceLast.nsecsElapsed();
            longestGap = std::max(longestGap, gap);
            gapTotal += gap;
            ++gaps;
        }
        sinceLast.start();
        form.RichEdits[0]->viewport()->update();
    });
    for (auto _ : state) {
        ticker.start();
        QElapsedTimer window;
        window.start();
        form.Button1->click();
        const double windowSeconds = static_cast<double>(window.nsecsElapsed()) * 1e-9;
        ticker.stop();
        DumpPages pages;
        BuildBlankPages(pages, chip.ChipSize, {});
        QElapsedTimer engine;
        engine.start();
        form.Link->DiscardStaleInput();
        const TransferResult result = ReadChip(*form.Link, chip, pages.ActivePage(), {});
        const double engineSeconds = static_cast<double>(engine.nsecsElapsed()) * 1e-9;
        if (result != TransferResult::Done || prompts.Messages.empty() ||
            prompts.Messages.back().Caption != QStringLiteral("OK")) {
            state.SkipWithError("read failed");
            return;
        }
        state.counters["window_s"] = windowSeconds;
        state.counters["engine_s"] = engineSeconds;
        state.counters["ratio_target_1.05"] = windowSeconds / engineSeconds;
        state.counters["loop_gap_mean_ms"] =
            gaps > 0 ? static_cast<double>(gapTotal) / static_cast<double>(gaps) * 1e-6 : 0;
        state.counters["loop_gap_max_ms_target_200"] = static_cast<double>(longestGap) * 1e-6;
    }
}
BENCHMARK(WindowReadBesideEngineRead)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace kestrin

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
