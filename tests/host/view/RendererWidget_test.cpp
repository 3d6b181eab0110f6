/*
 * Checks how a view widget, its renderer and the selected tool work together: when a frame is
 * drawn, what the canvas holds between frames, and who receives mouse, key and wheel input. The
 * fixture puts one object of four surfels in front of the camera, and each test drives the widget
 * with direct calls or synthetic events. Results are read from the canvas pixels, the frame and
 * paint counts, the camera, and the call log of a recording tool. Tests about painting show the
 * view first, while others use the hidden view, where renderNow fills the canvas without a turn of
 * the event loop.
 */
#include "RendererWidget.h"

#include "FrameBuffer.h"
#include "RecordingTool.h"
#include "ViewFixtures.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RendererWidgetTest : public ViewTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the object and the camera position below go into what
        // the base fixture provides.
        ViewTest::SetUp();
        addObject("a", {0, 0, 0}, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {-10, -5, 0}}, 4.0f, true);
        lookFromFront({0, 0, 0}, 80);
    }

    // Shows the view and lets it draw and paint its first frame; nothing is left for the renderer to do.
    void showSettled()
    {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Waiting runs the event loop, so queued frames and paints can happen. A failed ASSERT
        // leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // the test as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->frameCount() > 0 && !view->awaitsPaint(); }));
    }

    // An XOR wire square and circle like the tools' previews.
    void drawXorFigure()
    {
        QPainter painter(view->canvas());
        // Antialiased edges would blend the pen with the image, and a second pass would then not
        // undo the first.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // XOR with white inverts each colour channel, so a second pass brings it back: 0x20
        // becomes 0xDF, then 0x20 again.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(100, 80, 200, 150);
        // The circle spans x 250 to 340 and y 200 to 290, so it crosses the square's right side at
        // x 300 and its bottom at y 230. A pixel covered by both is inverted twice in one pass,
        // which the second pass repeats without harm.
        painter.drawEllipse(250, 200, 90, 90);
        painter.drawPoint(320, 240);
    }
};

TEST_F(RendererWidgetTest, AnXorFigureDrawnTwiceRestoresTheImageAndTheNextFrameClearsIt)
{
    ASSERT_NO_FATAL_FAILURE(showSettled());
    renderer->renderNow();
    // A deep copy is needed because the canvas is drawn over in place.
    const QImage frame = view->canvas()->copy();
    drawXorFigure();
    // Shows that the figure marks the canvas at all; without this the comparison after the second
    // pass would prove nothing.
    EXPECT_NE(*view->canvas(), frame);
    drawXorFigure();
    EXPECT_EQ(*view->canvas(), frame);

    drawXorFigure();
    const QImage withFigure = view->canvas()->copy();
    view->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(*view->canvas(), withFigure) << "a paint without a new frame keeps the figure";
    renderer->renderNow();
    EXPECT_EQ(*view->canvas(), frame);
    // The figure went to the canvas alone, so the frame buffer's image serves as the clean
    // reference.
    EXPECT_EQ(*view->canvas(), renderer->getFrameBuffer()->image());
}

TEST_F(RendererWidgetTest, RedrawStateClearsPreviewsAndRenderNowStateDrawsAtOnce)
{
    renderer->renderNow();
    const QImage frame = view->canvas()->copy();
    drawXorFigure();
    renderer->setRendererState(RendererInterface::redrawState, true);
    // Compared without a turn of the event loop: the canvas must be restored by the time
    // setRendererState returns.
    EXPECT_EQ(*view->canvas(), frame);

    // Asked to match the scene, the renderer draws at once when something changed since the last frame.
    const int before = renderer->frameCount();
    // The signal alone counts as a change, although nothing in the scene differs. The checks below
    // all count from the same start, so one frame too many or too few also fails the later ones.
    scene->emitRenderFrameSignal();
    renderer->setRendererState(RendererInterface::renderNowState, true);
    EXPECT_EQ(renderer->frameCount(), before + 1);
    Object* b = addObject("b", {5, 0, 0}, {{0, 0, 0}}, 2.0f);
    renderer->setRendererState(RendererInterface::renderNowState, true);
    EXPECT_EQ(renderer->frameCount(), before + 2);
    // Silent changes the frame depends on count too: more surfels, a moved object, a moved camera.
    b->getSurfelCollection()->addSurfel(false)->setRadius(2.0f);
    renderer->setRendererState(RendererInterface::renderNowState, true);
    EXPECT_EQ(renderer->frameCount(), before + 3);
    b->setPosition({6, 0, 0}, false);
    renderer->setRendererState(RendererInterface::renderNowState, true);
    EXPECT_EQ(renderer->frameCount(), before + 4);
    renderer->camera().orbit(5, 0);
    renderer->setRendererState(RendererInterface::renderNowState, true);
    EXPECT_EQ(renderer->frameCount(), before + 5);
    // Nothing changed: the frame buffer already matches the scene.
    renderer->setRendererState(RendererInterface::renderNowState, true);
    EXPECT_EQ(renderer->frameCount(), before + 5);
    // Other codes, or "off", do nothing.
    renderer->setRendererState(3, true);
    renderer->setRendererState(RendererInterface::renderNowState, false);
    EXPECT_EQ(renderer->frameCount(), before + 5);
}

TEST_F(RendererWidgetTest, RequestsInOneTurnOfTheEventLoopGiveOneFrame)
{
    // A hidden view paints nothing, and its frames are drawn without waiting for a paint.
    renderer->renderNow();
    const int hidden = renderer->frameCount();
    renderer->requestFrame();
    // The view has not been shown yet, so this single turn must draw the requested frame.
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->frameCount(), hidden + 1);

    ASSERT_NO_FATAL_FAILURE(showSettled());
    const int before = renderer->frameCount();
    for (int i = 0; i < 5; ++i)
        scene->emitRenderFrameSignal();
    renderer->camera().orbit(10, 0);
    renderer->requestFrame();
    // Five signals, a camera move, an explicit request and a new size are now pending together;
    // the one frame they share must already have the new width.
    view->resize(width + 20, height);
    EXPECT_EQ(renderer->frameCount(), before) << "frames are drawn when the event loop gets back";
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->frameCount(), before + 1);
    EXPECT_EQ(renderer->getFrameBuffer()->width(), width + 20);
    // A second turn catches a request left over from the first, which would raise the count to
    // before + 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->frameCount(), before + 1);
}

// An orbit whose mouse moves pile up between turns of the event loop, as they do while a frame is drawn:
// every frame drawn is painted before the next one replaces it, and the last one shows the final camera.
TEST_F(RendererWidgetTest, AnOrbitPaintsEveryFrameItDrawsAndEndsOnTheFinalCamera)
{
    ASSERT_NO_FATAL_FAILURE(showSettled());
    int replacedUnpainted = 0;
    bool lastUnpainted = false;
    const QMetaObject::Connection rendered = QObject::connect(renderer.get(), &Renderer::frameRendered, [&] {
        // Adds 1 when the previous frame is still unpainted as a new one arrives. Render, paint,
        // render adds 0; render, render adds 1.
        replacedUnpainted += lastUnpainted;
        lastUnpainted = true;
    });
    const QMetaObject::Connection painted =
        QObject::connect(view.get(), &RendererWidget::repainted, [&] { lastUnpainted = false; });
    const int rendersBefore = renderer->frameCount(), paintsBefore = view->paintCount();

    constexpr int turns = 40;
    QPoint at(100, 200);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::AltModifier, at);
    for (int turn = 0; turn < turns; ++turn) {
        // Each turn sends eight moves of 3 pixels to the right, 960 pixels over all 40 turns,
        // while y swings between 200 and 192. Since at is updated by each move, the release
        // happens where the last move ended.
        for (int move = 0; move < 8; ++move)
            QTest::mouseMove(view.get(), at += QPoint(3, turn % 2 ? 1 : -1));
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::AltModifier, at);
    // Taken by value, so that the wait below compares with the camera as the drag left it.
    const Camera final = renderer->camera();
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->frameCamera() == final && !view->awaitsPaint(); }));
    // The lambdas refer to local variables, while the renderer and the view outlive this test
    // body, so the connections must end here.
    QObject::disconnect(rendered);
    QObject::disconnect(painted);

    const int renders = renderer->frameCount() - rendersBefore, paints = view->paintCount() - paintsBefore;
    // At least 10 frames for 40 turns; fewer than one per turn is allowed, because a frame may
    // have to wait for the paint of the one before.
    EXPECT_GE(renders, turns / 4) << "the view follows the orbit, not only its end";
    // The extra one leaves room for a frame that is drawn but not yet painted.
    EXPECT_LE(renders, paints + 1);
    EXPECT_EQ(replacedUnpainted, 0) << "of " << renders << " frames";
    // Copied before renderNow draws over the canvas, so that the two images can be compared.
    const QImage last = view->canvas()->copy();
    EXPECT_EQ(last, renderer->getFrameBuffer()->image());
    renderer->renderNow();
    EXPECT_EQ(last, *view->canvas()) << "a frame drawn now from the final camera is the same";
}

TEST_F(RendererWidgetTest, ForwardsMouseAndKeyEventsToTheToolAndTellsItAfterEachPaint)
{
    RecordingTool tool("t");
    view->setTool(&tool);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QTest::mouseMove(view.get(), QPoint(35, 44));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(35, 44));
    // A key click is a press and a release, yet the log expects one entry for each click.
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QTest::keyClick(view.get(), Qt::Key_F1);
    EXPECT_EQ(tool.calls,
              QStringList({"press 30 40", "move 35 44", "release 35 44",
                           QString("key %1").arg(Qt::Key_Delete), QString("key %1").arg(Qt::Key_F1)}));
    // Showing the view has already caused paints, so only the increase is checked.
    const int repaints = tool.repaints;
    view->repaint();
    EXPECT_EQ(tool.repaints, repaints + 1);
    // The tool is a local variable and the view lives on in the fixture, so the view must let go
    // of it first.
    view->setTool(nullptr);
}

// Each gesture as press, moves and release; the tool must see none of the view's own, and all of its own.
TEST_F(RendererWidgetTest, TheViewKeepsItsCameraGesturesFromTheToolWhateverToolIsSelected)
{
    RecordingTool tool("t");
    view->setTool(&tool);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    enum class Moves
    {
        Nothing,
        Orbit,
        Pan
    };
    struct Case
    {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers pressModifiers;
        // Kept apart from the press modifiers so that a case can let go of Alt during the drag:
        // the owner is settled by the press, not by the release.
        Qt::KeyboardModifiers releaseModifiers;
        Moves camera;
    };
    const Case cases[] = {
        {"Alt and left drag orbits", Qt::LeftButton, Qt::AltModifier, Qt::AltModifier, Moves::Orbit},
        {"Alt let go before the button", Qt::LeftButton, Qt::AltModifier, Qt::NoModifier, Moves::Orbit},
        {"Alt and Shift and left drag orbits", Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier,
         Qt::AltModifier | Qt::ShiftModifier, Moves::Orbit},
        {"middle drag pans", Qt::MiddleButton, Qt::NoModifier, Qt::NoModifier, Moves::Pan},
        {"Ctrl and middle drag pans", Qt::MiddleButton, Qt::ControlModifier, Qt::ControlModifier, Moves::Pan},
        {"left drag is the tool's", Qt::LeftButton, Qt::NoModifier, Qt::NoModifier, Moves::Nothing},
        {"Shift and left drag is the tool's", Qt::LeftButton, Qt::ShiftModifier, Qt::ShiftModifier,
         Moves::Nothing},
        {"right drag is the tool's", Qt::RightButton, Qt::NoModifier, Qt::NoModifier, Moves::Nothing},
    };
    for (const Case& c : cases) {
        // Puts the camera back, so that no case starts from where the gesture before it left off.
        lookFromFront({0, 0, 0}, 80);
        const Camera before = renderer->camera();
        tool.calls.clear();
        QTest::mousePress(view.get(), c.button, c.pressModifiers, QPoint(100, 100));
        QTest::mouseMove(view.get(), QPoint(130, 110));
        QTest::mouseMove(view.get(), QPoint(160, 120));
        QTest::mouseRelease(view.get(), c.button, c.releaseModifiers, QPoint(160, 120));
        const Camera& after = renderer->camera();
        switch (c.camera) {
        case Moves::Orbit:
            // The drag goes 60 pixels to the right, which must turn the camera around an unchanged
            // target.
            EXPECT_NE(after.getYaw(), before.getYaw()) << c.name;
            EXPECT_EQ(after.getTarget(), before.getTarget()) << c.name;
            EXPECT_TRUE(tool.calls.isEmpty()) << c.name << ": " << tool.calls.join(", ").toStdString();
            break;
        case Moves::Pan:
            // A pan is the reverse of an orbit: the target shifts and the yaw stays.
            EXPECT_NE(after.getTarget(), before.getTarget()) << c.name;
            EXPECT_EQ(after.getYaw(), before.getYaw()) << c.name;
            EXPECT_TRUE(tool.calls.isEmpty()) << c.name << ": " << tool.calls.join(", ").toStdString();
            break;
        case Moves::Nothing:
            EXPECT_EQ(after, before) << c.name;
            // The whole log is compared, so a lost, doubled or reordered event fails as well.
            EXPECT_EQ(tool.calls,
                      QStringList({"press 100 100", "move 130 110", "move 160 120", "release 160 120"}))
                << c.name;
            break;
        }
    }
    view->setTool(nullptr);
}

// A button pressed during a drag belongs to that drag, whoever has it.
TEST_F(RendererWidgetTest, ADragGoesOnWithTheOwnerItStartedWith)
{
    RecordingTool tool("t");
    view->setTool(&tool);
    lookFromFront({0, 0, 0}, 80);
    const Camera before = renderer->camera();
    // The tool's left drag; a middle press meanwhile is the tool's too, and pans nothing.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(50, 50));
    // Built by hand so that its button state has left and middle held together, as in a real press
    // during a drag.
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(52, 50), QPointF(52, 50), Qt::MiddleButton,
                       Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &middle);
    QTest::mouseMove(view.get(), QPoint(80, 60));
    EXPECT_EQ(renderer->camera(), before);
    EXPECT_EQ(tool.calls, QStringList({"press 50 50", "press 52 50", "move 80 60"}));

    // The view's middle drag; a left press meanwhile goes with it.
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(80, 60));
    // Drops the entries of the tool's own drag, including its release, so that the log covers the
    // view's drag alone.
    tool.calls.clear();
    QTest::mousePress(view.get(), Qt::MiddleButton, {}, QPoint(50, 50));
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(52, 50), QPointF(52, 50), Qt::LeftButton,
                     Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &left);
    QTest::mouseMove(view.get(), QPoint(80, 60));
    // The left button goes up while middle is still held, so this release must not end the view's
    // drag. The move to 90 60 after it would otherwise reach the tool and show up in the log.
    QMouseEvent leftUp(QEvent::MouseButtonRelease, QPointF(80, 60), QPointF(80, 60), Qt::LeftButton,
                       Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &leftUp);
    QTest::mouseMove(view.get(), QPoint(90, 60));
    QTest::mouseRelease(view.get(), Qt::MiddleButton, {}, QPoint(90, 60));
    EXPECT_NE(renderer->camera().getTarget(), before.getTarget());
    EXPECT_TRUE(tool.calls.isEmpty()) << tool.calls.join(", ").toStdString();
    // Over: the next left press is the tool's again.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(tool.calls, QStringList({"press 10 10"}));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(10, 10));
    view->setTool(nullptr);
}

TEST_F(RendererWidgetTest, TheWheelZoomsTowardsThePointer)
{
    const double before = renderer->camera().getDistance();
    // The angle delta is in eighths of a degree: 240 is 30 degrees, or two notches of a common
    // wheel. A positive delta must bring the camera nearer to its target.
    QWheelEvent wheel(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_LT(renderer->camera().getDistance(), before);
}

} // namespace
