// The main window's own figures, offscreen: choosing the smallest chip and the largest, 256 KiB
// (three pages of 32768 lines built behind the progress window and shown again; goal at most
// 250 ms), and the resident memory afterwards; one paint of its page (goal at most 2 ms) and a
// byte stored into it (goal at most 100 ns); a Read Chip against the simulator beside the engine's
// own read on the same simulator, and how often the event loop runs (and so how late a paint or
// expose event is handled) meanwhile.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "DumpPageView.h"
#include "FakePrompts.h"
#include "LinkJobs.h"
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

constexpr std::string_view LargestChipName = "AT24CM02";

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void SelectLargestChip(benchmark::State& state) {
    test::FakePrompts prompts;
    TForm1 form(prompts);
    form.show();
    const CatalogueLine& largest = *FindChip(LargestChipName);
    for (auto _ : state) {
        form.SelectChip(largest);
    }
    QApplication::processEvents();
    state.counters["resident_MiB"] = static_cast<double>(ResidentKiB()) / 1024.0;
}
BENCHMARK(SelectLargestChip)->Unit(benchmark::kMillisecond);

// Choosing the smallest chip, 256 bytes: what is left is the progress window's own cost.
void SelectSmallestChip(benchmark::State& state) {
    test::FakePrompts prompts;
    TForm1 form(prompts);
    form.show();
    const CatalogueLine& smallest = *FindChip("AT24C02");
    for (auto _ : state) {
        form.SelectChip(smallest);
    }
}
BENCHMARK(SelectSmallestChip)->Unit(benchmark::kMillisecond);

// The shown window with the 256 KiB chip chosen.
struct LargestChipWindow {
    LargestChipWindow() {
        form.show();
        form.SelectChip(*FindChip(LargestChipName));
    }
    test::FakePrompts prompts;
    TForm1 form{prompts};
};

// One paint of the visible page, every cell holding a byte: what each run of the event loop
// costs during a transfer while the page is shown.
void PaintVisiblePage(benchmark::State& state) {
    LargestChipWindow window;
    TForm1& form = window.form;
    PageText& page = form.Pages.ActivePage();
    for (std::int32_t i = 0; i < 4096; ++i) {
        WritePageByte(page, i, static_cast<std::uint8_t>(i * 7));
    }
    DumpPageView& view = *form.RichEdits[0];
    for (auto _ : state) {
        view.viewport()->repaint();
    }
}
BENCHMARK(PaintVisiblePage)->Unit(benchmark::kMicrosecond);

// Bytes written one by one into the shown page, as a read stores them, without the event loop
// running: what the page and its view cost per byte beside the exchange itself.
void StoreBytesInShownPage(benchmark::State& state) {
    LargestChipWindow window;
    TForm1& form = window.form;
    QApplication::processEvents();
    PageText& page = form.Pages.ActivePage();
    std::int32_t i = 0;
    for (auto _ : state) {
        WritePageByte(page, i, static_cast<std::uint8_t>(i * 7));
        i = (i + 1) % FindChip(LargestChipName)->Chip.ChipSize;
    }
}
BENCHMARK(StoreBytesInShownPage)->Unit(benchmark::kNanosecond);

// Read Chip of the window's chip in the shown window, line timing off, and the engine alone
// reading the same chip on the same simulator with the same (automatic) read-ahead (what
// kestrin-cli runs), three times each. A timer due every 5 ms updates the visible page; the gaps
// between its runs are how long a paint event may wait during the transfer.
void WindowReadBesideEngineRead(benchmark::State& state) {
    const ChipParams chip = FindChip(LargestChipName)->Chip;
    sim::PtySimulator sim(chip, {});
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    LargestChipWindow window;
    TForm1& form = window.form;
    const test::FakePrompts& prompts = window.prompts;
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
    // Window and engine take turns, so that a change in the machine's load between them
    // weighs on both; the medians of the turns are compared.
    constexpr int Turns = 3;
    std::vector<double> windowSeconds;
    std::vector<double> engineSeconds;
    for (auto _ : state) {
        for (int turn = 0; turn < Turns; ++turn) {
            ticker.start();
            QElapsedTimer windowRead;
            windowRead.start();
            form.Button1->click();
            windowSeconds.push_back(static_cast<double>(windowRead.nsecsElapsed()) * 1e-9);
            ticker.stop();
            sinceLast.invalidate();
            DumpPages pages;
            BuildBlankPages(pages, chip.ChipSize, {});
            QElapsedTimer engine;
            engine.start();
            const TransferResult result =
                testing::RunLinkJob(*form.Link, form.CurrentChip, pages.ActivePage(),
                                    JobOf(JobKind::Read), AutomaticReadAhead)
                    .Result;
            engineSeconds.push_back(static_cast<double>(engine.nsecsElapsed()) * 1e-9);
            if (result != TransferResult::Done || prompts.Messages.empty() ||
                prompts.Messages.back().Caption != QStringLiteral("OK")) {
                state.SkipWithError("read failed");
                return;
            }
        }
        const double windowMedian = Median(windowSeconds);
        const double engineMedian = Median(engineSeconds);
        state.counters["window_s"] = windowMedian;
        state.counters["engine_s"] = engineMedian;
        state.counters["ratio_target_1.05"] = windowMedian / engineMedian;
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
