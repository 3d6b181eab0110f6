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
        ViewTest::SetUp();
        addObject("a", {0, 0, 0}, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {-10, -5, 0}}, 4.0f, true);
        lookFromFront({0, 0, 0}, 80);
    }

    // An XOR wire square and circle like the tools' previews.
    void drawXorFigure()
    {
        QPainter painter(view->canvas());
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(100, 80, 200, 150);
        painter.drawEllipse(250, 200, 90, 90);
        painter.drawPoint(320, 240);
    }
};

TEST_F(RendererWidgetTest, AnXorFigureDrawnTwiceRestoresTheImageAndTheNextFrameClearsIt)
{
    renderer->renderNow();
    const QImage frame = view->canvas()->copy();
    drawXorFigure();
    EXPECT_NE(*view->canvas(), frame);
    drawXorFigure();
    EXPECT_EQ(*view->canvas(), frame);

    drawXorFigure();
    renderer->renderNow();
    EXPECT_EQ(*view->canvas(), frame);
    EXPECT_EQ(*view->canvas(), renderer->getFrameBuffer()->image());
}

TEST_F(RendererWidgetTest, RedrawStateClearsPreviewsAndRenderNowStateDrawsAtOnce)
{
    renderer->renderNow();
    const QImage frame = view->canvas()->copy();
    drawXorFigure();
    renderer->setRendererState(RendererInterface::redrawState, true);
    EXPECT_EQ(*view->canvas(), frame);

    // Asked to match the scene, the renderer draws at once when something changed since the last frame.
    const int before = renderer->frameCount();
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
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    const int before = renderer->frameCount();
    for (int i = 0; i < 5; ++i)
        scene->emitRenderFrameSignal();
    renderer->camera().orbit(10, 0);
    renderer->requestFrame();
    view->resize(width + 20, height);
    EXPECT_EQ(renderer->frameCount(), before) << "frames are drawn when the event loop gets back";
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->frameCount(), before + 1);
    EXPECT_EQ(renderer->getFrameBuffer()->width(), width + 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->frameCount(), before + 1);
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
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QTest::keyClick(view.get(), Qt::Key_F1);
    EXPECT_EQ(tool.calls, QStringList({"press 30 40", "move 35 44", "release 35 44",
                                       QString("key %1").arg(Qt::Key_Delete), QString("key %1").arg(Qt::Key_F1)}));
    const int repaints = tool.repaints;
    view->repaint();
    EXPECT_EQ(tool.repaints, repaints + 1);
    view->setTool(nullptr);
}

TEST_F(RendererWidgetTest, TheWheelZoomsTowardsThePointer)
{
    const double before = renderer->camera().getDistance();
    QWheelEvent wheel(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_LT(renderer->camera().getDistance(), before);
}

} // namespace
