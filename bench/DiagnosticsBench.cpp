// The axis check's analysis of a 10-minute recording at 1000 reports a second (600 000 rows of
// three axes): its time, and its peak heap above what the recording itself holds. The goal is
// under 1 s and under 64 MiB. Also the same from the recording's CSV text, as check --input
// reads it.
//
//   DiagnosticsBench    (Release build)
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "diagnostics/Analysis.h"
#include "diagnostics/Recording.h"

namespace {

// Every allocation of the process is counted, so the peak is the heap the work really takes.
std::atomic<size_t> heapNow{0};
std::atomic<size_t> heapPeak{0};
constexpr size_t Header = alignof(std::max_align_t);

void* Allocate(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + Header));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    const size_t now = heapNow += size;
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {}
    return block + Header;
}

void Release(void* pointer) noexcept {
    if (!pointer) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - Header;
    heapNow -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Release(pointer); }

namespace {

using namespace qzr::diag;

constexpr size_t Rows = 600000;

// Pedals at rest with noise and now and then a spike, a report every millisecond.
const TRecording& TenMinutes() {
    static const TRecording recording = [] {
        TRecording r;
        r.axes = {{paRudder, 0, 4095}, {paLeftBrake, 0, 1023}, {paRightBrake, 0, 1023}};
        std::mt19937 random(1);
        std::vector<int64_t> row(3);
        for (size_t i = 0; i < Rows; ++i) {
            row[0] = 2046 + int64_t(random() % 4);
            row[1] = i % 997 == 0 ? 400 : 5 + int64_t(random() % 7);
            row[2] = int64_t(random() % 2);
            r.Append(int64_t(i), row);
        }
        return r;
    }();
    return recording;
}

void ReportPeak(benchmark::State& state, size_t before) {
    state.counters["peak_heap_MiB"] = double(heapPeak.load() - before) / (1024.0 * 1024.0);
    state.counters["rows"] = double(Rows);
}

void BM_AnalyseTenMinutes(benchmark::State& state) {
    const TRecording& recording = TenMinutes();
    const size_t before = heapNow.load();
    heapPeak = before;
    for (auto _ : state) benchmark::DoNotOptimize(AnalyseRecording(recording, TCheckMode::Rest));
    ReportPeak(state, before);
}
BENCHMARK(BM_AnalyseTenMinutes)->Unit(benchmark::kMillisecond);

void BM_ReadAndAnalyseTenMinutes(benchmark::State& state) {
    const std::string text = RecordingToText(TenMinutes());
    state.counters["file_MiB"] = double(text.size()) / (1024.0 * 1024.0);
    const size_t before = heapNow.load();
    heapPeak = before;
    for (auto _ : state) {
        const TRecording read = RecordingFromText(text);
        benchmark::DoNotOptimize(AnalyseRecording(read, TCheckMode::Rest));
    }
    ReportPeak(state, before);
}
BENCHMARK(BM_ReadAndAnalyseTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
