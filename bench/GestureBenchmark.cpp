// One complete sphere gesture as the user makes it (press on the object, three moves, release: the
// primitive, its surfel object, the insertion into the tree and the recolour) on a 1,000,000-surfel object
// that already carries 20 primitives, beside colouring that object alone with the tree the gesture ends
// with. The counter ratio is the gesture's time over the colouring's; frame_ms is the frame that follows the
// gesture, drawn separately.
#include "ColorVomexTree.h"
#include "Object.h"
#include "OffscreenBenchmarkMain.h"
#include "Renderer.h"
#include "RendererManager.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SilencedStdout.h"
#include "VomexTool.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr unsigned surfelCount = 1000000;
constexpr int width = 1024;
constexpr int height = 768;

struct Session
{
    Renderer renderer;
    RendererWidget view{&renderer};
    Object* object = SampleObject::createSphere("sample", surfelCount, 100.0f);
    std::unique_ptr<VomexTool> tool;

    Session()
    {
        view.resize(width, height);
        renderer.setViewportSize(width, height);
        RendererManager::getInstance()->setMainRenderer(&renderer);
        Scene::getInstance()->addObject(object, true, true);
        renderer.fitAll();
        renderer.renderNow();
        tool = std::make_unique<VomexTool>();
        tool->selectTool();
        // Twenty primitives on the part of the sphere that faces the viewer, spheres and blocks in turn.
        for (int i = 0; i < 20; ++i) {
            choose(i % 2 == 0 ? "sphere" : "block");
            const QPoint at(width / 2 - 180 + (i % 5) * 90, height / 2 - 120 + (i / 5) * 80);
            gesture(at, QPoint(14 + i % 3 * 6, 8));
            renderer.renderNow();
        }
        choose("sphere");
    }
    ~Session()
    {
        tool.reset();
        RendererManager::getInstance()->setMainRenderer(nullptr);
        Scene::getInstance()->removeObject(object, false);
    }

    void choose(const char* kind)
    {
        auto* list = tool->getToolConfigurationWidget()->findChild<QListWidget*>("primitiveList");
        list->setCurrentItem(list->findItems(kind, Qt::MatchExactly).front());
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            tool->handleMousePressEvent(&event);
        else if (type == QEvent::MouseMove)
            tool->handleMouseMoveEvent(&event);
        else
            tool->handleMouseReleaseEvent(&event);
    }

    void gesture(QPoint at, QPoint drag)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 3; ++step)
            mouse(QEvent::MouseMove, at + drag * step / 3, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at + drag, Qt::LeftButton, Qt::NoButton);
    }

    void takeBack()
    {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        tool->handleKeyPressEvent(&event);
    }
};

// Made at the first run and destroyed by main, while the application object still exists.
std::unique_ptr<Session>& sessionSlot()
{
    static std::unique_ptr<Session> slot;
    return slot;
}

void BM_SphereGesture(benchmark::State& state)
{
    SilencedStdout quiet; // the polygonizer's progress
    if (!sessionSlot())
        sessionSlot() = std::make_unique<Session>();
    Session& session = *sessionSlot();
    using Clock = std::chrono::steady_clock;
    double gestures = 0.0, colorings = 0.0, frames = 0.0;
    const QPoint at(width / 2 + 40, height / 2 + 30);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        session.gesture(at, QPoint(18, 10));
        const auto t1 = Clock::now();
        session.renderer.renderNow();
        const auto t2 = Clock::now();
        session.tool->findTree(session.object)->colorObject(session.object);
        const auto t3 = Clock::now();
        // Back to the twenty primitives for the next gesture, and a frame of them.
        session.takeBack();
        session.renderer.renderNow();
        const double gesture = std::chrono::duration<double>(t1 - t0).count();
        gestures += gesture;
        frames += std::chrono::duration<double>(t2 - t1).count();
        colorings += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(gesture);
    }
    const double n = double(state.iterations());
    state.counters["ratio"] = gestures / colorings;
    state.counters["gesture_ms"] = gestures / n * 1e3;
    state.counters["coloring_ms"] = colorings / n * 1e3;
    state.counters["frame_ms"] = frames / n * 1e3;
}

} // namespace

// Each iteration also colours the whole object and draws two frames, which the manual time leaves out: a
// fixed count keeps the run short.
BENCHMARK(BM_SphereGesture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv, [] { sessionSlot().reset(); });
}
