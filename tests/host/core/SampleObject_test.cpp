#include "SampleObject.h"

#include "Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace {

struct Extent
{
    Vector3D low{1e30f, 1e30f, 1e30f};
    Vector3D high{-1e30f, -1e30f, -1e30f};
};

Extent extentOf(SurfelCollection* surfels)
{
    Extent e;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        for (int a = 0; a < 3; ++a) {
            e.low[a] = std::min(e.low[a], surfels->getSurfel(i)->getPosition()[a]);
            e.high[a] = std::max(e.high[a], surfels->getSurfel(i)->getPosition()[a]);
        }
    return e;
}

// The surface's volume by the divergence theorem, each surfel standing for the area of its disc: positive
// when the normals point out of the model.
double signedVolume(SurfelCollection* surfels)
{
    double volume = 0.0;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const SurfelInterface* s = surfels->getSurfel(i);
        volume += s->getPosition().dotProduct(s->getNormal()) * s->getRadius() * s->getRadius();
    }
    return volume;
}

TEST(SampleObject, TheKnotIsAboutTwoHundredUnitsAcrossWithUnitOutwardNormals)
{
    std::unique_ptr<Object> knot(SampleObject::create("knot"));
    SurfelCollection* surfels = knot->getSurfelCollection();
    EXPECT_NEAR(double(surfels->getNofSurfels()), SampleObject::defaultSurfelCount,
                0.01 * SampleObject::defaultSurfelCount);
    const Extent e = extentOf(surfels);
    const float across = std::max(e.high.x() - e.low.x(), e.high.y() - e.low.y());
    EXPECT_GT(across, 150.0f);
    EXPECT_LT(across, 250.0f);
    for (int a = 0; a < 3; ++a)
        EXPECT_LT(std::abs(e.high[a] + e.low[a]), 0.1f * across) << "centred on the origin, axis " << a;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const SurfelInterface* s = surfels->getSurfel(i);
        ASSERT_NEAR(s->getNormal().dotProduct(s->getNormal()), 1.0, 1e-4) << i;
        ASSERT_GT(s->getRadius(), 0.0f) << i;
    }
    EXPECT_GT(signedVolume(surfels), 0.0);
}

// The discs close the skin: the rim of every surfel's disc lies under the disc of some other surfel, in every
// direction along the surface.
TEST(SampleObject, TheDiscsOverlapAllAroundEverySurfel)
{
    std::unique_ptr<Object> knot(SampleObject::create("knot", 40000));
    SurfelCollection* surfels = knot->getSurfelCollection();
    float largest = 0.0f;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        largest = std::max(largest, surfels->getSurfel(i)->getRadius());
    std::multimap<std::tuple<int, int, int>, unsigned> cells;
    const auto cellOf = [largest](const Vector3D& p) {
        return std::tuple{int(std::floor(p.x() / largest)), int(std::floor(p.y() / largest)),
                          int(std::floor(p.z() / largest))};
    };
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        cells.emplace(cellOf(surfels->getSurfel(i)->getPosition()), i);
    const auto coveredByAnother = [&](const Vector3D& q, unsigned self) {
        const auto [cx, cy, cz] = cellOf(q);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto [from, to] = cells.equal_range({cx + dx, cy + dy, cz + dz});
                    for (auto it = from; it != to; ++it) {
                        const SurfelInterface* other = surfels->getSurfel(it->second);
                        if (it->second != self && other->getPosition().distance(q) <= other->getRadius())
                            return true;
                    }
                }
        return false;
    };
    for (unsigned i = 0; i < surfels->getNofSurfels(); i += 7) {
        const SurfelInterface* s = surfels->getSurfel(i);
        const Vector3D n = s->getNormal();
        // Two unit vectors across the normal.
        const Vector3D helper = std::abs(n.x()) < 0.9f ? Vector3D(1, 0, 0) : Vector3D(0, 1, 0);
        Vector3D u(n.y() * helper.z() - n.z() * helper.y(), n.z() * helper.x() - n.x() * helper.z(),
                   n.x() * helper.y() - n.y() * helper.x());
        u = u / std::sqrt(u.dotProduct(u));
        const Vector3D v(n.y() * u.z() - n.z() * u.y(), n.z() * u.x() - n.x() * u.z(),
                         n.x() * u.y() - n.y() * u.x());
        for (int k = 0; k < 8; ++k) {
            const float angle = float(k) * 0.785398f;
            const Vector3D rim =
                s->getPosition() + (u * std::cos(angle) + v * std::sin(angle)) * (0.9f * s->getRadius());
            ASSERT_TRUE(coveredByAnother(rim, i)) << "surfel " << i << ", direction " << k;
        }
    }
}

TEST(SampleObject, TheSphereHasItsRadiusAndOutwardNormals)
{
    std::unique_ptr<Object> sphere(SampleObject::createSphere("sphere", 5000, 3.0f));
    SurfelCollection* surfels = sphere->getSurfelCollection();
    ASSERT_EQ(surfels->getNofSurfels(), 5000u);
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const SurfelInterface* s = surfels->getSurfel(i);
        ASSERT_NEAR(s->getPosition().distance({}), 3.0, 1e-5);
        ASSERT_LT(s->getPosition().distance(s->getNormal() * 3.0f), 1e-5f);
    }
}

} // namespace
