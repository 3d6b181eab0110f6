// The latency a painting user sees, in the real editor window (offscreen): from the mouse release that ends
// a sphere gesture on a 1,000,000-surfel object carrying 20 primitives to the paint of the frame that shows
// the new colours. Beside it, the colouring alone: colouring that object with the tree the gesture ends with,
// as gesture_benchmark compares against. Counters: latency_ms, coloring_ms, ratio = latency / colouring.
#include "ColorVomexTree.h"
#include "MainWindow.h"
#include "Object.h"
#include "OffscreenBenchmarkMain.h"
#include "Renderer.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SilencedStdout.h"
#include "VomexTool.h"

#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr unsigned surfelCount = 1000000;

using Clock = std::chrono::steady_clock;

struct Session
{
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    Object* object = SampleObject::createSphere("sample", surfelCount, 100.0f);
    VomexTool* tool = new VomexTool;
    bool rendered = false; // since the last release
    bool painted = false;  // a paint of a frame rendered since the last release

    Session()
    {
        Scene::getInstance()->addObject(object, true, true);
        window->resize(1280, 860);
        window->addTool(tool);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        tool->getToolButton()->click();
        QObject::connect(window->renderer(), &Renderer::frameRendered, [this] { rendered = true; });
        QObject::connect(window->view(), &RendererWidget::repainted, [this] { painted = painted || rendered; });
        settle();
        // Twenty primitives on the part of the sphere that faces the viewer, spheres and blocks in turn.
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

// Made at the first run and destroyed by main, while the application object still exists.
std::unique_ptr<Session>& sessionSlot()
{
    static std::unique_ptr<Session> slot;
    return slot;
}

void BM_ReleaseToFrame(benchmark::State& state)
{
    SilencedStdout quiet; // the polygonizer's progress
    if (!sessionSlot())
        sessionSlot() = std::make_unique<Session>();
    Session& session = *sessionSlot();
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

} // namespace

// Each iteration also colours the whole object, takes the primitive back and draws a frame, which the manual
// time leaves out: a fixed count keeps the run short.
BENCHMARK(BM_ReleaseToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv, [] { sessionSlot().reset(); });
}
