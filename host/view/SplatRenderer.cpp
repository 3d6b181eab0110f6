#include "SplatRenderer.h"

#include "Camera.h"
#include "FrameBuffer.h"
#include "MappedStorage.h"
#include "Object.h"
#include "ParallelFor.h"
#include "SurfelCollection.h"
#include "SurfelSubsets.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// A frame is drawn in two passes. The set-up pass works out each surfel's splat (which pixels it covers, its
// depth and lit colour) in blocks of surfels on all threads; each thread appends the splats to lists of its
// own, one per band of rows, and notes where each block's run starts. The drawing pass gives each band to one
// thread, which clears the band's rows and draws its splats block after block, each block's in surfel order:
// no two threads write the same pixel, the rows stay in the core's cache while they are drawn, and every
// pixel sees its splats in the order of the objects and their surfels, whichever thread set up which block
// and however high the bands are. Ties in depth therefore always go to the same, the first, surfel.
//
// Most splats cover a few pixels of a window of four by four. The set-up finds those pixels once, four
// surfels at a time, and the drawing pass only masks them into four rows of four pixels without a branch.
// Larger splats keep their ellipse, which the drawing pass tests four pixels at a time. Huge splats, and
// surfels whose numbers do not suit single precision (NaNs, normals far from unit length), are set up one by
// one in double precision.
//
// Splats may grow as large as the view (a camera close to the surface, or a scan's invalid points all stored
// at one position, which share one huge disc), and their cost must not multiply with the bands. A splat
// that reaches many bands is kept once, in a list of wide splats that every band reads. A large splat that
// repeats the last one a thread kept (the same pixels, no nearer) is left out. And the drawing pass notes,
// per tile of a band, a depth that every pixel of the tile is at least as near as, learnt while it draws a
// large splat over the whole tile; a large splat no nearer than that skips the tile. So a splat covering
// the view costs at most one fill of it, and the ones behind it or repeating it cost none; only splats that
// each come nearer than all before them still cost a fill each. None of this changes a pixel: what is left
// out could not have won one.
//
// A full frame also notes the shade of each surfel it sets up (how squarely it faces the eye), by id. A later
// frame from the same camera of the same surfels with other colours (a stroke of paint) then needs no set-up
// of them: renderOver keeps the frame's depths and ids, draws any objects added since over them and gives
// each pixel of a kept surfel its surfel's colour now, lit by the noted shade: the pixels a full frame would
// give.
//
// A reduced frame, drawn while the camera moves, sets up and draws the copies of a subset of each object's
// surfels (SurfelSubsets) the same way, with their own ids, then fills the pinholes that the grown discs
// leave. A full frame reads no subset and fills nothing: its pixels are the same whether reduced frames came
// before it or not.

namespace {

// Four surfels, or four neighbouring pixels of a row, worked on at once: GCC's vector types compile to the
// target's SIMD registers, or to plain code where it has none.
using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));
using Unsigned = std::uint32_t __attribute__((vector_size(16)));

constexpr int laneCount = 4;
constexpr Ints laneOffsets = {0, 1, 2, 3};

// Surfels are set up in blocks of this many (fewer at the end of an object): enough to hand out to the
// threads one by one, few enough that a block's surfels stay in the core's cache between its two steps.
constexpr unsigned blockSize = 2048;

// A reduced frame draws shares of the objects' surfels that are powers of this.
constexpr double shareStep = 0.84089641525371454; // 2^(-1/4)

// A disc wider than this many times its depth covers the whole view whatever its exact size; bounding the
// radius there keeps the ellipse's terms finite.
constexpr double maxRadiusPerDepth = 1e4;

// A splat in the sorted lists, one record for a small splat and three for a large one. A small splat covers
// pixels of the window of four by four pixels from (x, y), which lies inside the view: bit 4 r + c of mask
// stands for pixel (x + c, y + r). A large splat has mask 0 and its ellipse in the two records that follow.
struct Splat
{
    std::int32_t x, y;
    std::uint32_t mask;
    float inverseDepth;
    std::uint32_t id;
    QRgb color;
};

// The two records after a large splat: it covers the pixels of [x, x1] x [y, y1] (inside the view) whose
// centres lie at (dx, dy) from (px, py) with a dx² + b dx dy + c dy² <= 1.
struct Ellipse
{
    std::int32_t x1, y1;
    float px, py, a, b, c;
    std::uint32_t unused[5];
};
static_assert(sizeof(Ellipse) == 2 * sizeof(Splat));
constexpr int largeRecords = 3;

// The ellipse of the large splat at records[0].
Ellipse ellipseOf(const Splat* records)
{
    Ellipse e;
    std::memcpy(&e, records + 1, sizeof e);
    return e;
}

// Whether the large splats at a and b cover the same pixels: they have the same extent and ellipse.
bool sameArea(const Splat* a, const Splat* b)
{
    const Ellipse ea = ellipseOf(a), eb = ellipseOf(b);
    return a[0].x == b[0].x && a[0].y == b[0].y && ea.x1 == eb.x1 && ea.y1 == eb.y1 && ea.px == eb.px &&
           ea.py == eb.py && ea.a == eb.a && ea.b == eb.b && ea.c == eb.c;
}

// Bands are drawn in tiles of this many columns (a multiple of four), each with its own depth to cull by.
constexpr int tileWidth = 64;

// The camera as the set-up uses it, in double precision for the one-by-one set-up.
struct Projection
{
    double right[3], up[3], forward[3];
    double focal, centerX, centerY, nearDepth;
    int width, height;
};

// The same in single precision, each term in all four lanes.
struct LaneProjection
{
    Floats right[3], up[3], forward[3];
    Floats focal, centerX, centerY, nearDepth, width, height;
    // Where the last window of four by four pixels of a row or column starts, and whether one fits at all.
    Ints lastWindowX, lastWindowY;
    bool windows;
};

// An object as the set-up uses it: its position relative to the eye, its ids (firstId on, count of them),
// in a full frame where the shades of its surfels go (by id) and in a reduced frame the subset drawn of it.
struct DrawnSurfels
{
    const SurfelCollection* surfels;
    double offset[3];
    Floats laneOffset[3];
    std::uint32_t firstId;
    std::uint32_t count;
    float* shades;
    SurfelSubsets::Subset subset; // no surfels when all of the object's are drawn
};

// Where the set-up reads the surfels drawn of an object, numbered from 0: all of its own...
struct AllSurfels
{
    const SurfelCollection& surfels;

    const SurfelInterface& at(std::uint32_t k) const { return *surfels.getSurfel(k); }
    std::uint32_t index(std::uint32_t k) const { return k; }
};

// ... or the copies of a subset, side by side.
struct SubsetSurfels
{
    const SurfelSubsets::Subset& subset;

    const SurfelInterface& at(std::uint32_t k) const { return subset.surfels[k]; }
    std::uint32_t index(std::uint32_t k) const { return subset.indices[k]; }
};

// Surfels [first, end) of those drawn of an object.
struct Block
{
    std::uint32_t object; // index into the frame's DrawnSurfels
    std::uint32_t first, end;
};

// The pixels of one band while it is drawn, rows [top, bottom) of the frame: each row holds its inverse
// depths (as bits), then its ids, then its colours, each part pitch entries long. The frame's own arrays may
// lie a multiple of 4096 bytes apart, rows and arrays alike (in a view 1024 pixels wide they do), so that the
// twelve rows of pixels a window touches would compete for one set of the processor's cache; padded rows
// spread them over the sets. floors holds, for each tile of tileWidth columns, an inverse depth that no
// pixel of the tile lies farther than (0 until a large splat covers the tile); largeWindows counts the
// windows large splats were drawn into.
struct Band
{
    std::uint32_t* pixels;
    std::size_t pitch;
    int top, bottom, width;
    float* floors;
    std::size_t* largeWindows;

    std::size_t rowStride() const { return 3 * pitch; }
    std::uint32_t* depths(int y) const { return pixels + std::size_t(y - top) * rowStride(); }
    std::uint32_t* ids(int y) const { return depths(y) + pitch; }
    std::uint32_t* colors(int y) const { return depths(y) + 2 * pitch; }
};

Floats spread(float v)
{
    return Floats{} + v;
}

Ints spread(std::int32_t v)
{
    return Ints{} + v;
}

// Lane i of v in all four lanes.
template <int i, typename Vector> Vector spread(Vector v)
{
    return Vector{v[i], v[i], v[i], v[i]};
}

Ints select(Ints mask, Ints yes, Ints no)
{
    return (mask & yes) | (~mask & no);
}

Floats select(Ints mask, Floats yes, Floats no)
{
    return std::bit_cast<Floats>(select(mask, std::bit_cast<Ints>(yes), std::bit_cast<Ints>(no)));
}

Floats laneMin(Floats a, Floats b)
{
    return a < b ? a : b;
}

Floats laneMax(Floats a, Floats b)
{
    return a > b ? a : b;
}

Floats laneClamp(Floats v, float low, Floats high)
{
    // NaN goes to low.
    return laneMin(laneMax(v, spread(low)), high);
}

Floats laneAbs(Floats v)
{
    return std::bit_cast<Floats>(std::bit_cast<Ints>(v) & 0x7FFFFFFF);
}

Floats laneSqrt(Floats v)
{
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return Floats{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// The floor of v, for values well inside the range of int.
Ints floorToInt(Floats v)
{
    const Ints truncated = __builtin_convertvector(v, Ints);
    return truncated + (__builtin_convertvector(truncated, Floats) > v);
}

// Bit l set for each lane l of mask that is set.
unsigned laneBits(Ints mask)
{
#if defined(__SSE__)
    return unsigned(_mm_movemask_ps(std::bit_cast<Floats>(mask)));
#else
    return (mask[0] & 1u) | (mask[1] & 2u) | (mask[2] & 4u) | (mask[3] & 8u);
#endif
}

// For each set of lanes (as laneBits gives it), their numbers in order, then the others.
constexpr Unsigned packedLanes[16] = {
    {0, 1, 2, 3}, {0, 1, 2, 3}, {1, 0, 2, 3}, {0, 1, 2, 3}, {2, 0, 1, 3}, {0, 2, 1, 3},
    {1, 2, 0, 3}, {0, 1, 2, 3}, {3, 0, 1, 2}, {0, 3, 1, 2}, {1, 3, 0, 2}, {0, 1, 3, 2},
    {2, 3, 0, 1}, {0, 2, 3, 1}, {1, 2, 3, 0}, {0, 1, 2, 3},
};

// How many lanes each set of lanes has (a processor without a population count instruction would call a
// function for std::popcount).
constexpr std::uint8_t laneCounts[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

template <typename Vector, typename T> Vector load(const T* p)
{
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Vector, typename T> void store(T* p, Vector v)
{
    std::memcpy(p, &v, sizeof v);
}

Floats dot(const Floats a[3], const Floats b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline QRgb shaded(QRgb color, float shade)
{
    return qRgb(int(qRed(color) * shade), int(qGreen(color) * shade), int(qBlue(color) * shade));
}

// The large splat of surfel, whose object lies at offset from the eye, in double precision: writes its
// three records to out (and its shade to shades[id], with shades) and returns true, or returns false when the
// surfel is not drawn.
bool setUpLargeSplat(const SurfelInterface& surfel, const double offset[3], const Projection& view,
                     std::uint32_t id, float* shades, Splat* out)
{
    const Vector3D p = surfel.getPosition();
    const Vector3D normal = surfel.getNormal();
    const double v[3] = {p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]};
    double n[3] = {normal[0], normal[1], normal[2]};
    const double radius = std::fabs(double(surfel.getRadius()));
    // A sum is finite only when every term is (no term of a float's size overflows a double).
    if (!std::isfinite(v[0] + v[1] + v[2]) || !std::isfinite(n[0] + n[1] + n[2]) || !std::isfinite(radius))
        return false;
    const double cz = dot(v, view.forward);
    if (!(cz > view.nearDepth))
        return false;
    const double length2 = dot(n, n);
    if (length2 > 0.0) {
        const double scale = 1.0 / std::sqrt(length2);
        for (double& x : n)
            x *= scale;
    } else {
        // A surfel without a normal faces the eye.
        for (int i = 0; i < 3; ++i)
            n[i] = -view.forward[i];
    }
    const double facing = -dot(n, v);
    if (!(facing > 0.0))
        return false;

    const double cx = dot(v, view.right), cy = dot(v, view.up);
    const double nx = dot(n, view.right), ny = dot(n, view.up), nz = dot(n, view.forward);
    const double r = std::min(radius, maxRadiusPerDepth * cz);
    const double s = view.focal / cz, ex = cx / cz, ey = cy / cz;
    // The rows of the projection's Jacobian J at the centre are s (1, 0, -ex) and s (0, -1, ey) in the eye
    // frame. Crossed with the normal they give the disc's covariance r² (J Jᵀ - (Jn)(Jn)ᵀ) as sums of squares
    // and its determinant in closed form, so neither loses its digits for a disc seen edge-on.
    const double u1[3] = {ex * ny, -ex * nx - nz, ny};
    const double u2[3] = {-nz - ey * ny, ey * nx, nx};
    const double rs2 = r * r * s * s;
    const double mxx = rs2 * dot(u1, u1), myy = rs2 * dot(u2, u2), mxy = rs2 * dot(u1, u2);
    const double projectedArea = rs2 * facing / cz;
    // Widened by a quarter pixel² so that no splat falls between pixel centres.
    const double sxx = mxx + 0.25, syy = myy + 0.25;
    const double det = projectedArea * projectedArea + 0.25 * (mxx + myy) + 0.0625;

    const double px = view.centerX + view.focal * ex, py = view.centerY - view.focal * ey;
    const double hx = std::sqrt(sxx), hy = std::sqrt(syy);
    const double left = px - hx, right = px + hx, top = py - hy, bottom = py + hy;
    if (!(right >= 0.0 && left < view.width && bottom >= 0.0 && top < view.height))
        return false;
    Ellipse e{};
    e.px = float(px);
    e.py = float(py);
    e.a = float(syy / det);
    e.b = float(-2.0 * mxy / det);
    e.c = float(sxx / det);
    const float inverseDepth = float(1.0 / cz);
    if (!std::isfinite(e.px + e.py + e.a + e.b + e.c + inverseDepth) || !(inverseDepth > 0.0f))
        return false;
    e.x1 = right < view.width ? int(std::floor(right)) : view.width - 1;
    e.y1 = bottom < view.height ? int(std::floor(bottom)) : view.height - 1;
    const float shade = float(0.25 + 0.75 * facing / std::sqrt(dot(v, v)));
    if (shades)
        shades[id] = shade;
    out[0] = {
        left > 0.0 ? int(std::floor(left)) : 0, top > 0.0 ? int(std::floor(top)) : 0, 0u, inverseDepth, id,
        shaded(surfel.getDiffuseColor(), shade)};
    std::memcpy(out + 1, &e, sizeof e);
    return true;
}

// Four surfels' position (x, y, z), normal, radius and colour, one surfel a lane.
struct SurfelLanes
{
    Floats position[3], normal[3];
    Floats radius;
    Ints color;
};

// The vectors are built from their lanes in registers: lanes stored one by one and read back as a vector
// would make the processor wait for the stores.
template <typename Source>
[[gnu::always_inline]] inline SurfelLanes gather(const Source& surfels, const std::uint32_t index[laneCount],
                                                 bool geometryOnly)
{
    const SurfelInterface& s0 = surfels.at(index[0]);
    const SurfelInterface& s1 = surfels.at(index[1]);
    const SurfelInterface& s2 = surfels.at(index[2]);
    const SurfelInterface& s3 = surfels.at(index[3]);
    const Vector3D p0 = s0.getPosition(), p1 = s1.getPosition(), p2 = s2.getPosition(), p3 = s3.getPosition();
    const Vector3D n0 = s0.getNormal(), n1 = s1.getNormal(), n2 = s2.getNormal(), n3 = s3.getNormal();
    SurfelLanes lanes;
    lanes.position[0] = Floats{p0.x(), p1.x(), p2.x(), p3.x()};
    lanes.position[1] = Floats{p0.y(), p1.y(), p2.y(), p3.y()};
    lanes.position[2] = Floats{p0.z(), p1.z(), p2.z(), p3.z()};
    lanes.normal[0] = Floats{n0.x(), n1.x(), n2.x(), n3.x()};
    lanes.normal[1] = Floats{n0.y(), n1.y(), n2.y(), n3.y()};
    lanes.normal[2] = Floats{n0.z(), n1.z(), n2.z(), n3.z()};
    if (!geometryOnly) {
        lanes.radius = Floats{s0.getRadius(), s1.getRadius(), s2.getRadius(), s3.getRadius()};
        lanes.color = Ints{std::int32_t(s0.getDiffuseColor()), std::int32_t(s1.getDiffuseColor()),
                           std::int32_t(s2.getDiffuseColor()), std::int32_t(s3.getDiffuseColor())};
    }
    return lanes;
}

// Which of four surfels (at offset from the eye) lie in front of the near plane and face the eye; a surfel
// without a normal faces it. Sets no lane for a surfel with a NaN.
template <typename Source>
[[gnu::always_inline]] inline Ints facingLanes(const Source& surfels, std::uint32_t first,
                                               const Floats offset[3], const LaneProjection& view)
{
    const std::uint32_t index[laneCount] = {first, first + 1, first + 2, first + 3};
    const SurfelLanes s = gather(surfels, index, true);
    Floats v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = s.position[i] + offset[i];
    const Ints noNormal = (s.normal[0] == 0.0f) & (s.normal[1] == 0.0f) & (s.normal[2] == 0.0f);
    return (dot(v, view.forward) > view.nearDepth) & ((dot(s.normal, v) < 0.0f) | noNormal);
}

// Records appended in order. The next record may be written before it is known whether it stays: room()
// always leaves space for it. Which blocks a thread sets up, and so how many records each of its bands gets,
// changes from frame to frame; the storage keeps in memory what the last frame used rather than the most any
// frame did, or a list per thread and band would in time hold the densest band of every view seen.
class SplatList
{
public:
    // Ends the frame's list and starts the next one.
    void clear()
    {
        storage.endFill(usedBytes());
        count = 0;
    }
    std::size_t size() const { return count; }
    const Splat* data() const { return records(); }
    // The place of the next record, with space for n records from there.
    Splat* room(std::size_t n)
    {
        if ((count + n) * sizeof(Splat) > storage.capacity()) [[unlikely]]
            grow(count + n);
        return records() + count;
    }
    void advance(std::size_t n) { count += n; }
    // The bytes the list may hold in memory.
    std::size_t keptBytes() const
    {
        return std::max(storage.reachedBytes(), std::min(usedBytes(), storage.capacity()));
    }

private:
    // room() may have written a large splat's records past the last kept one.
    std::size_t usedBytes() const { return (count + largeRecords) * sizeof(Splat); }
    [[gnu::noinline]] void grow(std::size_t n) { storage.grow(n * sizeof(Splat)); }
    Splat* records() const { return reinterpret_cast<Splat*>(storage.data()); }

    MappedStorage storage;
    std::size_t count = 0;
};

// The last large splat the set-up of one thread kept.
struct LastLarge
{
    Splat records[largeRecords];
    bool valid = false;
};

// Where the set-up of one thread puts its splats: one list per band of rows, and one for wide splats.
struct BandLists
{
    SplatList* lists;
    SplatList* wide;
    LastLarge* last;
    int shift; // log2 of the rows per band
    int bands;

    // Appends a large splat's records to the lists of all bands it reaches, or to the wide list when it
    // reaches more than two bands and more than a quarter of them; leaves it out when it repeats the last
    // large splat and is no nearer. That one comes first in every band the splat reaches (a thread sets its
    // blocks up in their order), so it has made each of the splat's pixels at least as near already.
    void appendLarge(const Splat* records) const
    {
        if (last->valid && sameArea(records, last->records) &&
            !(records[0].inverseDepth > last->records[0].inverseDepth))
            return;
        std::copy_n(records, largeRecords, last->records);
        last->valid = true;
        const int firstBand = records[0].y >> shift, lastBand = ellipseOf(records).y1 >> shift;
        const int reach = lastBand - firstBand + 1;
        if (reach > 2 && 4 * reach > bands) {
            std::copy_n(records, largeRecords, wide->room(largeRecords));
            wide->advance(largeRecords);
            return;
        }
        for (int band = firstBand; band <= lastBand; ++band) {
            std::copy_n(records, largeRecords, lists[band].room(largeRecords));
            lists[band].advance(largeRecords);
        }
    }
    // Appends small splat to the lists of bands first and lastBand (the same or the next band) if keep;
    // written to the first band's list either way.
    [[gnu::always_inline]] void appendSmall(const Splat& splat, int first, int lastBand, bool keep) const
    {
        *lists[first].room(1) = splat;
        lists[first].advance(keep);
        if (lastBand != first && keep) [[unlikely]] {
            *lists[lastBand].room(1) = splat;
            lists[lastBand].advance(1);
        }
    }
};

// Sets up four facing surfels of object (index[l] of those drawn, read from source, for the lanes set in
// lanes) in single precision and appends their splats to bands in surfel order: small ones with their mask,
// larger ones with their ellipse, and the ones that need it through setUpLargeSplat. Kept out of line:
// inlined into the loop that finds the facing surfels, it leaves that loop short of registers.
template <typename Source>
[[gnu::noinline]] void
setUpFacingSurfels(const DrawnSurfels& object, const Source& source, const std::uint32_t index[laneCount],
                   Ints lanes, const Projection& view, const LaneProjection& laneView, const BandLists& bands)
{
    const SurfelLanes s = gather(source, index, false);
    std::uint32_t ids[laneCount];
    for (int l = 0; l < laneCount; ++l)
        ids[l] = object.firstId + source.index(index[l]);
    Floats v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = s.position[i] + object.laneOffset[i];
    const Floats cx = dot(v, laneView.right), cy = dot(v, laneView.up), cz = dot(v, laneView.forward);
    const Floats length2 = dot(s.normal, s.normal);
    // Normals far from unit length could overflow or lose their digits here.
    const Ints noNormal = (s.normal[0] == 0.0f) & (s.normal[1] == 0.0f) & (s.normal[2] == 0.0f);
    const Ints plainNormal = (length2 > 1e-20f) & (length2 < 1e20f);
    const Floats scale = 1.0f / laneSqrt(select(plainNormal, length2, spread(1.0f)));
    Floats n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = select(noNormal, -laneView.forward[i], s.normal[i] * scale);
    const Floats nx = dot(n, laneView.right), ny = dot(n, laneView.up), nz = dot(n, laneView.forward);
    const Floats facing = -(nx * cx + ny * cy + nz * cz);

    // The same ellipse as in setUpLargeSplat.
    const Floats iz = 1.0f / cz;
    const Floats ex = cx * iz, ey = cy * iz;
    const Floats radius = laneAbs(s.radius) * (laneView.focal * iz);
    const Floats rs2 = radius * radius;
    const Floats u1[3] = {ex * ny, -ex * nx - nz, ny};
    const Floats u2[3] = {-nz - ey * ny, ey * nx, nx};
    const Floats mxx = rs2 * dot(u1, u1), myy = rs2 * dot(u2, u2), mxy = rs2 * dot(u1, u2);
    const Floats projectedArea = rs2 * facing * iz;
    const Floats sxx = mxx + 0.25f, syy = myy + 0.25f;
    const Floats det = projectedArea * projectedArea + 0.25f * (mxx + myy) + 0.0625f;
    const Floats inverseDet = 1.0f / det;
    const Floats a = syy * inverseDet, b = -2.0f * mxy * inverseDet, c = sxx * inverseDet;
    const Floats px = laneView.centerX + laneView.focal * ex, py = laneView.centerY - laneView.focal * ey;
    const Floats hx = laneSqrt(sxx), hy = laneSqrt(syy);

    const Floats left = px - hx, right = px + hx, top = py - hy, bottom = py + hy;
    const Ints offScreen =
        (right < 0.0f) | (left >= laneView.width) | (bottom < 0.0f) | (top >= laneView.height);
    // Clamped into the view (or a pixel beyond) before conversion.
    const Ints x0 = floorToInt(laneClamp(left, 0.0f, laneView.width)),
               x1 = floorToInt(laneClamp(right, -1.0f, laneView.width - 1.0f));
    const Ints y0 = floorToInt(laneClamp(top, 0.0f, laneView.height)),
               y1 = floorToInt(laneClamp(bottom, -1.0f, laneView.height - 1.0f));
    const Ints inWindow = (x1 - x0 < laneCount) & (y1 - y0 < laneCount) & (hx < 4.0f) & (hy < 4.0f);
    const Ints validNormal = plainNormal | noNormal;
    const Ints inFront = (cz > laneView.nearDepth) & (iz > 0.0f);
    const Ints finiteCenter = (laneAbs(px) < 1e30f) & (laneAbs(py) < 1e30f);
    const Ints visible = lanes & validNormal & inFront & (facing > 0.0f) & ~offScreen & finiteCenter;
    const Ints small = laneView.windows ? visible & inWindow : Ints{};
    // Splats of moderate size keep their single-precision ellipse.
    const Ints medium = visible & ~small & (hx < 256.0f) & (hy < 256.0f);
    // Whatever is neither drawn here nor clearly out of sight gets a second look in double precision; a NaN
    // fails every test, so it gets one too.
    const Ints hidden = validNormal & ((cz <= laneView.nearDepth) | (facing <= 0.0f) | offScreen);
    const Ints slow = lanes & ~hidden & ~small & ~medium;

    const Ints windowX = select(x0 < laneView.lastWindowX, x0, laneView.lastWindowX);
    const Ints windowY = select(y0 < laneView.lastWindowY, y0, laneView.lastWindowY);
    Ints mask = {};
    if (laneView.windows) {
        Floats dx[laneCount], adx[laneCount];
        for (int column = 0; column < laneCount; ++column) {
            dx[column] = (__builtin_convertvector(windowX + column, Floats) + 0.5f) - px;
            adx[column] = a * dx[column];
        }
#pragma GCC unroll 4
        for (int row = 0; row < laneCount; ++row) {
            const Floats dy = (__builtin_convertvector(windowY + row, Floats) + 0.5f) - py;
            const Floats bdy = b * dy, cdy2 = (c * dy) * dy;
#pragma GCC unroll 4
            for (int column = 0; column < laneCount; ++column) {
                const Floats q = (adx[column] + bdy) * dx[column] + cdy2;
                mask |= (q <= 1.0f) & (1 << (laneCount * row + column));
            }
        }
    }
    // Lit by a light at the eye: each channel scaled by 0.25 + 0.75 cos, the fraction cut off.
    const Floats shade = 0.25f + 0.75f * facing / laneSqrt(cx * cx + cy * cy + cz * cz);
    const auto channel = [&](int shift) {
        return __builtin_convertvector(__builtin_convertvector((s.color >> shift) & 0xFF, Floats) * shade,
                                       Ints);
    };
    const Ints color = std::int32_t(0xFF000000u) | channel(16) << 16 | channel(8) << 8 | channel(0);
    // Every lane's, drawn or not: a pixel only ever shows a drawn one, and a lane repeating the last surfel
    // of a block writes the same.
    if (object.shades) {
        for (int l = 0; l < laneCount; ++l)
            object.shades[ids[l]] = shade[l];
    }
    const Ints keep = small & (mask != 0);
    // The bands of the splat's first and last rows; band 0 for splats not kept.
    const Ints firstBand = select(keep, y0, Ints{}) >> bands.shift;
    const Ints lastBand = select(keep, y1, Ints{}) >> bands.shift;
    const auto appendSmall = [&](int l) __attribute__((always_inline))
    {
        bands.appendSmall({windowX[l], windowY[l], std::uint32_t(mask[l]), iz[l], ids[l], QRgb(color[l])},
                          firstBand[l], lastBand[l], keep[l] != 0);
    };
    if (laneBits(medium | slow) == 0) {
        for (int l = 0; l < laneCount; ++l)
            appendSmall(l);
        return;
    }
    for (int l = 0; l < laneCount; ++l) {
        Splat records[largeRecords];
        if (keep[l]) {
            appendSmall(l);
        } else if (medium[l]) {
            records[0] = {x0[l], y0[l], 0u, iz[l], ids[l], QRgb(color[l])};
            const Ellipse e{x1[l], y1[l], px[l], py[l], a[l], b[l], c[l], {}};
            std::memcpy(records + 1, &e, sizeof e);
            bands.appendLarge(records);
        } else if (slow[l] && setUpLargeSplat(source.at(index[l]), object.offset, view, ids[l], object.shades,
                                              records)) {
            bands.appendLarge(records);
        }
    }
}

// Works out the splats of surfels [first, end) of those drawn of object, read from surfels, into bands, in
// surfel order. facing is scratch for blockSize + 4 indices.
template <typename Source>
void setUpBlock(const DrawnSurfels& object, const Source& surfels, std::uint32_t first, std::uint32_t end,
                const Projection& view, const LaneProjection& laneView, const BandLists& bands,
                std::uint32_t* facing)
{
    // First the surfels that face the eye, four at a time; the last few one by one.
    std::size_t facingCount = 0;
    std::uint32_t s = first;
    for (; s + laneCount <= end; s += laneCount) {
        // All four indices are written, the facing ones packed first; only those move on.
        const unsigned front = laneBits(facingLanes(surfels, s, object.laneOffset, laneView));
        store(facing + facingCount, (Unsigned{} + s) + packedLanes[front]);
        facingCount += std::size_t(laneCounts[front]);
    }
    for (; s < end; ++s)
        facing[facingCount++] = s;

    for (std::size_t i = 0; i < facingCount; i += laneCount) {
        const std::size_t n = std::min<std::size_t>(laneCount, facingCount - i);
        std::uint32_t index[laneCount];
        for (std::size_t l = 0; l < laneCount; ++l)
            index[l] = facing[i + std::min(l, n - 1)];
        setUpFacingSurfels(object, surfels, index, laneOffsets < int(n), view, laneView, bands);
    }
}

// Draws the small splat s into band, of at least four rows. Every pixel of the window is read before any is
// written: on common processors a read just after a write to an address a multiple of 4096 bytes away waits
// for the write, and the window's rows may lie that far apart.
[[gnu::always_inline]] inline void drawSmallSplat(const Splat& s, const Band& band)
{
    static constexpr Ints pixelsOfRow[16] = {
        {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},   {0, 0, -1, 0},  {-1, 0, -1, 0},
        {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},   {0, -1, 0, -1}, {-1, -1, 0, -1},
        {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1},
    };
    // The window moves inside the band, its rows outside the band dropped.
    const int y = std::clamp(s.y, band.top, band.bottom - laneCount);
    const int firstRow = std::max(0, band.top - s.y), endRow = std::min(laneCount, band.bottom - s.y);
    std::uint32_t mask =
        s.mask & ((1u << (laneCount * endRow)) - 1u) & ~((1u << (laneCount * firstRow)) - 1u);
    mask = y >= s.y ? mask >> (laneCount * (y - s.y)) : mask << (laneCount * (s.y - y));

    std::uint32_t* const depths = band.depths(y) + s.x;
    std::uint32_t* const ids = band.ids(y) + s.x;
    std::uint32_t* const colors = band.colors(y) + s.x;
    const std::size_t next = band.rowStride();
    const Floats oldDepth[laneCount] = {load<Floats>(depths), load<Floats>(depths + next),
                                        load<Floats>(depths + 2 * next), load<Floats>(depths + 3 * next)};
    const Ints oldId[laneCount] = {load<Ints>(ids), load<Ints>(ids + next), load<Ints>(ids + 2 * next),
                                   load<Ints>(ids + 3 * next)};
    const Ints oldColor[laneCount] = {load<Ints>(colors), load<Ints>(colors + next),
                                      load<Ints>(colors + 2 * next), load<Ints>(colors + 3 * next)};
    const Floats depth = spread(s.inverseDepth);
    const Ints id = spread(std::int32_t(s.id)), color = spread(std::int32_t(s.color));
#pragma GCC unroll 4
    for (int r = 0; r < laneCount; ++r) {
        const Ints draw = pixelsOfRow[(mask >> (laneCount * r)) & 15u] & (depth > oldDepth[r]);
        // Where draw is set the splat is nearer, so the larger inverse depth is the new one.
        const Floats drawn = std::bit_cast<Floats>(std::bit_cast<Ints>(depth) & draw);
        store(depths + r * next, laneMax(drawn, oldDepth[r]));
        store(ids + r * next, select(draw, id, oldId[r]));
        store(colors + r * next, select(draw, color, oldColor[r]));
    }
}

// Draws a pixel of splat s into band where it is nearer than what the pixel shows.
void drawPixel(const Splat& s, const Band& band, int x, int y)
{
    std::uint32_t& depth = band.depths(y)[x];
    if (s.inverseDepth > std::bit_cast<float>(depth)) {
        depth = std::bit_cast<std::uint32_t>(s.inverseDepth);
        band.ids(y)[x] = s.id;
        band.colors(y)[x] = s.color;
    }
}

// Whether ellipse e covers the pixel at (dx, dy) from its centre; the same sums lane by lane as one by one.
template <typename Value> auto covers(const Ellipse& e, Value dx, Value dy)
{
    return (e.a * dx + e.b * dy) * dx + (e.c * dy) * dy <= 1.0f;
}

// Draws large splat s with ellipse e into the window of four by four pixels from (x, y), at the pixels of
// columns and of rows [first, last] that the ellipse covers. The window lies inside the view and the band;
// its pixels are all read before any is written, as in drawSmallSplat. Returns, lane by lane, the least
// inverse depth of the window's rows once drawn.
Floats drawEllipseWindow(const Splat& s, const Ellipse& e, const Band& band, int x, int y, Ints columns,
                         int first, int last)
{
    const Floats dx = (__builtin_convertvector(x + laneOffsets, Floats) + 0.5f) - e.px;
    const Ints rows = y + laneOffsets;
    const Floats dy = (__builtin_convertvector(rows, Floats) + 0.5f) - e.py;
    const Ints inRows = (rows >= first) & (rows <= last);
    std::uint32_t* const depths = band.depths(y) + x;
    std::uint32_t* const ids = band.ids(y) + x;
    std::uint32_t* const colors = band.colors(y) + x;
    const std::size_t next = band.rowStride();
    Floats oldDepth[laneCount];
    Ints oldId[laneCount], oldColor[laneCount];
    for (int r = 0; r < laneCount; ++r) {
        oldDepth[r] = load<Floats>(depths + r * next);
        oldId[r] = load<Ints>(ids + r * next);
        oldColor[r] = load<Ints>(colors + r * next);
    }
    const Floats depth = spread(s.inverseDepth);
    Floats least = spread(std::numeric_limits<float>::infinity());
    for (int r = 0; r < laneCount; ++r) {
        const Ints draw = columns & spread(inRows[r]) & covers(e, dx, spread(dy[r])) & (depth > oldDepth[r]);
        const Floats drawn = select(draw, depth, oldDepth[r]);
        store(depths + r * next, drawn);
        store(ids + r * next, select(draw, spread(std::int32_t(s.id)), oldId[r]));
        store(colors + r * next, select(draw, spread(std::int32_t(s.color)), oldColor[r]));
        least = laneMin(least, drawn);
    }
    return least;
}

// Draws the large splat s with ellipse e into columns [left, right] and rows [top, bottom] of band, by
// windows of four by four pixels, moved back inside the view at its right edge and inside the band at its
// bottom; returns the least inverse depth of the pixels it read, which include all of those columns and
// rows.
float drawEllipse(const Splat& s, const Ellipse& e, const Band& band, int left, int right, int top,
                  int bottom)
{
    Floats least = spread(std::numeric_limits<float>::infinity());
    for (int y = top; y <= bottom; y += laneCount) {
        const int windowY = std::min(y, band.bottom - laneCount);
        for (int x = left; x <= right; x += laneCount) {
            const int windowX = std::min(x, band.width - laneCount);
            const Ints xs = windowX + laneOffsets;
            least = laneMin(
                least, drawEllipseWindow(s, e, band, windowX, windowY, (xs >= x) & (xs <= right), y, bottom));
            ++*band.largeWindows;
        }
    }
    return std::min({least[0], least[1], least[2], least[3]});
}

// Draws the large splat s with ellipse e into band tile by tile, skipping the tiles whose floor is at least
// as near as the splat: none of their pixels would change. Where it covers a whole tile, the least depth
// drawn there becomes the tile's floor. Bands of fewer than four rows or columns are drawn pixel by pixel.
void drawLargeSplat(const Splat& s, const Ellipse& e, const Band& band)
{
    const int ya = std::max(s.y, band.top), yb = std::min(e.y1, band.bottom - 1);
    if (band.width < laneCount || band.bottom - band.top < laneCount) {
        for (int y = ya; y <= yb; ++y) {
            const float dy = (float(y) + 0.5f) - e.py;
            for (int x = s.x; x <= e.x1; ++x) {
                if (covers(e, (float(x) + 0.5f) - e.px, dy))
                    drawPixel(s, band, x, y);
            }
        }
        return;
    }
    if (ya > yb)
        return;
    const bool allRows = ya == band.top && yb == band.bottom - 1;
    for (int tile = s.x / tileWidth; tile <= e.x1 / tileWidth; ++tile) {
        if (!(s.inverseDepth > band.floors[tile]))
            continue;
        const int left = tile * tileWidth, right = std::min(left + tileWidth, band.width) - 1;
        const int xa = std::max(s.x, left), xb = std::min(e.x1, right);
        const float least = drawEllipse(s, e, band, xa, xb, ya, yb);
        if (allRows && xa == left && xb == right)
            band.floors[tile] = std::max(band.floors[tile], least);
    }
}

// Draws a small splat pixel by pixel, for bands of fewer than four rows.
void drawSmallSplatByPixel(const Splat& s, const Band& band)
{
    for (int r = std::max(0, band.top - s.y); r < std::min(laneCount, band.bottom - s.y); ++r) {
        for (int c = 0; c < laneCount; ++c) {
            if (s.mask >> (laneCount * r + c) & 1u)
                drawPixel(s, band, s.x + c, s.y + r);
        }
    }
}

// Runs work(worker, item) for every item of [0, count), handed out one by one to at most threads threads;
// worker is below threads and no two calls with the same worker run at once.
template <typename Work> void forEachItem(std::size_t threads, std::size_t count, const Work& work)
{
    std::atomic<std::size_t> next{0};
    parallelFor(std::min(threads, count), 1, [&](std::size_t worker, std::size_t) {
        for (std::size_t item = next++; item < count; item = next++)
            work(worker, item);
    });
}

// Rows per band, a power of two: enough bands for every thread to get several, so that the bands where the
// scene is dense spread evenly, but bands high enough that few splats fall in two of them.
int bandShift(int height, std::size_t threads)
{
    int shift = 5;
    while (shift > 3 && (height >> shift) < int(4 * threads))
        --shift;
    return shift;
}

// Storage for n elements left uninitialised; grown as needed, never shrunk.
template <typename T> class Storage
{
public:
    T* reserve(std::size_t n)
    {
        if (n > capacity) {
            capacity = std::max(n, capacity + capacity / 2);
            elements = std::make_unique_for_overwrite<T[]>(capacity);
        }
        return elements.get();
    }
    // The same, keeping the elements there were when it grows.
    T* keep(std::size_t n)
    {
        if (n > capacity) {
            const std::size_t grown = std::max(n, capacity + capacity / 2);
            auto larger = std::make_unique_for_overwrite<T[]>(grown);
            std::copy_n(elements.get(), capacity, larger.get());
            elements = std::move(larger);
            capacity = grown;
        }
        return elements.get();
    }
    T* data() const { return elements.get(); }

private:
    std::unique_ptr<T[]> elements;
    std::size_t capacity = 0;
};

// The camera's terms for one frame.
Projection projectionOf(const Camera& camera)
{
    Projection view;
    const Vector3D axes[3] = {camera.right(), camera.up(), camera.forward()};
    for (int i = 0; i < 3; ++i) {
        view.right[i] = axes[0][i];
        view.up[i] = axes[1][i];
        view.forward[i] = axes[2][i];
    }
    view.focal = camera.focalLength();
    view.centerX = 0.5 * camera.width();
    view.centerY = 0.5 * camera.height();
    view.nearDepth = camera.nearDepth();
    view.width = camera.width();
    view.height = camera.height();
    return view;
}

LaneProjection laneProjectionOf(const Projection& view)
{
    LaneProjection lanes;
    for (int i = 0; i < 3; ++i) {
        lanes.right[i] = spread(float(view.right[i]));
        lanes.up[i] = spread(float(view.up[i]));
        lanes.forward[i] = spread(float(view.forward[i]));
    }
    lanes.focal = spread(float(view.focal));
    lanes.centerX = spread(float(view.centerX));
    lanes.centerY = spread(float(view.centerY));
    lanes.nearDepth = spread(float(view.nearDepth));
    lanes.width = spread(float(view.width));
    lanes.height = spread(float(view.height));
    lanes.lastWindowX = spread(view.width - laneCount);
    lanes.lastWindowY = spread(view.height - laneCount);
    lanes.windows = view.width >= laneCount && view.height >= laneCount;
    return lanes;
}

// Fills the pinholes of a reduced frame: a pixel that shows nothing, or something at least a tenth farther,
// with pixels on opposite sides, each at most two pixels away (left and right, or above and below), that both
// show something nearer, takes the nearer of those. The grown discs of a reduced frame lie less regularly
// than all discs do and leave such holes here and there. Each pixel is judged by the frame as drawn, in marks
// (scratch for one entry per pixel), before any is filled, and takes only a pixel that is not filled itself,
// so the result does not depend on the order of the rows.
void closePinholes(FrameBuffer& frame, std::vector<std::uint8_t>& marks)
{
    constexpr int reach = 2;
    const int w = frame.width(), h = frame.height();
    float* const depths = frame.inverseDepths();
    std::uint32_t* const ids = frame.ids();
    QImage& image = frame.colorImage();
    auto* const colors = reinterpret_cast<QRgb*>(image.bits());
    const std::size_t colorStride = std::size_t(image.bytesPerLine()) / sizeof(QRgb);
    const auto index = [w](int x, int y) { return std::size_t(y) * std::size_t(w) + std::size_t(x); };
    // The closest pixels beside (x, y), at most reach steps of (dx, dy) away on one side and on the other and
    // inside the frame, that show something nearer than behind, or (x, y) itself; once the holes are marked,
    // only pixels that are not.
    const auto nearerBeside = [&](int x, int y, int dx, int dy, float behind, bool marked) {
        std::pair<std::size_t, std::size_t> sides{index(x, y), index(x, y)};
        for (int k = reach; k >= 1; --k) {
            for (const int side : {-1, 1}) {
                const int sx = x + side * k * dx, sy = y + side * k * dy;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    continue;
                const std::size_t q = index(sx, sy);
                if ((!marked || marks[q] == 0) && depths[q] > behind)
                    (side < 0 ? sides.first : sides.second) = q;
            }
        }
        return sides;
    };
    const auto isHole = [&](int x, int y) {
        const std::size_t p = index(x, y);
        const float behind = depths[p] * 1.1f;
        const auto [left, right] = nearerBeside(x, y, 1, 0, behind, false);
        const auto [up, down] = nearerBeside(x, y, 0, 1, behind, false);
        return (left != p && right != p) || (up != p && down != p);
    };
    marks.assign(std::size_t(w) * std::size_t(h), 0);
    parallelFor(std::size_t(h), 16, [&](std::size_t begin, std::size_t end) {
        for (int y = int(begin); y < int(end); ++y) {
            int x = 0;
            // Most pixels show the nearest surface, nothing beside them nearer: away from the frame's edges,
            // four at a time, only the others get a closer look.
            if (y >= reach && y + reach < h) {
                const float* const row = depths + index(0, y);
                const std::ptrdiff_t line = w;
                for (x = reach; x + laneCount + reach <= w; x += laneCount) {
                    const auto at = [&](std::ptrdiff_t offset) { return load<Floats>(row + x + offset); };
                    const Floats nearest =
                        laneMax(laneMax(laneMax(at(-2), at(-1)), laneMax(at(1), at(2))),
                                laneMax(laneMax(at(-line), at(-2 * line)), laneMax(at(line), at(2 * line))));
                    for (unsigned bits = laneBits(nearest > at(0) * 1.1f); bits != 0; bits &= bits - 1) {
                        const int hole = x + std::countr_zero(bits);
                        marks[index(hole, y)] = isHole(hole, y);
                    }
                }
                for (int edge = 0; edge < reach; ++edge)
                    marks[index(edge, y)] = isHole(edge, y);
            }
            for (; x < w; ++x)
                marks[index(x, y)] = isHole(x, y);
        }
    });
    parallelFor(std::size_t(h), 16, [&](std::size_t begin, std::size_t end) {
        for (int y = int(begin); y < int(end); ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t p = index(x, y);
                // Eight marks at a time: holes are few.
                if (x % 8 == 0 && x + 8 <= w) {
                    std::uint64_t eight;
                    std::memcpy(&eight, &marks[p], sizeof eight);
                    if (eight == 0) {
                        x += 7;
                        continue;
                    }
                }
                if (marks[p] == 0)
                    continue;
                const float behind = depths[p] * 1.1f;
                std::size_t source = p;
                for (const auto& [dx, dy] : {std::pair(1, 0), std::pair(0, 1)}) {
                    const auto [a, b] = nearerBeside(x, y, dx, dy, behind, true);
                    if (a == p || b == p)
                        continue;
                    const std::size_t nearer = depths[a] >= depths[b] ? a : b;
                    if (source == p || depths[nearer] > depths[source])
                        source = nearer;
                }
                if (source == p)
                    continue;
                depths[p] = depths[source];
                ids[p] = ids[source];
                colors[std::size_t(y) * colorStride + std::size_t(x)] =
                    colors[source / std::size_t(w) * colorStride + source % std::size_t(w)];
            }
        }
    });
}

} // namespace

struct SplatRenderer::Scratch
{
    // What one thread needs while it sets up blocks or draws a band.
    struct Worker
    {
        // The splats of the blocks this thread set up, one list per band, and the wide ones.
        std::vector<SplatList> bandLists;
        SplatList wide;
        LastLarge last;
        Storage<std::uint32_t> facing;
        Storage<std::uint32_t> band;
        Storage<float> floors;
        std::size_t largeWindows = 0;
    };
    // Where a block's splats of one band lie in the band list of the thread that set the block up.
    struct Run
    {
        std::size_t begin, end;
    };

    // Numbers the surfels of objects one object after the other and cuts the surfels drawn into blocks: all
    // of them, or a subset of each object's when they are more than surfelBudget in all; those of the
    // objects from the firstDrawn'th non-null one on only. Returns the frame's object table.
    std::vector<FrameBuffer::DrawnObject> takeObjects(const std::vector<Object*>& list, const Vector3D& eye,
                                                      std::size_t surfelBudget, std::size_t firstDrawn);
    void setUp(const Projection& view, std::size_t threads);
    // Draws the splats into frame, sized for the view already: over a cleared frame, or from keptIds on
    // over what frame shows, whose pixels of lower ids are given their surfels' colours now.
    void draw(FrameBuffer& frame, std::size_t threads, std::optional<std::uint32_t> keptIds);
    // The colour of the surfel with id lit by its shade in the last full frame; hint is the index in objects
    // of the object looked at last, and becomes that of this one.
    QRgb litColor(std::uint32_t id, std::size_t& hint) const;
    // Asks the processor for the surfel with id and its shade, when it is of the object at hint.
    void prefetchColor(std::uint32_t id, std::size_t hint) const;

    std::vector<DrawnSurfels> objects;
    std::vector<Block> blocks;
    SurfelSubsets subsets;
    // log2 of the rows per band, and the number of bands.
    int shift = 0;
    int bands = 0;
    // The thread that set each block up, block b's runs of band k at runs[b * bands + k] and its run of wide
    // splats at wideRuns[b].
    std::vector<std::uint32_t> blockWorkers;
    std::vector<Run> runs;
    std::vector<Run> wideRuns;
    std::vector<Worker> workers;
    // Whether the last frame drew subsets, and scratch for filling its pinholes.
    bool reduced = false;
    std::vector<std::uint8_t> pinholes;
    // The last full frame: where it went, its camera, its object table, and the shades its set-up noted by
    // surfel id.
    const FrameBuffer* fullFrame = nullptr;
    Camera fullCamera;
    std::vector<FrameBuffer::DrawnObject> fullObjects;
    Storage<float> shades;
};

namespace {

// The frame's object table for list: its objects numbered one after the other, those past the ids a frame
// can number left out, wholly or in part; total is the number of their surfels.
std::vector<FrameBuffer::DrawnObject> numbered(const std::vector<Object*>& list, std::uint64_t& total)
{
    std::vector<FrameBuffer::DrawnObject> drawn;
    total = 0;
    std::uint32_t firstId = 0;
    for (Object* object : list) {
        if (!object)
            continue;
        const std::uint32_t count = std::min<std::uint32_t>(object->getSurfelCollection()->getNofSurfels(),
                                                            FrameBuffer::noSurfel - firstId);
        drawn.push_back({object, object->getId(), firstId, count});
        firstId += count;
        total += count;
    }
    return drawn;
}

// The share drawn of each object when total surfels exceed surfelBudget, a power of 2^(-1/4): objects that
// come and go beside a large one change its share only when the total changes by a fifth, and its subset is
// picked again only then.
double shareOf(std::uint64_t total, std::size_t surfelBudget)
{
    double share = 1.0;
    while (share * double(total) > double(surfelBudget))
        share *= shareStep;
    return share;
}

// How many of count surfels a reduced frame draws at share.
std::uint32_t subsetCountOf(double share, std::uint32_t count)
{
    return std::uint32_t(std::max(1.0, std::round(share * double(count))));
}

// The ids of the objects of drawn.
std::vector<std::uint64_t> idsOf(const std::vector<FrameBuffer::DrawnObject>& drawn)
{
    std::vector<std::uint64_t> ids;
    for (const FrameBuffer::DrawnObject& d : drawn)
        ids.push_back(d.objectId);
    return ids;
}

// What a reduced frame of objects at surfelBudget draws: the ids of its objects and the subsets it asks for,
// none within the budget.
struct ReducedFrame
{
    std::vector<std::uint64_t> ids;
    std::vector<SurfelSubsets::Request> subsets;
};

ReducedFrame reducedFrameOf(const std::vector<Object*>& objects, std::size_t surfelBudget)
{
    std::uint64_t total = 0;
    const std::vector<FrameBuffer::DrawnObject> drawn = numbered(objects, total);
    if (total <= surfelBudget)
        return {};
    const double share = shareOf(total, surfelBudget);
    ReducedFrame frame{idsOf(drawn), {}};
    for (const FrameBuffer::DrawnObject& d : drawn) {
        const std::uint32_t count = subsetCountOf(share, d.surfelCount);
        if (count < d.surfelCount)
            frame.subsets.push_back({d.object, d.surfelCount, count});
    }
    return frame;
}

} // namespace

std::vector<FrameBuffer::DrawnObject> SplatRenderer::Scratch::takeObjects(const std::vector<Object*>& list,
                                                                          const Vector3D& eye,
                                                                          std::size_t surfelBudget,
                                                                          std::size_t firstDrawn)
{
    std::uint64_t total = 0;
    std::vector<FrameBuffer::DrawnObject> drawn = numbered(list, total);
    reduced = total > surfelBudget;
    const double share = reduced ? shareOf(total, surfelBudget) : 1.0;
    if (reduced)
        subsets.keepOnly(idsOf(drawn));

    objects.clear();
    blocks.clear();
    // Shades kept from the frame before stay where they are.
    float* const surfelShades = reduced ? nullptr : shades.keep(total);
    for (const FrameBuffer::DrawnObject& o : drawn) {
        const Vector3D position = o.object->getPosition();
        DrawnSurfels d{o.object->getSurfelCollection(), {}, {}, o.firstId, o.surfelCount, surfelShades, {}};
        for (int i = 0; i < 3; ++i) {
            d.offset[i] = double(position[i]) - double(eye[i]);
            d.laneOffset[i] = spread(position[i] - eye[i]);
        }
        std::uint32_t count = o.surfelCount;
        const std::uint32_t subsetCount = subsetCountOf(share, count);
        if (subsetCount < count) {
            d.subset = subsets.subset(*o.object, count, subsetCount);
            count = subsetCount;
        }
        const auto index = std::uint32_t(objects.size());
        objects.push_back(d);
        if (index < firstDrawn)
            continue;
        for (std::uint32_t first = 0; first < count; first += std::min(blockSize, count - first))
            blocks.push_back({index, first, first + std::min(blockSize, count - first)});
    }
    return drawn;
}

void SplatRenderer::Scratch::setUp(const Projection& view, std::size_t threads)
{
    shift = bandShift(view.height, threads);
    bands = ((view.height - 1) >> shift) + 1;
    blockWorkers.resize(blocks.size());
    runs.resize(blocks.size() * std::size_t(bands));
    wideRuns.resize(blocks.size());
    workers.resize(std::max(workers.size(), threads));
    for (Worker& worker : workers) {
        worker.bandLists.resize(std::size_t(bands));
        for (SplatList& list : worker.bandLists)
            list.clear();
        worker.wide.clear();
        worker.last.valid = false;
        worker.facing.reserve(blockSize + laneCount);
    }
    const LaneProjection lanes = laneProjectionOf(view);
    forEachItem(threads, blocks.size(), [&](std::size_t worker, std::size_t b) {
        const Block& block = blocks[b];
        Worker& own = workers[worker];
        Run* const blockRuns = &runs[b * std::size_t(bands)];
        for (int band = 0; band < bands; ++band)
            blockRuns[band].begin = own.bandLists[std::size_t(band)].size();
        wideRuns[b].begin = own.wide.size();
        const DrawnSurfels& object = objects[block.object];
        const BandLists lists{own.bandLists.data(), &own.wide, &own.last, shift, bands};
        if (object.subset.surfels)
            setUpBlock(object, SubsetSurfels{object.subset}, block.first, block.end, view, lanes, lists,
                       own.facing.data());
        else
            setUpBlock(object, AllSurfels{*object.surfels}, block.first, block.end, view, lanes, lists,
                       own.facing.data());
        for (int band = 0; band < bands; ++band)
            blockRuns[band].end = own.bandLists[std::size_t(band)].size();
        wideRuns[b].end = own.wide.size();
        blockWorkers[b] = std::uint32_t(worker);
    });
}

void SplatRenderer::Scratch::prefetchColor(std::uint32_t id, std::size_t hint) const
{
    const DrawnSurfels& object = objects[hint];
    if (id - object.firstId < object.count) {
        __builtin_prefetch(object.surfels->getSurfel(id - object.firstId));
        __builtin_prefetch(object.shades + id);
    }
}

QRgb SplatRenderer::Scratch::litColor(std::uint32_t id, std::size_t& hint) const
{
    if (id - objects[hint].firstId >= objects[hint].count) {
        const auto after =
            std::upper_bound(objects.begin(), objects.end(), id,
                             [](std::uint32_t v, const DrawnSurfels& d) { return v < d.firstId; });
        hint = std::size_t(after - objects.begin()) - 1;
    }
    const DrawnSurfels& object = objects[hint];
    return shaded(object.surfels->getSurfel(id - object.firstId)->getDiffuseColor(), object.shades[id]);
}

void SplatRenderer::Scratch::draw(FrameBuffer& frame, std::size_t threads,
                                  std::optional<std::uint32_t> keptIds)
{
    const int w = frame.width(), h = frame.height();
    float* const frameDepths = frame.inverseDepths();
    std::uint32_t* const frameIds = frame.ids();
    QImage& image = frame.colorImage();
    auto* const frameColors = reinterpret_cast<QRgb*>(image.bits());
    const std::size_t colorStride = std::size_t(image.bytesPerLine()) / sizeof(QRgb);
    // A row's parts are a whole number of cache lines and one more apart (see Band).
    const std::size_t pitch = (std::size_t(w) + 15) / 16 * 16 + 16;
    const std::size_t tiles = (std::size_t(w) + tileWidth - 1) / tileWidth;
    for (std::size_t t = 0; t < std::min<std::size_t>(threads, bands); ++t) {
        workers[t].band.reserve(3 * pitch << shift);
        workers[t].floors.reserve(tiles);
    }
    for (Worker& worker : workers)
        worker.largeWindows = 0;
    forEachItem(threads, std::size_t(bands), [&](std::size_t worker, std::size_t index) {
        const int top = int(index) << shift;
        Worker& mine = workers[worker];
        const int bottom = std::min(h, top + (1 << shift));
        const Band band{mine.band.data(), pitch, top, bottom, w, mine.floors.data(), &mine.largeWindows};
        for (int y = band.top; y < band.bottom; ++y) {
            if (keptIds) {
                const std::size_t row = std::size_t(y) * std::size_t(w);
                std::memcpy(band.depths(y), frameDepths + row, std::size_t(w) * sizeof(float));
                std::memcpy(band.ids(y), frameIds + row, std::size_t(w) * sizeof(std::uint32_t));
            } else {
                std::fill_n(band.depths(y), w, 0u);
                std::fill_n(band.ids(y), w, FrameBuffer::noSurfel);
                std::fill_n(band.colors(y), w, background);
            }
        }
        std::fill_n(band.floors, tiles, 0.0f);
        const bool windows = band.bottom - band.top >= laneCount;
        // Draws the splat at records, returning how many records it takes.
        const auto drawSplat = [&](const Splat* records) __attribute__((always_inline))
        {
            const Splat& s = records[0];
            if (s.mask == 0) {
                drawLargeSplat(s, ellipseOf(records), band);
                return std::size_t(largeRecords);
            }
            if (windows)
                drawSmallSplat(s, band);
            else
                drawSmallSplatByPixel(s, band);
            return std::size_t(1);
        };
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const Worker& setUpBy = workers[blockWorkers[b]];
            const Run run = runs[b * std::size_t(bands) + index];
            const Splat* records = setUpBy.bandLists[index].data();
            std::size_t i = run.begin;
            // The block's wide splats go in among the band's own in surfel order, which is the order of ids.
            const Splat* wide = setUpBy.wide.data();
            for (std::size_t j = wideRuns[b].begin; j < wideRuns[b].end; j += largeRecords) {
                while (i < run.end && records[i].id < wide[j].id)
                    i += drawSplat(records + i);
                drawLargeSplat(wide[j], ellipseOf(wide + j), band);
            }
            while (i < run.end)
                i += drawSplat(records + i);
        }
        std::size_t hint = 0;
        for (int y = band.top; y < band.bottom; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(w);
            std::memcpy(frameDepths + row, band.depths(y), std::size_t(w) * sizeof(float));
            std::memcpy(frameIds + row, band.ids(y), std::size_t(w) * sizeof(std::uint32_t));
            QRgb* const colors = frameColors + std::size_t(y) * colorStride;
            if (!keptIds) {
                std::memcpy(colors, band.colors(y), std::size_t(w) * sizeof(QRgb));
                continue;
            }
            // A pixel of an added object has its colour from the band. The surfels a row shows lie anywhere
            // in memory: their colours are asked for well ahead.
            const std::uint32_t* const ids = band.ids(y);
            const std::uint32_t* const added = band.colors(y);
            constexpr int ahead = 16;
            for (int x = 0; x < std::min(ahead, w); ++x)
                prefetchColor(ids[x], hint);
            for (int x = 0; x < w; ++x) {
                if (x + ahead < w)
                    prefetchColor(ids[x + ahead], hint);
                colors[x] = ids[x] >= *keptIds ? (ids[x] == FrameBuffer::noSurfel ? background : added[x])
                                               : litColor(ids[x], hint);
            }
        }
    });
}

SplatRenderer::SplatRenderer() : scratch(std::make_unique<Scratch>()) {}
SplatRenderer::~SplatRenderer() = default;

void SplatRenderer::render(const std::vector<Object*>& objects, const Camera& camera, FrameBuffer& frame)
{
    renderReduced(objects, camera, frame, std::numeric_limits<std::size_t>::max());
}

void SplatRenderer::renderReduced(const std::vector<Object*>& objects, const Camera& camera,
                                  FrameBuffer& frame, std::size_t surfelBudget)
{
    if (scratch->fullFrame == &frame)
        scratch->fullFrame = nullptr;
    frame.beginWithoutClearing(camera);
    const std::size_t threads = drawingThreads();
    std::vector<FrameBuffer::DrawnObject> drawn =
        scratch->takeObjects(objects, camera.eye(), surfelBudget, 0);
    scratch->setUp(projectionOf(camera), threads);
    scratch->draw(frame, threads, std::nullopt);
    // A second pass closes what is left of holes too wide for the first.
    if (scratch->reduced) {
        closePinholes(frame, scratch->pinholes);
        closePinholes(frame, scratch->pinholes);
    } else {
        scratch->fullFrame = &frame;
        scratch->fullCamera = camera;
        scratch->fullObjects = drawn;
    }
    frame.setDrawnObjects(std::move(drawn));
}

void SplatRenderer::renderOver(const std::vector<Object*>& objects, FrameBuffer& frame)
{
    const Camera camera = frame.camera();
    const std::vector<FrameBuffer::DrawnObject> kept = std::exchange(scratch->fullObjects, {});
    const bool lastFull = scratch->fullFrame == &frame && scratch->fullCamera == camera;
    scratch->fullFrame = nullptr;
    frame.beginWithoutClearing(camera);
    std::vector<FrameBuffer::DrawnObject> drawn =
        scratch->takeObjects(objects, camera.eye(), std::numeric_limits<std::size_t>::max(), kept.size());
    const bool keeps = lastFull && drawn.size() >= kept.size() &&
                       std::equal(kept.begin(), kept.end(), drawn.begin(),
                                  [](const FrameBuffer::DrawnObject& a, const FrameBuffer::DrawnObject& b) {
                                      return a.object == b.object && a.objectId == b.objectId &&
                                             a.firstId == b.firstId && a.surfelCount == b.surfelCount;
                                  });
    if (!keeps) {
        render(objects, camera, frame);
        return;
    }
    const std::size_t threads = drawingThreads();
    scratch->setUp(projectionOf(camera), threads);
    scratch->draw(frame, threads, kept.empty() ? 0u : kept.back().firstId + kept.back().surfelCount);
    scratch->fullFrame = &frame;
    scratch->fullCamera = camera;
    scratch->fullObjects = drawn;
    frame.setDrawnObjects(std::move(drawn));
}

std::size_t SplatRenderer::drawingThreads() const
{
    const std::size_t cores = availableCores();
    return threadLimit == 0 ? cores : std::min<std::size_t>(threadLimit, cores);
}

void SplatRenderer::surfelsChanged()
{
    scratch->subsets.surfelsChanged();
}

bool SplatRenderer::prepareReduced(const std::vector<Object*>& objects, std::size_t surfelBudget)
{
    const ReducedFrame reduced = reducedFrameOf(objects, surfelBudget);
    if (reduced.subsets.empty())
        return true;
    scratch->subsets.keepOnly(reduced.ids);
    return scratch->subsets.pickAhead(reduced.subsets);
}

void SplatRenderer::setPicksDone(std::function<void()> done)
{
    scratch->subsets.setPickedCallback(std::move(done));
}

void SplatRenderer::takePickedSubsets(const std::vector<Object*>& objects, std::size_t surfelBudget)
{
    for (const SurfelSubsets::Request& r : reducedFrameOf(objects, surfelBudget).subsets)
        if (scratch->subsets.ready(*r.object, r.surfelCount, r.count))
            scratch->subsets.subset(*r.object, r.surfelCount, r.count);
}

void SplatRenderer::waitForPicks()
{
    scratch->subsets.waitForPicks();
}

void SplatRenderer::holdPicks(bool held)
{
    scratch->subsets.holdPicks(held);
}

SplatRenderer::FrameCost SplatRenderer::lastFrameCost() const
{
    FrameCost cost;
    for (const Scratch::Worker& worker : scratch->workers) {
        cost.records += worker.wide.size();
        cost.keptBytes += worker.wide.keptBytes();
        for (const SplatList& list : worker.bandLists) {
            cost.records += list.size();
            cost.keptBytes += list.keptBytes();
        }
        cost.largeWindows += worker.largeWindows;
    }
    return cost;
}
