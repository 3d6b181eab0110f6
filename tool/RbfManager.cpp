#include "RbfManager.h"

#include "FrameBuffer.h"
#include "ManagerSupport.h"
#include "PrimitiveManagerException.h"
#include "RbfPrimitive.h"
#include "Transformer.h"

using namespace ManagerSupport;

namespace {

constexpr qsizetype minimumPoints = 3;
constexpr qsizetype maximumPoints = 200;

// The ring of a point's marker, about its pixel.
constexpr QPoint markerRing[8] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}};

} // namespace

void RbfManager::discardResults()
{
    deleteUntaken();
    points.reset();
    rbfPickObject = nullptr;
    rbfPickObjectId = 0;
}

void RbfManager::mousePressEvent(QMouseEvent* event, const GestureContext& context,
                                 VomexConfigurationWidget* settings)
{
    Object* active = context.scene->getActiveObject();
    if ((event->button() != Qt::LeftButton && event->button() != Qt::RightButton) ||
        !pickingRenderer(context))
        return;
    if (!busy || !isSameObject(active, rbfPickObject, rbfPickObjectId)) {
        discardResults();
        points = std::make_unique<QVector<Vector3D>>();
        busy = true;
        panel = settings;
    }
    rbfPickObject = active;
    rbfPickObjectId = active ? active->getId() : 0;

    const FrameBuffer* frame = renderedFrameBuffer(context);
    const QPoint pixel = pixelOf(event);
    if (!frame || !active || frame->getObjectAt(pixel.x(), pixel.y()) != active) {
        busy = false;
        clearView(context);
        throw PrimitiveManagerException(QStringLiteral("Point not valid"));
    }
    const SurfelInterface* surfel = frame->getSurfelAt(pixel.x(), pixel.y());
    if (!surfel)
        throw PrimitiveManagerException(QStringLiteral("Point not valid"));
    points->append(surfel->getPosition());
    drawMarkers(context);
}

void RbfManager::mouseMoveEvent(QMouseEvent*, const GestureContext&) {}

void RbfManager::mouseReleaseEvent(QMouseEvent* event, const GestureContext& context)
{
    if (!busy || !isPlainRightRelease(event))
        return;
    busy = false;
    if (!isStillActive(context, rbfPickObject, rbfPickObjectId))
        return;
    if (points->size() < minimumPoints || points->size() > maximumPoints) {
        clearView(context);
        throw PrimitiveManagerException(QStringLiteral("Incorrect number of points for RBF"));
    }
    VomexTexture* texture = textureFor(panel);
    const QString name = nextPrimitiveName();
    const Vector3D first = points->first();
    auto fitted = std::make_unique<RbfPrimitive>(name, points.release(), texture);
    if (const QString problem = fitted->problem(); !problem.isNull()) {
        clearView(context);
        throw PrimitiveManagerException(problem);
    }
    primitive = std::move(fitted);
    addObject(context, rbfPickObject->getPosition());
    generatePrimitiveSurfels(primitive.get(), object, first);
}

void RbfManager::cancelGesture(const GestureContext& context)
{
    if (!busy)
        return;
    busy = false;
    points.reset();
    clearView(context);
}

void RbfManager::drawMarkers(const GestureContext& context) const
{
    const Transformer* transformer = context.transformer;
    paintOnView(context, QPainter::CompositionMode_SourceOver, [&](QPainter& painter) {
        const QPen white = painter.pen();
        QPen red = white;
        red.setColor(Qt::red);
        for (const Vector3D& point : *points) {
            const std::optional<QPoint> pixel = truncatedPixel(transformer->objectToViewPort(point));
            if (!pixel)
                continue;
            painter.setPen(white);
            painter.drawPoint(*pixel);
            painter.setPen(red);
            for (const QPoint& offset : markerRing)
                painter.drawPoint(*pixel + offset);
        }
    });
}
