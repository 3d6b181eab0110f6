#include "Vector2D.h"
#include "Vector3D.h"

#include <gtest/gtest.h>

namespace {

TEST(Vector3D, Arithmetic)
{
    const Vector3D a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, Vector3D(5, -3, 9));
    EXPECT_EQ(a - b, Vector3D(-3, 7, -3));
    EXPECT_EQ(a * b, Vector3D(4, -10, 18));
    EXPECT_EQ(a * 2.0f, Vector3D(2, 4, 6));
    EXPECT_EQ(b / 2.0f, Vector3D(2, -2.5f, 3));
    Vector3D c = a;
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
    EXPECT_FLOAT_EQ(a.dotProduct(b), 12.0f);
    EXPECT_FLOAT_EQ(Vector3D(0, 0, 0).distance(Vector3D(2, 3, 6)), 7.0f);
}

TEST(Vector2D, Arithmetic)
{
    const Vector2D a(1, 2), b(3, -4);
    EXPECT_EQ(a + b, Vector2D(4, -2));
    EXPECT_EQ(a - b, Vector2D(-2, 6));
    EXPECT_EQ(a * b, Vector2D(3, -8));
    EXPECT_EQ(b * 0.5f, Vector2D(1.5f, -2));
    EXPECT_EQ(b / 2.0f, Vector2D(1.5f, -2));
    EXPECT_FLOAT_EQ(a.dotProduct(b), -5.0f);
    EXPECT_FLOAT_EQ(Vector2D(0, 0).distance(b), 5.0f);
}

} // namespace
