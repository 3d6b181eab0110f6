/*
 * Collects surfel positions along a left drag and makes one convolution primitive from them. The
 * press creates the list with its first point, moves append to it, and the release either hands it
 * to the primitive or drops it. While busy is true the list exists and holds at least one point,
 * which is why a move may read its last point unchecked.
 */
#include "ConvPointManager.h"

#include "ConvConfigurationWidget.h"
#include "ConvPointPrimitive.h"
#include "FrameBuffer.h"
#include "ManagerSupport.h"
#include "PrimitiveManagerException.h"
#include "SurfelInterface.h"
#include "VomexConfigurationWidget.h"

using namespace ManagerSupport;

namespace {

constexpr double defaultSFactor = 1.0;
constexpr double defaultThreshold = 0.00001;

} // namespace

void ConvPointManager::discardResults()
{
    deleteUntaken();
    points.reset();
}

void ConvPointManager::mousePressEvent(QMouseEvent* event, const GestureContext& context,
                                       VomexConfigurationWidget* settings)
{
    if (!isPlainLeftPress(event) || !pickingRenderer(context))
        return;
    discardResults();
    // A throw from strokeStart then leaves no drag running, which matters because the old points
    // are already gone.
    busy = false;
    Object* active = nullptr;
    const SurfelInterface* surfel = strokeStart(context, pixelOf(event), active);
    busy = true;
    panel = settings;
    points = std::make_unique<QVector<Vector3D>>();
    points->append(surfel->getPosition());
    pressObject = active;
    pressObjectId = active->getId();
}

void ConvPointManager::mouseMoveEvent(QMouseEvent* event, const GestureContext& context)
{
    // Points are taken only from the object of the press, in its frame.
    if (!busy || !isStillActive(context, pressObject, pressObjectId))
        return;
    const FrameBuffer* frame = frameBuffer(context);
    const QPoint pixel = pixelOf(event);
    const SurfelInterface* surfel = frame ? surfelOn(*frame, pixel, pressObject) : nullptr;
    if (!surfel)
        return;
    // The dot is painted before the distance test, so it also marks surfels that add no point.
    paintOnView(context, QPainter::RasterOp_SourceXorDestination,
                [&](QPainter& painter) { painter.drawPoint(pixel); });
    const Vector3D position = surfel->getPosition();
    // Measured from the last point kept, not from the previous move, so slow movement still adds
    // up. With S = 1 a new point must be more than 10 away, with S = 2 more than 5.
    if (double(points->last().distance(position)) > 10.0 / sFactor())
        points->append(position);
}

void ConvPointManager::mouseReleaseEvent(QMouseEvent*, const GestureContext& context)
{
    if (!busy)
        return;
    busy = false;
    if (!isStillActive(context, pressObject, pressObjectId)) {
        points.reset();
        return;
    }
    if (points->size() < 2) {
        points.reset();
        throw PrimitiveManagerException(QStringLiteral("Too small Convolution"));
    }
    const QString name = nextPrimitiveName();
    VomexTexture* texture = textureFor(panel);
    const double s = sFactor();
    const double t = threshold();
    // Copied out because points is empty once release() has handed the list over, and the surfels'
    // colour is still taken at this point.
    const Vector3D first = points->first();
    primitive = std::make_unique<ConvPointPrimitive>(name, s, points.release(), texture, t);
    addObject(context, pressObject->getPosition());
    generatePrimitiveSurfels(primitive.get(), object, first);
}

void ConvPointManager::cancelGesture(const GestureContext& context)
{
    if (!busy)
        return;
    busy = false;
    points.reset();
    // The dots were not recorded, so they cannot be erased one by one as an XOR figure could.
    clearView(context);
}

double ConvPointManager::sFactor() const
{
    return panel ? panel->convConfigurationWidget()->sValue() : defaultSFactor;
}

double ConvPointManager::threshold() const
{
    return panel ? panel->convConfigurationWidget()->thresholdValue() : defaultThreshold;
}
