#pragma once

#include "Camera.h"

#include <QImage>

#include <cstdint>
#include <limits>
#include <vector>

class Object;
class SurfelInterface;

// The last frame a renderer drew: per pixel the colour shown, the depth of the nearest surfel and which
// surfel of which object that is, with the camera the frame was drawn with. Queries resolve the stored
// object against the live scene, so they never return an object that left the scene after the frame (or a
// new object that took its address), nor a surfel past the end of its collection. Pixels outside the
// frame give no object, no surfel and farDepth.
class FrameBuffer final
{
public:
    static constexpr float farDepth = std::numeric_limits<float>::infinity();
    // The id of a pixel no surfel covers.
    static constexpr std::uint32_t noSurfel = 0xFFFFFFFFu;

    Object* getObjectAt(int x, int y) const;
    SurfelInterface* getSurfelAt(int x, int y) const;
    float getDepth(int x, int y) const;

    int width() const { return frameWidth; }
    int height() const { return frameHeight; }
    // The colours of the frame (Format_RGB32).
    const QImage& image() const { return colors; }
    const Camera& camera() const { return frameCamera; }
    // How many pixels show some surfel.
    std::size_t coveredPixelCount() const;

    // What the renderer fills. A pixel's id numbers the surfels of all drawn objects one after the other,
    // in the order of the objects' list: object k's surfel s has id firstIds[k] + s.
    struct DrawnObject
    {
        Object* object;
        std::uint64_t objectId;
        std::uint32_t firstId;
        std::uint32_t surfelCount;
    };
    // Sizes the frame for camera's viewport and clears it: background colour, farDepth, noSurfel.
    void begin(const Camera& camera, QRgb background);
    // Sizes the frame like begin but leaves its pixels as they were (undefined after a resize): for a
    // renderer that writes every pixel itself, row by row on several threads. The colour image is detached
    // here, so that colorImage().bits() taken afterwards on this thread stays valid while the frame is drawn.
    void beginWithoutClearing(const Camera& camera);
    void setDrawnObjects(std::vector<DrawnObject> objects) { drawn = std::move(objects); }
    // Row-major, width() * height() entries each; inverse depth (1 / depth, 0 for none) and surfel ids.
    float* inverseDepths() { return inverseDepth.data(); }
    std::uint32_t* ids() { return surfelIds.data(); }
    QImage& colorImage() { return colors; }

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < frameWidth && y < frameHeight; }
    // The drawn object and surfel index of a pixel's id; false when none, or when the object is no longer
    // in the scene.
    bool resolve(int x, int y, Object*& object, std::uint32_t& index) const;

    int frameWidth = 0;
    int frameHeight = 0;
    Camera frameCamera;
    QImage colors;
    std::vector<float> inverseDepth;
    std::vector<std::uint32_t> surfelIds;
    std::vector<DrawnObject> drawn;
};
