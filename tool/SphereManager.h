#pragma once

#include "PrimitiveManagerBase.h"
#include "Vector3D.h"

#include <QtGlobal>

#include <cstdint>
#include <optional>

// Makes a sphere from a drag that starts on a surfel of the active object: the sphere is centred on that
// surfel, and its radius is the distance, in the object's frame at the depth under the press, between the
// press and the pointer. A circle drawn in XOR follows the pointer. The sphere's object is sampled on
// latitude rings. The manager registered as "sphere".
class SphereManager final : public PrimitiveManagerBase<SphereManager>
{
public:
    static const PrimitiveKinds::Kind& kind() { return PrimitiveKinds::sphere(); }

    // A plain left press (no other button, no modifier) on a surfel of the active object starts a drag; one
    // that comes during a drag starts a new drag, since the old one's release went elsewhere. A plain left
    // press anywhere else throws why it starts nothing.
    void mousePressEvent(QMouseEvent* event, const GestureContext& context,
                         VomexConfigurationWidget* panel) override;
    void mouseMoveEvent(QMouseEvent* event, const GestureContext& context) override;
    // Throws "Too Small Radius" when the circle has no radius. Ends the drag without a primitive when the
    // active object of the press has gone or is no longer active.
    void mouseReleaseEvent(QMouseEvent* event, const GestureContext& context) override;
    // Erases the circle.
    void cancelGesture(const GestureContext& context) override;

private:
    friend class PrimitiveManagerBase<SphereManager>;
    SphereManager() = default;
    ~SphereManager() override = default;

    // Draws the preview again if it is still on the view, which erases it; a new frame has dropped it
    // already.
    void erasePreview(const GestureContext& context);
    // Draws the circle of screenRadius about the press pixel in XOR; the cache key of the view's image
    // afterwards.
    std::optional<qint64> drawPreview(const GestureContext& context) const;

    int pressX = 0;
    int pressY = 0;
    int currentX = 0;
    int currentY = 0;
    bool previewDrawn = false;
    // The view's image as the preview left it, to tell whether a new frame has replaced it since.
    std::optional<qint64> previewImage;
    // Pixels.
    float screenRadius = 0.0f;
    Vector3D center;
    // The active object at the press, by address and id: it may be deleted before the release.
    const Object* pressObject = nullptr;
    std::uint64_t pressObjectId = 0;
};
