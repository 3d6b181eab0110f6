#include "PerlinNoiseColorTexture.h"

#include "Vector3D.h"

#include <QTextStream>

#include <cmath>
#include <random>
#include <utility>

namespace {

constexpr int tableSize = 256;
constexpr int tableMask = tableSize - 1;

// Every process builds the same tables from this seed, so a scene's noise colours are the same in the
// editor, in the batch command and from one session to the next.
constexpr unsigned fixedSeed = 1u;

// The permutation and the unit gradients of the lattice, each repeated past the end so that perm[i + b] and
// grad[b + b'] need no wrap-around.
struct NoiseTables
{
    int perm[tableSize + tableSize + 2];
    float grad[tableSize + tableSize + 2][3];

    // The draws come from a generator whose sequence the C++ standard fixes for a seed, so the tables do not
    // depend on the C library; the generator is local, so no other user of rand() shifts the sequence.
    void build(unsigned seed)
    {
        std::mt19937 random(seed);
        const auto draw = [&random](int range) { return int(random() % unsigned(range)); };
        for (int i = 0; i < tableSize; ++i) {
            perm[i] = i;
            float* g = grad[i];
            for (int k = 0; k < 3; ++k)
                g[k] = float(draw(tableSize + tableSize) - tableSize) / tableSize;
            // A zero gradient (all three draws at -256 + 256) stays zero rather than becoming NaN.
            const float length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
            if (length > 0.0f) {
                for (int k = 0; k < 3; ++k)
                    g[k] /= length;
            }
        }
        for (int i = 0; i < tableSize; ++i)
            std::swap(perm[i], perm[draw(tableSize)]);
        for (int i = 0; i < tableSize + 2; ++i) {
            perm[tableSize + i] = perm[i];
            for (int k = 0; k < 3; ++k)
                grad[tableSize + i][k] = grad[i][k];
        }
    }
};

// Built on first use; the initialisation of a function-local static is thread-safe, and colouring may make
// the first noise evaluation on a worker thread.
NoiseTables& sharedTables()
{
    static NoiseTables tables = [] {
        NoiseTables t;
        t.build(fixedSeed);
        return t;
    }();
    return tables;
}

// The integer part of t, truncated toward zero. Out of the range of long long (or NaN) any lattice cell is as
// good as another, and the conversion must not be undefined.
int integerPart(float t)
{
    if (!(std::fabs(t) < 9.0e18f))
        return 0;
    return int(static_cast<long long>(t) & tableMask);
}

struct Axis
{
    int b0, b1;
    float r0, r1;
};

Axis setup(float u)
{
    const float t = u + 4096.0f;
    Axis a;
    a.b0 = integerPart(t);
    a.b1 = (a.b0 + 1) & tableMask;
    a.r0 = t - std::trunc(t);
    a.r1 = a.r0 - 1.0f;
    return a;
}

float sCurve(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float lerp(float s, float a, float b)
{
    return a + s * (b - a);
}

float dot(const float* g, float u1, float u2, float u3)
{
    return u1 * g[0] + u2 * g[1] + u3 * g[2];
}

} // namespace

PerlinNoiseColorTexture::PerlinNoiseColorTexture(const QString& name_, ColorAttribute color1_,
                                                 ColorAttribute color2_, double phase_, double frequency_,
                                                 double amplitude_, double bound1_, double bound2_,
                                                 int pattern_)
    : VomexTexture(name_), color1(std::move(color1_)), color2(std::move(color2_)), phase(float(phase_)),
      frequency(float(frequency_)), amplitude(float(amplitude_)), bound1(float(bound1_)),
      bound2(float(bound2_)), pattern(pattern_)
{
}

void PerlinNoiseColorTexture::seedNoiseTables(unsigned seed)
{
    sharedTables().build(seed);
}

float PerlinNoiseColorTexture::noise(float x, float y, float z)
{
    const NoiseTables& t = sharedTables();
    const Axis ax = setup(x), ay = setup(y), az = setup(z);
    const int i = t.perm[ax.b0];
    const int j = t.perm[ax.b1];
    const int b00 = t.perm[i + ay.b0];
    const int b10 = t.perm[j + ay.b0];
    const int b01 = t.perm[i + ay.b1];
    const int b11 = t.perm[j + ay.b1];
    const float sx = sCurve(ax.r0), sy = sCurve(ay.r0), sz = sCurve(az.r0);

    float a = lerp(sx, dot(t.grad[b00 + az.b0], ax.r0, ay.r0, az.r0),
                   dot(t.grad[b10 + az.b0], ax.r1, ay.r0, az.r0));
    float b = lerp(sx, dot(t.grad[b01 + az.b0], ax.r0, ay.r1, az.r0),
                   dot(t.grad[b11 + az.b0], ax.r1, ay.r1, az.r0));
    const float low = lerp(sy, a, b);
    a = lerp(sx, dot(t.grad[b00 + az.b1], ax.r0, ay.r0, az.r1),
             dot(t.grad[b10 + az.b1], ax.r1, ay.r0, az.r1));
    b = lerp(sx, dot(t.grad[b01 + az.b1], ax.r0, ay.r1, az.r1),
             dot(t.grad[b11 + az.b1], ax.r1, ay.r1, az.r1));
    const float high = lerp(sy, a, b);
    return lerp(sz, low, high);
}

float PerlinNoiseColorTexture::turbulence(const Vector3D& p) const
{
    float f = frequency;
    float sum = 0.0f;
    // Halving ends for every finite frequency (after at most 128 octaves); an infinite one never would.
    if (!(f > 1.0f) || !std::isfinite(f))
        return sum;
    do {
        sum += std::fabs(noise(p.x() * f, p.y() * f, p.z() * f)) / f;
        f *= 0.5f;
    } while (f > 1.0f);
    return sum;
}

QRgb PerlinNoiseColorTexture::colorAt(const Vector3D& p) const
{
    const float t = turbulence(p) + phase;
    float v;
    switch (pattern) {
    case Marble:
        v = std::cos(p.y() + t);
        break;
    case Wood:
        v = 14.0f * t - std::floor(14.0f * t);
        break;
    case Cloud:
        v = 2.0f * std::fabs(t) - 0.55f;
        break;
    case VScratch:
        v = std::cos(p.x() + t);
        break;
    case HScratch:
        v = std::cos(p.z() + t);
        break;
    default:
        v = std::sin((7.0f * p.x() + 9.0f * t) * 3.1415927f);
        break;
    }
    const float k = amplitude * 0.1f;
    const float w = (1.0f - k) + k * v;

    if (w > bound2)
        return color2.getArgb();
    if (w < bound1)
        return color1.getArgb();
    // Bounds outside 0 to 2 (or a NaN) would push the weighted sum out of a colour component's range; it is
    // held inside so that a component never spills into its neighbour.
    const auto mix = [w](int c1, int c2) {
        const float sum = float(c2) * (2.0f - w) + float(c1) * w;
        if (!(sum > 0.0f))
            return 0;
        if (sum > 511.0f)
            return 255;
        return int(sum) / 2;
    };
    const QColor c1 = color1.getColor(), c2 = color2.getColor();
    return ColorAttribute::pack(mix(c1.red(), c2.red()), mix(c1.green(), c2.green()),
                                mix(c1.blue(), c2.blue()));
}

VomexAttribute* PerlinNoiseColorTexture::getAttribute(const Vector3D& p)
{
    result.setColor(QColor::fromRgb(colorAt(p)));
    return &result;
}

void PerlinNoiseColorTexture::writeHyperFunBody(QTextStream& stream)
{
    const QString call = QStringLiteral("hfA_NoiseP(x,%1,%2,%3,%4,%5)")
                             .arg(double(bound2), 0, 'g', 6)
                             .arg(double(bound1), 0, 'g', 6)
                             .arg(double(amplitude), 0, 'g', 6)
                             .arg(double(frequency), 0, 'g', 6)
                             .arg(double(phase), 0, 'g', 6);
    stream << "[" << call << ", \n" << call << ", \n" << call << "]";
}

void PerlinNoiseColorTexture::save(QTextStream& stream)
{
    const QColor c1 = color1.getColor(), c2 = color2.getColor();
    stream << "PerlinNoiseColorTexture " << name << " " << c1.red() << " " << c1.green() << " " << c1.blue()
           << " " << c2.red() << " " << c2.green() << " " << c2.blue() << " " << phase << " " << frequency
           << " " << amplitude << " " << bound1 << " " << bound2 << " " << pattern;
}

void PerlinNoiseColorTexture::load(QTextStream& stream)
{
    int r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0, newPattern = 0;
    float reals[5] = {0, 0, 0, 0, 0};
    stream >> name >> r1 >> g1 >> b1 >> r2 >> g2 >> b2 >> reals[0] >> reals[1] >> reals[2] >> reals[3] >>
        reals[4] >> newPattern;
    loadProblem.clear();
    for (int c : {r1, g1, b1, r2, g2, b2})
        if (!ColorAttribute::isComponent(c))
            loadProblem = name + QStringLiteral(": colour components must be 0 to 255");
    // A frequency of infinity would make the turbulence's octaves never end; no other value means anything
    // either when it is not finite.
    for (float r : reals)
        if (!std::isfinite(r))
            loadProblem =
                name + QStringLiteral(": phase, frequency, amplitude and bounds must be finite numbers");
    if (!loadProblem.isNull())
        return;
    color1.setColor(QColor(r1, g1, b1));
    color2.setColor(QColor(r2, g2, b2));
    phase = reals[0];
    frequency = reals[1];
    amplitude = reals[2];
    bound1 = reals[3];
    bound2 = reals[4];
    pattern = newPattern;
}

QString PerlinNoiseColorTexture::problem() const
{
    return loadProblem;
}
