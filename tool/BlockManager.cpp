/*
 * Turns a left drag into a cube: the press fixes the centre, each accepted move recomputes the
 * half edge and redraws a wire cube, and the release builds the primitive and its surfels. These
 * steps share anchor, halfSize and the press and current pixels, while busy tells whether a drag
 * is in progress. Drawing the wire cube a second time with the same anchor and halfSize erases it,
 * so a press or a move erases the old cube before it changes either.
 */
#include "BlockManager.h"

#include "BlockPrimitive.h"
#include "FrameBuffer.h"
#include "ManagerSupport.h"
#include "PrimitiveManagerException.h"
#include "Transformer.h"

#include <cmath>
#include <memory>

using namespace ManagerSupport;

namespace {

// The cube's corners as signs of the half edge added to the centre, and its edges between them.
constexpr float cornerSigns[8][3] = {{-1, -1, +1}, {+1, -1, +1}, {+1, -1, -1}, {-1, -1, -1},
                                     {-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}, {-1, +1, -1}};
// The first four edges ring the face at y = -1, the next four the face at y = +1, and the last
// four join the two. The ends of an edge differ in one sign: {0, 1} runs from (-1, -1, +1) to (+1,
// -1, +1).
constexpr int cubeEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

void BlockManager::mousePressEvent(QMouseEvent* event, const GestureContext& context,
                                   VomexConfigurationWidget* settings)
{
    if (!isPlainLeftPress(event) || !pickingRenderer(context))
        return;
    // A drag whose release went to another manager may have left its cube on the view.
    erasePreview(context);
    deleteUntaken();
    // strokeStart throws when no stroke can start here; with busy already false, the moves and the
    // release that follow are then ignored.
    busy = false;
    const QPoint pixel = pixelOf(event);
    Object* active = nullptr;
    const SurfelInterface* surfel = strokeStart(context, pixel, active);
    busy = true;
    panel = settings;
    pressX = currentX = pixel.x();
    pressY = currentY = pixel.y();
    halfSize = 0.0f;
    anchor = surfel->getPosition();
    pressObject = active;
    pressObjectId = active->getId();
}

void BlockManager::mouseMoveEvent(QMouseEvent* event, const GestureContext& context)
{
    // The cube is drawn in the frame of the press's object, which must still be the active one.
    if (!busy || event->button() != Qt::NoButton || !isStillActive(context, pressObject, pressObjectId))
        return;
    const FrameBuffer* frame = frameBuffer(context);
    if (!frame)
        return;
    erasePreview(context);
    const QPoint pixel = pixelOf(event);
    currentX = pixel.x();
    currentY = pixel.y();
    halfSize = currentHalfSize(context, *frame);
    // The old cube is gone by now and no new one is drawn, but the drag goes on, so a later move
    // can show it again.
    if (!std::isfinite(halfSize))
        return;
    previewImage = drawPreview(context);
    previewDrawn = previewImage.has_value();
}

void BlockManager::mouseReleaseEvent(QMouseEvent*, const GestureContext& context)
{
    if (!busy)
        return;
    // Cleared before the checks, so that the early returns and the throw below end the drag too.
    busy = false;
    if (!isStillActive(context, pressObject, pressObjectId))
        return;
    if (currentX == pressX && currentY == pressY)
        throw PrimitiveManagerException(QStringLiteral("Too Small Size"));
    const FrameBuffer* frame = frameBuffer(context);
    if (!frame)
        return;
    halfSize = currentHalfSize(context, *frame);
    // A frame drawn since the press may show nothing under the press pixel any more.
    if (!std::isfinite(halfSize))
        return;

    const QString name = nextPrimitiveName();
    // Moves anchor from the centre to the corner with the lowest coordinates: centre (5, 5, 5) and
    // half edge 2 give corner (3, 3, 3) and edge 4.
    anchor -= Vector3D(halfSize, halfSize, halfSize);
    const float edge = 2.0f * halfSize;
    primitive = std::make_unique<BlockPrimitive>(name, anchor, edge, edge, edge, textureFor(panel));
    addObject(context, pressObject->getPosition());
    generatePrimitiveSurfels(primitive.get(), object, anchor);
    previewDrawn = false;
}

void BlockManager::cancelGesture(const GestureContext& context)
{
    if (!busy)
        return;
    busy = false;
    erasePreview(context);
}

void BlockManager::erasePreview(const GestureContext& context)
{
    if (previewDrawn && viewStillShows(context, previewImage))
        drawPreview(context);
    previewDrawn = false;
    previewImage.reset();
}

float BlockManager::currentHalfSize(const GestureContext& context, const FrameBuffer& frame) const
{
    // Both pixels are unprojected at the press pixel's depth, so the surface under the pointer
    // does not affect the size.
    return unprojectedDistance(context, QPoint(pressX, pressY), QPoint(currentX, currentY),
                               frame.getDepth(pressX, pressY));
}

std::optional<qint64> BlockManager::drawPreview(const GestureContext& context)
{
    const Transformer* transformer = context.transformer;
    for (int i = 0; i < 8; ++i) {
        corners[i] = anchor + Vector3D(cornerSigns[i][0], cornerSigns[i][1], cornerSigns[i][2]) * halfSize;
        cornerPixels[i] = transformer->objectToViewPort(corners[i]);
    }
    return paintOnView(context, QPainter::RasterOp_SourceXorDestination, [this](QPainter& painter) {
        for (const auto& [from, to] : cubeEdges) {
            // An edge with an end too far out for the painter is left out; the others are still
            // drawn.
            const std::optional<QPoint> a = truncatedPixel(cornerPixels[from]);
            const std::optional<QPoint> b = truncatedPixel(cornerPixels[to]);
            if (a && b)
                painter.drawLine(*a, *b);
        }
    });
}
