#include "Renderer.h"

#include "FrameBuffer.h"
#include "SampleObject.h"
#include "SplatRenderer.h"
#include "ViewFixtures.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The sample knot in a view, its surfels ten times the renderer's budget for frames while the camera moves.
class RendererTest : public ViewTest
{
protected:
    static constexpr unsigned knotSurfels = 40000;

    void SetUp() override
    {
        ViewTest::SetUp();
        knot = SampleObject::create("Sample", knotSurfels);
        scene->addObject(knot, true, false);
        renderer->setMovingSurfelBudget(knotSurfels / 10);
        // However slowly a test runs, the camera counts as moving after a wheel step until the test says.
        renderer->setSettleDelay(60000);
        renderer->camera().fit({0, 0, 0}, 110.0);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->frameCount() > 0 && !view->awaitsPaint(); }));
        // The first full frame started picking the knot's subset; frames while the camera moves are reduced
        // once it is ready.
        renderer->waitForSubsets();
    }

    // Whether frame is, pixel for pixel, the full frame of the scene from its camera, as a renderer of its
    // own draws it.
    static bool isFullFrame(FrameBuffer& frame)
    {
        std::vector<Object*> objects;
        for (Object* o = Scene::getInstance()->getFirstObject(); o; o = Scene::getInstance()->getNextObject())
            objects.push_back(o);
        SplatRenderer splats;
        FrameBuffer full;
        splats.render(objects, frame.camera(), full);
        const std::size_t n = std::size_t(full.width()) * std::size_t(full.height());
        return full.width() == frame.width() && full.height() == frame.height() &&
               full.image() == frame.image() &&
               std::memcmp(full.ids(), frame.ids(), n * sizeof(std::uint32_t)) == 0 &&
               std::memcmp(full.inverseDepths(), frame.inverseDepths(), n * sizeof(float)) == 0;
    }

    // Lets the renderer draw what it has been asked for and the view paint it.
    void settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->awaitsPaint(); }));
        QCoreApplication::processEvents();
    }

    void wheel(int eighths)
    {
        const QPointF at(300, 200);
        QWheelEvent event(at, at, QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    // Whether the view shows, pixel for pixel, the reduced frame of the scene from the renderer's camera, as
    // a renderer of its own that picks its subsets at once draws it.
    bool showsReducedFrameOfScene() const
    {
        std::vector<Object*> objects;
        for (Object* o = Scene::getInstance()->getFirstObject(); o; o = Scene::getInstance()->getNextObject())
            objects.push_back(o);
        SplatRenderer splats;
        FrameBuffer reduced;
        splats.renderReduced(objects, renderer->camera(), reduced, renderer->movingSurfelBudget());
        return *view->canvas() == reduced.image();
    }

    Object* knot = nullptr;
};

TEST_F(RendererTest, ADragShowsReducedFramesAndTheFrameBufferHoldsOnlyFullOnes)
{
    FrameBuffer* buffer = renderer->getFrameBuffer();
    ASSERT_TRUE(isFullFrame(*buffer));
    const Camera before = buffer->camera();
    QPoint at(200, 200);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::AltModifier, at);
    for (int move = 0; move < 5; ++move) {
        QTest::mouseMove(view.get(), at += QPoint(9, 4));
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_TRUE(renderer->showsReducedFrame()) << "move " << move;
    }
    EXPECT_NE(*view->canvas(), buffer->image());
    EXPECT_EQ(buffer->camera(), before) << "reduced frames never reach the frame buffer";
    EXPECT_EQ(renderer->frameCamera(), before);
    EXPECT_TRUE(isFullFrame(*buffer));

    // A tool that picks meanwhile gets a full frame of what the view shows.
    renderer->setRendererState(RendererInterface::renderNowState, true);
    EXPECT_EQ(buffer->camera(), renderer->camera());
    EXPECT_TRUE(isFullFrame(*buffer));

    QTest::mouseMove(view.get(), at += QPoint(9, 4));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(renderer->showsReducedFrame());
    // The release brings a full frame at once, as a renderer that never moved draws it.
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::AltModifier, at);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_FALSE(renderer->showsReducedFrame());
    EXPECT_EQ(buffer->camera(), renderer->camera());
    EXPECT_TRUE(isFullFrame(*buffer));
    EXPECT_EQ(*view->canvas(), buffer->image());
}

TEST_F(RendererTest, WheelStepsShowReducedFramesUntilTheCameraHasStoodStill)
{
    for (int step = 0; step < 3; ++step) {
        wheel(120);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_TRUE(renderer->showsReducedFrame()) << "step " << step;
    }
    renderer->setSettleDelay(Renderer::defaultSettleDelay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !renderer->showsReducedFrame(); }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(renderer->getFrameBuffer()->camera(), renderer->camera());
    EXPECT_TRUE(isFullFrame(*renderer->getFrameBuffer()));
    EXPECT_EQ(*view->canvas(), renderer->getFrameBuffer()->image());
}

TEST_F(RendererTest, ASceneWithinTheBudgetIsDrawnInFullWhileTheCameraMoves)
{
    renderer->setMovingSurfelBudget(knotSurfels);
    wheel(120);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_FALSE(renderer->showsReducedFrame());
    EXPECT_EQ(renderer->getFrameBuffer()->camera(), renderer->camera());
    EXPECT_EQ(*view->canvas(), renderer->getFrameBuffer()->image());
}

// The reduced frames draw copies of the surfels; a change the scene announces reaches them.
TEST_F(RendererTest, ReducedFramesShowTheColoursTheSceneAnnounced)
{
    constexpr QRgb red = 0xFFFF0000u;
    wheel(120);
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_TRUE(renderer->showsReducedFrame());
    const auto redPixels = [&] {
        std::size_t count = 0;
        const QImage& image = *view->canvas();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qRed(image.pixel(x, y)) > 0 && qGreen(image.pixel(x, y)) == 0 &&
                         qBlue(image.pixel(x, y)) == 0;
        return count;
    };
    EXPECT_EQ(redPixels(), 0u);
    SurfelCollection* surfels = knot->getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        surfels->getSurfel(i)->setDiffuseColor(red);
    scene->emitRenderFrameSignal();
    wheel(-120);
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_TRUE(renderer->showsReducedFrame());
    EXPECT_GT(redPixels(), 1000u);
}

// Calls set on every seventh surfel of object.
template <typename Set> void everySeventh(Object& object, const Set& set)
{
    SurfelCollection* surfels = object.getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); i += 7)
        set(surfels->getSurfel(i));
}

// A full frame after a change is the full frame of the scene as it is now, whether the change leaves the
// last frame's pixels where they were (colours, an object added) or not (surfels moved, turned or resized
// through the scene's setters, the object moved).
TEST_F(RendererTest, AFullFrameAfterAChangeIsTheFullFrameOfTheSceneNow)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene&, Object&)> change;
    };
    const Case cases[] = {
        {"colours",
         [](Scene& target, Object& o) {
             everySeventh(o,
                          [&](SurfelInterface* s) { target.setSurfelDiffuseColor(s, 0xFF2080FFu, false); });
         }},
        {"positions",
         [](Scene& target, Object& o) {
             everySeventh(o, [&](SurfelInterface* s) {
                 target.setSurfelPosition(s, s->getPosition() + Vector3D(9.0f, 0.0f, 0.0f), false);
             });
         }},
        {"normals",
         [](Scene& target, Object& o) {
             everySeventh(
                 o, [&](SurfelInterface* s) { target.setSurfelNormal(s, s->getNormal() * -1.0f, false); });
         }},
        {"radii",
         [](Scene& target, Object& o) {
             everySeventh(
                 o, [&](SurfelInterface* s) { target.setSurfelRadius(s, s->getRadius() * 4.0f, false); });
         }},
        {"object position",
         [](Scene&, Object& o) {
             o.setPosition({5.0f, 3.0f, 0.0f}, false);
         }},
        {"object added",
         [](Scene& target, Object&) {
             target.addObject(SampleObject::createSphere("ball", 2000, 30.0f), false, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_TRUE(isFullFrame(*renderer->getFrameBuffer()));
        c.change(*scene, *knot);
        scene->emitRenderFrameSignal();
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_TRUE(isFullFrame(*renderer->getFrameBuffer()));
        EXPECT_EQ(*view->canvas(), renderer->getFrameBuffer()->image());
    }
}

// Subsets are picked in the background after a full frame; until they are ready, frames while the camera
// moves are full frames, and the renderer never waits for the pick (a held pick would hang it).
TEST_F(RendererTest, FramesWhileTheCameraMovesAreFullUntilTheSubsetsArePicked)
{
    renderer->holdSubsets(true);
    // A second knot halves the share drawn of each: the full frame of both starts picking their subsets.
    scene->addObject(SampleObject::create("Second", knotSurfels), true, false);
    ASSERT_NO_FATAL_FAILURE(settle());
    for (int step = 0; step < 2; ++step) {
        wheel(120);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_FALSE(renderer->showsReducedFrame()) << "step " << step;
        EXPECT_EQ(renderer->getFrameBuffer()->camera(), renderer->camera());
        EXPECT_TRUE(isFullFrame(*renderer->getFrameBuffer()));
        EXPECT_EQ(*view->canvas(), renderer->getFrameBuffer()->image());
    }
    renderer->holdSubsets(false);
    renderer->waitForSubsets();
    for (int step = 0; step < 2; ++step) {
        wheel(-120);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_TRUE(renderer->showsReducedFrame()) << "step " << step;
        EXPECT_TRUE(showsReducedFrameOfScene());
    }
}

// An object taken out of the scene, or deleted, while its subset is picked leaves the pick reading copies of
// its positions only; the frames after it are those of the scene without it.
TEST_F(RendererTest, AnObjectRemovedOrDeletedWhileItsSubsetIsPickedLeavesTheFramesRight)
{
    struct Case
    {
        const char* name;
        Scene::Disposal disposal;
    };
    const Case cases[] = {{"removed", Scene::Disposal::handBack}, {"deleted", Scene::Disposal::destroy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->holdSubsets(true);
        Object* second = SampleObject::create("Second", knotSurfels);
        scene->addObject(second, true, false);
        ASSERT_NO_FATAL_FAILURE(settle());
        scene->removeObject(second, true, c.disposal);
        const std::unique_ptr<Object> handedBack(c.disposal == Scene::Disposal::handBack ? second : nullptr);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_TRUE(isFullFrame(*renderer->getFrameBuffer()));
        renderer->holdSubsets(false);
        renderer->waitForSubsets();
        // The knot's subset for its share alone may have given way to the one for the share beside the
        // other knot: the first frame while the camera moves then starts picking it again.
        wheel(120);
        ASSERT_NO_FATAL_FAILURE(settle());
        renderer->waitForSubsets();
        wheel(120);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_TRUE(renderer->showsReducedFrame());
        EXPECT_TRUE(showsReducedFrameOfScene());
    }
}

// A renderer destroyed while it picks subsets, or while a held pick waits to hand them over, stops the pick.
TEST_F(RendererTest, ARendererDestroyedWhilePickingStopsThePick)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "running");
        Renderer other;
        other.setViewportSize(200, 150);
        other.setMovingSurfelBudget(knotSurfels / 20);
        other.holdSubsets(held);
        other.renderNow();
        // The pick starts at the next turn of the event loop.
        QCoreApplication::processEvents();
    }
}

} // namespace
