#pragma once

#include "BoundingBox.h"
#include "Vector3D.h"
#include "VomexNode.h"
#include "VomexTexture.h"

#include <QString>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cstddef>

class QTextStream;

// The point lists of the convolution and RBF primitives as their scene records and HyperFun texts hold them,
// and the blocks of points their fields are evaluated over.

// Reads a count and then that many points, three reals x y z each, appending them to points one by one, so a
// count larger than the input allocates nothing for the points that are not there. False when the count is
// negative, above maxCount (tooMany, if given, is then set) or not a number, nothing more being read then,
// or when the input ends or gives a word that is not a number before the last point; points then holds the
// points read so far.
bool readPoints(QTextStream& stream, QVector<Vector3D>& points, qint64 maxCount = INT_MAX,
                bool* tooMany = nullptr);

// Writes count, a blank, and for each of the first count points x " " y " " z " ".
void writePoints(QTextStream& stream, const QVector<Vector3D>& points, qsizetype count);

// The smallest box holding the first count points, widened by margin on every side, as
// xmin, ymin, zmin, xmax, ymax, zmax; six zeros when count is 0.
BoundingBox pointBounds(const QVector<Vector3D>& points, qsizetype count, double margin);

// The problem() text of a primitive named name whose point list could not be read or is empty.
QString pointListProblem(const QString& name, bool readFailed);

// The HyperFun assignment "vect_" name " = [" x ", " y ", " z ... "];" with one line per point.
void writeHyperFunPoints(QTextStream& stream, const QString& name, const QVector<Vector3D>& points);

// Up to capacity points with their coordinates as contiguous doubles, so that a field summed over centres can
// run one loop per centre over all the points of the block, which the compiler vectorises.
struct PointBlock
{
    static constexpr std::size_t capacity = 256;
    // GCC at -O2 vectorises only loops that leave no scalar remainder, so loops over the block run over
    // count rounded up to a multiple of this, at least the widest vector of doubles.
    static constexpr std::size_t lane = 8;

    void append(const Vector3D& p)
    {
        x[count] = p.x();
        y[count] = p.y();
        z[count] = p.z();
        ++count;
    }
    // Puts the origin in the entries from count up to padded(), whose values nobody reads.
    void pad()
    {
        for (std::size_t k = count; k < padded(); ++k)
            x[k] = y[k] = z[k] = 0.0;
    }
    std::size_t padded() const { return (count + lane - 1) / lane * lane; }

    std::size_t count = 0;
    double x[capacity];
    double y[capacity];
    double z[capacity];
};

// Into sums, for each of the block.padded() points (x, y, z) of block, the sum over i < n of
// term(i, xs[i] - x, ys[i] - y, zs[i] - z), added in the order of i as a sum at one point would add them.
// The list's points are the outer loop, so that the inner loop runs over the block and vectorises; always
// inlined, so that it is compiled for the target of its caller (the AVX2 clone of a kind's block field).
template <typename Term>
[[gnu::always_inline]] inline void sumOverPoints(const double* xs, const double* ys, const double* zs,
                                                 std::size_t n, const PointBlock& block, double* sums,
                                                 const Term& term)
{
    const std::size_t m = block.padded();
    std::fill_n(sums, m, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double cx = xs[i], cy = ys[i], cz = zs[i];
        for (std::size_t k = 0; k < m; ++k)
            sums[k] += term(i, cx - block.x[k], cy - block.y[k], cz - block.z[k]);
    }
}

// The values at count points of a field that evaluates a whole padded block at a time, by
// blockValues(block, values) filling the first block.count entries of values; values holds count doubles.
template <typename BlockValues>
void valuesInBlocks(const BlockValues& blockValues, const Vector3D* points, std::size_t count, double* values)
{
    PointBlock block;
    for (std::size_t begin = 0; begin < count; begin += PointBlock::capacity) {
        block.count = 0;
        const std::size_t end = std::min(count, begin + PointBlock::capacity);
        for (std::size_t i = begin; i < end; ++i)
            block.append(points[i]);
        block.pad();
        blockValues(block, values + begin);
    }
}

// A primitive's colorsAt for a field that evaluates a whole padded block at a time: the points whose entry of
// colors still holds noColor are gathered into blocks, and those where the field is zero or more are painted
// with texture. The other entries are left alone and their points are not evaluated.
template <typename BlockValues>
void claimInBlocks(const BlockValues& blockValues, const VomexTexture& texture, const Vector3D* points,
                   std::size_t count, QRgb* colors)
{
    PointBlock block;
    std::size_t index[PointBlock::capacity];
    double values[PointBlock::capacity];
    const auto paint = [&] {
        block.pad();
        blockValues(block, values);
        for (std::size_t k = 0; k < block.count; ++k)
            if (values[k] >= 0.0)
                colors[index[k]] = texture.colorAt(points[index[k]]);
        block.count = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (colors[i] != VomexNode::noColor)
            continue;
        index[block.count] = i;
        block.append(points[i]);
        if (block.count == PointBlock::capacity)
            paint();
    }
    if (block.count > 0)
        paint();
}
