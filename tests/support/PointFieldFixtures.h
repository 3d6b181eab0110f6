#pragma once

#include "NoiseFixtures.h"
#include "PerlinNoiseColorTexture.h"
#include "Vector3D.h"
#include "VomexNode.h"

#include <QVector>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

// Probe points for the fields of the point primitives (convolution and RBF), and the checks that their block
// evaluations give exactly what they give point by point.

enum class ProbeKind
{
    AroundThePoints,
    FarAway,
    OnThePoints,
    NotFinite
};

struct ProbeSet
{
    ProbeKind kind;
    const char* name;
};

inline constexpr ProbeSet probeSets[] = {{ProbeKind::AroundThePoints, "around the points"},
                                         {ProbeKind::FarAway, "far away"},
                                         {ProbeKind::OnThePoints, "on the points"},
                                         {ProbeKind::NotFinite, "not finite"}};

// count probes of the kind for a field through centres: at random in the cube from -reach to reach; at random
// sign and magnitude up to 1e30 on every axis; the centres over and over (random ones when there are none);
// or random ones among which coordinates are NaN or infinite, so that those share blocks with finite points.
inline std::vector<Vector3D> probePoints(ProbeKind kind, const QVector<Vector3D>& centers, float reach,
                                         std::size_t count, std::mt19937& random)
{
    std::uniform_real_distribution<float> around(-reach, reach), exponent(0.0f, 30.0f);
    std::bernoulli_distribution negative(0.5);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<Vector3D> points;
    for (std::size_t i = 0; i < count; ++i) {
        Vector3D p(around(random), around(random), around(random));
        if (kind == ProbeKind::FarAway)
            for (int a = 0; a < 3; ++a)
                p[a] = (negative(random) ? -1.0f : 1.0f) * std::pow(10.0f, exponent(random));
        if (kind == ProbeKind::OnThePoints && !centers.isEmpty())
            p = centers[qsizetype(i % std::size_t(centers.size()))];
        if (kind == ProbeKind::NotFinite) {
            p[0] = i % 5 == 0 ? nan : p[0];
            p[1] = i % 7 == 0 ? inf : p[1];
            p[2] = i % 11 == 0 ? -inf : p[2];
        }
        points.push_back(p);
    }
    return points;
}

// Checks that field.valuesAt, called on consecutive blocks of points, gives field.getValue at every point to
// the last bit, or NaN where getValue is NaN. Each block size puts a point among other neighbours: single
// points, short remainders, whole and split inner blocks, the colouring block and one more.
template <typename Field>
void expectValuesAtIsGetValue(const Field& field, const std::vector<Vector3D>& points)
{
    std::vector<double> expected;
    for (const Vector3D& p : points)
        expected.push_back(field.getValue(p));
    for (const std::size_t size : {1, 3, 7, 64, 2048, 2049}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << size);
        std::vector<double> values(points.size());
        for (std::size_t begin = 0; begin < points.size(); begin += size)
            field.valuesAt(points.data() + begin, std::min(size, points.size() - begin),
                           values.data() + begin);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (std::isnan(expected[i]))
                EXPECT_TRUE(std::isnan(values[i])) << "point " << i;
            else
                EXPECT_EQ(values[i], expected[i]) << "point " << i;
        }
    }
}

// Colouring tests of the point primitives, with a texture whose colour varies from point to point, so that
// a colour painted for the wrong point shows.
class PointFieldColors : public FixedNoiseTables
{
protected:
    // Checks that node.colorsAt, called on consecutive blocks of points of several sizes with every third
    // entry claimed already, leaves those entries alone and gives colorAt at the others; and that the
    // others hold both painted and unpainted points, so that the check means something.
    static void expectColorsAtIsColorAt(const VomexNode& node, const std::vector<Vector3D>& points)
    {
        constexpr QRgb claimed = 0xFF123456u;
        for (const std::size_t size : {1, 7, 300, 2049}) {
            SCOPED_TRACE(testing::Message() << "blocks of " << size);
            std::vector<QRgb> colors(points.size(), VomexNode::noColor);
            for (std::size_t i = 0; i < points.size(); i += 3)
                colors[i] = claimed;
            for (std::size_t begin = 0; begin < points.size(); begin += size)
                node.colorsAt(points.data() + begin, std::min(size, points.size() - begin),
                              colors.data() + begin);
            std::size_t painted = 0, left = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const QRgb expected = i % 3 == 0 ? claimed : node.colorAt(points[i]);
                EXPECT_EQ(colors[i], expected) << "point " << i;
                painted += i % 3 != 0 && expected != VomexNode::noColor;
                left += expected == VomexNode::noColor;
            }
            EXPECT_GT(painted, 0u);
            EXPECT_GT(left, 0u);
        }
    }

    PerlinNoiseColorTexture marble{
        "marble", ColorAttribute(30, 30, 40),     ColorAttribute(240, 235, 220), 0.0, 4.0, 8.0, 0.0,
        2.0,      PerlinNoiseColorTexture::Marble};
};
