#include "NavigationTool.h"

#include "FrameBuffer.h"
#include "Renderer.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "WindowFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Two spheres side by side, the left one active, the navigation tool selected.
class NavigationToolTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        left = SampleObject::createSphere("left", 4000, 40.0f);
        right = SampleObject::createSphere("right", 4000, 40.0f);
        left->setPosition({-60, 0, 0}, false);
        right->setPosition({60, 0, 0}, false);
        scene->addObject(left, true, true);
        scene->addObject(right, false, true);
        showWindow();
        window->renderer()->fitAll();
        window->renderer()->renderNow();
    }
    // A pixel of the view that shows object (the middle of its pixels), or (-1, -1).
    QPoint pixelOf(const Object* object) const
    {
        const FrameBuffer* frame = window->renderer()->getFrameBuffer();
        QPoint sum;
        int count = 0;
        for (int y = 0; y < frame->height(); y += 2)
            for (int x = 0; x < frame->width(); x += 2)
                if (frame->getObjectAt(x, y) == object) {
                    sum += QPoint(x, y);
                    ++count;
                }
        return count ? sum / count : QPoint(-1, -1);
    }

    Object* left = nullptr;
    Object* right = nullptr;
};

TEST_F(NavigationToolTest, AClickThatDoesNotDragMakesTheObjectUnderThePointerActive)
{
    ASSERT_EQ(window->selectedTool(), window->navigationTool());
    const QPoint onRight = pixelOf(right);
    ASSERT_GE(onRight.x(), 0);
    const int slack = QApplication::startDragDistance() - 1;
    struct Case
    {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint travel;
        bool activates;
    };
    const Case cases[] = {
        {"a left click", Qt::LeftButton, {}, {0, 0}, true},
        {"a click that wobbles a little", Qt::LeftButton, {}, {slack, 0}, true},
        {"a drag", Qt::LeftButton, {}, {40, 0}, false},
        {"a Shift click, which pans", Qt::LeftButton, Qt::ShiftModifier, {0, 0}, false},
        {"a middle click", Qt::MiddleButton, {}, {0, 0}, false},
        {"a right click", Qt::RightButton, {}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        scene->setActiveObject(left);
        window->renderer()->fitAll();
        window->renderer()->renderNow();
        const QPoint at = pixelOf(right);
        QTest::mousePress(window->view(), c.button, c.modifiers, at);
        if (c.travel != QPoint())
            QTest::mouseMove(window->view(), at + c.travel);
        QTest::mouseRelease(window->view(), c.button, c.modifiers, at + c.travel);
        EXPECT_EQ(scene->getActiveObject(), c.activates ? right : left) << c.name;
    }

    // A click on the background keeps the active object.
    scene->setActiveObject(right);
    window->renderer()->renderNow();
    ASSERT_EQ(window->renderer()->getFrameBuffer()->getObjectAt(2, 2), nullptr);
    QTest::mouseClick(window->view(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(scene->getActiveObject(), right);
}

TEST_F(NavigationToolTest, AClickPicksInWhatTheViewShowsNowEvenBeforeTheNextFrame)
{
    // The camera turned half round since the last frame: the objects swapped sides on the screen.
    const QPoint wasRight = pixelOf(right);
    Camera& camera = window->renderer()->camera();
    camera.setAngles(camera.getYaw() + 3.14159265, camera.getPitch());
    QTest::mouseClick(window->view(), Qt::LeftButton, {}, wasRight);
    EXPECT_EQ(scene->getActiveObject(), left);
}

// The keys step the camera; while the steps come, the view shows reduced frames, and a full one once they
// stop.
TEST_F(NavigationToolTest, NavigationKeysShowReducedFramesUntilTheCameraStops)
{
    Renderer* renderer = window->renderer();
    renderer->setMovingSurfelBudget(800);
    // However slowly the test runs, the camera counts as moving until the last step is through.
    renderer->setSettleDelay(60000);
    // Until the subsets for the new budget are picked, in the background, moving frames are full ones.
    renderer->renderNow();
    renderer->waitForSubsets();
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_Left, "Left"}, {Qt::Key_Right, "Right"},    {Qt::Key_Up, "Up"},
        {Qt::Key_Down, "Down"}, {Qt::Key_PageUp, "Page Up"}, {Qt::Key_PageDown, "Page Down"}};
    for (const auto& [key, name] : keys) {
        SCOPED_TRACE(name);
        const Camera before = renderer->camera();
        ASSERT_NO_FATAL_FAILURE(typeInto(window->view(), key));
        EXPECT_FALSE(renderer->camera() == before);
        EXPECT_TRUE(renderer->cameraMoving());
        EXPECT_TRUE(QTest::qWaitFor([&] { return renderer->showsReducedFrame(); }));
    }
    renderer->setSettleDelay(Renderer::defaultSettleDelay);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !renderer->showsReducedFrame(); }));
    EXPECT_EQ(renderer->frameCamera(), renderer->camera());
    EXPECT_EQ(*window->view()->canvas(), renderer->getFrameBuffer()->image());
}

} // namespace
