#pragma once

#include "PrimitiveManagerBase.h"
#include "Vector3D.h"

#include <QVector>

#include <cstdint>
#include <memory>

// Makes a convolution primitive from a drag over the active object: the press picks the first point, and
// every move over a surfel of the object farther than 10 / S from the last point adds that surfel's position,
// S and the threshold being the panel's convolution values. Each move over the object leaves an XOR dot. The
// manager registered as "convpoint".
class ConvPointManager final : public PrimitiveManagerBase<ConvPointManager>
{
public:
    static const PrimitiveKinds::Kind& kind() { return PrimitiveKinds::convPoint(); }

    // A plain left press (no other button, no modifier) on a surfel of the active object starts a drag; one
    // that comes during a drag starts a new drag, since the old one's release went elsewhere. A plain left
    // press anywhere else throws why it starts nothing.
    void mousePressEvent(QMouseEvent* event, const GestureContext& context,
                         VomexConfigurationWidget* panel) override;
    void mouseMoveEvent(QMouseEvent* event, const GestureContext& context) override;
    // Any release ends the drag. Throws "Too small Convolution" with fewer than two points. Ends the drag
    // without a primitive when the active object of the press has gone or is no longer active.
    void mouseReleaseEvent(QMouseEvent* event, const GestureContext& context) override;
    // Forgets the points and has the view drawn again without their dots.
    void cancelGesture(const GestureContext& context) override;

private:
    friend class PrimitiveManagerBase<ConvPointManager>;
    ConvPointManager() = default;
    ~ConvPointManager() override = default;

    // Deletes the primitive, the points and the object of the last gesture if nobody took them.
    void discardResults();
    // The panel's values, or those of createPrimitive without a panel.
    double sFactor() const;
    double threshold() const;

    // In pick order; handed to the primitive a release makes.
    std::unique_ptr<QVector<Vector3D>> points;
    // The active object at the press, by address and id: it may be deleted before the release.
    const Object* pressObject = nullptr;
    std::uint64_t pressObjectId = 0;
};
