#pragma once

#include "PrimitiveManagerBase.h"
#include "Vector3D.h"

#include <QVector>

#include <cstdint>
#include <memory>

// Makes a radial-basis-function primitive through points clicked on the active object: every left or right
// press on a surfel of it adds the surfel's position (modifiers make no difference), and the release of the
// right button alone makes the primitive from 3 to 200 points. The points stay marked on the view until the
// next frame. The manager registered as "rbf".
class RbfManager final : public PrimitiveManagerBase<RbfManager>
{
public:
    static const PrimitiveKinds::Kind& kind() { return PrimitiveKinds::rbf(); }

    // A press continues the list while a gesture on the same active object is going on, else starts a new
    // one. Throws "Point not valid" for a press off the active object, which ends the gesture, and for a
    // press on it where it shows no surfel, which does not.
    void mousePressEvent(QMouseEvent* event, const GestureContext& context,
                         VomexConfigurationWidget* panel) override;
    // Does nothing.
    void mouseMoveEvent(QMouseEvent* event, const GestureContext& context) override;
    // Only the release of the right button alone ends the gesture. Throws "Incorrect number of points for
    // RBF" for fewer than 3 or more than 200 points, and the primitive's problem when the points cannot be
    // fitted; both clear the view's markers. Ends the gesture without a primitive when the active object of
    // the points has gone or is no longer active.
    void mouseReleaseEvent(QMouseEvent* event, const GestureContext& context) override;
    // Forgets the points and has the view drawn again without their markers.
    void cancelGesture(const GestureContext& context) override;

private:
    friend class PrimitiveManagerBase<RbfManager>;
    RbfManager() = default;
    ~RbfManager() override = default;

    // Deletes the primitive, the points and the object of the last gesture if nobody took them, and forgets
    // the object of the points.
    void discardResults();
    // A white dot with a red ring of eight pixels at every point, drawn over the view's image.
    void drawMarkers(const GestureContext& context) const;

    // In pick order; handed to the primitive a release makes.
    std::unique_ptr<QVector<Vector3D>> points;
    // The active object at the last press, by address and id: it may be deleted before the next event.
    const Object* rbfPickObject = nullptr;
    std::uint64_t rbfPickObjectId = 0;
};
