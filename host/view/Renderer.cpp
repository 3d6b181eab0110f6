#include "Renderer.h"

#include "Object.h"
#include "RendererWidget.h"
#include "Scene.h"
#include "SurfelCollection.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>

Renderer::Renderer(QObject* parent) : QObject(parent)
{
    Scene* scene = Scene::getInstance();
    connect(scene, &Scene::renderFrame, this, &Renderer::sceneChanged);
    connect(scene, &Scene::contentsChanged, this, &Renderer::requestFrame);
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(defaultSettleDelay);
    connect(&settleTimer, &QTimer::timeout, this, &Renderer::settle);
    // Posted from the picking thread; dropped if the renderer is gone by then.
    splats.setPicksDone(
        [this] { QMetaObject::invokeMethod(this, &Renderer::takeSubsets, Qt::QueuedConnection); });
}

Renderer::~Renderer() = default;

QWidget* Renderer::getRendererWidget()
{
    return view;
}

void Renderer::setWidget(RendererWidget* newView)
{
    disconnect(viewPainted);
    view = newView;
    if (view)
        viewPainted = connect(view, &RendererWidget::repainted, this, &Renderer::schedule);
}

void Renderer::setRendererState(int state, bool on)
{
    if (!on)
        return;
    if (state == renderNowState) {
        renderIfOutdated();
    } else if (state == redrawState) {
        if (view)
            view->clearPreviews();
        sceneChanged();
    }
}

void Renderer::setViewportSize(int width, int height)
{
    if (width == viewCamera.width() && height == viewCamera.height())
        return;
    viewCamera.setViewport(width, height);
    requestFrame();
}

bool Renderer::fitAll()
{
    constexpr float huge = std::numeric_limits<float>::max();
    Vector3D low(huge, huge, huge), high(-huge, -huge, -huge);
    bool any = false;
    Scene* scene = Scene::getInstance();
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject()) {
        SurfelCollection* surfels = o->getSurfelCollection();
        const Vector3D offset = o->getPosition();
        for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
            const Vector3D p = surfels->getSurfel(i)->getPosition() + offset;
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
                continue;
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
            any = true;
        }
    }
    if (!any)
        return false;
    const Vector3D center = (low + high) * 0.5f;
    viewCamera.fit(center, 0.5 * double(low.distance(high)));
    requestFrame();
    return true;
}

void Renderer::requestFrame()
{
    outdated = true;
    bufferOutdated = true;
    schedule();
}

void Renderer::sceneChanged()
{
    splats.surfelsChanged();
    requestFrame();
}

void Renderer::beginCameraDrag()
{
    ++drags;
}

void Renderer::endCameraDrag()
{
    if (drags > 0)
        --drags;
    settle();
}

void Renderer::cameraStepped()
{
    settleTimer.start();
}

void Renderer::settle()
{
    if (!cameraMoving() && reducedShown)
        requestFrame();
}

void Renderer::schedule()
{
    // The view's update for the last frame is handled after events already queued, mouse moves among them;
    // drawing again before it would replace a frame nobody saw.
    if (!outdated || pending || (view && view->awaitsPaint()))
        return;
    pending = true;
    QMetaObject::invokeMethod(this, &Renderer::renderPending, Qt::QueuedConnection);
}

void Renderer::renderPending()
{
    if (!pending)
        return;
    if (!cameraMoving()) {
        renderNow();
        return;
    }
    // Until the subsets are picked, in the background, frames are full.
    if (sceneSurfels() > movingBudget && splats.prepareReduced(sceneObjects(), movingBudget))
        renderReduced();
    else
        renderNow();
}

std::size_t Renderer::sceneSurfels() const
{
    std::size_t total = 0;
    Scene* scene = Scene::getInstance();
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
        total += o->getSurfelCollection()->getNofSurfels();
    return total;
}

void Renderer::prepareSubsets()
{
    if (!prepareQueued)
        return;
    prepareQueued = false;
    if (sceneSurfels() > movingBudget)
        splats.prepareReduced(sceneObjects(), movingBudget);
}

void Renderer::takeSubsets()
{
    if (sceneSurfels() <= movingBudget)
        return;
    splats.takePickedSubsets(sceneObjects(), movingBudget);
    // A pick for a share that changed meanwhile leaves the subsets of the share now to pick.
    splats.prepareReduced(sceneObjects(), movingBudget);
}

void Renderer::waitForSubsets()
{
    prepareSubsets();
    splats.waitForPicks();
    takeSubsets();
}

std::vector<Object*> Renderer::sceneObjects() const
{
    std::vector<Object*> objects;
    Scene* scene = Scene::getInstance();
    objects.reserve(scene->getNofObjects());
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
        objects.push_back(o);
    return objects;
}

std::vector<Renderer::DrawnState> Renderer::sceneState() const
{
    std::vector<DrawnState> state;
    Scene* scene = Scene::getInstance();
    state.reserve(scene->getNofObjects());
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
        state.push_back({o->getId(), o->getSurfelCollection()->getNofSurfels(), o->getPosition()});
    return state;
}

void Renderer::renderIfOutdated()
{
    if (bufferOutdated || fullFrames == 0 || !(frame.camera() == viewCamera) || sceneState() != drawnState)
        renderNow();
}

bool Renderer::lastFrameKeeps(const std::vector<DrawnState>& state, GeometryWatch::Span moved) const
{
    if (fullFrames == 0 || !(frame.camera() == viewCamera) || state.size() < drawnState.size() ||
        !std::equal(drawnState.begin(), drawnState.end(), state.begin()))
        return false;
    if (moved.empty())
        return true;
    Scene* scene = Scene::getInstance();
    std::size_t k = 0;
    for (Object* o = scene->getFirstObject(); o && k < drawnState.size(); o = scene->getNextObject(), ++k) {
        if (o->getSurfelCollection()->storageMeets(moved.low, moved.high))
            return false;
    }
    return true;
}

void Renderer::renderNow()
{
    pending = false;
    outdated = false;
    bufferOutdated = false;
    reducedShown = false;
    std::vector<DrawnState> state = sceneState();
    const bool keeps = lastFrameKeeps(state, geometryWatch.take());
    drawnState = std::move(state);
    if (keeps)
        splats.renderOver(sceneObjects(), frame);
    else
        splats.render(sceneObjects(), viewCamera, frame);
    ++frames;
    ++fullFrames;
    if (view)
        view->showFrame(frame.image());
    // The subsets a reduced frame will ask for are picked ahead, once the view has been given its paint.
    if (!prepareQueued) {
        prepareQueued = true;
        QMetaObject::invokeMethod(this, &Renderer::prepareSubsets, Qt::QueuedConnection);
    }
    emit frameRendered();
}

void Renderer::renderReduced()
{
    pending = false;
    outdated = false;
    reducedShown = true;
    splats.renderReduced(sceneObjects(), viewCamera, reducedFrame, movingBudget);
    ++frames;
    if (view)
        view->showFrame(reducedFrame.image());
    emit frameRendered();
}
