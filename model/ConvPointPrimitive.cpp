#include "ConvPointPrimitive.h"

#include "PointList.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// The Cauchy kernel 1 / (1 + s² d²)² of the offset (dx, dy, dz) from a point; getValue and kernelsInBlock
// both sum it, so that they round alike.
double kernel(double sSquared, double dx, double dy, double dz)
{
    const double k = 1.0 / (1.0 + sSquared * (dz * dz + dy * dy + dx * dx));
    return k * k;
}

// The sum of the kernels of the n points xs, ys, zs at the points of block, minus threshold, into values.
// Each point's sum takes the points in getValue's order with getValue's operations, so it is getValue's
// double. AVX2 holds twice the doubles of the x86-64 baseline per instruction, with the same rounding.
#if defined(__x86_64__) && !defined(VOMEX_NO_TARGET_CLONES)
[[gnu::target_clones("avx2", "default")]]
#endif
void kernelsInBlock(const double* xs, const double* ys, const double* zs, std::size_t n, double sSquared,
                    double threshold, const PointBlock& block, double* values)
{
    double sums[PointBlock::capacity];
    sumOverPoints(xs, ys, zs, n, block, sums, [sSquared](std::size_t, double dx, double dy, double dz) {
        return kernel(sSquared, dx, dy, dz);
    });
    for (std::size_t k = 0; k < block.count; ++k)
        values[k] = sums[k] - threshold;
}

} // namespace

ConvPointPrimitive::ConvPointPrimitive(const QString& name_, double sFactor_, QVector<Vector3D>* points_,
                                       VomexTexture* texture_, double threshold_)
    : PointFieldPrimitive(name_, texture_), sFactor(sFactor_), sSquared(sFactor_ * sFactor_),
      threshold(threshold_), points(points_ ? points_ : new QVector<Vector3D>)
{
    pointsChanged();
}

ConvPointPrimitive::~ConvPointPrimitive()
{
    delete points;
}

void ConvPointPrimitive::pointsChanged()
{
    const qsizetype n = points->size();
    xs.resize(n);
    ys.resize(n);
    zs.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        xs[i] = (*points)[i].x();
        ys[i] = (*points)[i].y();
        zs[i] = (*points)[i].z();
    }
}

double ConvPointPrimitive::getValue(const Vector3D& p) const
{
    const double px = p.x(), py = p.y(), pz = p.z();
    double sum = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        sum += kernel(sSquared, xs[i] - px, ys[i] - py, zs[i] - pz);
    return sum - threshold;
}

void ConvPointPrimitive::blockValues(const PointBlock& block, double* values) const
{
    kernelsInBlock(xs.data(), ys.data(), zs.data(), xs.size(), sSquared, threshold, block, values);
}

std::optional<ClaimBox> ConvPointPrimitive::claimBox() const
{
    const double n = double(points->size());
    if (!(threshold > 0.0) || !(sSquared > 0.0) || !std::isfinite(sSquared) || !std::isfinite(threshold))
        return std::nullopt;
    if (n == 0.0)
        return ClaimBox::around({}, {});
    // Farther than D from every point each kernel is below 1 / (1 + S² D²)², so their sum stays below
    // n / (1 + S² D²)², which is the threshold for D² = (sqrt(n / T) - 1) / S². A little more for rounding.
    const double ratio = std::sqrt(n / threshold);
    const double reach = ratio > 1.0 ? 1.001 * std::sqrt((ratio - 1.0) / sSquared) : 0.0;
    Vector3D low = (*points)[0], high = (*points)[0];
    for (const Vector3D& p : *points)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    return ClaimBox::around(low, high, reach);
}

BoundingBox ConvPointPrimitive::getBoundingBox()
{
    BoundingBox box = pointBounds(*points, points->size(), 30.0);
    scaleBox(box, 2.0);
    return box;
}

void ConvPointPrimitive::writeHyperFunDeclarations(QTextStream& stream)
{
    const qsizetype n = points->size();
    stream << "array vect_" << name << "[" << 3 * n << "];\n"
           << "array S_" << name << "[" << n << "];\n"
           << "array color_" << name << "[3];\n\n";
}

void ConvPointPrimitive::writeHyperFunBody(QTextStream& stream)
{
    writeHyperFunPoints(stream, name, *points);
    stream << "S_" << name << " = [";
    for (qsizetype i = 0; i < points->size(); ++i)
        stream << (i > 0 ? ", " : "") << sFactor;
    stream << "];\n";
    stream << "threshold_" << name << " = " << threshold << ";\n";
    stream << colorVariable() << " = ";
    texture->writeHyperFunBody(stream);
    stream << ";\n";
    stream << name << " = hfConvPoint (x,vect_" << name << ",S_" << name << ",threshold_" << name << ");\n\n";
}

QStringList ConvPointPrimitive::hyperFunVariables() const
{
    return VomexNode::hyperFunVariables() << QStringLiteral("vect_") + name << QStringLiteral("S_") + name
                                          << QStringLiteral("threshold_") + name;
}

void ConvPointPrimitive::save(QTextStream& stream)
{
    stream << "primitive convpoint " << name << " " << sFactor << " " << threshold << " ";
    writePoints(stream, *points, points->size());
    stream << textureName();
}

void ConvPointPrimitive::load(QTextStream& stream)
{
    points->clear();
    loadFailed = !readRecord(stream);
    if (loadFailed)
        points->clear();
    pointsChanged();
}

bool ConvPointPrimitive::readRecord(QTextStream& stream)
{
    QString newName;
    stream >> newName;
    if (stream.status() != QTextStream::Ok)
        return false;
    name = newName;
    double s = 0.0, t = 0.0;
    stream >> s >> t;
    if (stream.status() != QTextStream::Ok)
        return false;
    sFactor = s;
    sSquared = s * s;
    threshold = t;
    return readPoints(stream, *points);
}

QString ConvPointPrimitive::problem() const
{
    if (loadFailed || points->isEmpty())
        return pointListProblem(name, loadFailed);
    if (!std::isfinite(sFactor) || !std::isfinite(threshold) ||
        !std::all_of(points->begin(), points->end(), [](const Vector3D& p) { return isFinite(p); }))
        return name + QStringLiteral(": S, the threshold and the points must be finite numbers");
    return {};
}
