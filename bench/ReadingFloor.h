#pragma once

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The clock of the model file benchmarks, which time their iterations by hand.
using BenchClock = std::chrono::steady_clock;
inline double secondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// The floor of reading a model file, which no reader can beat: its bytes read into memory with one read.
// Returns the seconds it took.
inline double readingFloor(const QString& path)
{
    const auto start = BenchClock::now();
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const auto size = std::size_t(file.size());
    auto buffer = std::make_unique_for_overwrite<char[]>(size);
    benchmark::DoNotOptimize(file.read(buffer.get(), qint64(size)));
    benchmark::DoNotOptimize(buffer.get());
    return secondsSince(start);
}
