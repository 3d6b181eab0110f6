#include "SphereManager.h"

#include "ManagerSupport.h"
#include "PrimitiveManagerException.h"
#include "SpherePrimitive.h"

#include <cmath>
#include <memory>

using namespace ManagerSupport;

void SphereManager::mousePressEvent(QMouseEvent* event, VomexConfigurationWidget* settings)
{
    if (!isPlainLeftPress(event) || !pickingRenderer())
        return;
    // A drag whose release went to another manager may have left its circle on the view.
    erasePreview();
    deleteUntaken();
    busy = false;
    const QPoint pixel = pixelOf(event);
    Object* active = nullptr;
    const SurfelInterface* surfel = strokeStart(pixel, active);
    busy = true;
    screenRadius = 0.0f;
    centre = surfel->getPosition();
    panel = settings;
    pressX = pixel.x();
    pressY = pixel.y();
    pressObject = active;
    pressObjectId = active->getId();
}

void SphereManager::mouseMoveEvent(QMouseEvent* event)
{
    if (!busy || event->button() != Qt::NoButton)
        return;
    erasePreview();
    const QPoint pixel = pixelOf(event);
    currentX = pixel.x();
    currentY = pixel.y();
    const float dx = float(currentX) - float(pressX);
    const float dy = float(currentY) - float(pressY);
    screenRadius = std::sqrt(dx * dx + dy * dy);
    previewImage = drawPreview();
    previewDrawn = previewImage.has_value();
}

void SphereManager::mouseReleaseEvent(QMouseEvent*)
{
    if (!busy)
        return;
    busy = false;
    if (!isStillActive(pressObject, pressObjectId))
        return;
    if (screenRadius == 0.0f)
        throw PrimitiveManagerException(QStringLiteral("Too Small Radius"));
    const FrameBuffer* frame = frameBuffer();
    if (!frame)
        return;
    const float radius = unprojectedDistance(QPoint(pressX, pressY), QPoint(currentX, currentY),
                                             frame->getDepth(pressX, pressY));
    // A frame drawn since the press may show nothing under the press pixel any more.
    if (!std::isfinite(radius))
        return;

    const QString name = nextPrimitiveName();
    VomexTexture* texture = textureFor(panel);
    primitive = std::make_unique<SpherePrimitive>(name, centre, radius, texture);
    object = addGeneratedObject(objectNameBase(), centre + pressObject->getPosition());
    SurfelGenerator::generateSphereSurfels(object, radius, SurfelGenerator::previewColor(texture, centre),
                                           SurfelGenerator::sphereLongitudeSteps,
                                           SurfelGenerator::sphereLatitudeSteps);
    previewDrawn = false;
}

void SphereManager::cancelGesture()
{
    if (!busy)
        return;
    busy = false;
    erasePreview();
}

void SphereManager::erasePreview()
{
    if (previewDrawn && viewStillShows(previewImage))
        drawPreview();
    previewDrawn = false;
    previewImage.reset();
}

std::optional<qint64> SphereManager::drawPreview() const
{
    const std::optional<int> left = truncated(float(pressX) - screenRadius);
    const std::optional<int> top = truncated(float(pressY) - screenRadius);
    const std::optional<int> diameter = truncated(2.0f * screenRadius);
    return paintOnView(QPainter::RasterOp_SourceXorDestination, [&](QPainter& painter) {
        if (left && top && diameter)
            painter.drawEllipse(*left, *top, *diameter, *diameter);
    });
}
