#pragma once

#include "PrimitiveManagerBase.h"
#include "Vector2D.h"
#include "Vector3D.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>

class FrameBuffer;

// Makes an axis-aligned cube from a drag that starts on a surfel of the active object: the cube is centred
// on that surfel, and its half edge is the distance, in the object's frame at the depth under the press,
// between the press and the pointer. A wire cube drawn in XOR follows the pointer. The manager registered as
// "block".
class BlockManager final : public PrimitiveManagerBase<BlockManager>
{
public:
    static const PrimitiveKinds::Kind& kind() { return PrimitiveKinds::block(); }

    // A plain left press (no other button, no modifier) on a surfel of the active object starts a drag; one
    // that comes during a drag starts a new drag, since the old one's release went elsewhere. A plain left
    // press anywhere else throws why it starts nothing.
    void mousePressEvent(QMouseEvent* event, const GestureContext& context,
                         VomexConfigurationWidget* panel) override;
    void mouseMoveEvent(QMouseEvent* event, const GestureContext& context) override;
    // Throws "Too Small Size" when the pointer last stood on the press pixel. Ends the drag without a
    // primitive when the active object of the press has gone or is no longer active.
    void mouseReleaseEvent(QMouseEvent* event, const GestureContext& context) override;
    // Erases the wire cube.
    void cancelGesture(const GestureContext& context) override;

private:
    friend class PrimitiveManagerBase<BlockManager>;
    BlockManager() = default;
    ~BlockManager() override = default;

    // Draws the preview again if it is still on the view, which erases it; a new frame has dropped it
    // already.
    void erasePreview(const GestureContext& context);
    // The half edge for the pointer at the current pixel, from the depth frame shows under the press pixel.
    float currentHalfSize(const GestureContext& context, const FrameBuffer& frame) const;
    // Draws the wire cube of halfSize about anchor in XOR; the cache key of the view's image afterwards.
    std::optional<qint64> drawPreview(const GestureContext& context);

    int pressX = 0;
    int pressY = 0;
    int currentX = 0;
    int currentY = 0;
    bool previewDrawn = false;
    // The view's image as the preview left it, to tell whether a new frame has replaced it since.
    std::optional<qint64> previewImage;
    float halfSize = 0.0f;
    std::array<Vector3D, 8> corners;
    std::array<Vector2D, 8> cornerPixels;
    Vector3D anchor;
    // The active object at the press, by address and id: it may be deleted before the release.
    const Object* pressObject = nullptr;
    std::uint64_t pressObjectId = 0;
};
