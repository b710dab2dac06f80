#pragma once
// The main() of the benchmarks that time the editor's windows: the program starts with the heap
// the editor starts with, then runs its registered benchmarks inside a Qt application (offscreen
// unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "app/application.h"
#include "list/heap_tuning.h"

inline int RunWindowBenchmarks(int argc, char** argv) {
    TuneHeap();
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
