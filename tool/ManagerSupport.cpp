/*
 * Supplies the steps that the gestures are built from. A stroke starts with strokeStart, which
 * renders first and picks from the fresh frame; later events use frameBuffer, which takes the last
 * frame as it is. Previews go through paintOnView, whose returned key viewStillShows later
 * compares with the view's image. A finished gesture gets its texture, its scene object and its
 * surfels from the last three helpers.
 */
#include "ManagerSupport.h"

#include "FrameBuffer.h"
#include "Object.h"
#include "PrimitiveManagerException.h"
#include "RendererInterface.h"
#include "RendererWidget.h"
#include "Scene.h"
#include "SimpleColorTexture.h"
#include "SurfelGenerator.h"
#include "Transformer.h"
#include "VomexConfigurationWidget.h"
#include "VomexPrimitive.h"

#include <QMouseEvent>
#include <QPen>

#include <cmath>

namespace ManagerSupport {

namespace {

// The renderer's view when it is the editor's kind of view and shows a frame to paint on; null otherwise.
RendererWidget* paintableView(const GestureContext& context)
{
    // qobject_cast gives null for a null widget as well as for another kind of view, so the next
    // line covers both.
    auto* view =
        context.renderer ? qobject_cast<RendererWidget*>(context.renderer->getRendererWidget()) : nullptr;
    return view && !view->canvas()->isNull() ? view : nullptr;
}

} // namespace

QPoint pixelOf(const QMouseEvent* event)
{
    // Rounds to the nearest pixel: 10.6 becomes 11, not 10.
    return event->position().toPoint();
}

bool isPlainLeftPress(const QMouseEvent* event)
{
    // On a press, buttons() already includes the button that went down, so it is masked out before
    // looking for others.
    return event->button() == Qt::LeftButton && (event->buttons() & ~event->button()) == Qt::NoButton &&
           event->modifiers() == Qt::NoModifier;
}

bool isPlainRightRelease(const QMouseEvent* event)
{
    // On a release, buttons() no longer includes the released button, so no mask is needed.
    return event->button() == Qt::RightButton && event->buttons() == Qt::NoButton &&
           event->modifiers() == Qt::NoModifier;
}

RendererInterface* pickingRenderer(const GestureContext& context)
{
    return context.renderer && context.renderer->hasFrameBuffer() ? context.renderer : nullptr;
}

FrameBuffer* frameBuffer(const GestureContext& context)
{
    RendererInterface* renderer = pickingRenderer(context);
    return renderer ? renderer->getFrameBuffer() : nullptr;
}

FrameBuffer* renderedFrameBuffer(const GestureContext& context)
{
    RendererInterface* renderer = pickingRenderer(context);
    if (!renderer)
        return nullptr;
    renderer->setRendererState(RendererInterface::renderNowState, true);
    return renderer->getFrameBuffer();
}

void clearView(const GestureContext& context)
{
    if (context.renderer)
        context.renderer->setRendererState(RendererInterface::redrawState, true);
}

SurfelInterface* surfelOn(const FrameBuffer& frame, const QPoint& pixel, const Object* object)
{
    if (!object || frame.getObjectAt(pixel.x(), pixel.y()) != object)
        return nullptr;
    return frame.getSurfelAt(pixel.x(), pixel.y());
}

SurfelInterface* strokeStart(const GestureContext& context, const QPoint& pixel, Object*& active)
{
    const FrameBuffer* frame = renderedFrameBuffer(context);
    // Set before either throw, so the caller's pointer is overwritten even when no stroke starts.
    active = context.scene->getActiveObject();
    const Object* shown = frame ? frame->getObjectAt(pixel.x(), pixel.y()) : nullptr;
    // With no active object, active is null and any object shown under the pixel ends up here.
    if (shown && shown != active)
        throw PrimitiveManagerException(
            QStringLiteral("That is not the active object: click it in the object list first"));
    SurfelInterface* surfel = frame ? surfelOn(*frame, pixel, active) : nullptr;
    if (!surfel)
        throw PrimitiveManagerException(
            QStringLiteral("Nothing under the mouse: start a stroke on the active object"));
    return surfel;
}

float unprojectedDistance(const GestureContext& context, const QPoint& a, const QPoint& b, float depth)
{
    const Vector3D p = context.transformer->viewPortToObject(Vector2D(float(a.x()), float(a.y())), depth);
    const Vector3D q = context.transformer->viewPortToObject(Vector2D(float(b.x()), float(b.y())), depth);
    return p.distance(q);
}

bool isStillActive(const GestureContext& context, const Object* object, std::uint64_t id)
{
    // The order matters: the scene looks the address up before getId() reads the object, and the
    // id then rules out a newer object at a reused address.
    return object && context.scene->containsObject(object) && object->getId() == id &&
           object == context.scene->getActiveObject();
}

bool isSameObject(const Object* live, const Object* remembered, std::uint64_t id)
{
    // Only live is dereferenced; remembered may point to a deleted object and serves as an address
    // alone.
    return live && live == remembered && live->getId() == id;
}

std::optional<int> truncated(float v)
{
    constexpr float limit = 1 << 24;
    // Written as a negated comparison so that NaN, for which every comparison is false, is
    // rejected too. With the limit at 16777216, -3.7 gives -3 and 16777216 itself gives nullopt.
    if (!(std::fabs(v) < limit))
        return std::nullopt;
    return int(v);
}

std::optional<QPoint> truncatedPixel(const Vector2D& pixel)
{
    const std::optional<int> x = truncated(pixel.x());
    const std::optional<int> y = truncated(pixel.y());
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

std::optional<qint64> paintOnView(const GestureContext& context, QPainter::CompositionMode mode,
                                  const std::function<void(QPainter&)>& painting)
{
    RendererWidget* view = paintableView(context);
    if (!view)
        return std::nullopt;
    QImage* image = view->canvas();
    {
        // The painter lives in its own block so that painting has ended before the view is updated
        // and the key is read.
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // In XOR mode white flips every colour bit, so the line shows on any colour and a second
        // pass restores the pixels.
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.setCompositionMode(mode);
        painting(painter);
    }
    view->update();
    // Read after painting, because painting changes the key; one taken earlier would never match
    // in viewStillShows.
    return image->cacheKey();
}

bool viewStillShows(const GestureContext& context, std::optional<qint64> key)
{
    RendererWidget* view = paintableView(context);
    return key && view && view->canvas()->cacheKey() == *key;
}

VomexTexture* textureFor(const VomexConfigurationWidget* panel)
{
    VomexTexture* texture = panel ? panel->currentTexture() : nullptr;
    return texture ? texture : defaultTexture();
}

Object* addGeneratedObject(const GestureContext& context, const QString& base, const Vector3D& position)
{
    auto* object = new Object(context.scene->getUniqueName(base));
    object->setPosition(position, true);
    context.scene->addObject(object, false, false);
    return object;
}

void generatePrimitiveSurfels(VomexPrimitive* primitive, Object* object, const Vector3D& point)
{
    // The texture is evaluated once, at point, and that single colour goes to all the surfels,
    // even where the texture varies over the surface.
    const ColorAttribute attribute = SurfelGenerator::previewColor(primitive->getTexture(), point);
    SurfelGenerator::generateSurfels(primitive, object, primitive->getBoundingBox(), attribute.getColor());
}

} // namespace ManagerSupport
