// The benchmark programs' command line: Google Benchmark's own options. --help and -h list them on the standard
// output and end the program with 0; an argument that Google Benchmark does not take ends it with one line and the
// usage on the standard error and 2.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace bench {

inline const char*& programName() {
    static const char* name = "benchmark";
    return name;
}

inline void printUsage(FILE* to) {
    std::fprintf(to, "usage: %s [Google Benchmark options]\n", programName());
}

// Reads the command line. Returns -1 when the benchmarks run, else the code the program ends with at once.
inline int initializeBenchmarks(int& argc, char** argv) {
    static char help[] = "--help";
    const char* slash = std::strrchr(argv[0], '/');
    programName() = slash ? slash + 1 : argv[0];
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0)
            argv[i] = help;
    // Prints the usage and Google Benchmark's option list; Google Benchmark then ends the program with 0.
    benchmark::Initialize(&argc, argv, [] {
        printUsage(stdout);
        benchmark::PrintDefaultHelp();
        std::fflush(stdout);
    });
    if (argc <= 1)
        return -1;
    std::fprintf(stderr, "%s: %s %s\n", programName(), argv[1][0] == '-' ? "unknown option" : "unexpected argument",
                 argv[1]);
    printUsage(stderr);
    return 2;
}

// The whole program of a benchmark file that needs no set-up of its own.
inline int runBenchmarks(int argc, char** argv) {
    if (const int code = initializeBenchmarks(argc, argv); code >= 0)
        return code;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
