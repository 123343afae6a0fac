// Writes a generated trace of a class (../TraceGenerator.h) to a file in the
// desktop scanner's trace format, for the application's "beacon_trace"
// setting or for anyone to replay:
//
//   write_beacon_trace FILE [SEED [HOURS [MEMBERS]]]
//
// and prints each member's beacon and walks away, so a replay can be judged.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "beacon_traces/TraceGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s FILE [SEED [HOURS [MEMBERS]]]\n", argv[0]);
        return 2;
    }
    tracetest::GeneratorSettings settings;
    if (argc > 2) settings.nSeed = std::strtoull(argv[2], nullptr, 10);
    if (argc > 3) settings.dHours = std::strtod(argv[3], nullptr);
    if (argc > 4) settings.nMembers = std::atoi(argv[4]);
    if (!(settings.dHours > 0) || settings.nMembers <= 0) {
        std::fprintf(stderr, "hours and members must be positive\n");
        return 2;
    }
    const tracetest::GeneratedTrace trace = tracetest::GenerateTrace(settings);
    tracetest::WriteTraceCsv(trace, 0, argv[1]);
    std::printf("# %zu readings of %d members over %.1f h, seed %llu\n# member beacon walks-away(from-to s)\n",
                trace.vecReadings.size(), settings.nMembers, settings.dHours,
                static_cast<unsigned long long>(settings.nSeed));
    for (size_t i = 0; i < trace.vecMembers.size(); ++i) {
        std::printf("%zu %s", i + 1, trace.vecMembers[i].strBeacon.c_str());
        for (const tracetest::Excursion& e : trace.vecMembers[i].vecExcursions) std::printf(" %.1f-%.1f", e.dLeave, e.dBack);
        std::printf("\n");
    }
    return 0;
}
