/*
 * Runs the registered benchmarks inside a Qt application; the platform variable must be set before
 * QApplication is constructed, which is when Qt reads it.
 */
#include "OffscreenBenchmarkMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int runOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& cleanUp)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (cleanUp)
        cleanUp();
    return 0;
}
