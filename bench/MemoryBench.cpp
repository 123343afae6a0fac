// The peak resident memory of the whole application process after opening a
// long list: each scenario runs MemoryPeak in a process of its own, since a
// process's peak never comes down, and reports its VmHWM as the counter
// peak_MiB. The time measured is that of the whole child process.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The child's peak in KiB; 0 when it could not tell.
long RunMemoryPeak(const char* pszScenario) {
    const std::string strCommand = std::string("'" QT_MEMORY_PEAK "' ") + pszScenario;
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (!pPipe) return 0;
    long nKiB = 0;
    if (std::fscanf(pPipe, "%ld", &nKiB) != 1) nKiB = 0;
    return pclose(pPipe) == 0 ? nKiB : 0;
}

void BM_PeakMemory(benchmark::State& state, const char* pszScenario) {
    long nKiB = 0;
    for (auto _ : state) nKiB = RunMemoryPeak(pszScenario);
    if (nKiB == 0) state.SkipWithError("the measuring program failed");
    state.counters["peak_MiB"] = static_cast<double>(nKiB) / 1024.0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_PeakMemory, GroupList20000Classes, "group")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, GroupList2000LongNames, "group-long-names")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, RollCall5000Members, "rollcall")->Iterations(1)->Unit(benchmark::kMillisecond);
