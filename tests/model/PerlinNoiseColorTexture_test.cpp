#include "ModelFixtures.h"
#include "NoiseFixtures.h"
#include "PerlinNoiseColorTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Noise = PerlinNoiseColorTexture;

// A texture of black and white over the bounds 0 and 2 with the given pattern parameters.
Noise blackWhite(int pattern, double phase, double frequency, double amplitude)
{
    return Noise("t", {0, 0, 0}, {255, 255, 255}, phase, frequency, amplitude, 0.0, 2.0, pattern);
}

QColor colorOf(Noise& t, const Vector3D& p)
{
    return static_cast<ColorAttribute*>(t.getAttribute(p))->getColor();
}

using NoiseFunction = FixedNoiseTables;

TEST_F(NoiseFunction, ZeroAtLatticePointsAndContinuousAcrossThem)
{
    const Vector3D lattice[] = {{0, 0, 0}, {1, 2, 3}, {-1, -5, 7}, {255, 256, 257}, {-300, 12, -4095}};
    const float eps = 1e-3f;
    for (const Vector3D& q : lattice) {
        SCOPED_TRACE(testing::Message() << q.x() << " " << q.y() << " " << q.z());
        EXPECT_EQ(Noise::noise(q.x(), q.y(), q.z()), 0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            Vector3D below = q, above = q;
            below[axis] -= eps;
            above[axis] += eps;
            EXPECT_NEAR(Noise::noise(below.x(), below.y(), below.z()), 0.0f, 0.01f);
            EXPECT_NEAR(Noise::noise(above.x(), above.y(), above.z()), 0.0f, 0.01f);
        }
    }
    // Between lattice points the noise is neither zero nor wild, and small steps make small changes.
    float previous = Noise::noise(0.05f, 0.37f, 0.81f);
    bool nonZero = false;
    for (int i = 1; i <= 400; ++i) {
        const float x = 0.05f + i * 0.01f;
        const float n = Noise::noise(x, 0.37f, 0.81f);
        EXPECT_LE(std::fabs(n), 1.5f);
        EXPECT_NEAR(n, previous, 0.05f) << x;
        nonZero = nonZero || n != 0.0f;
        previous = n;
    }
    EXPECT_TRUE(nonZero);
}

TEST_F(NoiseFunction, SeedFixesTheTablesAndAllTexturesShareThem)
{
    const float first = Noise::noise(0.3f, 1.7f, -2.2f);
    Noise::seedNoiseTables(seed + 1);
    EXPECT_NE(Noise::noise(0.3f, 1.7f, -2.2f), first);
    Noise::seedNoiseTables(seed);
    EXPECT_EQ(Noise::noise(0.3f, 1.7f, -2.2f), first);

    // Evaluating one texture never rebuilds the tables under another.
    Noise a = blackWhite(Noise::Marble, 0, 8, 8);
    Noise b = blackWhite(Noise::Wood, 0.5, 16, 3);
    const QRgb before = a.colorAt({0.4f, 0.2f, 0.9f});
    for (int i = 0; i < 100; ++i)
        b.colorAt({i * 0.1f, 0, 0});
    EXPECT_EQ(a.colorAt({0.4f, 0.2f, 0.9f}), before);
    EXPECT_EQ(Noise::noise(0.3f, 1.7f, -2.2f), first);
}

TEST_F(NoiseFunction, NonFiniteCoordinatesAreHarmless)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(Noise::noise(nan, 0, 0)));
    Noise::noise(inf, -inf, 3e30f);
    Noise t = blackWhite(Noise::Marble, 0, 4, 8);
    EXPECT_EQ(t.colorAt({nan, nan, nan}) >> 24, 0xFFu);
}

TEST_F(NoiseFunction, TurbulenceSumsOctavesFromTheFrequencyDown)
{
    const Vector3D p(0.31f, -0.72f, 1.13f);
    const auto n = [&](float f) { return std::fabs(Noise::noise(p.x() * f, p.y() * f, p.z() * f)) / f; };
    EXPECT_EQ(blackWhite(0, 0, 1.0, 1).turbulence(p), 0.0f);
    EXPECT_EQ(blackWhite(0, 0, 0.3, 1).turbulence(p), 0.0f);
    EXPECT_FLOAT_EQ(blackWhite(0, 0, 1.5, 1).turbulence(p), n(1.5f));
    EXPECT_FLOAT_EQ(blackWhite(0, 0, 8.0, 1).turbulence(p), n(8) + n(4) + n(2));
    EXPECT_GT(blackWhite(0, 0, 8.0, 1).turbulence(p), 0.0f);
    // The octaves end for any frequency: the largest float takes 128 of them (the call returns), infinity
    // none.
    blackWhite(0, 0, 3.4e38, 1).turbulence(p);
    EXPECT_EQ(blackWhite(0, 0, std::numeric_limits<double>::infinity(), 1).turbulence(p), 0.0f);
}

// With a frequency of 1 the turbulence is 0 and t is the phase, so each pattern's value has a closed form.
// Amplitude 5 gives w = 0.5 + 0.5 v, which the mix of black and (200, 200, 200) turns into 200 - 100 w.
TEST_F(NoiseFunction, EachPatternFormula)
{
    struct Case
    {
        const char* name;
        int pattern;
        double v;
    };
    const Vector3D p(0.2f, 1.0f, -0.4f);
    const double t = 0.25;
    const Case cases[] = {
        {"marble", Noise::Marble, std::cos(1.0 + t)},
        {"wood", Noise::Wood, 14 * t - std::floor(14 * t)},
        {"cloud", Noise::Cloud, 2 * t - 0.55},
        {"vscratch", Noise::VScratch, std::cos(0.2 + t)},
        {"hscratch", Noise::HScratch, std::cos(-0.4 + t)},
        {"fallback 7", 7, std::sin((7 * 0.2 + 9 * t) * 3.1415927)},
        {"fallback -1", -1, std::sin((7 * 0.2 + 9 * t) * 3.1415927)},
    };
    for (const Case& c : cases) {
        Noise texture("t", {0, 0, 0}, {200, 200, 200}, t, 1.0, 5.0, 0.0, 2.0, c.pattern);
        const double w = 0.5 + 0.5 * c.v;
        const QColor color = colorOf(texture, p);
        EXPECT_NEAR(color.red(), 200 - 100 * w, 1.0) << c.name;
        EXPECT_EQ(color.green(), color.red()) << c.name;
        EXPECT_EQ(color.blue(), color.red()) << c.name;
    }
}

TEST_F(NoiseFunction, BoundsAndMix)
{
    struct Case
    {
        const char* name;
        int pattern;
        double phase, amplitude, bound1, bound2;
        QColor expected;
    };
    // Amplitude 10 gives w = v; wood with phase 0 has v = 0, with phase 0.25 v = 0.5. Amplitude 0 gives w
    // = 1.
    const Case cases[] = {
        {"w = 0 on bound1 mixes to color2", Noise::Wood, 0, 10, 0, 2, {200, 100, 0}},
        {"w = 0 just under bound1 is color1", Noise::Wood, 0, 10, 0.001, 2, {10, 20, 40}},
        {"w = 0.5 weighs color2 by 1.5", Noise::Wood, 0.25, 10, 0, 2, {152, 80, 10}},
        {"w = 1 over bound2 is color2", Noise::Wood, 0, 0, 0, 0.5, {200, 100, 0}},
        {"w = 1 under bound1 is color1", Noise::Wood, 0, 0, 1.5, 2, {10, 20, 40}},
        {"w = 1 on both bounds mixes", Noise::Cloud, 0, 0, 1, 1, {105, 60, 20}},
        {"cloud of phase 0 gives v = -0.55 under -0.5", Noise::Cloud, 0, 10, -0.5, 2, {10, 20, 40}},
        {"cloud of phase 0 gives v = -0.55 over -0.6", Noise::Cloud, 0, 10, -0.6, 2, {252, 122, 0}},
    };
    for (const Case& c : cases) {
        Noise texture("t", {10, 20, 40}, {200, 100, 0}, c.phase, 1.0, c.amplitude, c.bound1, c.bound2,
                      c.pattern);
        EXPECT_EQ(colorOf(texture, {0.3f, 0.6f, 0.9f}), c.expected) << c.name;
    }

    // Amplitude 0 puts every point at w = 1: black and white mix to 127 everywhere.
    Noise grey = blackWhite(Noise::Marble, 0.7, 8, 0);
    for (const Vector3D& p : {Vector3D(0, 0, 0), Vector3D(3, -1, 2), Vector3D(0.1f, 0.2f, 0.3f)})
        EXPECT_EQ(colorOf(grey, p), QColor(127, 127, 127));
}

TEST_F(NoiseFunction, BoundsOutsideTheMixRangeKeepComponentsInRange)
{
    // w = -0.55 and w = 2.45 lie between these bounds; the weighted sums leave 0..510 and are held there, so
    // no component turns negative or spills into its neighbour.
    Noise low("t", {255, 255, 255}, {0, 0, 0}, 0, 1, 10, -5, 5, Noise::Cloud);
    EXPECT_EQ(low.colorAt({}), 0xFF000000u);
    Noise high("t", {0, 0, 0}, {255, 255, 255}, 1.5, 1, 10, -5, 5, Noise::Cloud);
    EXPECT_EQ(high.colorAt({}), 0xFF000000u);
    Noise spill("t", {255, 255, 255}, {0, 0, 0}, 1.5, 1, 10, -5, 5, Noise::Cloud);
    EXPECT_EQ(spill.colorAt({}), 0xFFFFFFFFu);
}

TEST_F(NoiseFunction, ColorAtEqualsTheAttributeColour)
{
    for (int pattern : {0, 1, 2, 3, 4, 9}) {
        Noise t("t", {250, 10, 30}, {5, 128, 255}, 0.3, 8, 6, 0.2, 1.8, pattern);
        for (int i = 0; i < 200; ++i) {
            const Vector3D p(std::sin(i * 0.7f) * 3, std::cos(i * 1.3f) * 2, i * 0.05f - 4);
            const QRgb expected = colorOf(t, p).rgba();
            EXPECT_EQ(t.colorAt(p), expected) << pattern << " " << i;
        }
    }
}

TEST(PerlinNoiseColorTexture, RecordRoundTrip)
{
    Noise t("N&Bnoise", {0, 0, 0}, {255, 255, 255}, 0, 2, 8, 0, 2, 0);
    EXPECT_EQ(recordText([&](QTextStream& s) { t.save(s); }),
              "PerlinNoiseColorTexture N&Bnoise 0 0 0 255 255 255 0 2 8 0 2 0");

    QString words = "wood7 10 20 30 40 50 60 0.25 4 3.5 0.1 1.9 7";
    QTextStream in(&words);
    Noise loaded("PerlinNoise", {0, 0, 0}, {255, 255, 255}, 0, 2, 8, 0, 2, 0);
    loaded.load(in);
    EXPECT_EQ(loaded.getName(), "wood7");
    EXPECT_EQ(loaded.getColor1(), QColor(10, 20, 30));
    EXPECT_EQ(loaded.getColor2(), QColor(40, 50, 60));
    EXPECT_EQ(loaded.getPhase(), 0.25f);
    EXPECT_EQ(loaded.getFrequency(), 4.0f);
    EXPECT_EQ(loaded.getAmplitude(), 3.5f);
    EXPECT_EQ(loaded.getBound1(), 0.1f);
    EXPECT_EQ(loaded.getBound2(), 1.9f);
    EXPECT_EQ(loaded.getPattern(), 7);
    EXPECT_EQ(recordText([&](QTextStream& s) { loaded.save(s); }),
              "PerlinNoiseColorTexture wood7 10 20 30 40 50 60 0.25 4 3.5 0.1 1.9 7");
}

TEST(PerlinNoiseColorTexture, HyperFunExpressionInGeneralNotation)
{
    Noise t("N&Bnoise", {0, 0, 0}, {255, 255, 255}, 0, 2, 8, 0, 2, 0);
    const QString e = "hfA_NoiseP(x,2,0,8,2,0)";
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { t.writeHyperFunBody(s); }),
              "[" + e + ", \n" + e + ", \n" + e + "]");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) {
                  t.writeHyperFunModel(s);
                  t.writeHyperFunDeclarations(s);
              }),
              "");

    Noise odd("odd", {0, 0, 0}, {255, 255, 255}, -0.55, 1234567, 0.00001, 0.1234567, 1.5, 3);
    const QString text = hyperFunText([&](QTextStream& s) { odd.writeHyperFunBody(s); });
    EXPECT_TRUE(text.startsWith("[hfA_NoiseP(x,1.5,0.123457,1e-05,1.23457e+06,-0.55), \n"))
        << qPrintable(text);
}

} // namespace
