// Loading a scene file of many textures (and no nodes) into the settings panel the way the tool does, with
// the panel shown on its Textures page as in the editor: once into a panel that holds only the built-in
// textures, then the same file again, which replaces every one of them. Counters: load_us_per_texture and
// reload_us_per_texture, which stay flat from one size to the next when registration is linear.
#include "ColorVomexTree.h"
#include "Object.h"
#include "OffscreenBenchmarkMain.h"
#include "PrimitiveManagers.h"
#include "SampleObject.h"
#include "SceneFileIO.h"
#include "SceneFileReader.h"
#include "VomexConfigurationWidget.h"
#include "VomexTexture.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

QString writeTextureFile(const QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("textures-%1.vmx").arg(count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QTextStream out(&file);
    out << "TEXTURES\n";
    for (int i = 0; i < count; ++i)
        if (i % 2)
            out << "1 SimpleColorTexture t" << i << " " << i % 256 << " 0 255\n";
        else
            out << "1 PerlinNoiseColorTexture t" << i << " 0 0 0 255 " << i % 256 << " 255 0 2 8 0 2 0\n";
    out << "0\nVTT\n0\n";
    return path;
}

// The tool's side of the library: it owns the map and deletes what is left in it after the panel.
struct Library
{
    QMap<QString, VomexTexture*> textures;
    ~Library() { qDeleteAll(textures); }
};

void BM_LoadManyTextures(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = writeTextureFile(dir, count);
    if (path.isNull()) {
        state.SkipWithError("cannot write the scene file");
        return;
    }
    std::unique_ptr<Object> owner(SampleObject::createSphere("owner", 100));
    // The file holds textures only: the managers make no node.
    const PrimitiveManagers managers;
    using Clock = std::chrono::steady_clock;
    double loads = 0.0, reloads = 0.0;
    for (auto _ : state) {
        Library library;
        auto panel = std::make_unique<VomexConfigurationWidget>(&library.textures);
        panel->findChild<QTabWidget*>()->setCurrentIndex(2);
        panel->show();
        QApplication::processEvents();
        double times[2];
        for (double& time : times) {
            ColorVomexTree tree;
            QMap<VomexPrimitive*, Object*> generated;
            const auto start = Clock::now();
            readSceneFile(&tree, owner.get(), panel.get(), &generated, managers, {}, path);
            QApplication::processEvents();
            time = std::chrono::duration<double>(Clock::now() - start).count();
        }
        loads += times[0];
        reloads += times[1];
        state.SetIterationTime(times[0] + times[1]);
        panel.reset();
    }
    const double n = double(state.iterations()) * count;
    state.counters["load_us_per_texture"] = loads / n * 1e6;
    state.counters["reload_us_per_texture"] = reloads / n * 1e6;
}

} // namespace

BENCHMARK(BM_LoadManyTextures)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    // The reader's line per texture record would bury the report.
    std::FILE* discard = std::fopen("/dev/null", "w");
    if (discard)
        setSceneFileDiagnostics(discard);
    const int status = runOffscreenBenchmarks(argc, argv);
    setSceneFileDiagnostics(stdout);
    if (discard)
        std::fclose(discard);
    return status;
}
