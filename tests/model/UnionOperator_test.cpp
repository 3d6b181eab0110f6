#include "ModelFixtures.h"
#include "StringTools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A primitive whose field and claim are set by the test.
class FixedPrimitive final : public VomexPrimitive
{
public:
    FixedPrimitive(const QString& name_, double value_, VomexTexture* texture_)
        : VomexPrimitive(name_, texture_), value(value_)
    {
    }
    double getValue(const Vector3D&) const override { return value; }
    BoundingBox getBoundingBox() override { return {0, 0, 0, 0, 0, 0}; }
    void writeHyperFunDeclarations(QTextStream&) override {}
    void writeHyperFunBody(QTextStream&) override {}
    void save(QTextStream&) override {}
    void load(QTextStream&) override {}

    double value;
};

struct Join
{
    SimpleColorTexture leftTexture{"l", {1, 1, 1}};
    SimpleColorTexture rightTexture{"r", {2, 2, 2}};
    FixedPrimitive l{"L", 0, &leftTexture};
    FixedPrimitive r{"R", 0, &rightTexture};
    UnionOperator u;
    Join()
    {
        u.setLeft(&l);
        u.setRight(&r);
        l.setParent(&u);
        r.setParent(&u);
    }
    ~Join()
    {
        u.setLeft(nullptr);
        u.setRight(nullptr);
    }
};

TEST(UnionOperator, ValueIsTheRFunctionUnion)
{
    struct Case
    {
        double f1, f2, expected;
    };
    for (const Case& c :
         {Case{3, 4, 12}, Case{-3, -4, -2}, Case{2, -2, 2 * std::sqrt(2.0)}, Case{0, -5, 0}}) {
        Join j;
        j.l.value = c.f1;
        j.r.value = c.f2;
        EXPECT_NEAR(j.u.getValue({}), c.expected, 1e-12) << c.f1 << " " << c.f2;
    }
}

TEST(UnionOperator, LeftColourFirstThenRight)
{
    struct Case
    {
        double f1, f2;
        int expectedGrey; // 0: no attribute
    };
    for (const Case& c : {Case{-1, -1, 0}, Case{-1, 1, 2}, Case{1, -1, 1}, Case{1, 5, 1}}) {
        Join j;
        j.l.value = c.f1;
        j.r.value = c.f2;
        VomexAttribute* a = j.u.getAttribute({});
        const QRgb color = j.u.colorAt({});
        if (c.expectedGrey == 0) {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(color, VomexNode::noColor);
        } else {
            ASSERT_NE(a, nullptr);
            const QColor expected(c.expectedGrey, c.expectedGrey, c.expectedGrey);
            EXPECT_EQ(static_cast<ColorAttribute*>(a)->getColor(), expected);
            EXPECT_EQ(color, ColorAttribute(expected).getArgb());
        }
    }
}

TEST(UnionOperator, IsCompleteWithBothChildren)
{
    Join j;
    EXPECT_TRUE(j.u.isComplete());
    j.u.setRight(nullptr);
    EXPECT_FALSE(j.u.isComplete());
}

// A union missing a child is the child it has; without either it claims nothing. No call goes through a
// missing child.
TEST(UnionOperator, AMissingChildIsNeverCalled)
{
    Join j;
    j.l.value = 2.0;
    j.r.value = 1.0;
    const Vector3D p(0, 0, 0);
    const Vector3D points[2] = {p, p};
    j.u.setRight(nullptr);
    EXPECT_EQ(j.u.getValue(p), 2.0);
    EXPECT_EQ(j.u.colorAt(p), j.leftTexture.colorAt(p));
    EXPECT_NE(j.u.getAttribute(p), nullptr);
    j.u.setRight(&j.r);
    j.u.setLeft(nullptr);
    EXPECT_EQ(j.u.getValue(p), 1.0);
    EXPECT_EQ(j.u.colorAt(p), j.rightTexture.colorAt(p));
    j.u.setRight(nullptr);
    EXPECT_LT(j.u.getValue(p), 0.0);
    EXPECT_EQ(j.u.colorAt(p), VomexNode::noColor);
    EXPECT_EQ(j.u.getAttribute(p), nullptr);
    QRgb colors[2] = {VomexNode::noColor, VomexNode::noColor};
    j.u.colorsAt(points, 2, colors);
    EXPECT_EQ(colors[0], VomexNode::noColor);
    QString text;
    QTextStream stream(&text);
    j.u.writeHyperFunDeclarations(stream);
    j.u.writeHyperFunBody(stream);
}

TEST(UnionOperator, NamesCountUpAcrossTrees)
{
    UnionOperator a, b, c;
    const int first = a.getName().mid(5).toInt();
    EXPECT_TRUE(a.getName().startsWith("Union"));
    EXPECT_EQ(a.getName().size(), 9);
    EXPECT_EQ(b.getName(), StringTools::appendSequenceNumber("Union", first + 1, 4));
    EXPECT_EQ(c.getName(), StringTools::appendSequenceNumber("Union", first + 2, 4));
}

TEST(UnionOperator, RecordRoundTrip)
{
    UnionOperator u;
    u.setName("Join");
    EXPECT_EQ(recordText([&](QTextStream& s) { u.save(s); }), "operator union Join");
    QString fields = "Other";
    QTextStream in(&fields);
    u.load(in);
    EXPECT_EQ(u.getName(), "Other");
}

TEST(UnionOperator, HyperFunOrdersRightSubtreeFirst)
{
    SimpleColorTexture red("red", {255, 0, 0});
    auto* ball = new SpherePrimitive("Ball", {1, 2, 3}, 0.5f, &red);
    auto* box = new BlockPrimitive("Box", {0, 0, 0}, 2, 2, 2, &red);
    ColorVomexTree tree;
    tree.insertPrimitive(box, nullptr);
    tree.insertPrimitive(ball, new UnionOperator);
    VomexNode* join = tree.getRoot();
    join->setName("Join");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { join->writeHyperFunDeclarations(s); }),
              "array center_Box[3];\narray color_Box[3];\n\n"
              "array color_Join[3];\n\n"
              "array center_Ball[3];\narray color_Ball[3];\n\n");
    const QString body = hyperFunText([&](QTextStream& s) { join->writeHyperFunBody(s); });
    EXPECT_TRUE(body.startsWith("center_Box"));
    EXPECT_TRUE(body.endsWith("Join = hfA_Union(Ball, Box, s, color_Ball, color_Box, 1);\n"))
        << body.toStdString();
    const QString model = hyperFunText([&](QTextStream& s) { join->writeHyperFunModel(s); });
    EXPECT_TRUE(model.startsWith("my_model(x[3], a[1], s[3])\n{\narray center_Box[3];"));
    EXPECT_TRUE(model.endsWith("color_Box, 1);\n\n}\n"));
}

} // namespace
