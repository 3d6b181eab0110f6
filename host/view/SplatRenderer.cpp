#include "SplatRenderer.h"

#include "Camera.h"
#include "FrameBuffer.h"
#include "Object.h"
#include "SurfelCollection.h"

#include <algorithm>
#include <cmath>

struct SplatRenderer::Scratch
{
};

SplatRenderer::SplatRenderer() : scratch(std::make_unique<Scratch>()) {}
SplatRenderer::~SplatRenderer() = default;

void SplatRenderer::render(const std::vector<Object*>& objects, const Camera& camera, FrameBuffer& frame)
{
    frame.begin(camera, background);
    const int w = camera.width();
    const int h = camera.height();
    const double focal = camera.focalLength();
    const Vector3D eye = camera.eye();
    const Vector3D right = camera.right();
    const Vector3D up = camera.up();
    const Vector3D forward = camera.forward();
    const double nearDepth = camera.nearDepth();
    float* inverseDepth = frame.inverseDepths();
    std::uint32_t* ids = frame.ids();
    QImage& image = frame.colorImage();

    std::vector<FrameBuffer::DrawnObject> drawn;
    std::uint32_t firstId = 0;
    for (Object* object : objects) {
        SurfelCollection* surfels = object->getSurfelCollection();
        const std::uint32_t count = surfels->getNofSurfels();
        drawn.push_back({object, object->getId(), firstId, count});
        const Vector3D offset = object->getPosition() - eye;
        for (std::uint32_t s = 0; s < count; ++s) {
            const SurfelInterface* surfel = surfels->getSurfel(s);
            const Vector3D v = surfel->getPosition() + offset;
            Vector3D n = surfel->getNormal();
            const float length = std::sqrt(n.dotProduct(n));
            if (length > 0.0f)
                n = n / length;
            else
                n = forward * -1.0f;
            const float facing = -n.dotProduct(v);
            if (facing <= 0.0f)
                continue;
            const double cx = v.dotProduct(right), cy = v.dotProduct(up), cz = v.dotProduct(forward);
            if (cz <= nearDepth)
                continue;
            const double nx = n.dotProduct(right), ny = n.dotProduct(up), nz = n.dotProduct(forward);
            // Jacobian of the projection at the centre, rows for screen x and y.
            const double j00 = focal / cz, j02 = -focal * cx / (cz * cz);
            const double j11 = -focal / cz, j12 = focal * cy / (cz * cz);
            const double r2 = double(surfel->getRadius()) * surfel->getRadius();
            const double jn0 = j00 * nx + j02 * nz, jn1 = j11 * ny + j12 * nz;
            // Covariance r² (J Jᵀ - (Jn)(Jn)ᵀ), widened by a quarter pixel² so that no splat falls between
            // pixel centres.
            const double sxx = r2 * (j00 * j00 + j02 * j02 - jn0 * jn0) + 0.25;
            const double sxy = r2 * (j02 * j12 - jn0 * jn1);
            const double syy = r2 * (j11 * j11 + j12 * j12 - jn1 * jn1) + 0.25;
            const double det = sxx * syy - sxy * sxy;
            if (!(det > 0.0))
                continue;
            const double a = syy / det, b = -sxy / det, c = sxx / det;
            const double px = 0.5 * w + focal * cx / cz, py = 0.5 * h - focal * cy / cz;
            const int x0 = std::max(0, int(std::floor(px - std::sqrt(sxx)))),
                      x1 = std::min(w - 1, int(std::floor(px + std::sqrt(sxx))));
            const int y0 = std::max(0, int(std::floor(py - std::sqrt(syy)))),
                      y1 = std::min(h - 1, int(std::floor(py + std::sqrt(syy))));
            const float inverse = float(1.0 / cz);
            const float shade = 0.25f + 0.75f * facing / std::sqrt(v.dotProduct(v));
            const QRgb color = surfel->getDiffuseColor();
            const QRgb lit = qRgb(int(qRed(color) * shade), int(qGreen(color) * shade), int(qBlue(color) * shade));
            for (int y = y0; y <= y1; ++y) {
                const double dy = y + 0.5 - py;
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = x0; x <= x1; ++x) {
                    const double dx = x + 0.5 - px;
                    if (a * dx * dx + 2.0 * b * dx * dy + c * dy * dy > 1.0)
                        continue;
                    const std::size_t i = std::size_t(y) * w + x;
                    if (inverse > inverseDepth[i]) {
                        inverseDepth[i] = inverse;
                        ids[i] = firstId + s;
                        row[x] = lit;
                    }
                }
            }
        }
        firstId += count;
    }
    frame.setDrawnObjects(std::move(drawn));
}
