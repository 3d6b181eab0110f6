#include "GeometryWatch.h"

#include "Scene.h"
#include "SurfelCollection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

std::uintptr_t address(const SurfelInterface* s)
{
    return reinterpret_cast<std::uintptr_t>(s);
}

// Every watch sees the geometry setters' changes from its start or last take on, as the span from the lowest
// to the highest surfel changed; colours are not geometry.
TEST(GeometryWatch, EachWatchSpansTheSurfelsMovedTurnedOrResizedSinceItsLastTake)
{
    SurfelCollection surfels;
    surfels.reserve(10);
    for (int i = 0; i < 10; ++i)
        surfels.addSurfel(false);
    const auto at = [&](unsigned i) { return surfels.getSurfel(i); };
    Scene* scene = Scene::getInstance();

    GeometryWatch first;
    EXPECT_TRUE(first.take().empty());
    scene->setSurfelDiffuseColor(at(1), 0xFF102030u, false);
    EXPECT_TRUE(first.take().empty()) << "a colour";

    auto second = std::make_unique<GeometryWatch>();
    scene->setSurfelPosition(at(6), {1, 2, 3}, false);
    scene->setSurfelNormal(at(2), {0, 1, 0}, false);
    scene->setSurfelRadius(at(4), 2.0f, false);
    const GeometryWatch::Span span = first.take();
    EXPECT_FALSE(span.empty());
    EXPECT_EQ(span.low, address(at(2)));
    EXPECT_EQ(span.high, address(at(6)));
    EXPECT_TRUE(first.take().empty()) << "taken";

    const GeometryWatch::Span other = second->take();
    EXPECT_EQ(other.low, address(at(2))) << "another watch's take leaves this one's changes";
    EXPECT_EQ(other.high, address(at(6)));

    second.reset();
    scene->setSurfelRadius(at(9), 1.0f, false);
    EXPECT_EQ(first.take().low, address(at(9))) << "a watch gone is no longer noted in";
}

} // namespace
