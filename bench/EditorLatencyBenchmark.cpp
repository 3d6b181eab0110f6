// The latency a painting user sees, in the real editor window (offscreen): from the mouse release that ends
// a sphere gesture to the paint of the frame that shows the new colours, on objects of 1,000,000 and
// 10,000,000 surfels. BM_ReleaseToFrame: a later stroke, on an object carrying 20 primitives; beside it the
// colouring alone, colouring that object with the tree the gesture ends with, as gesture_benchmark compares
// against (counters latency_ms, coloring_ms, ratio = latency / colouring). BM_FirstStroke: the first stroke
// on an object just shown, made a second and a half after the tool was chosen (counter latency_ms).
#include "ColorVomexTree.h"
#include "MainWindow.h"
#include "Object.h"
#include "OffscreenBenchmarkMain.h"
#include "Renderer.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SilencedStdout.h"
#include "SurfelCollection.h"
#include "VomexTool.h"

#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

struct Session
{
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    Object* object;
    VomexTool* tool = new VomexTool;
    bool rendered = false; // since the last release
    bool painted = false;  // a paint of a frame rendered since the last release

    explicit Session(unsigned surfelCount) : object(SampleObject::createSphere("sample", surfelCount, 100.0f))
    {
        Scene::getInstance()->addObject(object, true, true);
        window->resize(1280, 860);
        window->addTool(tool);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        tool->getToolButton()->click();
        QObject::connect(window->renderer(), &Renderer::frameRendered, [this] { rendered = true; });
        QObject::connect(window->view(), &RendererWidget::repainted,
                         [this] { painted = painted || rendered; });
        settle();
    }
    // Twenty primitives on the part of the sphere that faces the viewer, spheres and blocks in turn.
    void paintPrimitives()
    {
        const QPoint middle = center();
        for (int i = 0; i < 20; ++i) {
            choose(i % 2 == 0 ? "sphere" : "block");
            gesture(middle + QPoint(-180 + (i % 5) * 90, -120 + (i / 5) * 80), QPoint(14 + i % 3 * 6, 8));
            settle();
        }
        choose("sphere");
    }
    ~Session()
    {
        window->removeTools();
        delete tool;
        window.reset();
        Scene* scene = Scene::getInstance();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }

    QPoint center() const { return {window->view()->width() / 2, window->view()->height() / 2}; }
    void settle()
    {
        QCoreApplication::processEvents();
        window->renderer()->renderNow();
        QCoreApplication::processEvents();
    }
    void choose(const char* kind)
    {
        auto* list = tool->getToolConfigurationWidget()->findChild<QListWidget*>("primitiveList");
        list->setCurrentItem(list->findItems(kind, Qt::MatchExactly).front());
    }
    void pressAndDrag(QPoint at, QPoint drag)
    {
        QTest::mousePress(window->view(), Qt::LeftButton, {}, at);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(window->view(), at + drag * step / 3);
    }
    void gesture(QPoint at, QPoint drag)
    {
        pressAndDrag(at, drag);
        QTest::mouseRelease(window->view(), Qt::LeftButton, {}, at + drag);
    }
    // The release that ends a gesture, and the events up to the paint of the first frame rendered after it.
    double releaseToPaint(QPoint at)
    {
        rendered = painted = false;
        const auto start = Clock::now();
        QTest::mouseRelease(window->view(), Qt::LeftButton, {}, at);
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    void undo() { QTest::keyClick(window->view(), Qt::Key_Z, Qt::ControlModifier); }
};

// The session of the object size last run, made at its first run and destroyed by main, while the
// application object still exists.
std::unique_ptr<Session>& sessionSlot()
{
    static std::unique_ptr<Session> slot;
    return slot;
}

Session& paintedSession(unsigned surfelCount)
{
    std::unique_ptr<Session>& slot = sessionSlot();
    if (!slot || slot->object->getSurfelCollection()->getNofSurfels() != surfelCount) {
        slot.reset();
        slot = std::make_unique<Session>(surfelCount);
        slot->paintPrimitives();
    }
    return *slot;
}

void BM_ReleaseToFrame(benchmark::State& state)
{
    SilencedStdout quiet; // the polygonizer's progress
    Session& session = paintedSession(unsigned(state.range(0)));
    const QPoint at = session.center() + QPoint(40, 30), drag(18, 10);
    double latencies = 0.0, colorings = 0.0;
    for (auto _ : state) {
        session.pressAndDrag(at, drag);
        const double latency = session.releaseToPaint(at + drag);
        const auto start = Clock::now();
        session.tool->findTree(session.object)->colorObject(session.object);
        colorings += std::chrono::duration<double>(Clock::now() - start).count();
        // Back to the twenty primitives for the next gesture, and a frame of them.
        session.undo();
        session.settle();
        latencies += latency;
        state.SetIterationTime(latency);
    }
    const double n = double(state.iterations());
    state.counters["ratio"] = latencies / colorings;
    state.counters["latency_ms"] = latencies / n * 1e3;
    state.counters["coloring_ms"] = colorings / n * 1e3;
}

void BM_FirstStroke(benchmark::State& state)
{
    SilencedStdout quiet;
    sessionSlot().reset(); // one object of this size in memory at a time
    double latencies = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Session session(unsigned(state.range(0)));
        session.choose("sphere");
        // A user aims a first stroke for a second or more after choosing the tool, while the object's
        // colouring index is made.
        QTest::qWait(1500);
        const QPoint at = session.center() + QPoint(40, 30), drag(18, 10);
        session.pressAndDrag(at, drag);
        state.ResumeTiming();
        const double latency = session.releaseToPaint(at + drag);
        latencies += latency;
        state.SetIterationTime(latency);
    }
    state.counters["latency_ms"] = latencies / double(state.iterations()) * 1e3;
}

} // namespace

// Each iteration also colours the whole object, takes the primitive back and draws a frame, which the manual
// time leaves out: a fixed count keeps the run short.
BENCHMARK(BM_ReleaseToFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Arg(1000000)
    ->Arg(10000000);
// Each iteration makes a new window and object: a few are enough.
BENCHMARK(BM_FirstStroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(1000000)
    ->Arg(10000000);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv, [] { sessionSlot().reset(); });
}
