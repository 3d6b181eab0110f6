#include "LinearSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Case
{
    const char* name;
    int m, n;
    std::vector<double> a, b, x;
};

TEST(LinearSolver, SolvesSmallSystemsExactly)
{
    const Case cases[] = {
        {"1 x 1", 1, 1, {5}, {10}, {2}},
        {"identity", 2, 2, {1, 0, 0, 1}, {3, -4}, {3, -4}},
        {"diagonal with negative entries", 3, 3, {-2, 0, 0, 0, 3, 0, 0, 0, -4}, {2, 3, 4}, {-1, 1, -1}},
        {"full 3 x 3", 3, 3, {2, 1, 1, 1, 3, 2, 1, 0, 0}, {4, 5, 6}, {6, 15, -23}},
        // A zero row and a zero column: the zero singular value contributes nothing, so the free unknown is 0
        // and the equation 0 = 5 is left unsatisfied, the least-squares answer of smallest norm.
        {"exactly singular", 3, 3, {2, 0, 0, 0, 0, 0, 0, 0, 3}, {4, 5, 6}, {2, 0, 2}},
        // More rows than columns: the least-squares line y = 1 + x through (0, 1), (1, 2), (2, 3.3).
        {"overdetermined", 3, 2, {1, 0, 1, 1, 1, 2}, {1, 2, 3.3}, {0.95, 1.15}},
        // Fewer rows than columns: the solution of smallest norm.
        {"underdetermined", 1, 2, {1, 1}, {2}, {1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> x(c.n, 99.0);
        ASSERT_TRUE(solveLinearSystem(c.m, c.n, c.a.data(), c.b.data(), x.data())) << c.name;
        for (int j = 0; j < c.n; ++j) {
            EXPECT_TRUE(std::isfinite(x[j])) << c.name;
            EXPECT_NEAR(x[j], c.x[j], 1e-11) << c.name << " x" << j;
        }
    }
}

TEST(LinearSolver, LargeSystemHasASmallResidual)
{
    // A random system of order 120 with a dominant diagonal, well conditioned.
    const int n = 120;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    std::vector<double> a(n * n), b(n), x(n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k)
            a[i * n + k] = entry(random) + (i == k ? 10.0 : 0.0);
        b[i] = entry(random);
    }
    ASSERT_TRUE(solveLinearSystem(n, n, a.data(), b.data(), x.data()));
    double residual = 0.0, norm = 0.0;
    for (int i = 0; i < n; ++i) {
        double r = -b[i];
        for (int k = 0; k < n; ++k)
            r += a[i * n + k] * x[k];
        residual += r * r;
        norm += b[i] * b[i];
    }
    EXPECT_LT(std::sqrt(residual / norm), 1e-13);
}

TEST(LinearSolver, ReportsFailureAndWritesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN or infinity in A keeps every convergence test false, so the iterations run out; in b, or in a
    // 1 x 1 system, it makes the solution not finite.
    const Case cases[] = {
        {"NaN in A", 3, 3, {1, 2, 3, 4, nan, 6, 7, 8, 10}, {1, 2, 3}, {}},
        {"infinity in A", 2, 2, {1, inf, 0, 1}, {1, 2}, {}},
        {"NaN in b", 2, 2, {1, 0, 0, 1}, {nan, 2}, {}},
        {"NaN 1 x 1", 1, 1, {nan}, {1}, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> x(c.n, 42.0);
        EXPECT_FALSE(solveLinearSystem(c.m, c.n, c.a.data(), c.b.data(), x.data())) << c.name;
        EXPECT_EQ(x, std::vector<double>(c.n, 42.0)) << c.name;
    }
}

} // namespace
