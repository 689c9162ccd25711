// Keystrokes on the largest page (256 KiB, 32768 lines): typing in the hex and character areas,
// holding Backspace, and the arrow keys, each through the whole key chain of a page.
#include "dump/CellEditor.h"
#include "dump/PageKeys.h"

#include <benchmark/benchmark.h>

#include <string_view>

#include "LargestPages.h"

namespace {

using namespace kestrin;

using bench::LargestChip;
using bench::LargestPages;

void RunKeys(benchmark::State& state, std::int32_t startColumn, const auto& nextKeystroke) {
    DumpPages pages = LargestPages();
    pages.Page(0).SetSelStart(startColumn);
    CellEditor editor;
    std::size_t n = 0;
    for (auto _ : state) {
        // Typing stops at the page's end; the typist goes back to the start.
        if (ApplyKeystroke(editor, pages.Page(0), LargestChip, nextKeystroke(n++)).PageEnd) {
            pages.Page(0).SetSelStart(startColumn);
        }
    }
    benchmark::DoNotOptimize(pages.Page(0).Text().data());
    state.SetItemsProcessed(state.iterations());
    state.counters["final caret"] = static_cast<double>(pages.Page(0).SelStart());
}

// Two keystrokes per byte, from pair to pair and line to line.
void TypeHex(benchmark::State& state) {
    constexpr std::string_view Digits = "0123456789abcdef";
    RunKeys(state, HexColumn, [&](std::size_t n) {
        return Keystroke{KeyUnmapped, static_cast<std::uint8_t>(Digits[n % Digits.size()])};
    });
}

// One keystroke per byte, Windows-1251 letters and control codes alike.
void TypeCharacters(benchmark::State& state) {
    RunKeys(state, CharColumn, [](std::size_t n) {
        return Keystroke{KeyUnmapped, static_cast<std::uint8_t>(n * 7 + 1)};
    });
}

void HoldBackspace(benchmark::State& state) {
    RunKeys(state, LineWidth, [](std::size_t) { return Keystroke{KeyBackspace, CharBackspace}; });
}

void ArrowsUpAndDown(benchmark::State& state) {
    RunKeys(state, CharColumn, [](std::size_t n) {
        return Keystroke{n % 16000 < 8000 ? KeyDown : KeyUp, std::nullopt};
    });
}

} // namespace

BENCHMARK(TypeHex);
BENCHMARK(TypeCharacters);
BENCHMARK(HoldBackspace);
BENCHMARK(ArrowsUpAndDown);
