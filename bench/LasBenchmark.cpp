// Reading a LAS file of 10,000,000 points of point format 3 (34 bytes: positions, intensity, GPS time,
// 16-bit colours) into a surfel object beside the floor it cannot beat, in the same iterations so that both
// see the same page cache: reading the file's bytes into memory with one read. Counters: read_ms,
// read_floor_ms, ratio = read_ms / read_floor_ms (target at most 1.5). And the batch command's streaming
// colouring of that file with a tree of 20 spheres and blocks, a chunk at a time in bounded memory, into a
// new file: stream_ms and points_per_second.
#include "LasModel.h"
#include "LasStreamColorizer.h"
#include "LasTestFiles.h"
#include "Object.h"
#include "ParallelFor.h"
#include "ReadingFloor.h"
#include "SurfelCollection.h"
#include "TwentyPrimitiveTree.h"
#include "VomexNode.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int pointCount = 10000000;

struct LasFile
{
    QTemporaryDir dir;
    QString path = dir.filePath("tile.las");

    LasFile()
    {
        // The header of the tests' writer, for a file of no points, given the count; the records follow.
        LasTestFile f;
        f.format = 3;
        f.scale = {1e-6, 1e-6, 1e-6};
        f.vlrs = {{34735, "LASF_Projection", QByteArray(8, '\0')}};
        QByteArray bytes = lasBytes(f);
        las_test::putAt(bytes, 107, std::uint32_t(pointCount));
        las_test::putAt(bytes, 111, std::uint32_t(pointCount));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        constexpr int block = 65536;
        QByteArray records;
        for (int first = 0; first < pointCount; first += block) {
            records.clear();
            for (int i = first; i < std::min(pointCount, first + block); ++i) {
                // A spiral over the unit sphere, where the tree's primitives lie.
                const double t = double(i) / pointCount, a = i * 2.399963;
                const double z = 2 * t - 1, r = std::sqrt(1 - z * z);
                las_test::put(records, std::int32_t(std::lround(r * std::cos(a) * 1e6)));
                las_test::put(records, std::int32_t(std::lround(r * std::sin(a) * 1e6)));
                las_test::put(records, std::int32_t(std::lround(z * 1e6)));
                las_test::put(records, std::uint16_t(i));   // intensity
                las_test::put(records, std::uint8_t(0x09)); // return 1 of 1
                las_test::put(records, std::uint8_t(2));    // ground
                las_test::put(records, std::int8_t(0));     // scan angle rank
                las_test::put(records, std::uint8_t(0));    // user data
                las_test::put(records, std::uint16_t(1));   // point source
                las_test::put(records, double(i) * 1e-4);   // GPS time
                for (int c = 0; c < 3; ++c)
                    las_test::put(records, std::uint16_t((i >> (8 * c)) * 257));
            }
            file.write(records);
        }
    }
};

LasFile& lasFile()
{
    static LasFile file;
    return file;
}

void BM_LasRead(benchmark::State& state)
{
    LasFile& las = lasFile();
    double floor = 0, read = 0;
    for (auto _ : state) {
        floor += readingFloor(las.path);
        const auto start = BenchClock::now();
        std::unique_ptr<LasModel> model = LasModel::read(las.path, nullptr);
        std::unique_ptr<Object> object = model ? model->takeObject() : nullptr;
        const double seconds = secondsSince(start);
        read += seconds;
        state.SetIterationTime(seconds);
        if (!object || object->getSurfelCollection()->getNofSurfels() != unsigned(pointCount))
            state.SkipWithError("the file did not read");
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = read / n * 1e3;
    state.counters["read_floor_ms"] = floor / n * 1e3;
    state.counters["ratio"] = read / floor;
}

void BM_LasStreamColoring(benchmark::State& state)
{
    LasFile& las = lasFile();
    TwentyPrimitiveTree primitives;
    const VomexNode* root = primitives.tree.getRoot();
    const QString out = las.dir.filePath("colored.las");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = BenchClock::now();
        std::unique_ptr<LasStreamColorizer> stream = LasStreamColorizer::open(las.path, nullptr);
        // As the batch command colours a chunk: shared out among all cores, unclaimed points keep theirs.
        const bool written =
            stream && stream->colorize(
                          out,
                          [root](const LasChunk& chunk) {
                              parallelFor(chunk.count, 2048, [&](std::size_t begin, std::size_t end) {
                                  std::vector<unsigned> claimed(end - begin, VomexNode::noColor);
                                  root->colorsAt(chunk.positions + begin, end - begin, claimed.data());
                                  for (std::size_t i = begin; i < end; ++i)
                                      if (claimed[i - begin] != VomexNode::noColor)
                                          chunk.colors[i] = claimed[i - begin];
                              });
                              return true;
                          },
                          nullptr);
        const double s = secondsSince(start);
        seconds += s;
        state.SetIterationTime(s);
        if (!written)
            state.SkipWithError("the file did not colour");
    }
    const double n = double(state.iterations());
    state.counters["stream_ms"] = seconds / n * 1e3;
    state.counters["points_per_second"] = double(pointCount) * n / seconds;
}

} // namespace

BENCHMARK(BM_LasRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LasStreamColoring)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
