/*
 * Checks the gesture that fits a surface through clicked points. Presses of the left or right
 * button collect surfels of the active object, and the release of the right button alone ends the
 * gesture: it makes one primitive from the list or throws a message that says why not. The list
 * lives in the single RbfManager instance between calls, so each test has to bring its gesture to
 * an end. The fixture's helpers turn point indices into clicks, catch what the release throws and
 * read back the user's points.
 */
#include "RbfManager.h"

#include "FrameBuffer.h"
#include "ManagerFixtures.h"
#include "RbfPrimitive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Left clicks on the model's surfels at (-2, 0) and (2, 0), then the right button pressed on (0, 2) and,
// to end, released.
struct RbfKind
{
    using Manager = RbfManager;
    static constexpr const char* primitiveBase = "Rbf";
    static constexpr const char* objectBase = "VomexRbf";
    static void begin(ManagerTest& t)
    {
        // Three points are the fewest the manager accepts, and the right press supplies the third.
        t.click(Manager::getInstance(), t.onModel(-2, 0));
        t.click(Manager::getInstance(), t.onModel(2, 0));
        t.press(Manager::getInstance(), t.onModel(0, 2), Qt::RightButton);
    }
    static void end(ManagerTest& t) { t.release(Manager::getInstance(), t.onModel(0, 2), Qt::RightButton); }
    // Three placeholder points for a file's record to replace.
    static void expectDefaults(VomexPrimitive* primitive)
    {
        auto* rbf = dynamic_cast<RbfPrimitive*>(primitive);
        ASSERT_NE(rbf, nullptr);
        // The user's points come first in getPoints, which may hold more, so the list is cut to
        // their number before it is compared.
        EXPECT_EQ(rbf->getPoints().mid(0, rbf->getUserPointCount()), QVector<Vector3D>(3, Vector3D(0, 0, 0)));
    }
};

// The DragStart suite is left out because these points come from separate clicks and not from a
// drag.
INSTANTIATE_TYPED_TEST_SUITE_P(Rbf, ManagerContract, RbfKind);

class RbfManagerTest : public ManagerTest
{
protected:
    // The i-th of 441 distinct surfels of the model, a unit apart, row after row.
    static Vector3D point(int i) { return {float(i % 21 - 10), float(i / 21 - 10), 0}; }
    QPoint pixelOf(const Vector3D& p) const { return onModel(p.x(), p.y()); }

    // Left clicks on the first count - 1 points, then a press of the right button on the last one.
    void collect(int count)
    {
        // Stops one short of count, since the right press below adds the last point: count 3 gives
        // two clicks and one press. The release is left to the caller.
        for (int i = 0; i + 1 < count; ++i)
            click(manager, pixelOf(point(i)));
        press(manager, pixelOf(point(count - 1)), Qt::RightButton);
    }
    void clicks(std::initializer_list<int> indices)
    {
        for (int i : indices)
            click(manager, pixelOf(point(i)));
    }
    // A press of the right button on the point and its release, which makes a primitive; its points.
    QVector<Vector3D> finishOn(int index)
    {
        press(manager, pixelOf(point(index)), Qt::RightButton);
        EXPECT_EQ(finish(), QString());
        return madePoints();
    }
    // The release of the right button, which ends the gesture.
    auto finisher()
    {
        // Released over point 0 whichever point was pressed last, as the position of the release
        // adds nothing to the list. The lambda captures this, so it must not outlive the fixture.
        return [this] { release(manager, pixelOf(point(0)), Qt::RightButton); };
    }
    QString finish() { return thrownBy(finisher()); }
    // The user's points of the RBF primitive the manager made.
    QVector<Vector3D> madePoints()
    {
        Made made(manager);
        const auto* rbf = made.as<RbfPrimitive>();
        // An empty list makes the caller's comparison fail instead of crashing on null.
        if (!rbf)
            return {};
        EXPECT_TRUE(rbf->problem().isNull());
        return rbf->getPoints().mid(0, rbf->getUserPointCount());
    }
    static QVector<Vector3D> points(std::initializer_list<int> indices)
    {
        QVector<Vector3D> result;
        for (int i : indices)
            result << point(i);
        return result;
    }

    RbfManager* manager = RbfManager::getInstance();
};

TEST_F(RbfManagerTest, TakesThreeToTwoHundredPointsTheRightPressBeingTheLast)
{
    struct Case
    {
        int count;
        bool made;
    };
    // Both sides of each limit. The presses themselves go through even for 201 points; the refusal
    // comes with the release.
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{200, true}, Case{201, false}}) {
        SCOPED_TRACE(c.count);
        // Counted anew in each round, before the gesture, to show that a refused one adds no
        // object.
        const unsigned objects = scene->getNofObjects();
        collect(c.count);
        if (!c.made) {
            expectRefusedEnd(manager, finisher(), "Incorrect number of points for RBF", objects);
            EXPECT_EQ(canvas(), frameImage()) << "the view was asked to drop the markers";
            continue;
        }
        // Looks once before the release, when there must be nothing to find, and again after it.
        Made made(manager);
        ASSERT_TRUE(made.empty()) << "nothing before the release";
        EXPECT_EQ(finish(), QString());
        QVector<Vector3D> expected;
        for (int i = 0; i < c.count; ++i)
            expected << point(i);
        Made result(manager);
        auto* rbf = result.as<RbfPrimitive>();
        ASSERT_NE(rbf, nullptr);
        EXPECT_TRUE(rbf->problem().isNull());
        EXPECT_EQ(rbf->getPoints().mid(0, rbf->getUserPointCount()), expected);
        EXPECT_EQ(rbf->getTexture(), settings->panel.currentTexture());
        expectGeneratedObject(result, "VomexRbf", modelPosition, 0);
    }
}

TEST_F(RbfManagerTest, OnlyTheReleaseOfTheRightButtonAloneEndsTheGestureAndMovesDoNothing)
{
    struct Case
    {
        const char* name;
        Qt::MouseButton button;
        Qt::MouseButtons stillHeld;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"left", Qt::LeftButton, {}, {}},
        {"right with shift", Qt::RightButton, {}, Qt::ShiftModifier},
        {"right with the left button held", Qt::RightButton, Qt::LeftButton, {}},
    };
    // Three points are already enough, so a release wrongly taken for the end would make a
    // primitive and be noticed below.
    clicks({0, 1, 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownBy([&] { release(manager, pixelOf(point(0)), c.button, c.stillHeld, c.modifiers); }),
                  QString());
        // A move that added a point would put point 5 into the list compared at the end.
        move(manager, pixelOf(point(5)), c.stillHeld);
        EXPECT_TRUE(Made(manager).empty());
    }
    // The right release ends the gesture even though left clicks alone collected the points.
    EXPECT_EQ(finish(), QString());
    EXPECT_EQ(madePoints(), points({0, 1, 2}));
}

TEST_F(RbfManagerTest, PressesOfEitherButtonAddPointsWhateverElseIsHeld)
{
    press(manager, pixelOf(point(0)), Qt::LeftButton, {}, Qt::ShiftModifier);
    press(manager, pixelOf(point(1)), Qt::RightButton, {}, Qt::ControlModifier);
    // The middle button must be ignored quietly, without the message that a bad pick throws.
    EXPECT_EQ(thrownBy([&] { press(manager, pixelOf(point(2)), Qt::MiddleButton); }), QString());
    press(manager, pixelOf(point(3)), Qt::LeftButton, Qt::RightButton);
    EXPECT_EQ(finish(), QString());
    EXPECT_EQ(madePoints(), points({0, 1, 3})) << "the middle button adds nothing";
}

TEST_F(RbfManagerTest, APressOffTheActiveObjectEndsTheGesture)
{
    struct Case
    {
        const char* name;
        QPoint at;
    };
    for (const Case& c : {Case{"other object", onOther()}, Case{"background", onBackground()}}) {
        SCOPED_TRACE(c.name);
        clicks({0, 1});
        EXPECT_EQ(thrownBy([&] { press(manager, c.at); }), "Point not valid");
        EXPECT_EQ(canvas(), frameImage()) << "the view was asked to drop the markers";
        // The release that follows the failed press must neither throw again nor make anything.
        EXPECT_EQ(finish(), QString()) << "the gesture is over";
        EXPECT_TRUE(Made(manager).empty());
        // The next press starts a new list.
        clicks({2, 3});
        // Had the old list survived, points 0 and 1 would come before these three.
        EXPECT_EQ(finishOn(4), points({2, 3, 4}));
    }
}

TEST_F(RbfManagerTest, APressOnTheActiveObjectWhereItShowsNoSurfelKeepsTheList)
{
    clicks({0, 1});
    // The frame buffer, now and in any frame the press draws, names the model at hole but one past its last
    // surfel, as a frame does when the surfel under a pixel has gone since it was drawn.
    const QPoint hole = pixelOf(point(7));
    const unsigned count = model->getSurfelCollection()->getNofSurfels();
    // Fetches the frame buffer on each call because it also runs after later frames. With 100
    // surfels, numbered 0 to 99, the range is widened to 101 and the pixel gets number 100: it
    // falls to the model but has no surfel behind it.
    const auto makeHole = [&] {
        FrameBuffer* frame = renderer->getFrameBuffer();
        frame->setDrawnObjects({{model, model->getId(), 0, count + 1}});
        frame->ids()[std::size_t(hole.y()) * std::size_t(frame->width()) + std::size_t(hole.x())] = count;
    };
    makeHole();
    // The press may draw a new frame, which would overwrite the altered pixel, so the change is
    // made again after each frame.
    const QMetaObject::Connection doctor =
        QObject::connect(renderer.get(), &Renderer::frameRendered, makeHole);
    // These two confirm the setup: the pixel belongs to the model and yet has no surfel.
    ASSERT_EQ(renderer->getFrameBuffer()->getObjectAt(hole.x(), hole.y()), model);
    ASSERT_EQ(renderer->getFrameBuffer()->getSurfelAt(hole.x(), hole.y()), nullptr);
    EXPECT_EQ(thrownBy([&] { press(manager, hole); }), "Point not valid");
    // Disconnected first, or the frame drawn next would be altered as well.
    QObject::disconnect(doctor);
    renderer->renderNow();
    // The message was the same as for a press off the object, but here points 0 and 1 are still in
    // the list.
    EXPECT_EQ(finishOn(2), points({0, 1, 2}));
}

TEST_F(RbfManagerTest, APressWhileAnotherObjectIsActiveStartsANewList)
{
    clicks({0, 1});
    scene->setActiveObject(other);
    // Given in the other object's own coordinates. Within this test the array hides the fixture's
    // onOther().
    const Vector3D onOther[] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    click(manager, pixelOn(other, onOther[0]));
    click(manager, pixelOn(other, onOther[1]));
    press(manager, pixelOn(other, onOther[2]), Qt::RightButton);
    EXPECT_EQ(finish(), QString());
    Made made(manager);
    auto* rbf = made.as<RbfPrimitive>();
    ASSERT_NE(rbf, nullptr);
    // Exactly three points: the two clicked on the model must not be mixed with points of another
    // object.
    EXPECT_EQ(rbf->getPoints().mid(0, rbf->getUserPointCount()),
              QVector<Vector3D>(std::begin(onOther), std::end(onOther)));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.object->getPosition(), otherPosition);
}

TEST_F(RbfManagerTest, MarksEveryPointWithAWhiteDotInARedRing)
{
    // The eight neighbors of the center, so a mark covers 3 by 3 pixels.
    const QPoint ring[] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    // Point 0 is (-10, -10) and point 30 is (-1, -9), far enough apart that their marks do not
    // overlap.
    clicks({0, 30});
    const QImage shown = canvas();
    std::vector<QPoint> marked;
    for (const int i : {0, 30}) {
        const QPoint at = pixelOf(point(i));
        EXPECT_EQ(shown.pixel(at), qRgb(255, 255, 255));
        marked.push_back(at);
        for (const QPoint& offset : ring) {
            EXPECT_EQ(shown.pixel(at + offset), qRgb(255, 0, 0));
            marked.push_back(at + offset);
        }
    }
    // The other direction: no pixel outside the two marks may have changed.
    for (const QPoint& p : drawnPixels())
        EXPECT_NE(std::find(marked.begin(), marked.end(), p), marked.end()) << p.x() << " " << p.y();
}

TEST_F(RbfManagerTest, AFitThatFailsMakesNothingAndSaysWhy)
{
    // Points near both ends of the float range: the box the fit puts around them does not fit in a float,
    // and the system it builds cannot be solved. Each point is picked with the camera in front of it.
    auto* far = new Object("far");
    // A float ends near 3.4e38, so the width from -3e38 to 3e38, 6e38, overflows to infinity.
    const QVector<Vector3D> farPoints{{3e38f, 0, 0}, {-3e38f, 0, 0}, {0, 3e38f, 0}};
    for (const Vector3D& p : farPoints) {
        SurfelInterface* s = far->getSurfelCollection()->addSurfel(false);
        s->setPosition(p);
        s->setNormal({0, 0, 1});
        s->setRadius(1);
    }
    scene->addObject(far, true, false);
    const unsigned objects = scene->getNofObjects();
    for (qsizetype i = 0; i < farPoints.size(); ++i) {
        // No single view could show points this far apart, so the camera moves for each one, and
        // the frame is drawn at once because the press picks from it.
        lookFromFront(farPoints[i], 10);
        renderer->renderNow();
        const bool last = i + 1 == farPoints.size();
        // The last press uses the right button and is not released here; expectRefusedEnd does
        // that.
        press(manager, pixelAt(farPoints[i]), last ? Qt::RightButton : Qt::LeftButton);
        if (!last)
            release(manager, pixelAt(farPoints[i]));
    }
    // The same fit made directly supplies the expected message, so its wording is not repeated
    // here.
    const QString problem =
        RbfPrimitive("Rbf0000", new QVector<Vector3D>(farPoints), defaultTexture()).problem();
    // Without a message the fit would have worked and there would be no refusal to check.
    ASSERT_FALSE(problem.isEmpty());
    expectRefusedEnd(manager, finisher(), problem, objects);
    EXPECT_EQ(canvas(), frameImage()) << "the view was asked to drop the markers";
}

} // namespace
