#include "RbfPrimitive.h"

#include "LinearSolver.h"
#include "PointList.h"
#include "StringTools.h"

#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The kernel |d|³ of the offset (dx, dy, dz).
double kernel(double dx, double dy, double dz)
{
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    return r * (r * r);
}

// The interpolant at (x, y, z) from the sum of the weighted kernels and the coefficients w of the n points.
// getValue and interpolantInBlock both end with it, so that they round alike.
double withPolynomial(double sum, const double* w, std::size_t n, double x, double y, double z)
{
    return sum + w[n] + w[n + 1] * x + w[n + 2] * y + w[n + 3] * z;
}

// The interpolant of the n points xs, ys, zs with the coefficients w at the points of block, into values.
// Each point's sum takes the points in getValue's order with getValue's operations, so it is getValue's
// double. AVX2 holds twice the doubles of the x86-64 baseline per instruction, with the same rounding.
#if defined(__x86_64__) && !defined(VOMEX_NO_TARGET_CLONES)
[[gnu::target_clones("avx2", "default")]]
#endif
void interpolantInBlock(const double* xs, const double* ys, const double* zs, const double* w, std::size_t n,
                        const PointBlock& block, double* values)
{
    double sums[PointBlock::capacity];
    sumOverPoints(xs, ys, zs, n, block, sums,
                  [w](std::size_t i, double dx, double dy, double dz) { return w[i] * kernel(dx, dy, dz); });
    for (std::size_t k = 0; k < block.count; ++k)
        values[k] = withPolynomial(sums[k], w, n, block.x[k], block.y[k], block.z[k]);
}

// v in the shortest text that reads back as the same double, as "0.25" or "1.637803684e-06". The weights
// scale with 1/r³ and are mostly below the six decimals the export's stream writes, which would leave them 0.
QString shortestText(double v)
{
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, v).ptr;
    return QString::fromLatin1(text, end - text);
}

} // namespace

RbfPrimitive::RbfPrimitive(const QString& name_, QVector<Vector3D>* points_, VomexTexture* texture_)
    : PointFieldPrimitive(name_, texture_), points(points_ ? points_ : new QVector<Vector3D>),
      boundingBox(6, 0.0)
{
    fit();
}

RbfPrimitive::~RbfPrimitive() = default;

void RbfPrimitive::fit()
{
    userPointCount = points->size();
    coefficients.clear();
    xs.clear();
    ys.clear();
    zs.clear();
    boundingBox = pointBounds(*points, userPointCount, 30.0);
    if (userPointCount == 0) {
        state = State::NoPoints;
        return;
    }
    scaleBox(boundingBox, 1.2);
    const float x0 = float(boundingBox[0]), y0 = float(boundingBox[1]), z0 = float(boundingBox[2]);
    const float x1 = float(boundingBox[3]), y1 = float(boundingBox[4]), z1 = float(boundingBox[5]);
    *points << Vector3D(x1, y1, z1) << Vector3D(x1, y1, z0) << Vector3D(x1, y0, z1) << Vector3D(x1, y0, z0)
            << Vector3D(x0, y1, z1) << Vector3D(x0, y1, z0) << Vector3D(x0, y0, z1) << Vector3D(x0, y0, z0);

    const FitSystem system = fitSystem(*points, userPointCount);
    std::vector<double> solution(std::size_t(system.order));
    if (!solveLinearSystem(system.order, system.order, system.matrix.data(), system.rhs.data(),
                           solution.data())) {
        state = State::Unsolvable;
        return;
    }
    coefficients = std::move(solution);
    for (const Vector3D& q : *points) {
        xs.push_back(q.x());
        ys.push_back(q.y());
        zs.push_back(q.z());
    }
    state = State::Fitted;
}

RbfPrimitive::FitSystem RbfPrimitive::fitSystem(const QVector<Vector3D>& points, qsizetype userPointCount)
{
    const qsizetype n = points.size();
    FitSystem system;
    system.order = int(n + 4);
    const std::size_t order = std::size_t(system.order);
    std::vector<double> px(n), py(n), pz(n);
    for (qsizetype i = 0; i < n; ++i) {
        px[i] = points[i].x();
        py[i] = points[i].y();
        pz[i] = points[i].z();
    }
    // Row i: the kernels of point i against every point, then 1, x, y, z; the last four rows hold the
    // polynomial conditions (the transposed columns) over a zero block.
    system.matrix.assign(order * order, 0.0);
    const auto at = [&](qsizetype i, qsizetype k) -> double& { return system.matrix[i * order + k]; };
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype k = 0; k < n; ++k)
            at(i, k) = kernel(px[i] - px[k], py[i] - py[k], pz[i] - pz[k]);
        at(i, n) = at(n, i) = 1.0;
        at(i, n + 1) = at(n + 1, i) = px[i];
        at(i, n + 2) = at(n + 2, i) = py[i];
        at(i, n + 3) = at(n + 3, i) = pz[i];
    }
    // 0 at the user's points, -1 at the corners, 0 for the polynomial conditions.
    system.rhs.assign(order, 0.0);
    for (qsizetype j = userPointCount; j < n; ++j)
        system.rhs[j] = -1.0;
    return system;
}

double RbfPrimitive::getValue(const Vector3D& p) const
{
    if (coefficients.empty())
        return -1.0;
    const double x = p.x(), y = p.y(), z = p.z();
    const std::size_t n = xs.size();
    const double* w = coefficients.data();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += w[i] * kernel(xs[i] - x, ys[i] - y, zs[i] - z);
    return withPolynomial(sum, w, n, x, y, z);
}

void RbfPrimitive::blockValues(const PointBlock& block, double* values) const
{
    if (coefficients.empty())
        std::fill_n(values, block.count, -1.0);
    else
        interpolantInBlock(xs.data(), ys.data(), zs.data(), coefficients.data(), xs.size(), block, values);
}

BoundingBox RbfPrimitive::getBoundingBox()
{
    return boundingBox;
}

void RbfPrimitive::writeHyperFunDeclarations(QTextStream& stream)
{
    // The colour array is declared too: under a union the body assigns the colour to color_ and the name.
    stream << "array vect_" << name << "[" << 3 * points->size() << "];\n"
           << "array results_" << name << "[" << coefficients.size() << "];\n"
           << "array color_" << name << "[3];\n\n";
}

void RbfPrimitive::writeHyperFunBody(QTextStream& stream)
{
    writeHyperFunPoints(stream, name, *points);
    stream << "\n";
    stream << "results_" << name << " = [";
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        stream << shortestText(coefficients[i]);
        if (i + 1 == coefficients.size())
            break;
        stream << ", " << (i % 5 == 0 ? "\n" : "");
    }
    stream << "];\n\n";
    stream << colorVariable() << " = ";
    texture->writeHyperFunBody(stream);
    stream << ";\n\n";
    stream << name << " = hfRbf (x, vect_" << name << ", results_" << name << ");\n\n";
}

QStringList RbfPrimitive::hyperFunVariables() const
{
    return VomexNode::hyperFunVariables()
           << QStringLiteral("vect_") + name << QStringLiteral("results_") + name;
}

void RbfPrimitive::save(QTextStream& stream)
{
    stream << "primitive rbf " << name << " ";
    writePoints(stream, *points, userPointCount);
    stream << " " << textureName();
}

void RbfPrimitive::load(QTextStream& stream)
{
    points->clear();
    const State read = readRecord(stream);
    if (read == State::Fitted) {
        fit();
        return;
    }
    points->clear();
    fit();
    state = read;
}

RbfPrimitive::State RbfPrimitive::readRecord(QTextStream& stream)
{
    QString newName;
    stream >> newName;
    if (stream.status() != QTextStream::Ok)
        return State::Unreadable;
    name = newName;
    bool tooMany = false;
    if (!readPoints(stream, *points, maxUserPoints, &tooMany))
        return tooMany ? State::TooManyPoints : State::Unreadable;
    if (!std::all_of(points->begin(), points->end(), [](const Vector3D& p) { return isFinite(p); }))
        return State::NotFinite;
    return State::Fitted;
}

QString RbfPrimitive::problem() const
{
    switch (state) {
    case State::Fitted:
        break;
    case State::NoPoints:
        return pointListProblem(name, false);
    case State::Unreadable:
        return pointListProblem(name, true);
    case State::TooManyPoints:
        return name + QStringLiteral(": more than %1 points").arg(StringTools::groupedDigits(maxUserPoints));
    case State::NotFinite:
        return name + QStringLiteral(": the points must be finite numbers");
    case State::Unsolvable:
        return name + QStringLiteral(": the RBF system could not be solved");
    }
    return {};
}
