#include "NormalEstimator.h"

#include "Object.h"
#include "ParallelFor.h"
#include "SampleObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

Vector3D cross(const Vector3D& a, const Vector3D& b)
{
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}

Vector3D unit(const Vector3D& v)
{
    return v / std::sqrt(v.dotProduct(v));
}

// Points with the normals they should get, and the side of the square of the surface's area a point. A
// surface that is not closed may face either way, as long as all its normals face the same way; nearRim
// leaves out of the coverage test the points near the rim of such a surface, whose discs reach past it.
struct Shape
{
    std::vector<Vector3D> positions;
    std::vector<Vector3D> normals;
    float spacing = 0.0f;
    bool eitherSide = false;
    std::function<bool(const Vector3D&)> nearRim;
};

float spacingOver(double area, std::size_t points)
{
    return float(std::sqrt(area / double(points)));
}

// n points evenly over a sphere, on a Fibonacci spiral.
Shape fibonacciSphere(unsigned n, const Vector3D& center, float radius)
{
    Shape shape;
    const double goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (unsigned i = 0; i < n; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double ring = std::sqrt(1.0 - z * z);
        const Vector3D normal(float(ring * std::cos(goldenAngle * i)),
                              float(ring * std::sin(goldenAngle * i)), float(z));
        shape.positions.push_back(center + normal * radius);
        shape.normals.push_back(normal);
    }
    shape.spacing = spacingOver(4.0 * std::numbers::pi * radius * radius, n);
    return shape;
}

// n points scattered over a unit sphere at random, clumps and gaps included.
Shape randomSphere(unsigned n)
{
    Shape shape;
    std::mt19937 random(7);
    std::normal_distribution<float> gauss;
    for (unsigned i = 0; i < n; ++i) {
        const Vector3D normal = unit({gauss(random), gauss(random), gauss(random)});
        shape.positions.push_back(normal);
        shape.normals.push_back(normal);
    }
    shape.spacing = spacingOver(4.0 * std::numbers::pi, n);
    return shape;
}

// A sphere whose points are moved by up to a tenth of their spacing in every direction.
Shape jitteredSphere(unsigned n)
{
    Shape shape = fibonacciSphere(n, {}, 1.0f);
    const float spacing = std::sqrt(4.0f * std::numbers::pi_v<float> / float(n));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> jitter(-0.1f * spacing, 0.1f * spacing);
    for (Vector3D& p : shape.positions)
        p += Vector3D(jitter(random), jitter(random), jitter(random));
    return shape;
}

// A torus about the z axis, ring radius 3 and tube radius 1, in staggered rings around the tube.
Shape torus()
{
    Shape shape;
    const int along = 130, around = 44;
    for (int i = 0; i < along; ++i)
        for (int j = 0; j < around; ++j) {
            const double u = 2.0 * std::numbers::pi * i / along;
            const double v = 2.0 * std::numbers::pi * (j + 0.5 * (i % 2)) / around;
            const Vector3D ring(float(3.0 * std::cos(u)), float(3.0 * std::sin(u)), 0.0f);
            const Vector3D normal(float(std::cos(v) * std::cos(u)), float(std::cos(v) * std::sin(u)),
                                  float(std::sin(v)));
            shape.positions.push_back(ring + normal);
            shape.normals.push_back(normal);
        }
    shape.spacing = spacingOver(4.0 * std::numbers::pi * std::numbers::pi * 3.0, shape.positions.size());
    return shape;
}

// A square patch, 6 units wide, tilted to face (1, 2, 2) / 3, its grid points jittered within the plane.
Shape planePatch()
{
    Shape shape;
    const Vector3D normal = unit({1, 2, 2});
    const Vector3D u = unit(cross(normal, {0, 0, 1}));
    const Vector3D v = cross(normal, u);
    const Vector3D corner(2, -1, 4);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            shape.positions.push_back(corner + u * (0.1f * i + jitter(random)) +
                                      v * (0.1f * j + jitter(random)));
            shape.normals.push_back(normal);
        }
    shape.spacing = 0.1f;
    shape.eitherSide = true;
    shape.nearRim = [=](const Vector3D& p) {
        const float a = (p - corner).dotProduct(u), b = (p - corner).dotProduct(v);
        return std::min({a, b, 5.9f - a, 5.9f - b}) < 0.5f;
    };
    return shape;
}

// Two spheres of different sizes far apart: two components of the neighbour graph.
Shape twoSpheres()
{
    Shape shape = fibonacciSphere(3000, {-6, 1, 0}, 1.0f);
    const Shape other = fibonacciSphere(3000, {5, 0, 2}, 2.5f);
    shape.positions.insert(shape.positions.end(), other.positions.begin(), other.positions.end());
    shape.normals.insert(shape.normals.end(), other.normals.begin(), other.normals.end());
    shape.spacing = spacingOver(4.0 * std::numbers::pi * (1.0 + 2.5 * 2.5), shape.positions.size());
    return shape;
}

// The editor's knotted tube with its bumpy skin. Its surfels sit on a grid of about square cells, whose
// discs reach a little past half the cell's diagonal.
Shape knot(unsigned n)
{
    Shape shape;
    std::unique_ptr<Object> object(SampleObject::create("knot", n));
    const SurfelCollection* surfels = object->getSurfelCollection();
    double radii = 0.0;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        shape.positions.push_back(surfels->getSurfel(i)->getPosition());
        shape.normals.push_back(surfels->getSurfel(i)->getNormal());
        radii += surfels->getSurfel(i)->getRadius();
    }
    shape.spacing = float(radii / surfels->getNofSurfels() / (0.55 * std::numbers::sqrt2));
    return shape;
}

struct Estimated
{
    std::vector<Vector3D> normals;
    std::vector<float> radii;
};

Estimated estimated(const std::vector<Vector3D>& positions)
{
    Estimated result{std::vector<Vector3D>(positions.size()), std::vector<float>(positions.size())};
    NormalEstimator::estimate(positions, result.normals, result.radii);
    return result;
}

// Which discs, of a radius about a point and facing along its normal, cover a point: those within their
// radius of it. A grid of cells as wide as the largest radius finds them.
class DiscIndex final
{
public:
    DiscIndex(const std::vector<Vector3D>& centers_, const std::vector<float>& radii_)
        : centers(centers_), radii(radii_), cell(*std::max_element(radii_.begin(), radii_.end()))
    {
        for (std::uint32_t i = 0; i < centers.size(); ++i)
            cells.push_back({key(centers[i], 0, 0, 0), i});
        std::sort(cells.begin(), cells.end());
    }

    bool coveredByAnother(const Vector3D& q, std::uint32_t self) const
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const std::uint64_t k = key(q, dx, dy, dz);
                    for (auto it = std::lower_bound(cells.begin(), cells.end(), Entry{k, 0});
                         it != cells.end() && it->key == k; ++it)
                        if (it->disc != self && centers[it->disc].distance(q) <= radii[it->disc])
                            return true;
                }
        return false;
    }

private:
    struct Entry
    {
        std::uint64_t key;
        std::uint32_t disc;
        auto operator<=>(const Entry&) const = default;
    };

    std::uint64_t key(const Vector3D& p, int dx, int dy, int dz) const
    {
        const auto axis = [this](float c, int d) {
            return std::uint64_t(std::int64_t(std::floor(c / cell)) + d + (1 << 20)) & 0x1FFFFF;
        };
        return axis(p.x(), dx) << 42 | axis(p.y(), dy) << 21 | axis(p.z(), dz);
    }

    const std::vector<Vector3D>& centers;
    const std::vector<float>& radii;
    float cell;
    std::vector<Entry> cells;
};

// The first point whose disc leaves a gap: some point of its rim at 0.9 of its radius, in one of eight
// directions, lies in no other disc; -1 when there is none.
long firstUncoveredDisc(const Shape& shape, const Estimated& e)
{
    const DiscIndex discs(shape.positions, e.radii);
    for (std::uint32_t i = 0; i < shape.positions.size(); ++i) {
        if (shape.nearRim && shape.nearRim(shape.positions[i]))
            continue;
        const Vector3D n = e.normals[i];
        const Vector3D u = unit(cross(n, std::abs(n.x()) < 0.9f ? Vector3D(1, 0, 0) : Vector3D(0, 1, 0)));
        const Vector3D v = cross(n, u);
        for (int k = 0; k < 8; ++k) {
            const float angle = float(k) * std::numbers::pi_v<float> / 4.0f;
            const Vector3D rim =
                shape.positions[i] + (u * std::cos(angle) + v * std::sin(angle)) * (0.9f * e.radii[i]);
            if (!discs.coveredByAnother(rim, i))
                return long(i);
        }
    }
    return -1;
}

struct ShapeCase
{
    const char* name;
    std::function<Shape()> make;
    // The least cosine allowed between an estimated normal and the true one.
    float agreement;
};

void PrintTo(const ShapeCase& c, std::ostream* out)
{
    *out << c.name;
}

class EstimatedShape : public ::testing::TestWithParam<ShapeCase>
{
};

std::string caseName(const ::testing::TestParamInfo<ShapeCase>& info)
{
    return info.param.name;
}

TEST_P(EstimatedShape, NormalsAreUnitAndFaceTheTrueWay)
{
    const Shape shape = GetParam().make();
    const Estimated e = estimated(shape.positions);
    const float side = shape.eitherSide && e.normals[0].dotProduct(shape.normals[0]) < 0.0f ? -1.0f : 1.0f;
    int worst = 0;
    float least = 1.0f;
    for (std::size_t i = 0; i < shape.positions.size(); ++i) {
        ASSERT_NEAR(e.normals[i].dotProduct(e.normals[i]), 1.0f, 1e-5f) << i;
        const float agreement = side * e.normals[i].dotProduct(shape.normals[i]);
        if (agreement < least) {
            least = agreement;
            worst = int(i);
        }
    }
    EXPECT_GE(least, GetParam().agreement) << "point " << worst;
}

// The discs close the surface, and no wider than it takes: a typical disc reaches not much past the next
// points, and none far beyond them.
TEST_P(EstimatedShape, DiscsCloseTheSurfaceAndStayNearTheirNeighbours)
{
    const Shape shape = GetParam().make();
    const Estimated e = estimated(shape.positions);
    EXPECT_EQ(firstUncoveredDisc(shape, e), -1);
    for (std::size_t i = 0; i < e.radii.size(); ++i) {
        ASSERT_GT(e.radii[i], 0.0f) << i;
        ASSERT_LT(e.radii[i], 4.5f * shape.spacing) << i;
    }
    std::vector<float> sorted = e.radii;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    EXPECT_LT(sorted[sorted.size() / 2], 2.5f * shape.spacing);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EstimatedShape,
    ::testing::Values(ShapeCase{"Sphere",
                                [] {
                                    return fibonacciSphere(4000, {5, -3, 1}, 2.0f);
                                },
                                0.999f},
                      ShapeCase{"RandomSphere", [] { return randomSphere(20000); }, 0.99f},
                      ShapeCase{"JitteredSphere", [] { return jitteredSphere(4000); }, 0.996f},
                      ShapeCase{"Torus", torus, 0.998f}, ShapeCase{"PlanePatch", planePatch, 0.999f},
                      ShapeCase{"TwoSpheres", twoSpheres, 0.999f},
                      // PCA over a dozen neighbours smooths the skin's bumps by up to about 20 degrees.
                      ShapeCase{"Knot", [] { return knot(20000); }, 0.9f}),
    caseName);

bool isUnit(const Vector3D& n)
{
    return std::abs(n.dotProduct(n) - 1.0f) < 1e-5f;
}

// Inputs that leave the neighbourhoods short or flat: every point still gets a unit normal and a positive
// finite radius, and check says what else holds.
struct DegenerateCase
{
    const char* name;
    std::vector<Vector3D> positions;
    std::function<void(const std::vector<Vector3D>& positions, const Estimated& e)> check;
};

void PrintTo(const DegenerateCase& c, std::ostream* out)
{
    *out << c.name;
}

// n points spaced 0.1 apart along (1, 2, 3) from (4, 0, -1).
std::vector<Vector3D> line(int n)
{
    std::vector<Vector3D> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vector3D(4, 0, -1) + unit({1, 2, 3}) * (0.1f * i));
    return points;
}

void expectAcrossTheLine(const std::vector<Vector3D>&, const Estimated& e)
{
    for (const Vector3D& n : e.normals)
        EXPECT_LT(std::abs(n.dotProduct(unit({1, 2, 3}))), 1e-4f);
}

// A ten by ten grid 0.1 apart on the plane z = 2, then many points at the middle of one of its squares, as a
// scan stores its invalid points at one position.
std::vector<Vector3D> gridWithManyAtOnePosition()
{
    std::vector<Vector3D> points;
    for (int i = 0; i < 100; ++i)
        points.push_back({0.1f * float(i % 10), 0.1f * float(i / 10), 2});
    points.insert(points.end(), 2000, Vector3D(0.45f, 0.45f, 2));
    return points;
}

DegenerateCase degenerateCases[] = {
    {"OnePoint",
     {{1, 2, 3}},
     [](const std::vector<Vector3D>&, const Estimated& e) { EXPECT_EQ(e.radii[0], 1.0f); }},
    {"TwoPoints", line(2),
     [](const std::vector<Vector3D>& p, const Estimated& e) {
         expectAcrossTheLine(p, e);
         EXPECT_NEAR(e.radii[0], NormalEstimator::radiusFactor * 0.1f, 1e-6f);
     }},
    {"Collinear", line(40), expectAcrossTheLine},
    {"FewerThanANeighbourhoodOnAPlane",
     {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}, {0.5f, 0.4f, 2}},
     [](const std::vector<Vector3D>&, const Estimated& e) {
         for (const Vector3D& n : e.normals)
             EXPECT_NEAR(n.z(), e.normals[0].z() > 0.0f ? 1.0f : -1.0f, 1e-6f);
         for (const float r : e.radii)
             EXPECT_LT(r, 2.0f);
     }},
    // The square's corners surround the points in the middle, which take their distance.
    {"ManyAtOnePositionAmongOthers", gridWithManyAtOnePosition(),
     [](const std::vector<Vector3D>& p, const Estimated& e) {
         for (std::size_t i = 100; i < p.size(); ++i) {
             ASSERT_NEAR(e.radii[i], NormalEstimator::radiusFactor * std::sqrt(0.005f), 1e-5f) << i;
             ASSERT_NEAR(std::abs(e.normals[i].z()), 1.0f, 1e-5f) << i;
         }
     }},
    {"AllAtOnePosition", std::vector<Vector3D>(30, Vector3D(1, 1, 1)),
     [](const std::vector<Vector3D>&, const Estimated& e) {
         for (std::size_t i = 0; i < e.radii.size(); ++i) {
             EXPECT_EQ(e.normals[i], e.normals[0]);
             EXPECT_EQ(e.radii[i], 1.0f);
         }
     }},
    {"NothingFinite",
     {{NAN, 0, 0}, {0, INFINITY, 0}, {0, 0, -INFINITY}},
     [](const std::vector<Vector3D>&, const Estimated& e) { EXPECT_EQ(e.radii[0], 1.0f); }},
};

class DegenerateInput : public ::testing::TestWithParam<DegenerateCase>
{
};

TEST_P(DegenerateInput, GetsUnitNormalsAndPositiveRadii)
{
    const DegenerateCase& c = GetParam();
    const Estimated e = estimated(c.positions);
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        EXPECT_TRUE(isUnit(e.normals[i])) << i;
        EXPECT_GT(e.radii[i], 0.0f) << i;
        EXPECT_TRUE(std::isfinite(e.radii[i])) << i;
    }
    c.check(c.positions, e);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DegenerateInput, ::testing::ValuesIn(degenerateCases),
                         [](const ::testing::TestParamInfo<DegenerateCase>& test) {
                             return test.param.name;
                         });

TEST(NormalEstimator, NothingToEstimateIsNoWork)
{
    std::vector<int> reports;
    NormalEstimator::estimate({}, {}, {}, [&](int percent) { reports.push_back(percent); });
    EXPECT_EQ(reports, (std::vector<int>{0, 100}));
}

TEST(NormalEstimator, RefusesOutputsOfAnotherSize)
{
    const std::vector<Vector3D> positions = line(10);
    std::vector<Vector3D> normals(9);
    std::vector<float> radii(10);
    EXPECT_THROW(NormalEstimator::estimate(positions, normals, radii), std::invalid_argument);
    std::vector<float> fewRadii(11);
    EXPECT_THROW(NormalEstimator::estimate(positions, {}, fewRadii), std::invalid_argument);
}

// Points that are not finite are no one's neighbours: every other point gets, bit for bit, what it gets
// when they are not there at all.
TEST(NormalEstimator, PointsThatAreNotFiniteChangeNoOtherEstimate)
{
    const Shape sphere = fibonacciSphere(3000, {}, 1.0f);
    std::vector<Vector3D> spoilt;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < sphere.positions.size(); ++i) {
        if (i % 10 == 3)
            spoilt.push_back(Vector3D(NAN, 0, 0));
        else if (i % 10 == 7)
            spoilt.push_back(Vector3D(1, -INFINITY, 0));
        kept.push_back(spoilt.size());
        spoilt.push_back(sphere.positions[i]);
    }
    const Estimated clean = estimated(sphere.positions);
    const Estimated e = estimated(spoilt);
    for (std::size_t i = 0; i < spoilt.size(); ++i) {
        EXPECT_TRUE(isUnit(e.normals[i])) << i;
        EXPECT_GT(e.radii[i], 0.0f) << i;
        EXPECT_TRUE(std::isfinite(e.radii[i])) << i;
    }
    for (std::size_t i = 0; i < sphere.positions.size(); ++i) {
        ASSERT_EQ(e.normals[kept[i]], clean.normals[i]) << i;
        ASSERT_EQ(e.radii[kept[i]], clean.radii[i]) << i;
    }
}

// Points at one position count as one: a model that holds every point twice, or one point many times, gets
// what it gets with each position once.
TEST(NormalEstimator, PointsAtOnePositionCountOnce)
{
    const Shape sphere = fibonacciSphere(3000, {1, 2, 3}, 1.0f);
    const Estimated once = estimated(sphere.positions);
    std::vector<Vector3D> repeated;
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < sphere.positions.size(); ++i) {
        const std::size_t copies = i == 100 ? 3 * NormalEstimator::neighbourCount : i % 3 == 0 ? 2 : 1;
        for (std::size_t c = 0; c < copies; ++c) {
            repeated.push_back(sphere.positions[i]);
            from.push_back(i);
        }
    }
    // The repeats at the end, as another scan of the same part would append them.
    for (std::size_t i = 0; i < 500; ++i) {
        repeated.push_back(sphere.positions[i * 5]);
        from.push_back(i * 5);
    }
    const Estimated e = estimated(repeated);
    for (std::size_t i = 0; i < repeated.size(); ++i) {
        ASSERT_EQ(e.normals[i], once.normals[from[i]]) << i;
        ASSERT_EQ(e.radii[i], once.radii[from[i]]) << i;
    }
}

TEST(NormalEstimator, OneThreadGivesWhatAllCoresGiveBitForBit)
{
    for (const Shape& shape : {knot(20000), twoSpheres(), randomSphere(20000)}) {
        Estimated all{std::vector<Vector3D>(shape.positions.size()),
                      std::vector<float>(shape.positions.size())};
        Estimated one = all;
        NormalEstimator::estimate(shape.positions, all.normals, all.radii, {}, Threads::AllCores);
        NormalEstimator::estimate(shape.positions, one.normals, one.radii, {}, Threads::CallingThread);
        ASSERT_EQ(std::memcmp(all.normals.data(), one.normals.data(), all.normals.size() * sizeof(Vector3D)),
                  0);
        ASSERT_EQ(std::memcmp(all.radii.data(), one.radii.data(), all.radii.size() * sizeof(float)), 0);
    }
}

// Normals alone and radii alone come out as in the full estimate, and the other span is not touched.
TEST(NormalEstimator, EstimatesNormalsAndRadiiApart)
{
    const Shape shape = torus();
    const Estimated both = estimated(shape.positions);
    std::vector<Vector3D> normals(shape.positions.size(), Vector3D(7, 7, 7));
    NormalEstimator::estimate(shape.positions, normals, {});
    EXPECT_EQ(normals, both.normals);
    std::vector<float> radii(shape.positions.size(), -1.0f);
    NormalEstimator::estimate(shape.positions, {}, radii);
    EXPECT_EQ(radii, both.radii);
}

TEST(NormalEstimator, ReportsGrowingPercentagesOnTheCallingThread)
{
    for (const Shape& shape : {fibonacciSphere(50000, {}, 1.0f), [] {
                                   // Repeated points make a second pass over the distinct ones.
                                   Shape twice = fibonacciSphere(50000, {}, 1.0f);
                                   twice.positions.insert(twice.positions.end(), twice.positions.begin(),
                                                          twice.positions.end());
                                   return twice;
                               }()}) {
        std::vector<int> reports;
        bool elsewhere = false;
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<Vector3D> normals(shape.positions.size());
        std::vector<float> radii(shape.positions.size());
        NormalEstimator::estimate(shape.positions, normals, radii, [&](int percent) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            reports.push_back(percent);
        });
        EXPECT_FALSE(elsewhere);
        ASSERT_GE(reports.size(), 10u);
        EXPECT_EQ(reports.front(), 0);
        EXPECT_EQ(reports.back(), 100);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(std::adjacent_find(reports.begin(), reports.end()), reports.end()) << "no percentage twice";
    }
}

// The object's surfels get what was asked for and keep the rest.
TEST(NormalEstimator, FillsTheSurfelsOfAnObject)
{
    // A sphere, the sphere with points that are not finite, and with those and points that come twice,
    // which the estimate handles apart.
    std::vector<Vector3D> plain, spoilt, repeated;
    for (const Vector3D& p : fibonacciSphere(5000, {}, 2.0f).positions) {
        plain.push_back(p);
        spoilt.push_back(plain.size() % 7 == 0 ? Vector3D(NAN, 0, 0) : p);
        repeated.push_back(spoilt.back());
        if (plain.size() % 3 == 0)
            repeated.push_back(p);
    }
    struct Case
    {
        NormalEstimator::Estimate what;
        bool normals;
        bool radii;
    };
    for (const std::vector<Vector3D>* positions : {&plain, &spoilt, &repeated}) {
        const Estimated e = estimated(*positions);
        for (const Case c : {Case{NormalEstimator::Estimate::Normals, true, false},
                             Case{NormalEstimator::Estimate::Radii, false, true},
                             Case{NormalEstimator::Estimate::NormalsAndRadii, true, true}}) {
            Object object("points");
            SurfelCollection* surfels = object.getSurfelCollection();
            for (const Vector3D& p : *positions) {
                SurfelInterface* s = surfels->addSurfel(false);
                s->setPosition(p);
                s->setNormal({0, 0, -1});
                s->setRadius(-2.0f);
            }
            NormalEstimator::estimate(object, c.what);
            for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
                const SurfelInterface* s = surfels->getSurfel(i);
                const Vector3D position = s->getPosition();
                ASSERT_EQ(std::memcmp(&position, &(*positions)[i], sizeof position), 0) << i;
                ASSERT_EQ(s->getNormal(), c.normals ? e.normals[i] : Vector3D(0, 0, -1))
                    << int(c.what) << " " << i;
                ASSERT_EQ(s->getRadius(), c.radii ? e.radii[i] : -2.0f) << int(c.what) << " " << i;
            }
        }
    }
}

} // namespace
