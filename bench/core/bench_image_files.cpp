// Open and save of a 64 KiB image on the page model, raw binary and Intel HEX, with real files
// in a temporary folder (saving includes the flush to the disk). Target: under 20 ms each.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "dump/DumpPages.h"
#include "files/ImageExport.h"
#include "files/ImageImport.h"
#include "files/LineStore.h"

namespace {

using namespace kestrin;

constexpr std::int32_t ChipSize = 65536;

// A temporary folder with a random 64 KiB image saved both ways, and pages that hold it.
struct Fixture {
    // The order matters: the pages are built and filled before they are saved, and both saves need
    // the folder. Any failure aborts, since no benchmark could run without these files.
    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrin-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        Folder = pattern;
        BuildBlankPages(Pages, ChipSize, {});
        // The fixed seed gives the same image on every run; each cast keeps the low 8 bits of a
        // generator value.
        std::mt19937 rng(1);
        for (std::int32_t i = 0; i < ChipSize; ++i) {
            WritePageByte(Pages.ActivePage(), i, static_cast<std::uint8_t>(rng()));
        }
        BinName = (Folder / "image.bin").string();
        HexName = (Folder / "image.hex").string();
        if (!WriteBinaryImage(Pages.ActivePage(), ChipSize, BinName, {}).Ok() ||
            !WriteHexImage(Pages.ActivePage(), ChipSize, HexName, {}).Ok()) {
            std::abort();
        }
    }
    // The fixture is a function-local static, so the folder is removed at normal program exit,
    // after the benchmarks.
    ~Fixture() { std::filesystem::remove_all(Folder); }

    std::filesystem::path Folder;
    DumpPages Pages;
    std::string BinName;
    std::string HexName;
};

// Built on the first call, which each benchmark makes before its timed loop, so the setup is not
// measured. Saving rewrites the files from the same pages that opening fills, so the benchmarks
// can share one image.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Gives the imports and exports a real progress callback, so its calls count in the timing;
// DoNotOptimize keeps the argument from being discarded.
void CountProgress(int p) {
    benchmark::DoNotOptimize(p);
}

void OpenBinary(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        if (!ImportBinaryFile(f.Pages.ActivePage(), ChipSize, f.BinName, CountProgress).Ok()) {
            state.SkipWithError("open failed");
        }
    }
}

void OpenHex(benchmark::State& state) {
    Fixture& f = Shared();
    LineStore lines;
    for (auto _ : state) {
        // Loading and parsing are timed together. A failed load skips the parse, and only an
        // import that stops at the end record counts as success.
        if (!lines.LoadFromFile(f.HexName).Ok() ||
            ImportHexLines(f.Pages.ActivePage(), ChipSize, lines.Lines(), CountProgress).Result !=
                HexImportResult::EndRecord) {
            state.SkipWithError("open failed");
        }
        // The store is reused, so it is emptied after each pass, within the timed loop.
        lines.Clear();
    }
}

void SaveBinary(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        if (!WriteBinaryImage(f.Pages.ActivePage(), ChipSize, f.BinName, CountProgress).Ok()) {
            state.SkipWithError("save failed");
        }
    }
}

void SaveHex(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        if (!WriteHexImage(f.Pages.ActivePage(), ChipSize, f.HexName, CountProgress).Ok()) {
            state.SkipWithError("save failed");
        }
    }
}

BENCHMARK(OpenBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenHex)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveHex)->Unit(benchmark::kMillisecond);

} // namespace
