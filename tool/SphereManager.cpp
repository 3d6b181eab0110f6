#include "SphereManager.h"

#include "FrameBuffer.h"
#include "ManagerSupport.h"
#include "PrimitiveManagerException.h"
#include "SpherePrimitive.h"
#include "SurfelGenerator.h"

#include <cmath>
#include <memory>

using namespace ManagerSupport;

void SphereManager::mousePressEvent(QMouseEvent* event, const GestureContext& context,
                                    VomexConfigurationWidget* settings)
{
    if (!isPlainLeftPress(event) || !pickingRenderer(context))
        return;
    // A drag whose release went to another manager may have left its circle on the view.
    erasePreview(context);
    deleteUntaken();
    busy = false;
    const QPoint pixel = pixelOf(event);
    Object* active = nullptr;
    const SurfelInterface* surfel = strokeStart(context, pixel, active);
    busy = true;
    screenRadius = 0.0f;
    center = surfel->getPosition();
    panel = settings;
    pressX = pixel.x();
    pressY = pixel.y();
    pressObject = active;
    pressObjectId = active->getId();
}

void SphereManager::mouseMoveEvent(QMouseEvent* event, const GestureContext& context)
{
    if (!busy || event->button() != Qt::NoButton)
        return;
    erasePreview(context);
    const QPoint pixel = pixelOf(event);
    currentX = pixel.x();
    currentY = pixel.y();
    const float dx = float(currentX) - float(pressX);
    const float dy = float(currentY) - float(pressY);
    screenRadius = std::sqrt(dx * dx + dy * dy);
    previewImage = drawPreview(context);
    previewDrawn = previewImage.has_value();
}

void SphereManager::mouseReleaseEvent(QMouseEvent*, const GestureContext& context)
{
    if (!busy)
        return;
    busy = false;
    if (!isStillActive(context, pressObject, pressObjectId))
        return;
    if (screenRadius == 0.0f)
        throw PrimitiveManagerException(QStringLiteral("Too Small Radius"));
    const FrameBuffer* frame = frameBuffer(context);
    if (!frame)
        return;
    const float radius = unprojectedDistance(context, QPoint(pressX, pressY), QPoint(currentX, currentY),
                                             frame->getDepth(pressX, pressY));
    // A frame drawn since the press may show nothing under the press pixel any more.
    if (!std::isfinite(radius))
        return;

    const QString name = nextPrimitiveName();
    VomexTexture* texture = textureFor(panel);
    primitive = std::make_unique<SpherePrimitive>(name, center, radius, texture);
    addObject(context, center + pressObject->getPosition());
    SurfelGenerator::generateSphereSurfels(object, radius, SurfelGenerator::previewColor(texture, center),
                                           SurfelGenerator::sphereLongitudeSteps,
                                           SurfelGenerator::sphereLatitudeSteps);
    previewDrawn = false;
}

void SphereManager::cancelGesture(const GestureContext& context)
{
    if (!busy)
        return;
    busy = false;
    erasePreview(context);
}

void SphereManager::erasePreview(const GestureContext& context)
{
    if (previewDrawn && viewStillShows(context, previewImage))
        drawPreview(context);
    previewDrawn = false;
    previewImage.reset();
}

std::optional<qint64> SphereManager::drawPreview(const GestureContext& context) const
{
    const std::optional<int> left = truncated(float(pressX) - screenRadius);
    const std::optional<int> top = truncated(float(pressY) - screenRadius);
    const std::optional<int> diameter = truncated(2.0f * screenRadius);
    return paintOnView(context, QPainter::RasterOp_SourceXorDestination, [&](QPainter& painter) {
        if (left && top && diameter)
            painter.drawEllipse(*left, *top, *diameter, *diameter);
    });
}
