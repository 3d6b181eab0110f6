// Reading and writing a binary PLY model of 1,000,000 and of 10,000,000 vertices (x y z nx ny nz red green
// blue radius and one property the editor does not know), each beside the floor it cannot beat, in the same
// iterations so that both see the same page cache: reading the file's bytes into memory with one read, and
// writing those bytes the way a save does (a temporary file that replaces the target). Counters: read_ms
// (into a surfel object), read_floor_ms, ratio = read_ms / read_floor_ms (target at most 1.5), write_ms,
// write_floor_ms, write_ratio (target at most 1.5).
#include "Object.h"
#include "PlyModel.h"
#include "ReadingFloor.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct ModelFile
{
    QTemporaryDir dir;
    QString path = dir.filePath("model.ply");
    QByteArray bytes;

    explicit ModelFile(int vertexCount)
    {
        bytes =
            "ply\nformat binary_little_endian 1.0\ncomment a benchmark model\nelement vertex " +
            QByteArray::number(vertexCount) +
            "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
            "property float nz\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
            "property float radius\nproperty float confidence\nend_header\n";
        for (int i = 0; i < vertexCount; ++i) {
            const float a = float(i) * 1e-3f;
            const float values[] = {std::cos(a) * 10, std::sin(a) * 10, float(i) * 1e-5f,
                                    std::cos(a),      std::sin(a),      0};
            bytes.append(reinterpret_cast<const char*>(values), sizeof values);
            const char color[] = {char(i), char(i >> 8), char(i >> 16)};
            bytes.append(color, 3);
            const float tail[] = {0.01f, float(i % 100) / 100};
            bytes.append(reinterpret_cast<const char*>(tail), sizeof tail);
        }
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
};

// The file of vertexCount vertices, made on first use.
ModelFile& modelFile(int vertexCount)
{
    static std::map<int, std::unique_ptr<ModelFile>> files;
    std::unique_ptr<ModelFile>& file = files[vertexCount];
    if (!file)
        file = std::make_unique<ModelFile>(vertexCount);
    return *file;
}

void BM_PlyRead(benchmark::State& state)
{
    const int vertexCount = int(state.range(0));
    ModelFile& model = modelFile(vertexCount);
    double floor = 0, read = 0;
    for (auto _ : state) {
        floor += readingFloor(model.path);
        const auto start = BenchClock::now();
        std::unique_ptr<PlyModel> ply = PlyModel::read(model.path, nullptr);
        std::unique_ptr<Object> object = ply->takeObject();
        const double seconds = secondsSince(start);
        read += seconds;
        state.SetIterationTime(seconds);
        if (object->getSurfelCollection()->getNofSurfels() != unsigned(vertexCount))
            state.SkipWithError("the model did not read");
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = read / n * 1e3;
    state.counters["read_floor_ms"] = floor / n * 1e3;
    state.counters["ratio"] = read / floor;
}

void BM_PlyWrite(benchmark::State& state)
{
    ModelFile& model = modelFile(int(state.range(0)));
    std::unique_ptr<PlyModel> ply = PlyModel::read(model.path, nullptr);
    std::unique_ptr<Object> object = ply->takeObject();
    // A colour changed on every vertex, so that every row is patched.
    SurfelCollection* surfels = object->getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        surfels->getSurfel(i)->setDiffuseColor(0xFF000000u | i * 2654435761u >> 8);
    const QString out = model.dir.filePath("out.ply");
    double floor = 0, write = 0;
    for (auto _ : state) {
        auto start = BenchClock::now();
        {
            QSaveFile file(out);
            file.open(QIODevice::WriteOnly);
            file.write(model.bytes);
            file.commit();
            floor += secondsSince(start);
        }
        start = BenchClock::now();
        if (!ply->write(out, *object, PlyFormat::BinaryLittleEndian, nullptr))
            state.SkipWithError("the model did not write");
        const double seconds = secondsSince(start);
        write += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["write_ms"] = write / n * 1e3;
    state.counters["write_floor_ms"] = floor / n * 1e3;
    state.counters["write_ratio"] = write / floor;
}

} // namespace

BENCHMARK(BM_PlyRead)
    ->Arg(1000000)
    ->Arg(10000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_PlyWrite)
    ->Arg(1000000)
    ->Arg(10000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK_MAIN();
