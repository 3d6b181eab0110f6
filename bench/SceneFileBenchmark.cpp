// Saving and loading a scene file of 200 primitives (spheres, blocks, 50-point convolutions and 200-point
// RBFs in turn, joined by 199 unions), as the tool does it: a full load fits every RBF and polygonizes every
// primitive into a scene object of its own. Beside it, the parse alone: the same file read word by word
// through the same text stream, which is what any reader must at least do. Counters: parse_us_per_line,
// load_ms_per_line, parse_share (parse over full load), save_ms, and surfel_bytes_per_object (the surfel
// storage a generated object holds, which a file of thousands of primitives multiplies).
#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "ConvPointPrimitive.h"
#include "Object.h"
#include "OffscreenBenchmarkMain.h"
#include "PerlinNoiseColorTexture.h"
#include "RbfPrimitive.h"
#include "Scene.h"
#include "SceneFileDoubles.h"
#include "SceneFileReader.h"
#include "SceneFileWriter.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "SurfelGenerator.h"
#include "UnionOperator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

constexpr int primitiveCount = 200;

// Makes scene objects the way the tool does, by polygonizing the primitive.
class PolygonizingFactory final : public NodeFactory
{
public:
    VomexPrimitive* createPrimitive(const QString& kind) override { return defaults.createPrimitive(kind); }
    VomexOperator* createOperator(const QString& kind) override { return defaults.createOperator(kind); }
    Object* createPrimitiveObject(VomexPrimitive* primitive, Object* owner) override
    {
        return SurfelGenerator::createPrimitiveObject(primitive, owner);
    }

private:
    DefaultNodeFactory defaults;
};

QVector<Vector3D>* pointsOnASphere(std::mt19937& random, int count, const Vector3D& center, float radius)
{
    std::normal_distribution<float> normal;
    auto* points = new QVector<Vector3D>;
    for (int i = 0; i < count; ++i) {
        Vector3D d(normal(random), normal(random), normal(random));
        d = d / std::sqrt(d.dotProduct(d));
        points->append(center + d * radius);
    }
    return points;
}

struct SceneFile
{
    QTemporaryDir dir;
    QString path = dir.filePath("scene.vmx");
    PlainTextureLibrary library;
    ColorVomexTree tree;

    SceneFile()
    {
        library.addTexture(new SimpleColorTexture("red", {255, 0, 0}));
        library.addTexture(
            new PerlinNoiseColorTexture("marble", {0, 0, 0}, {255, 255, 255}, 0, 2, 8, 0, 2, 0));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-100, 100);
        for (int i = 0; i < primitiveCount; ++i) {
            const Vector3D at(coordinate(random), coordinate(random), coordinate(random));
            VomexTexture* texture = library.findTexture(i % 2 ? "red" : "marble");
            const QString name = QStringLiteral("P%1").arg(i);
            VomexPrimitive* primitive = nullptr;
            switch (i % 4) {
            case 0:
                primitive = new SpherePrimitive(name, at, 8, texture);
                break;
            case 1:
                primitive = new BlockPrimitive(name, at, 6, 9, 4, texture);
                break;
            case 2:
                primitive =
                    new ConvPointPrimitive(name, 1.0, pointsOnASphere(random, 50, at, 10), texture, 0.01);
                break;
            default:
                primitive = new RbfPrimitive(name, pointsOnASphere(random, 200, at, 12), texture);
                break;
            }
            tree.insertPrimitive(primitive, new UnionOperator);
        }
        writeSceneFile(library.getTextures(), &tree, path);
    }
};

SceneFile& sceneFile()
{
    static SceneFile file;
    return file;
}

// Runs body with standard output thrown away: the polygonizer reports its progress there.
template <typename Body> void silently(const Body& body)
{
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* sink = std::fopen("/dev/null", "w");
    dup2(fileno(sink), 1);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(sink);
}

void BM_SceneFile(benchmark::State& state)
{
    SceneFile& file = sceneFile();
    const int lines = 2 * primitiveCount - 1;
    using Clock = std::chrono::steady_clock;
    double parse = 0, load = 0, save = 0;
    double surfelBytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            QFile in(file.path);
            in.open(QIODevice::ReadOnly);
            QTextStream stream(&in);
            QString word;
            std::size_t words = 0;
            while (!(stream >> word, word.isEmpty())) {
                ++words;
                word.clear();
            }
            benchmark::DoNotOptimize(words);
        }
        const auto t1 = Clock::now();
        Object owner("owner");
        PlainTextureLibrary library;
        PolygonizingFactory factory;
        ColorVomexTree tree;
        QMap<VomexPrimitive*, Object*> generated;
        silently([&] { readSceneFile(&tree, &owner, library, &generated, factory, file.path); });
        const auto t2 = Clock::now();
        writeSceneFile(library.getTextures(), &tree, file.dir.filePath("again.vmx"));
        const auto t3 = Clock::now();
        std::size_t storage = 0;
        for (const Object* o : generated)
            storage += o->getSurfelCollection()->getCapacity() * sizeof(SurfelInterface);
        surfelBytes += double(storage) / double(generated.size());
        // The generated objects are the caller's: the reader does not put them in the scene.
        qDeleteAll(generated);
        Scene* scene = Scene::getInstance();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
        parse += std::chrono::duration<double>(t1 - t0).count();
        load += std::chrono::duration<double>(t2 - t1).count();
        save += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = double(state.iterations());
    state.counters["parse_us_per_line"] = parse / n / lines * 1e6;
    state.counters["load_ms_per_line"] = load / n / lines * 1e3;
    state.counters["parse_share"] = parse / load;
    state.counters["save_ms"] = save / n * 1e3;
    state.counters["surfel_bytes_per_object"] = surfelBytes / n;
}

} // namespace

BENCHMARK(BM_SceneFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
