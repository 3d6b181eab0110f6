#include "SurfelColoring.h"

#include "BlockPrimitive.h"
#include "ColorAttribute.h"
#include "ColorVomexTree.h"
#include "ConvPointPrimitive.h"
#include "NoiseFixtures.h"
#include "Object.h"
#include "PerlinNoiseColorTexture.h"
#include "RbfPrimitive.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SignalRecorder.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "SurfelCollection.h"
#include "UnclaimedColors.h"
#include "UnionOperator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned grey = 0xFFA0A0A0u;

// The colours a tree gives the surfels when it is evaluated from scratch, through the whole tree at every
// point, unclaimed surfels keeping their colour in unclaimed (grey where it is empty): what every culled or
// incremental colouring must equal bit for bit.
std::vector<unsigned> fromScratch(const ColorVomexTree& tree, Object* object,
                                  const std::vector<unsigned>& unclaimed = {})
{
    SurfelCollection* surfels = object->getSurfelCollection();
    std::vector<unsigned> colors =
        unclaimed.empty() ? std::vector<unsigned>(surfels->getNofSurfels(), grey) : unclaimed;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        if (tree.getRoot())
            if (const QRgb c = tree.getRoot()->colorAt(surfels->getSurfel(i)->getPosition());
                c != VomexNode::noColor)
                colors[i] = c;
    return colors;
}

std::vector<unsigned> colorsOf(Object* object)
{
    SurfelCollection* surfels = object->getSurfelCollection();
    std::vector<unsigned> colors(surfels->getNofSurfels());
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        colors[i] = surfels->getSurfel(i)->getDiffuseColor();
    return colors;
}

// A sphere of surfels of radius 50 with a few surfels at NaN and at infinity among them, and textures to
// paint it with.
class SurfelColoringTest : public FixedNoiseTables
{
protected:
    void SetUp() override
    {
        FixedNoiseTables::SetUp();
        object.reset(SampleObject::createSphere("s", 30000, 50.0f));
        SurfelCollection* surfels = object->getSurfelCollection();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        for (const Vector3D& odd :
             {Vector3D(nan, 0, 0), Vector3D(10, nan, 5), Vector3D(inf, 0, 0), Vector3D(0, 0, -inf)})
            surfels->addSurfel(false)->setPosition(odd);
    }

    // A random primitive near the sphere's surface.
    VomexPrimitive* randomPrimitive()
    {
        std::uniform_real_distribution<float> around(-55.0f, 55.0f), size(2.0f, 25.0f);
        std::uniform_int_distribution<int> kind(0, 9), pick(0, 3);
        VomexTexture* texture = textures[std::size_t(pick(random))].get();
        const Vector3D at(around(random), around(random), around(random));
        const QString name = QStringLiteral("P%1").arg(made++);
        switch (kind(random)) {
        case 0:
        case 1:
        case 2:
            return new SpherePrimitive(name, at, size(random), texture);
        case 3:
        case 4:
        case 5:
            return new BlockPrimitive(name, at, size(random), -size(random), size(random), texture);
        case 6:
        case 7: {
            auto* points = new QVector<Vector3D>;
            for (int i = 0; i < 6; ++i)
                points->append(at + Vector3D(float(i) * 4.0f, size(random) * 0.3f, 0));
            return new ConvPointPrimitive(name, 0.5, points, texture, 0.01);
        }
        default: {
            auto* points = new QVector<Vector3D>;
            for (int i = 0; i < 4; ++i)
                points->append(at + Vector3D(size(random), size(random), size(random)) * 0.5f);
            return new RbfPrimitive(name, points, texture);
        }
        }
    }

    std::unique_ptr<Object> object;
    std::vector<std::unique_ptr<VomexTexture>> textures = [] {
        std::vector<std::unique_ptr<VomexTexture>> t;
        t.push_back(std::make_unique<SimpleColorTexture>("red", ColorAttribute(255, 0, 0)));
        t.push_back(std::make_unique<SimpleColorTexture>("blue", ColorAttribute(0, 0, 255)));
        t.push_back(std::make_unique<PerlinNoiseColorTexture>(
            "marble", ColorAttribute(0, 0, 0), ColorAttribute(255, 255, 255), 0, 2, 8, 0, 2, 0));
        t.push_back(std::make_unique<PerlinNoiseColorTexture>(
            "wood", ColorAttribute(90, 40, 0), ColorAttribute(250, 200, 120), 0.5, 4, 3, 0, 2, 1));
        return t;
    }();

    // A seeded sequence of steps insertions (each claiming first), removals of any primitive, and full
    // recolours, then the removal of what is left: after every step the colours equal those of the whole
    // tree evaluated from scratch, unclaimed surfels taking their colour in unclaimed (grey where it is
    // empty).
    void expectEveryStepFromScratch(ColorVomexTree& tree, int steps, const std::vector<unsigned>& unclaimed)
    {
        std::vector<VomexPrimitive*> inTree;
        tree.colorObject(object.get());
        ASSERT_EQ(colorsOf(object.get()), fromScratch(tree, object.get(), unclaimed));
        std::uniform_int_distribution<int> step(0, 9);
        for (int s = 0; s < steps; ++s) {
            const int what = step(random);
            if (what < 6 || inTree.empty()) {
                VomexPrimitive* p = randomPrimitive();
                tree.insertPrimitive(p, new UnionOperator);
                inTree.push_back(p);
                tree.colorObjectAfterInsert(object.get(), p);
            } else if (what < 9) {
                std::uniform_int_distribution<std::size_t> which(0, inTree.size() - 1);
                const std::size_t k = which(random);
                VomexPrimitive* p = inTree[k];
                inTree.erase(inTree.begin() + std::ptrdiff_t(k));
                tree.removePrimitive(p);
                tree.colorObjectAfterRemove(object.get(), p);
                delete p;
            } else {
                tree.colorObject(object.get());
            }
            ASSERT_EQ(colorsOf(object.get()), fromScratch(tree, object.get(), unclaimed)) << "step " << s;
        }
        for (VomexPrimitive* p : inTree) {
            tree.removePrimitive(p);
            tree.colorObjectAfterRemove(object.get(), p);
            delete p;
        }
        ASSERT_EQ(colorsOf(object.get()), fromScratch(tree, object.get(), unclaimed))
            << "every primitive taken back";
    }

    std::mt19937 random{2027};
    int made = 0;
};

TEST_F(SurfelColoringTest, EveryStepEqualsTheWholeTreeFromScratch)
{
    ColorVomexTree tree;
    expectEveryStepFromScratch(tree, 300, {});
}

// An object whose colours came from its file: the tree remembers them when it is made, and every surfel no
// primitive claims, at any step, has its file's colour again. Another tree for the object, sharing what the
// first remembered once the surfels are painted, gives them back too; a tree that forgot them paints grey.
TEST_F(SurfelColoringTest, UnclaimedSurfelsKeepTheColoursOfTheFile)
{
    SurfelCollection* surfels = object->getSurfelCollection();
    std::vector<unsigned> fileColors(surfels->getNofSurfels());
    for (unsigned i = 0; i < fileColors.size(); ++i) {
        fileColors[i] = 0xFF000000u | ((i * 2654435761u) & 0xFFFFFFu);
        surfels->getSurfel(i)->setDiffuseColor(fileColors[i]);
    }
    surfels->setColorsFromFile(true);
    ColorVomexTree tree;
    tree.rememberFileColors(*surfels);
    expectEveryStepFromScratch(tree, 60, fileColors);
    EXPECT_EQ(colorsOf(object.get()), fileColors);

    auto* all = new SpherePrimitive("All", {0, 0, 0}, 60, textures[0].get());
    tree.insertPrimitive(all, new UnionOperator);
    tree.colorObjectAfterInsert(object.get(), all);
    ASSERT_NE(colorsOf(object.get()), fileColors);
    ColorVomexTree replacement;
    replacement.shareFileColors(tree);
    replacement.colorObject(object.get());
    EXPECT_EQ(colorsOf(object.get()), fileColors);

    surfels->setColorsFromFile(false);
    replacement.rememberFileColors(*surfels);
    replacement.colorObject(object.get());
    EXPECT_EQ(colorsOf(object.get()), std::vector<unsigned>(fileColors.size(), grey));
}

// A change the colouring was not told of (an insertion without its recolour) makes the next incremental
// request colour everything, so nothing goes stale.
TEST_F(SurfelColoringTest, ARecolourThatMissedAChangeColoursEverything)
{
    ColorVomexTree tree;
    tree.colorObject(object.get());
    VomexPrimitive* a = randomPrimitive();
    VomexPrimitive* b = randomPrimitive();
    tree.insertPrimitive(a, new UnionOperator);
    tree.insertPrimitive(b, new UnionOperator);
    tree.colorObjectAfterInsert(object.get(), b);
    EXPECT_EQ(colorsOf(object.get()), fromScratch(tree, object.get()));
    // Surfels that moved are sorted into blocks again.
    SurfelCollection* surfels = object->getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); i += 3)
        surfels->getSurfel(i)->setPosition(surfels->getSurfel(i)->getPosition() * 0.5f);
    tree.colorObject(object.get());
    EXPECT_EQ(colorsOf(object.get()), fromScratch(tree, object.get()));
}

// An incremental recolour tells the host as a full one does: one call at the end notifies the view, and the
// status bar ends with "Done." and 100.
TEST_F(SurfelColoringTest, AnIncrementalRecolourNotifiesOnceAndEndsDone)
{
    ColorVomexTree tree;
    tree.colorObject(object.get());
    int frames = 0;
    const auto connection = QObject::connect(Scene::getInstance(), &Scene::renderFrame, [&] { ++frames; });
    StatusBarRecorder status;
    auto* far = new SpherePrimitive("Far", {1000, 1000, 1000}, 1, textures[0].get());
    tree.insertPrimitive(far, new UnionOperator);
    tree.colorObjectAfterInsert(object.get(), far);
    EXPECT_EQ(frames, 1) << "even when no surfel changed";
    VomexPrimitive* near = new SpherePrimitive("Near", {50, 0, 0}, 10, textures[1].get());
    tree.insertPrimitive(near, new UnionOperator);
    tree.colorObjectAfterInsert(object.get(), near);
    tree.removePrimitive(near);
    tree.colorObjectAfterRemove(object.get(), near);
    delete near;
    QObject::disconnect(connection);
    EXPECT_EQ(frames, 3);
    ASSERT_FALSE(status.messages.isEmpty());
    EXPECT_EQ(status.messages.last(), "Done.");
    ASSERT_FALSE(status.progress.empty());
    EXPECT_EQ(status.progress.back(), std::make_pair(100, true));
}

// The index as a plain stable sort makes it: each surfel's Morton code, bit by bit, in the grid of 1024
// cells a side over the box of the finite positions; the surfels with a coordinate that is not finite after
// all others; blocks cut from the front of each kind, each with the box of its positions.
struct PlainIndex
{
    std::vector<std::uint32_t> order;
    std::vector<SurfelColoring::Block> blocks;
};

PlainIndex plainIndex(const std::vector<Vector3D>& positions)
{
    const auto finite = [](const Vector3D& p) {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
    };
    float low[3], high[3];
    std::fill_n(low, 3, std::numeric_limits<float>::max());
    std::fill_n(high, 3, -std::numeric_limits<float>::max());
    for (const Vector3D& p : positions)
        if (finite(p))
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
    constexpr std::uint32_t notFinite = 1u << 30;
    std::vector<std::uint32_t> codes(positions.size(), notFinite);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (!finite(positions[i]))
            continue;
        codes[i] = 0;
        for (int a = 0; a < 3; ++a) {
            const double scale = high[a] > low[a] ? 1023.999 / (double(high[a]) - double(low[a])) : 0.0;
            const auto cell =
                std::uint32_t(std::clamp((double(positions[i][a]) - double(low[a])) * scale, 0.0, 1023.0));
            for (int bit = 0; bit < 10; ++bit)
                codes[i] |= ((cell >> bit) & 1u) << (3 * bit + a);
        }
    }
    PlainIndex index;
    index.order.resize(positions.size());
    std::iota(index.order.begin(), index.order.end(), 0u);
    std::stable_sort(index.order.begin(), index.order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return codes[a] < codes[b]; });
    const std::uint32_t n = std::uint32_t(positions.size());
    for (std::uint32_t first = 0; first < n;) {
        const bool unbounded = codes[index.order[first]] == notFinite;
        std::uint32_t end = first;
        while (end < n && end - first < SurfelColoring::blockSize &&
               (codes[index.order[end]] == notFinite) == unbounded)
            ++end;
        SurfelColoring::Block block{first, end - first, {0, 0, 0}, {0, 0, 0}, unbounded};
        if (!unbounded)
            for (int a = 0; a < 3; ++a) {
                block.low[a] = block.high[a] = positions[index.order[first]][a];
                for (std::uint32_t j = first + 1; j < end; ++j) {
                    block.low[a] = std::min(block.low[a], double(positions[index.order[j]][a]));
                    block.high[a] = std::max(block.high[a], double(positions[index.order[j]][a]));
                }
            }
        index.blocks.push_back(block);
        first = end;
    }
    return index;
}

// The first block in which two lists differ, bit for bit; the shorter list's size when one begins the other.
std::size_t firstDifferentBlock(const std::vector<SurfelColoring::Block>& a,
                                const std::vector<SurfelColoring::Block>& b)
{
    std::size_t k = 0;
    for (; k < std::min(a.size(), b.size()); ++k)
        if (a[k].first != b[k].first || a[k].count != b[k].count || a[k].unbounded != b[k].unbounded ||
            std::memcmp(a[k].low, b[k].low, sizeof a[k].low) != 0 ||
            std::memcmp(a[k].high, b[k].high, sizeof a[k].high) != 0)
            break;
    return k;
}

// Positions in a box across 0 along x, below it along y and above it along z.
std::vector<Vector3D> randomPositions(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-30.0f, 70.0f), y(-90.0f, -20.0f), z(5.0f, 40.0f);
    std::vector<Vector3D> positions(count);
    for (Vector3D& p : positions)
        p = Vector3D(x(random), y(random), z(random));
    return positions;
}

// Every seventh position, or all of them, with a coordinate that is NaN or infinite.
std::vector<Vector3D> withNotFinite(std::vector<Vector3D> positions, std::size_t every = 7)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < positions.size(); i += every)
        positions[i][int(i % 3)] = std::array<float, 3>{nan, inf, -inf}[(i / every) % 3];
    return positions;
}

// Positions drawn from a few values per axis, so that many surfels share a code, among them both zeros.
std::vector<Vector3D> fewValues(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const std::array<float, 4> values{-0.0f, 0.0f, 1.0f, 3.0f};
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    std::vector<Vector3D> positions(count);
    for (Vector3D& p : positions)
        p = Vector3D(values[pick(random)], values[pick(random)], values[pick(random)]);
    return positions;
}

// The colouring sorts the surfels into the blocks a plain stable sort by code makes, bit for bit, on objects
// of every size around a block and far beyond the parts its sort works in; again when some of the surfels
// have moved. So does a sort prepared ahead of the first colouring, also when surfels moved after it.
TEST(SurfelColoringIndexTest, BlocksAreThoseOfAPlainStableSortByCode)
{
    struct Case
    {
        std::string name;
        std::vector<Vector3D> positions;
    };
    std::vector<Vector3D> outlier = randomPositions(3000, 11);
    for (Vector3D& p : outlier)
        p = p * 1e-3f;
    outlier[1700] = Vector3D(1e30f, -1e30f, 2e29f);
    std::vector<Vector3D> mostlyOnePoint = randomPositions(4000, 12);
    for (std::size_t i = 0; i < mostlyOnePoint.size(); ++i)
        if (i % 10 != 0)
            mostlyOnePoint[i] = Vector3D(20.0f, -55.0f, 22.5f);
    const std::vector<Case> cases{
        {"no surfel", {}},
        {"one surfel", randomPositions(1, 1)},
        {"a block less one", randomPositions(SurfelColoring::blockSize - 1, 2)},
        {"a block", randomPositions(SurfelColoring::blockSize, 3)},
        {"a block and one", randomPositions(SurfelColoring::blockSize + 1, 4)},
        {"all at one point", std::vector<Vector3D>(700, Vector3D(1.5f, -2.0f, 3.0f))},
        {"mostly at one point", mostlyOnePoint},
        {"few values, both zeros", fewValues(5000, 5)},
        {"not finite among finite", withNotFinite(randomPositions(1000, 6))},
        {"none finite", withNotFinite(randomPositions(600, 7), 1)},
        {"a far outlier", outlier},
        {"large, not finite among finite", withNotFinite(randomPositions(400001, 8), 1013)},
    };
    enum class Start
    {
        WhenColoured,
        Prepared,
        PreparedThenMoved
    };
    ColorAttribute lightGrey(160, 160, 160);
    for (const Case& c : cases)
        for (const Start start : {Start::WhenColoured, Start::Prepared, Start::PreparedThenMoved}) {
            SCOPED_TRACE(c.name + (start == Start::WhenColoured ? ""
                                   : start == Start::Prepared   ? ", prepared"
                                                                : ", prepared, moved"));
            SurfelCollection surfels;
            for (const Vector3D& p : c.positions)
                surfels.addSurfel(false)->setPosition(p);
            SurfelColoring coloring;
            std::vector<Vector3D> positions = c.positions;
            const auto move = [&] {
                for (std::size_t i = 0; i < positions.size(); i += 3) {
                    positions[i] = positions[i] * -0.5f + Vector3D(1, 0, 0);
                    surfels.getSurfel(unsigned(i))->setPosition(positions[i]);
                }
            };
            if (start != Start::WhenColoured)
                coloring.prepare(surfels);
            if (start == Start::PreparedThenMoved)
                move();
            for (const char* step : {"first", "after some moved"}) {
                SCOPED_TRACE(step);
                coloring.colorAll(&surfels, {}, UnclaimedColors(&lightGrey, nullptr));
                const PlainIndex plain = plainIndex(positions);
                EXPECT_EQ(coloring.blockOrder(), plain.order);
                EXPECT_EQ(coloring.blockList().size(), plain.blocks.size());
                EXPECT_EQ(firstDifferentBlock(coloring.blockList(), plain.blocks),
                          std::min(coloring.blockList().size(), plain.blocks.size()));
                move();
            }
        }
}

} // namespace
