/*
 * Checks that a one-colour texture gives the same attribute at different positions and pins the
 * exact text of its record and HyperFun output. Saving puts the class word first, but loading
 * starts at the name, so a reader must consume that word beforehand. The last test covers the
 * default texture, one shared object that repeated calls return.
 */
#include "ModelFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(SimpleColorTexture, SameAttributeEverywhere)
{
    SimpleColorTexture t("red", {255, 0, 0});
    VomexAttribute* a = t.getAttribute({0, 0, 0});
    EXPECT_EQ(t.getAttribute({100, -3, 7}), a);
    EXPECT_EQ(static_cast<ColorAttribute*>(a)->getColor(), QColor(255, 0, 0));
    // Packed as 0xAARRGGBB with full alpha, so 255, 0, 0 becomes 0xFFFF0000.
    EXPECT_EQ(t.colorAt({4, 5, 6}), 0xFFFF0000u);
}

TEST(SimpleColorTexture, RecordRoundTrip)
{
    SimpleColorTexture red("red", {255, 0, 0});
    EXPECT_EQ(recordText([&](QTextStream& s) { red.save(s); }), "SimpleColorTexture red 255 0 0");

    QString words = "blue 0 0 255";
    QTextStream in(&words);
    // Starts with a different name and colour, so the checks pass only if load replaces both.
    SimpleColorTexture t("default", {0, 0, 0});
    t.load(in);
    EXPECT_EQ(t.getName(), "blue");
    EXPECT_EQ(t.getColor(), QColor(0, 0, 255));
}

TEST(SimpleColorTexture, HyperFunExpressionOnly)
{
    SimpleColorTexture red("red", {255, 0, 0});
    SimpleColorTexture black("black", {0, 0, 0});
    // Channels are scaled from 0..255 to 0..1, so 255 is written as 1.000000.
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { red.writeHyperFunBody(s); }),
              "[1.000000, 0.000000, 0.000000]");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { black.writeHyperFunBody(s); }),
              "[0.000000, 0.000000, 0.000000]");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) {
                  red.writeHyperFunModel(s);
                  red.writeHyperFunDeclarations(s);
              }),
              "");
}

TEST(DefaultTexture, IsOneBlackTextureNamedDefault)
{
    SimpleColorTexture* t = defaultTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(defaultTexture(), t);
    EXPECT_EQ(t->getName(), "default");
    EXPECT_EQ(t->getColor(), QColor(0, 0, 0));
}

} // namespace
