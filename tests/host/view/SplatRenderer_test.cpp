#include "SplatRenderer.h"

#include "Camera.h"
#include "FrameBuffer.h"
#include "Object.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SurfelCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct SurfelData
{
    Vector3D position;
    Vector3D normal{0.0f, 0.0f, 1.0f};
    float radius = 0.5f;
    unsigned color = 0xFFC08040u;
};

// A renderer, its frame buffer and a camera looking at the origin from +z (yaw 0, no pitch); objects the test
// adds are in the scene, so that the frame buffer resolves them, and leave it (deleted) afterwards.
class SplatRendererTest : public ::testing::Test
{
protected:
    static constexpr double eyeDistance = 10.0;

    void SetUp() override
    {
        camera.setViewport(320, 240);
        camera.setTarget({0, 0, 0});
        camera.setAngles(0.0, 0.0);
        camera.setDistance(eyeDistance);
    }

    void TearDown() override { clearScene(); }

    // Takes the test's objects out of the scene and deletes them.
    void clearScene()
    {
        Scene* scene = Scene::getInstance();
        scene->setAutoDelete(true);
        for (Object* o : objects)
            scene->removeObject(o, false);
        objects.clear();
    }

    // Draws surfel as the only surfel of the only object, which lies at the origin.
    void drawAlone(const SurfelData& surfel)
    {
        clearScene();
        addObject({0, 0, 0}, {surfel});
        render();
    }

    Object* addObject(const Vector3D& position, const std::vector<SurfelData>& surfels)
    {
        auto* object = new Object("o");
        object->setPosition(position, false);
        for (const SurfelData& d : surfels) {
            SurfelInterface* s = object->getSurfelCollection()->addSurfel(false);
            s->setPosition(d.position);
            s->setNormal(d.normal);
            s->setRadius(d.radius);
            s->setDiffuseColor(d.color);
        }
        return adopt(object);
    }

    Object* adopt(Object* object)
    {
        Scene::getInstance()->addObject(object, false, false);
        objects.push_back(object);
        return object;
    }

    void render(unsigned threads = 0)
    {
        renderer.setThreadCount(threads);
        renderer.render(objects, camera, frame);
    }

    // The pixel whose area holds the projection of p.
    std::pair<int, int> pixelOf(const Vector3D& p) const
    {
        const Vector3D q = camera.project(p);
        return {int(std::floor(q.x())), int(std::floor(q.y()))};
    }

    // Half a pixel's width at depth, in scene units.
    double halfPixelAt(double depth) const { return 0.5 * depth / camera.focalLength(); }

    Camera camera;
    SplatRenderer renderer;
    FrameBuffer frame;
    std::vector<Object*> objects;
};

TEST_F(SplatRendererTest, EachPixelNamesTheSurfelDrawnThereAndItsDepthLiesOnThatSurfel)
{
    // Well apart on the screen, in two objects, the second away from the origin.
    Object* a = addObject({0, 0, 0}, {{{-3, 2, 0}}, {{3, 2, 0}, {0, 0, 1}, 0.8f}, {{0, -2, 1}}});
    Object* b =
        addObject({1, -1, -2}, {{{-4, -2, 0}, {0, 0, 1}, 0.3f}, {{-1, 4, 0}}, {{-1, 1, 0}, {0, 0.6f, 0.8f}}});
    render();

    std::size_t pixelsOfSurfels = 0;
    for (Object* object : {a, b}) {
        SurfelCollection* surfels = object->getSurfelCollection();
        for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
            SurfelInterface* surfel = surfels->getSurfel(i);
            const Vector3D center = object->getPosition() + surfel->getPosition();
            SCOPED_TRACE("surfel " + std::to_string(i) + " of object " + (object == a ? "a" : "b"));
            const auto [cx, cy] = pixelOf(center);
            EXPECT_EQ(frame.getObjectAt(cx, cy), object);
            EXPECT_EQ(frame.getSurfelAt(cx, cy), surfel);
            EXPECT_NEAR(frame.getDepth(cx, cy), camera.project(center).z(), 1e-4);
            // Every pixel showing the surfel lies on its disc (widened by half a pixel).
            const double reach = surfel->getRadius() + halfPixelAt(camera.project(center).z());
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    if (frame.getSurfelAt(x, y) != surfel)
                        continue;
                    ++pixelsOfSurfels;
                    const Vector3D p = camera.unproject(x + 0.5, y + 0.5, frame.getDepth(x, y));
                    EXPECT_LE(p.distance(center), reach * 1.0001) << x << ", " << y;
                }
            }
        }
    }
    // Nothing else is drawn.
    EXPECT_EQ(pixelsOfSurfels, frame.coveredPixelCount());
}

TEST_F(SplatRendererTest, PixelsOutsideTheViewOrShowingNothingGiveNoObjectAndFarDepth)
{
    addObject({0, 0, 0}, {{{0, 0, 0}}});
    render();
    const int w = frame.width(), h = frame.height();
    const std::pair<int, int> pixels[] = {{-1, 0}, {0, -1},     {w, 0}, {0, h},
                                          {w, h},  {-1000, 50}, {5, 5}, {w - 1, h - 1}};
    for (const auto& [x, y] : pixels) {
        EXPECT_EQ(frame.getObjectAt(x, y), nullptr) << x << ", " << y;
        EXPECT_EQ(frame.getSurfelAt(x, y), nullptr) << x << ", " << y;
        EXPECT_EQ(frame.getDepth(x, y), FrameBuffer::farDepth) << x << ", " << y;
    }
    EXPECT_EQ(frame.image().pixel(5, 5), SplatRenderer::background);
}

TEST_F(SplatRendererTest, TheNearerOfOverlappingSurfelsWinsAndTheFirstOfEquallyNearOnes)
{
    struct Order
    {
        const char* name;
        double firstDepth, secondDepth;
        bool sameObject;
        bool secondWins;
    };
    const Order orders[] = {
        {"nearer first, one object", 9.0, 10.0, true, false},
        {"nearer second, one object", 10.0, 9.0, true, true},
        {"nearer first, two objects", 9.0, 10.0, false, false},
        {"nearer second, two objects", 10.0, 9.0, false, true},
        {"equally near, one object", 9.5, 9.5, true, false},
        {"equally near, two objects", 9.5, 9.5, false, false},
    };
    // Two discs on the ray through one pixel, the second larger so that it alone covers a pixel beside it.
    // Discs of many pixels, of about one pixel, in a view too narrow for four pixels at once, and in a
    // last band of rows too low for four rows at once.
    struct Setting
    {
        const char* name;
        int width, height;
        int x, y;
        float firstRadius, secondRadius;
        int besideX; // a pixel of row y the second disc covers and the first does not; -1 for none
    };
    const Setting settings[] = {
        {"large discs", 321, 241, 160, 120, 0.5f, 1.0f, 180},
        {"small discs", 321, 241, 160, 120, 0.012f, 0.04f, 161},
        {"narrow view", 3, 3, 1, 1, 0.5f, 1.0f, -1},
        {"short last band", 321, 10, 160, 9, 0.29f, 0.96f, 161},
    };
    for (const Setting& setting : settings) {
        camera.setViewport(setting.width, setting.height);
        for (const Order& order : orders) {
            SCOPED_TRACE(std::string(setting.name) + ", " + order.name);
            clearScene();
            const double x = setting.x + 0.5, y = setting.y + 0.5;
            const SurfelData first{
                camera.unproject(x, y, order.firstDepth), {0, 0, 1}, setting.firstRadius, 0xFFFF0000u};
            const SurfelData second{
                camera.unproject(x, y, order.secondDepth), {0, 0, 1}, setting.secondRadius, 0xFF0000FFu};
            Object* firstObject =
                addObject({0, 0, 0}, order.sameObject ? std::vector{first, second} : std::vector{first});
            Object* secondObject = order.sameObject ? firstObject : addObject({0, 0, 0}, {second});
            render();
            Object* winner = order.secondWins ? secondObject : firstObject;
            const unsigned winnerIndex = order.secondWins && order.sameObject ? 1 : 0;
            EXPECT_EQ(frame.getObjectAt(setting.x, setting.y), winner);
            EXPECT_EQ(frame.getSurfelAt(setting.x, setting.y),
                      winner->getSurfelCollection()->getSurfel(winnerIndex));
            EXPECT_EQ(qBlue(frame.image().pixel(setting.x, setting.y)) > 0, order.secondWins);
            if (setting.besideX >= 0) {
                EXPECT_EQ(frame.getObjectAt(setting.besideX, setting.y), secondObject);
            }
        }
    }
}

TEST_F(SplatRendererTest, SurfelsFacingAwayAreNotDrawnAndOnesWithoutANormalFaceTheEye)
{
    struct Case
    {
        const char* name;
        Vector3D normal;
        bool drawn;
    };
    const Case cases[] = {
        {"towards the eye", {0, 0, 1}, true},
        {"away from the eye", {0, 0, -1}, false},
        {"tilted towards", {0.6f, 0, 0.8f}, true},
        {"tilted away", {0.6f, 0, -0.8f}, false},
        {"edge-on", {1, 0, 0}, false},
        {"no normal", {0, 0, 0}, true},
        {"long normal", {0, 0, 1e30f}, true},
        {"short normal", {0, 0, 1e-30f}, true},
        {"short normal away", {0, 0, -1e-30f}, false},
    };
    // Discs of many pixels and discs within a few pixels.
    for (const float radius : {0.5f, 0.02f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", radius " + std::to_string(radius));
            drawAlone({{0, 0, 0}, c.normal, radius});
            const auto [x, y] = pixelOf({0, 0, 0});
            EXPECT_EQ(frame.getObjectAt(x, y) != nullptr, c.drawn);
            EXPECT_EQ(frame.coveredPixelCount() > 0, c.drawn);
        }
    }
}

TEST_F(SplatRendererTest, ATiltedDiscIsForeshortenedAcrossItsTilt)
{
    struct Case
    {
        const char* name;
        Vector3D normal;
        int wider; // 1: wider than high, -1: higher than wide, 0: as wide as high
    };
    const Case cases[] = {
        {"facing the eye", {0, 0, 1}, 0},
        {"tilted up", {0, 0.98f, 0.2f}, 1},
        {"tilted down", {0, -0.98f, 0.2f}, 1},
        {"tilted sideways", {0.98f, 0, 0.2f}, -1},
    };
    // The view's middle pixel holds the origin; at depth 10 a unit is 33 pixels.
    camera.setViewport(321, 241);
    const auto [x, y] = pixelOf({0, 0, 0});
    // A disc of about two and a half pixels across and one of twenty.
    for (const float radius : {0.036f, 0.3f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", radius " + std::to_string(radius));
            drawAlone({{0, 0, 0}, c.normal, radius});
            int across = 0, down = 0;
            for (int i = 0; i < frame.width(); ++i)
                across += frame.getObjectAt(i, y) != nullptr;
            for (int j = 0; j < frame.height(); ++j)
                down += frame.getObjectAt(x, j) != nullptr;
            ASSERT_GT(across, 0);
            if (c.wider > 0)
                EXPECT_GE(across, 2 * down);
            else if (c.wider < 0)
                EXPECT_GE(down, 2 * across);
            else
                EXPECT_EQ(across, down);
        }
    }
}

TEST_F(SplatRendererTest, ASurfelWithoutRadiusCoversOnlyThePixelWithinHalfAPixel)
{
    struct Case
    {
        const char* name;
        double dx, dy; // from the centre of pixel (160, 120), in pixels
        Vector3D normal;
        int x, y; // the one pixel covered
    };
    // A normal of length 1e-30 takes the double-precision set-up.
    const Vector3D z{0, 0, 1}, tiny{0, 0, 1e-30f};
    const Case cases[] = {
        {"at the centre", 0.0, 0.0, z, 160, 120},
        {"0.45 pixels right", 0.45, 0.0, z, 160, 120},
        {"0.55 pixels right", 0.55, 0.0, z, 161, 120},
        {"0.45 pixels down", 0.0, 0.45, z, 160, 120},
        {"0.55 pixels up", 0.0, -0.55, z, 160, 119},
        {"0.45 pixels right, short normal", 0.45, 0.0, tiny, 160, 120},
        {"0.55 pixels right, short normal", 0.55, 0.0, tiny, 161, 120},
        {"0.55 pixels up, short normal", 0.0, -0.55, tiny, 160, 119},
    };
    camera.setViewport(321, 241);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawAlone({camera.unproject(160.5 + c.dx, 120.5 + c.dy, eyeDistance), c.normal, 0.0f});
        EXPECT_NE(frame.getObjectAt(c.x, c.y), nullptr);
        EXPECT_EQ(frame.coveredPixelCount(), 1u);
    }
}

// A sphere of radius 1 about the origin fitted to the view, as the editor shows its sample.
struct SphereView
{
    unsigned surfels;
    int width, height;
};

class SplatRendererSphereTest : public SplatRendererTest, public ::testing::WithParamInterface<SphereView>
{
protected:
    void SetUp() override
    {
        const SphereView& v = GetParam();
        camera.setViewport(v.width, v.height);
        camera.setAngles(0.6, 0.4);
        camera.fit({0, 0, 0}, 1.0);
        sphere = adopt(SampleObject::createSphere("sphere", v.surfels));
    }

    Object* sphere = nullptr;
};

TEST_P(SplatRendererSphereTest, ASphereFittedToTheViewIsClosedAndShadedTowardsItsRim)
{
    render();
    // The silhouette of a ball of radius 1 seen from distance d is a disc of radius focal / sqrt(d² - 1).
    const Vector3D center = camera.project({0, 0, 0});
    const double d = camera.getDistance();
    const double silhouette = camera.focalLength() / std::sqrt(d * d - 1.0);
    const double margin = 2.0;
    int inside = 0, holes = 0, outsideDrawn = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const double r = std::hypot(x + 0.5 - center.x(), y + 0.5 - center.y());
            const bool drawn = frame.getObjectAt(x, y) == sphere;
            if (r < silhouette - margin) {
                ++inside;
                holes += !drawn;
            } else if (r > silhouette + margin) {
                outsideDrawn += drawn;
            }
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(outsideDrawn, 0);

    // Lit from the eye: brightest where the sphere faces it, dark towards the rim, grey (white surfels).
    const QRgb middle = frame.image().pixel(int(center.x()), int(center.y()));
    const QRgb nearRim = frame.image().pixel(int(center.x() + 0.97 * silhouette), int(center.y()));
    EXPECT_GE(qRed(middle), 250);
    EXPECT_LT(qRed(nearRim), 150);
    EXPECT_GE(qRed(nearRim), 63);
    EXPECT_EQ(qRed(nearRim), qBlue(nearRim));
}

INSTANTIATE_TEST_SUITE_P(Views, SplatRendererSphereTest,
                         ::testing::Values(SphereView{200000, 1024, 768}, SphereView{1000000, 1024, 768},
                                           SphereView{200000, 641, 483}, SphereView{20000, 97, 61}),
                         [](const auto& test) {
                             return std::to_string(test.param.surfels) + "surfels" +
                                    std::to_string(test.param.width) + "x" +
                                    std::to_string(test.param.height);
                         });

TEST_F(SplatRendererTest, AFrameDrawnOnOneThreadEqualsOneDrawnOnAllCores)
{
    // Two identical spheres tie at every pixel, where the first object must win; an odd view height leaves
    // a short band at the bottom.
    camera.setViewport(801, 603);
    camera.setAngles(0.6, 0.4);
    camera.fit({0, 0, 0}, 1.0);
    Object* first = adopt(SampleObject::createSphere("first", 200000));
    adopt(SampleObject::createSphere("second", 200000));
    addObject({0.5f, 0, 0}, {{{0, 0, 1}, {0, 0, 1}, 0.4f}, {{0, 0.5f, 1.2f}, {0.3f, 0, 1}, 0.05f}});

    render(1);
    const QImage image = frame.image().copy();
    const std::size_t n = std::size_t(frame.width()) * std::size_t(frame.height());
    const std::vector<float> depths(frame.inverseDepths(), frame.inverseDepths() + n);
    const std::vector<std::uint32_t> ids(frame.ids(), frame.ids() + n);
    render();
    EXPECT_EQ(frame.image(), image);
    EXPECT_EQ(std::memcmp(frame.inverseDepths(), depths.data(), n * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(frame.ids(), ids.data(), n * sizeof(std::uint32_t)), 0);

    std::set<Object*> shown;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            shown.insert(frame.getObjectAt(x, y));
    }
    EXPECT_EQ(shown.size(), 3u) << "the first sphere, the third object and the background";
    EXPECT_TRUE(shown.count(first));
}

TEST_F(SplatRendererTest, ItsListsOfSplatsKeepWhatTheLastViewsUsedWhateverViewsCameBefore)
{
    // A dense ball a band of rows high passes from the top of the view to the bottom, as the dense parts of
    // a scan do while the camera orbits: lists that kept the most each band ever held would end up holding
    // the ball once for every band. One thread sets up every block, so that the lists depend on the view
    // alone.
    camera.setViewport(640, 480);
    Object* ball = adopt(SampleObject::createSphere("ball", 50000, 0.2f));
    const auto keptAfter = [&](int frames) {
        for (int f = 0; f < frames; ++f)
            render(1);
        return renderer.lastFrameCost().keptBytes;
    };

    const std::size_t kept = keptAfter(2);
    EXPECT_GE(kept, renderer.lastFrameCost().records * 24) << "each record takes 24 bytes";
    EXPECT_EQ(keptAfter(1), kept) << "a frame of the same view keeps what the last one kept";
    std::size_t most = 0;
    for (float y = 3.5f; y >= -3.5f; y -= 0.25f) {
        ball->setPosition({0, y, 0}, false);
        most = std::max(most, keptAfter(1));
    }
    EXPECT_LT(most, 2 * kept);
    ball->setPosition({0, 0, 0}, false);
    EXPECT_LT(keptAfter(2), kept + kept / 4) << "the view of the start again";
}

TEST_F(SplatRendererTest, HostileSurfelsDrawNothingOrAsMuchAsTheyCoverWithoutLeavingTheView)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    enum Coverage
    {
        none,
        some,
        all
    };
    struct Case
    {
        const char* name;
        // The surfel lies on the ray through the view's middle pixel at depth, then moved by offset.
        double depth;
        Vector3D offset;
        Vector3D normal;
        float radius;
        Coverage coverage;
    };
    const double d = eyeDistance;
    const Vector3D z{0, 0, 1}, minusZ{0, 0, -1};
    const Case cases[] = {
        {"plain", d, {}, z, 0.5f, some},
        {"zero radius", d, {}, z, 0.0f, some},
        {"negative radius", d, {}, z, -0.5f, some},
        {"NaN position", d, {nan, 0, 0}, z, 0.5f, none},
        {"infinite position", d, {0, inf, 0}, z, 0.5f, none},
        {"infinitely far", d, {0, 0, -inf}, z, 0.5f, none},
        {"NaN normal", d, {}, {0, nan, 1}, 0.5f, none},
        {"infinite normal", d, {}, {0, 0, inf}, 0.5f, none},
        {"NaN radius", d, {}, z, nan, none},
        {"infinite radius", d, {}, z, inf, none},
        {"radius covering the view", d, {}, z, 1e4f, all},
        {"huge radius", d, {}, z, 1e30f, all},
        {"largest radius", d, {}, z, std::numeric_limits<float>::max(), all},
        {"huge radius edge-on", d, {}, {1, 0, 0}, 1e30f, none},
        {"behind the eye", -d, {}, z, 0.5f, none},
        {"behind the eye, facing it", -d, {}, minusZ, 0.5f, none},
        {"behind the near plane, facing the eye", 0.5 * camera.nearDepth(), {}, minusZ, 1.0f, none},
        {"tiny, behind the near plane", 0.5 * camera.nearDepth(), {}, z, 1e-6f, none},
        {"at the eye", 0.0, {}, z, 0.5f, none},
        {"behind the near plane", 0.5 * camera.nearDepth(), {}, z, 1.0f, none},
        {"straddling the near plane", 2.0 * camera.nearDepth(), {}, z, 10.0f, all},
        {"far away", 1e30, {}, z, 1e29f, some},
        {"far to the side", d, {1e30f, 0, 0}, z, 0.5f, none},
        {"largest coordinates", d, {3e38f, -3e38f, 3e38f}, z, 0.5f, none},
    };
    const std::pair<int, int> views[] = {{65, 49}, {1, 1}, {3, 1}, {1, 5}, {5, 3}, {2, 2}, {4, 4}, {1024, 8}};
    for (const auto& [w, h] : views) {
        camera.setViewport(w, h);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(w) + "x" + std::to_string(h));
            drawAlone({camera.unproject(w / 2 + 0.5, h / 2 + 0.5, c.depth) + c.offset, c.normal, c.radius});
            const std::size_t covered = frame.coveredPixelCount();
            if (c.coverage == none)
                EXPECT_EQ(covered, 0u);
            else if (c.coverage == all)
                EXPECT_EQ(covered, std::size_t(w) * std::size_t(h));
            else
                EXPECT_EQ(frame.getObjectAt(w / 2, h / 2), objects[0]);
        }
    }
}

// Splats as large as the view or larger: a frame keeps a few records for each surfel, not one for each band
// a splat reaches, and draws what is hidden behind a covering splat, or repeats one, into no window; its
// pixels are still those of each surfel drawn alone, the nearest kept at each pixel and the first of equally
// near ones.
TEST_F(SplatRendererTest, SplatsAsLargeAsTheViewCostItsPixelsAndDrawWhatEachDrawsAlone)
{
    constexpr int w = 160, h = 120;
    constexpr std::size_t viewWindows = (w / 4) * (h / 4);
    constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
    camera.setViewport(w, h);
    std::mt19937 random(18);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto colour = [](std::size_t i) { return 0xFF000000u | unsigned(i * 2654435761u) >> 8; };
    // A splat on the ray through pixel (x, y) at depth.
    const auto at = [&](double x, double y, double depth, Vector3D normal, float radius, std::size_t i) {
        return SurfelData{camera.unproject(x, y, depth), normal, radius, colour(i)};
    };
    struct Case
    {
        const char* name;
        std::vector<SurfelData> surfels;
        std::size_t maxRecords; // the records a frame on one thread may keep
        std::size_t maxWindows; // the windows it may draw large splats into
    };
    std::vector<Case> cases;
    {
        // A scan's invalid points, all at one position and sharing one disc.
        Case c{"one position, covering the view", {}, 3, viewWindows};
        for (std::size_t i = 0; i < 1000; ++i)
            c.surfels.push_back(at(w / 2, h / 2, eyeDistance, {0, 0, 1}, 100.0f, i));
        cases.push_back(c);
    }
    {
        Case c{"one position, covering part of the view, among small splats", {}, 3 + 2 * 1000, viewWindows};
        for (std::size_t i = 0; i < 2000; ++i) {
            c.surfels.push_back(i % 2 == 0 ? at(w / 2, h / 2, eyeDistance, {0.4f, 0.5f, 0.77f}, 2.5f, i)
                                           : at(uniform(0, w), uniform(0, h), 5.0, {0, 0, 1}, 0.01f, i));
        }
        cases.push_back(c);
    }
    {
        // Discs of radius 1e30 on the view's axis cover the same pixels at any depth; those of 1000 differ.
        Case c{"covering the view, nearest first", {}, 6 * 500, viewWindows};
        for (std::size_t i = 0; i < 500; ++i)
            c.surfels.push_back(at(w / 2, h / 2, 2.0 + 0.01 * double(i), {0, 0, 1}, i % 2 ? 1e3f : 1e30f, i));
        cases.push_back(c);
        Case reversed{"covering the view alike, farthest first", {}, 6 * 500, 500 * viewWindows};
        for (std::size_t i = 0; i < 500; ++i)
            reversed.surfels.push_back(at(w / 2, h / 2, 7.0 - 0.01 * double(i), {0, 0, 1}, 1e30f, i));
        cases.push_back(reversed);
    }
    {
        // All on the plane z = 0, which faces the eye: every splat is as near as every other, so the first
        // to cover a pixel keeps it.
        Case c{"large splats tilted every way among small ones, all equally near", {}, 6 * 1000, unbounded};
        for (std::size_t i = 0; i < 1000; ++i) {
            const Vector3D n(float(uniform(-1, 1)), float(uniform(-1, 1)), float(uniform(0.1, 1)));
            SurfelData s = i % 2 == 0 ? at(w / 2, h / 2, eyeDistance, n, float(uniform(0.3, 3)), i)
                                      : at(uniform(0, w), uniform(0, h), eyeDistance, {0, 0, 1}, 0.05f, i);
            s.position[2] = 0.0f;
            c.surfels.push_back(s);
        }
        cases.push_back(c);
    }
    {
        Case c{"huge and tilted, at any depth", {}, 6 * 500, unbounded};
        for (std::size_t i = 0; i < 500; ++i) {
            const Vector3D n(float(uniform(-1, 1)), float(uniform(-1, 1)), float(uniform(0.1, 1)));
            c.surfels.push_back(
                at(uniform(0, w), uniform(0, h), uniform(1, 30), n, float(uniform(1, 1e4)), i));
        }
        cases.push_back(c);
    }
    {
        // Centred beyond every edge and corner, reaching a little or a long way in.
        Case c{"partly outside the view", {}, 6 * 500, unbounded};
        for (std::size_t i = 0; i < 500; ++i) {
            const double x = i % 3 == 0 ? uniform(-2 * w, 0) : i % 3 == 1 ? uniform(w, 3 * w) : uniform(0, w);
            const double y =
                i % 3 == 2 ? (i % 2 ? uniform(-2 * h, 0) : uniform(h, 3 * h)) : uniform(-h, 2 * h);
            const Vector3D n(float(uniform(-0.5, 0.5)), float(uniform(-0.5, 0.5)), 1.0f);
            c.surfels.push_back(at(x, y, uniform(5, 15), n, float(uniform(0.5, 15)), i));
        }
        cases.push_back(c);
    }

    const std::size_t pixels = std::size_t(w) * h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each surfel alone, the nearest kept at each pixel and the first of equally near ones.
        std::vector<float> depths(pixels, 0.0f);
        std::vector<std::uint32_t> ids(pixels, FrameBuffer::noSurfel);
        std::vector<QRgb> colours(pixels, SplatRenderer::background);
        for (std::size_t i = 0; i < c.surfels.size(); ++i) {
            drawAlone(c.surfels[i]);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::size_t p = std::size_t(y) * w + std::size_t(x);
                    if (frame.inverseDepths()[p] > depths[p]) {
                        depths[p] = frame.inverseDepths()[p];
                        ids[p] = std::uint32_t(i);
                        colours[p] = frame.image().pixel(x, y);
                    }
                }
            }
        }
        clearScene();
        addObject({0, 0, 0}, c.surfels);
        for (const unsigned threads : {1u, 0u}) {
            SCOPED_TRACE(threads == 1 ? "one thread" : "all cores");
            render(threads);
            EXPECT_EQ(std::memcmp(frame.inverseDepths(), depths.data(), pixels * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(frame.ids(), ids.data(), pixels * sizeof(std::uint32_t)), 0);
            std::size_t wrongColours = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    wrongColours += frame.image().pixel(x, y) != colours[std::size_t(y) * w + std::size_t(x)];
            }
            EXPECT_EQ(wrongColours, 0u);
            if (threads == 1) {
                EXPECT_LE(renderer.lastFrameCost().records, c.maxRecords);
                EXPECT_LE(renderer.lastFrameCost().largeWindows, c.maxWindows);
            }
        }
    }
}

TEST_F(SplatRendererTest, SurfelsThatAreNotDrawnLeaveTheirNeighboursAsTheyWouldBeAlone)
{
    // Undrawable surfels between drawable ones of a few pixels and of many, which are worked on several at
    // a time.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const SurfelData hostile[] = {
        {{nan, 0, 0}},
        {{0, 0, -inf}},
        {{}, {nan, 0, 1}},
        {{}, {0, 0, 1}, nan},
        {{}, {0, 0, -1}},
        {{0, 0, 20}},
        {{}, {0, 0, 1}, inf},
        {{1e30f, 0, 0}},
        {{}, {0, 0, inf}},
        {{3e38f, 3e38f, 0}},
        {{0, 0, 9.995f}, {0, 0, 1}, 1.0f},
    };
    std::vector<SurfelData> plain, mixed;
    // Eight by five apart from each other, every other one about two pixels across.
    for (int i = 0; i < 40; ++i) {
        const SurfelData s{{0.8f * float(i % 8) - 2.8f, 0.8f * float(i / 8) - 1.6f, 0.02f * float(i)},
                           {0.2f, 0.1f, 1},
                           i % 2 == 0 ? 0.03f : 0.1f + 0.005f * float(i),
                           0xFF000000u | unsigned(i * 6) << 8};
        plain.push_back(s);
        mixed.push_back(hostile[i % std::size(hostile)]);
        mixed.push_back(s);
    }
    addObject({0, 0, 0}, plain);
    render();
    const QImage alone = frame.image().copy();
    clearScene();
    addObject({0, 0, 0}, mixed);
    render();
    EXPECT_EQ(frame.image(), alone);
}

// The pixels of frame that show a surfel.
std::vector<bool> coveredPixels(const FrameBuffer& frame)
{
    std::vector<bool> covered(std::size_t(frame.width()) * std::size_t(frame.height()));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            covered[std::size_t(y) * std::size_t(frame.width()) + std::size_t(x)] =
                frame.getDepth(x, y) < FrameBuffer::farDepth;
    return covered;
}

// The largest distance, in pixels and at most limit, from a pixel covered in a but not in b to the nearest
// pixel covered in b; both are width pixels wide.
int largestMiss(const std::vector<bool>& a, const std::vector<bool>& b, int width, int limit)
{
    const int height = int(a.size()) / width;
    int largest = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!a[std::size_t(y * width + x)] || b[std::size_t(y * width + x)])
                continue;
            int r = 1;
            for (bool found = false; r < limit && !found; r += !found) {
                for (int dy = -r; dy <= r && !found; ++dy) {
                    for (int dx = -r; dx <= r && !found; ++dx) {
                        const int px = x + dx, py = y + dy;
                        found = dx * dx + dy * dy <= r * r && px >= 0 && py >= 0 && px < width &&
                                py < height && b[std::size_t(py * width + px)];
                    }
                }
            }
            largest = std::max(largest, r);
        }
    }
    return largest;
}

// How many pixels covered in full but not in reduced (both width pixels wide) have pixels covered in reduced
// on two opposite sides, left and right or above and below, at most two pixels away.
std::size_t pinholes(const std::vector<bool>& full, const std::vector<bool>& reduced, int width)
{
    const int height = int(reduced.size()) / width;
    const auto at = [&](int x, int y) { return reduced[std::size_t(y * width + x)]; };
    std::size_t count = 0;
    for (int y = 2; y + 2 < height; ++y) {
        for (int x = 2; x + 2 < width; ++x) {
            count += full[std::size_t(y * width + x)] && !at(x, y) &&
                     (((at(x - 1, y) || at(x - 2, y)) && (at(x + 1, y) || at(x + 2, y))) ||
                      ((at(x, y - 1) || at(x, y - 2)) && (at(x, y + 1) || at(x, y + 2))));
        }
    }
    return count;
}

TEST_F(SplatRendererTest, AReducedFrameWithinItsBudgetIsTheFullFrameAndLeavesFullFramesAsTheyWere)
{
    camera.setViewport(400, 300);
    camera.setAngles(0.6, 0.4);
    camera.fit({0, 0, 0}, 1.5);
    adopt(SampleObject::createSphere("a", 30000));
    addObject({1.0f, 0, 0}, {{{0, 0, 1}, {0, 0, 1}, 0.4f}});
    render();
    const QImage full = frame.image().copy();
    const std::size_t n = std::size_t(frame.width()) * std::size_t(frame.height());
    const std::vector<float> depths(frame.inverseDepths(), frame.inverseDepths() + n);
    const std::vector<std::uint32_t> ids(frame.ids(), frame.ids() + n);
    const auto sameAsFull = [&] {
        return frame.image() == full &&
               std::memcmp(frame.inverseDepths(), depths.data(), n * sizeof(float)) == 0 &&
               std::memcmp(frame.ids(), ids.data(), n * sizeof(std::uint32_t)) == 0;
    };

    renderer.renderReduced(objects, camera, frame, 30001);
    EXPECT_TRUE(sameAsFull()) << "within the budget";
    renderer.renderReduced(objects, camera, frame, 3000);
    EXPECT_FALSE(sameAsFull());
    std::set<std::uint32_t> shown(frame.ids(), frame.ids() + n);
    shown.erase(FrameBuffer::noSurfel);
    EXPECT_LE(shown.size(), 3000u);
    for (std::uint32_t id : shown)
        ASSERT_LE(id, 30000u) << "ids name the surfels of the objects";
    render();
    EXPECT_TRUE(sameAsFull()) << "a full frame after a reduced one";
}

// The editor's sample knot, from all sides, one surfel in ten drawn: next to no pinholes and no holes of more
// than a few pixels in the reduced frame where the full frame shows the knot, and where it shows none no more
// than the grown discs that reach past the outline (about four pixels here).
TEST_F(SplatRendererTest, AReducedFrameOfTheKnotCoversWhatItsFullFrameCovers)
{
    constexpr int w = 1024, h = 768, holes = 3, blots = 8;
    camera.setViewport(w, h);
    adopt(SampleObject::create("Sample"));
    const std::size_t budget = SampleObject::defaultSurfelCount / 10;
    for (const double yaw : {0.0, 1.3, 2.6, 4.4}) {
        for (const double pitch : {-0.7, 0.4, 1.2}) {
            SCOPED_TRACE("yaw " + std::to_string(yaw) + ", pitch " + std::to_string(pitch));
            camera.setAngles(yaw, pitch);
            camera.fit({0, 0, 0}, 110.0);
            render();
            const std::vector<bool> full = coveredPixels(frame);
            renderer.renderReduced(objects, camera, frame, budget);
            const std::vector<bool> reduced = coveredPixels(frame);
            EXPECT_LE(largestMiss(full, reduced, w, 2 * blots), holes) << "holes";
            // A few pixels where holes meet the outline of a nearer part are left open.
            EXPECT_LT(pinholes(full, reduced, w), frame.coveredPixelCount() / 5000);
            EXPECT_LE(largestMiss(reduced, full, w, 2 * blots), blots) << "blots";
        }
    }
}

} // namespace

namespace {

// What a frame shows, pixel for pixel.
struct Pixels
{
    QImage image;
    std::vector<float> depths;
    std::vector<std::uint32_t> ids;

    explicit Pixels(FrameBuffer& frame)
        : image(frame.image().copy()),
          depths(frame.inverseDepths(), frame.inverseDepths() + std::size_t(frame.width()) * frame.height()),
          ids(frame.ids(), frame.ids() + depths.size())
    {
    }
    bool operator==(const Pixels&) const = default;
};

// A change made to the scene of RecolouredScene between a full frame and the frame drawn over it.
enum class Change
{
    Nothing,
    Colours,          // new colours on every other surfel, the huge disc's included
    ColoursAndAdded,  // and objects added after the others: nearer, tying and behind, a huge disc
    ObjectRemoved,    // the first object taken out of the list
    SurfelAdded,      // one surfel added to the sphere
    ReducedFrameLast, // a reduced frame drawn into the frame since the full one
};

struct OverCase
{
    const char* name;
    Change change;
};

class SplatRendererOverTest : public SplatRendererTest, public ::testing::WithParamInterface<OverCase>
{
};

} // namespace

// Whatever changed, a frame drawn over the last full one is the full frame of the scene as it is now: kept
// pixels in their surfels' new colours, added objects in front where they are nearer, behind where they tie
// or lie farther; and when the last frame cannot be kept (objects gone, surfels added, a reduced frame
// between), drawn anew.
TEST_P(SplatRendererOverTest, AFrameDrawnOverTheLastOneIsTheFullFrameOfTheSceneNow)
{
    const Change change = GetParam().change;
    camera.setViewport(401, 299);
    camera.setAngles(0.6, 0.4);
    camera.fit({0, 0, 0}, 1.5);
    Object* sphere = adopt(SampleObject::createSphere("sphere", 20000));
    // A disc as large as the view behind the sphere, and small discs with odd normals in front of it.
    addObject({0, 0, 0}, {{{0, 0, -3}, {0, 0, 1}, 50.0f, 0xFF204060u},
                          {{0.2f, 0.1f, 1.2f}, {3e-3f, 0, 2e-3f}, 0.05f, 0xFF10E010u},
                          {{-0.3f, 0, 1.1f}, {0, 0, 0}, 0.2f, 0xFFE01010u}});
    render();

    std::mt19937 random(7);
    const auto recolour = [&] {
        for (Object* o : objects) {
            SurfelCollection* surfels = o->getSurfelCollection();
            for (unsigned i = 0; i < surfels->getNofSurfels(); i += 2)
                surfels->getSurfel(i)->setDiffuseColor(0xFF000000u | (random() & 0xFFFFFFu));
        }
    };
    switch (change) {
    case Change::Nothing:
        break;
    case Change::Colours:
        recolour();
        break;
    case Change::ColoursAndAdded: {
        recolour();
        const SurfelInterface* first = sphere->getSurfelCollection()->getSurfel(0);
        addObject({0, 0, 0}, {{first->getPosition(), first->getNormal(), first->getRadius(), 0xFFFFFF00u}});
        addObject({0, 0, 0.5f}, {{{0, 0, 1}, {0, 0, 1}, 0.3f, 0xFF00FFFFu}});
        addObject({0, 0, -4}, {{{0, 0, 0}, {0, 0, 1}, 80.0f, 0xFFFF00FFu}});
        adopt(SampleObject::createSphere("second", 5000));
        break;
    }
    case Change::ObjectRemoved:
        objects.erase(objects.begin());
        break;
    case Change::SurfelAdded: {
        SurfelInterface* s = sphere->getSurfelCollection()->addSurfel(false);
        s->setPosition({0, 0, 1.4f});
        s->setRadius(0.1f);
        break;
    }
    case Change::ReducedFrameLast:
        renderer.renderReduced(objects, camera, frame, 2000);
        break;
    }

    renderer.renderOver(objects, frame);
    const Pixels over(frame);
    SplatRenderer fresh;
    FrameBuffer full;
    fresh.render(objects, camera, full);
    EXPECT_TRUE(over == Pixels(full));
    for (int y = 0; y < frame.height(); y += 7) {
        for (int x = 0; x < frame.width(); x += 7)
            ASSERT_EQ(frame.getObjectAt(x, y), full.getObjectAt(x, y)) << x << ", " << y;
    }
    // And the frame drawn over serves as the last full frame for the next.
    recolour();
    renderer.renderOver(objects, frame);
    fresh.render(objects, camera, full);
    EXPECT_TRUE(Pixels(frame) == Pixels(full));
}

INSTANTIATE_TEST_SUITE_P(Changes, SplatRendererOverTest,
                         ::testing::Values(OverCase{"Nothing", Change::Nothing},
                                           OverCase{"Colours", Change::Colours},
                                           OverCase{"ColoursAndAdded", Change::ColoursAndAdded},
                                           OverCase{"ObjectRemoved", Change::ObjectRemoved},
                                           OverCase{"SurfelAdded", Change::SurfelAdded},
                                           OverCase{"ReducedFrameLast", Change::ReducedFrameLast}),
                         [](const auto& test) { return std::string(test.param.name); });

// A frame buffer this renderer never drew a full frame into is drawn anew.
TEST_F(SplatRendererTest, AFrameNeverDrawnInFullIsDrawnAnewOver)
{
    addObject({0, 0, 0}, {{{0, 0, 0}, {0, 0, 1}, 1.0f}});
    render();
    FrameBuffer other;
    other.begin(camera, 0xFF000000u);
    renderer.renderOver(objects, other);
    EXPECT_TRUE(Pixels(other) == Pixels(frame));
}

// Subsets picked ahead, in the background, make the reduced frames a synchronous pick makes, pixel for pixel.
TEST_F(SplatRendererTest, AReducedFrameOfSubsetsPickedAheadIsTheOneOfSubsetsPickedAtOnce)
{
    struct Case
    {
        const char* name;
        bool withSphere;
    };
    const Case cases[] = {{"the knot", false}, {"the knot and a sphere", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        camera.setViewport(400, 300);
        adopt(SampleObject::create("Sample", 40000));
        if (c.withSphere)
            adopt(SampleObject::createSphere("ball", 20000, 30.0f));
        const std::size_t budget = 6000;
        SplatRenderer ahead;
        EXPECT_TRUE(ahead.prepareReduced(objects, 60000)) << "within the budget";
        EXPECT_FALSE(ahead.prepareReduced(objects, budget));
        ahead.waitForPicks();
        EXPECT_TRUE(ahead.prepareReduced(objects, budget));
        for (const double yaw : {0.0, 2.6}) {
            camera.setAngles(yaw, 0.4);
            camera.fit({0, 0, 0}, 110.0);
            ahead.renderReduced(objects, camera, frame, budget);
            const Pixels fromAhead(frame);
            renderer.renderReduced(objects, camera, frame, budget);
            EXPECT_EQ(Pixels(frame), fromAhead) << "yaw " << yaw;
        }
    }
}

// A renderer destroyed while it picks subsets ahead stops the pick; its objects may go first.
TEST_F(SplatRendererTest, ARendererDestroyedWhilePickingStopsThePick)
{
    adopt(SampleObject::create("Sample", 40000));
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "running");
        SplatRenderer ahead;
        ahead.holdPicks(held);
        EXPECT_FALSE(ahead.prepareReduced(objects, 4000));
        clearScene();
        adopt(SampleObject::create("Sample", 40000));
    }
}
