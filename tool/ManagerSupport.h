#pragma once

#include "GestureContext.h"
#include "Vector2D.h"
#include "Vector3D.h"

#include <QPainter>
#include <QPoint>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>

class FrameBuffer;
class Object;
class QMouseEvent;
class QString;
class SurfelInterface;
class VomexConfigurationWidget;
class VomexPrimitive;
class VomexTexture;

// The helpers of the four primitive managers' gestures: reading mouse events, picking through the
// context's frame buffer, painting on its view's image, and the objects they generate.
namespace ManagerSupport {

QPoint pixelOf(const QMouseEvent* event);

// A press of the left button while no other button and no keyboard modifier is down.
bool isPlainLeftPress(const QMouseEvent* event);

// The release of the right button while it was the only button and no keyboard modifier is down.
bool isPlainRightRelease(const QMouseEvent* event);

// The context's renderer when it has a frame buffer to pick in; null otherwise.
RendererInterface* pickingRenderer(const GestureContext& context);

// The frame buffer as the last frame left it; null without a renderer that can pick.
FrameBuffer* frameBuffer(const GestureContext& context);

// Has the renderer draw the scene if the last frame does not show it as it is, so that the frame buffer
// matches the scene, and returns the frame buffer; null without a renderer that can pick.
FrameBuffer* renderedFrameBuffer(const GestureContext& context);

// Asks the renderer, if there is one, to redraw the view without the previews and markers on it.
void clearView(const GestureContext& context);

// The surfel the frame buffer shows at pixel when it belongs to object; null when object is null, or the
// pixel shows another object, the background or no surfel.
SurfelInterface* surfelOn(const FrameBuffer& frame, const QPoint& pixel, const Object* object);

// Has the renderer draw the scene if it must and picks at pixel the surfel of the active object that a
// stroke starts on; active receives the active object. Throws PrimitiveManagerException saying why no stroke
// starts when the pixel shows another object (or any object while none is active), the background, or no
// surfel, or when there is no renderer that can pick.
SurfelInterface* strokeStart(const GestureContext& context, const QPoint& pixel, Object*& active);

// The distance in the active object's frame between the points under two pixels, both taken at depth.
float unprojectedDistance(const GestureContext& context, const QPoint& a, const QPoint& b, float depth);

// Whether the object remembered by its address and id is still in the scene, is that very object (not a
// newer one at the same address) and is the active one. A deleted object is never looked at.
bool isStillActive(const GestureContext& context, const Object* object, std::uint64_t id);

// Whether the live object (or null) is the object remembered by its address and id.
bool isSameObject(const Object* live, const Object* remembered, std::uint64_t id);

// v truncated toward zero, as painting takes pixel coordinates; nullopt when v is not a number or too far
// out for the painter, so that such a point is left out instead of overflowing an int.
std::optional<int> truncated(float v);

std::optional<QPoint> truncatedPixel(const Vector2D& pixel);

// Paints on the image the renderer's view shows and has the view repaint: painting gets a painter with
// antialiasing off, a white solid pen of width 1 and the given composition mode. Returns the image's cache
// key after painting (the key changes whenever the image is painted on again or replaced by the next frame);
// nullopt, painting nothing, when there is no view of the editor's kind that shows a frame to paint on.
std::optional<qint64> paintOnView(const GestureContext& context, QPainter::CompositionMode mode,
                                  const std::function<void(QPainter&)>& painting);

// Whether the view's image is still the one that paintOnView returned key for: nothing has been painted
// on it since and no new frame has replaced it. An XOR figure is erased by drawing it again only then; on a
// new frame the figure is gone already, and drawing it would leave its ghost.
bool viewStillShows(const GestureContext& context, std::optional<qint64> key);

// The texture of a new primitive: the panel's current texture, or the default texture when there is no
// panel or the panel's texture list names no texture of the library.
VomexTexture* textureFor(const VomexConfigurationWidget* panel);

// A new object for a primitive, named uniquely from base, placed at position and added to the scene (which
// owns it from then on), neither active nor announced.
Object* addGeneratedObject(const GestureContext& context, const QString& base, const Vector3D& position);

// Fills object with one surfel per triangle of the primitive's polygonized surface, in the colour the
// primitive's texture has at point.
void generatePrimitiveSurfels(VomexPrimitive* primitive, Object* object, const Vector3D& point);

} // namespace ManagerSupport
