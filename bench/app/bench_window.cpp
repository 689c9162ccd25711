// The main window's own figures, offscreen: choosing the 64 KiB chip (three pages of 8192 lines
// built behind the progress window and shown again), and the resident memory afterwards.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "FakePrompts.h"
#include "Unit1.h"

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
