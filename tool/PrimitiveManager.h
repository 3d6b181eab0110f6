#pragma once

#include "GestureContext.h"

class Object;
class QKeyEvent;
class QMouseEvent;
class VomexConfigurationWidget;
class VomexPrimitive;

// Turns one mouse gesture in the editor's view into one new primitive of its kind and one new scene object
// that shows it as surfels. One manager per primitive kind, each a singleton with getInstance and
// destroyInstance; the tool registers them under the kind words and never deletes one through this
// interface.
class PrimitiveManager
{
public:
    // The primitive of the last successful release, forgotten here; the caller owns it. Null if none.
    virtual VomexPrimitive* takePrimitive() = 0;
    // The scene object generated for that primitive (in the scene), forgotten here; the caller owns it while
    // it is out of the scene. Null if none.
    virtual Object* takeObject() = 0;
    // A new primitive of this kind with default parameters and the default texture, named from the
    // manager's counter; the caller owns it.
    virtual VomexPrimitive* createPrimitive() = 0;
    // Each event comes with the context the gesture works in (GestureContext). panel is the tool's settings
    // panel, read for the texture and the kind's parameters; not owned.
    virtual void mousePressEvent(QMouseEvent* event, const GestureContext& context,
                                 VomexConfigurationWidget* panel) = 0;
    virtual void mouseMoveEvent(QMouseEvent* event, const GestureContext& context) = 0;
    // Ends the gesture; throws PrimitiveManagerException when it cannot make a primitive.
    virtual void mouseReleaseEvent(QMouseEvent* event, const GestureContext& context) = 0;
    // Whether a gesture is in progress: a press started it and no release or cancelGesture has ended it.
    virtual bool isBusy() const = 0;
    // Ends the gesture in progress without a primitive and takes its preview or markers off the view; the
    // release that follows makes nothing. Does nothing when no gesture is in progress.
    virtual void cancelGesture(const GestureContext& context) = 0;
    virtual void keyPressEvent(QKeyEvent* event) = 0;
    virtual void keyReleaseEvent(QKeyEvent* event) = 0;

protected:
    virtual ~PrimitiveManager() = default;
};
