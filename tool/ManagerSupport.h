#pragma once

#include "FrameBuffer.h"
#include "Object.h"
#include "PrimitiveManagerException.h"
#include "RendererInterface.h"
#include "RendererManager.h"
#include "RendererWidget.h"
#include "Scene.h"
#include "SimpleColorTexture.h"
#include "SurfelGenerator.h"
#include "Transformer.h"
#include "Vector2D.h"
#include "Vector3D.h"
#include "VomexConfigurationWidget.h"
#include "VomexPrimitive.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <cmath>
#include <cstdint>
#include <optional>

// The helpers of the four primitive managers' gestures: reading mouse events, picking through the main
// renderer's frame buffer, painting on the view's image, and the objects they generate.
namespace ManagerSupport {

inline QPoint pixelOf(const QMouseEvent* event)
{
    return event->position().toPoint();
}

// A press of the left button while no other button and no keyboard modifier is down.
inline bool isPlainLeftPress(const QMouseEvent* event)
{
    return event->button() == Qt::LeftButton && (event->buttons() & ~event->button()) == Qt::NoButton &&
           event->modifiers() == Qt::NoModifier;
}

// The release of the right button while it was the only button and no keyboard modifier is down.
inline bool isPlainRightRelease(const QMouseEvent* event)
{
    return event->button() == Qt::RightButton && event->buttons() == Qt::NoButton &&
           event->modifiers() == Qt::NoModifier;
}

// The main renderer when it has a frame buffer to pick in; null otherwise.
inline RendererInterface* pickingRenderer()
{
    RendererInterface* renderer = RendererManager::getInstance()->getMainRenderer();
    return renderer && renderer->hasFrameBuffer() ? renderer : nullptr;
}

// The frame buffer as the last frame left it; null without a renderer that can pick.
inline FrameBuffer* frameBuffer()
{
    RendererInterface* renderer = pickingRenderer();
    return renderer ? renderer->getFrameBuffer() : nullptr;
}

// Has the main renderer draw the scene if the last frame does not show it as it is, so that the frame buffer
// matches the scene, and returns the frame buffer; null without a renderer that can pick.
inline FrameBuffer* renderedFrameBuffer()
{
    RendererInterface* renderer = pickingRenderer();
    if (!renderer)
        return nullptr;
    renderer->setRendererState(RendererInterface::renderNowState, true);
    return renderer->getFrameBuffer();
}

// Asks the main renderer, if there is one, to redraw the view without the previews and markers on it.
inline void clearView()
{
    if (RendererInterface* renderer = RendererManager::getInstance()->getMainRenderer())
        renderer->setRendererState(RendererInterface::redrawState, true);
}

// The surfel the frame buffer shows at pixel when it belongs to object; null when object is null, or the
// pixel shows another object, the background or no surfel.
inline SurfelInterface* surfelOn(const FrameBuffer& frame, const QPoint& pixel, const Object* object)
{
    if (!object || frame.getObjectAt(pixel.x(), pixel.y()) != object)
        return nullptr;
    return frame.getSurfelAt(pixel.x(), pixel.y());
}

// Has the main renderer draw the scene if it must and picks at pixel the surfel of the active object that a
// stroke starts on; active receives the active object. Throws PrimitiveManagerException saying why no stroke
// starts when the pixel shows another object (or any object while none is active), the background, or no
// surfel, or when there is no renderer that can pick.
inline SurfelInterface* strokeStart(const QPoint& pixel, Object*& active)
{
    const FrameBuffer* frame = renderedFrameBuffer();
    active = Scene::getInstance()->getActiveObject();
    const Object* shown = frame ? frame->getObjectAt(pixel.x(), pixel.y()) : nullptr;
    if (shown && shown != active)
        throw PrimitiveManagerException(
            QStringLiteral("That is not the active object: click it in the object list first"));
    SurfelInterface* surfel = frame ? surfelOn(*frame, pixel, active) : nullptr;
    if (!surfel)
        throw PrimitiveManagerException(
            QStringLiteral("Nothing under the mouse: start a stroke on the active object"));
    return surfel;
}

// The distance in the active object's frame between the points under two pixels, both taken at depth.
inline float unprojectedDistance(const QPoint& a, const QPoint& b, float depth)
{
    const Transformer* transformer = Transformer::getSceneTransformer();
    const Vector3D p = transformer->viewPortToObject(Vector2D(float(a.x()), float(a.y())), depth);
    const Vector3D q = transformer->viewPortToObject(Vector2D(float(b.x()), float(b.y())), depth);
    return p.distance(q);
}

// Whether the object remembered by its address and id is still in the scene, is that very object (not a
// newer one at the same address) and is the active one. A deleted object is never looked at.
inline bool isStillActive(const Object* object, std::uint64_t id)
{
    const Scene* scene = Scene::getInstance();
    return object && scene->containsObject(object) && object->getId() == id &&
           object == scene->getActiveObject();
}

// Whether the live object (or null) is the object remembered by its address and id.
inline bool isSameObject(const Object* live, const Object* remembered, std::uint64_t id)
{
    return live && live == remembered && live->getId() == id;
}

// v truncated toward zero, as painting takes pixel coordinates; nullopt when v is not a number or too far
// out for the painter, so that such a point is left out instead of overflowing an int.
inline std::optional<int> truncated(float v)
{
    constexpr float limit = 1 << 24;
    if (!(std::fabs(v) < limit))
        return std::nullopt;
    return int(v);
}

inline std::optional<QPoint> truncatedPixel(const Vector2D& pixel)
{
    const std::optional<int> x = truncated(pixel.x());
    const std::optional<int> y = truncated(pixel.y());
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

// The main renderer's view when it is the editor's kind of view and shows a frame to paint on; null
// otherwise.
inline RendererWidget* paintableView()
{
    RendererInterface* renderer = RendererManager::getInstance()->getMainRenderer();
    auto* view = renderer ? qobject_cast<RendererWidget*>(renderer->getRendererWidget()) : nullptr;
    return view && !view->canvas()->isNull() ? view : nullptr;
}

// Paints on the image the view shows and has the view repaint: painting gets a painter with antialiasing
// off, a white solid pen of width 1 and the given composition mode. Returns the image's cache key after
// painting (the key changes whenever the image is painted on again or replaced by the next frame); nullopt,
// painting nothing, when there is no view to paint on.
template <typename Painting>
std::optional<qint64> paintOnView(QPainter::CompositionMode mode, const Painting& painting)
{
    RendererWidget* view = paintableView();
    if (!view)
        return std::nullopt;
    QImage* image = view->canvas();
    {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.setCompositionMode(mode);
        painting(painter);
    }
    view->update();
    return image->cacheKey();
}

// Whether the view's image is still the one that paintOnView returned key for: nothing has been painted
// on it since and no new frame has replaced it. An XOR figure is erased by drawing it again only then; on a
// new frame the figure is gone already, and drawing it would leave its ghost.
inline bool viewStillShows(std::optional<qint64> key)
{
    RendererWidget* view = paintableView();
    return key && view && view->canvas()->cacheKey() == *key;
}

// The texture of a new primitive: the panel's current texture, or the default texture when there is no
// panel or the panel's texture list names no texture of the library.
inline VomexTexture* textureFor(const VomexConfigurationWidget* panel)
{
    VomexTexture* texture = panel ? panel->currentTexture() : nullptr;
    return texture ? texture : defaultTexture();
}

// A new object for a primitive, named uniquely from base, placed at position and added to the scene (which
// owns it from then on), neither active nor announced.
inline Object* addGeneratedObject(const QString& base, const Vector3D& position)
{
    Scene* scene = Scene::getInstance();
    auto* object = new Object(scene->getUniqueName(base));
    object->setPosition(position, true);
    scene->addObject(object, false, false);
    return object;
}

// Fills object with one surfel per triangle of the primitive's polygonized surface, in the colour the
// primitive's texture has at point.
inline void generatePrimitiveSurfels(VomexPrimitive* primitive, Object* object, const Vector3D& point)
{
    const ColorAttribute attribute = SurfelGenerator::previewColor(primitive->getTexture(), point);
    SurfelGenerator::generateSurfels(primitive, object, primitive->getBoundingBox(), attribute.getColor());
}

} // namespace ManagerSupport
