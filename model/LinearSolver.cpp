#include "LinearSolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// sqrt(a² + b²) without overflow or underflow on the way.
double hypotenuse(double a, double b)
{
    const double p = std::fabs(a), q = std::fabs(b);
    if (p > q)
        return p * std::sqrt(1.0 + (q / p) * (q / p));
    if (q == 0.0)
        return 0.0;
    return q * std::sqrt(1.0 + (p / q) * (p / q));
}

// |a| with the sign of b, +|a| when b is 0.
double withSignOf(double a, double b)
{
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// A matrix kept column by column: the decomposition mostly walks down columns (the Householder vectors of
// the column steps, the plane rotations of the QR sweeps, the back-substitution), so these are contiguous.
// The few passes that walk along rows are arranged below to sweep whole columns too, without changing any
// sum's order.
class ColumnMatrix
{
public:
    ColumnMatrix(int rows_, int columns) : rows(rows_), data(std::size_t(rows_) * std::size_t(columns), 0.0)
    {
    }

    double& operator()(int r, int c) { return data[std::size_t(c) * rows + r]; }
    double* column(int c) { return data.data() + std::size_t(c) * rows; }

private:
    int rows;
    std::vector<double> data;
};

// Applies the rotation (cs, sn) to the pairs (p[r], q[r]): p becomes p cs + q sn, q becomes q cs - p sn.
void rotate(double* p, double* q, int count, double cs, double sn)
{
    for (int r = 0; r < count; ++r) {
        const double y = p[r], z = q[r];
        p[r] = y * cs + z * sn;
        q[r] = z * cs - y * sn;
    }
}

// The larger of the two, or NaN when either is NaN, so that a NaN in the matrix makes every zero test fail
// and the iteration report failure instead of looking converged.
double largerOrNaN(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::nan("");
    return std::max(a, b);
}

// Decomposes the m x n matrix in u into u' diag(w) v^T in place (u becomes u'). False when a singular value
// does not converge.
bool decompose(int m, int n, ColumnMatrix& u, std::vector<double>& w, ColumnMatrix& v)
{
    std::vector<double> e(n, 0.0);
    std::vector<double> rowSums(m, 0.0);
    std::vector<double> rowCopy(n, 0.0);
    double g = 0.0, scale = 0.0, norm = 0.0;

    // Householder reduction to bidiagonal form.
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        e[i] = scale * g;
        g = scale = 0.0;
        double s = 0.0;
        if (i < m) {
            double* ci = u.column(i);
            for (int k = i; k < m; ++k)
                scale += std::fabs(ci[k]);
            if (scale != 0.0) {
                for (int k = i; k < m; ++k) {
                    ci[k] /= scale;
                    s += ci[k] * ci[k];
                }
                const double f = ci[i];
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                ci[i] = f - g;
                for (int j = l; j < n; ++j) {
                    double* cj = u.column(j);
                    double sum = 0.0;
                    for (int k = i; k < m; ++k)
                        sum += ci[k] * cj[k];
                    const double factor = sum / h;
                    for (int k = i; k < m; ++k)
                        cj[k] += factor * ci[k];
                }
                for (int k = i; k < m; ++k)
                    ci[k] *= scale;
            }
        }
        w[i] = scale * g;
        g = s = scale = 0.0;
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k)
                scale += std::fabs(u(i, k));
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    u(i, k) /= scale;
                    s += u(i, k) * u(i, k);
                }
                const double f = u(i, l);
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                u(i, l) = f - g;
                for (int k = l; k < n; ++k)
                    e[k] = u(i, k) / h;
                // Each row j below i takes sum_k u(j, k) u(i, k) times e along itself; the sums are gathered
                // column by column, each still over k in ascending order.
                std::fill(rowSums.begin() + l, rowSums.end(), 0.0);
                for (int k = l; k < n; ++k) {
                    const double uik = u(i, k);
                    const double* ck = u.column(k);
                    for (int j = l; j < m; ++j)
                        rowSums[j] += ck[j] * uik;
                }
                for (int k = l; k < n; ++k) {
                    const double ek = e[k];
                    double* ck = u.column(k);
                    for (int j = l; j < m; ++j)
                        ck[j] += rowSums[j] * ek;
                }
                for (int k = l; k < n; ++k)
                    u(i, k) *= scale;
            }
        }
        norm = largerOrNaN(norm, std::fabs(w[i]) + std::fabs(e[i]));
    }

    // Accumulation of the right-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        if (i < n - 1) {
            if (g != 0.0) {
                for (int k = l; k < n; ++k)
                    rowCopy[k] = u(i, k);
                double* vi = v.column(i);
                for (int j = l; j < n; ++j)
                    vi[j] = (rowCopy[j] / rowCopy[l]) / g;
                for (int j = l; j < n; ++j) {
                    double* vj = v.column(j);
                    double sum = 0.0;
                    for (int k = l; k < n; ++k)
                        sum += rowCopy[k] * vj[k];
                    for (int k = l; k < n; ++k)
                        vj[k] += sum * vi[k];
                }
            }
            for (int j = l; j < n; ++j)
                v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = e[i];
    }

    // Accumulation of the left-hand transformations.
    for (int i = std::min(m, n) - 1; i >= 0; --i) {
        const int l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j)
            u(i, j) = 0.0;
        double* ci = u.column(i);
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double* cj = u.column(j);
                double sum = 0.0;
                for (int k = l; k < m; ++k)
                    sum += ci[k] * cj[k];
                const double f = (sum / ci[i]) * g;
                for (int k = i; k < m; ++k)
                    cj[k] += f * ci[k];
            }
            for (int j = i; j < m; ++j)
                ci[j] *= g;
        } else {
            for (int j = i; j < m; ++j)
                ci[j] = 0.0;
        }
        ci[i] += 1.0;
    }

    // Diagonalisation of the bidiagonal form by implicitly shifted QR sweeps.
    for (int k = n - 1; k >= 0; --k) {
        for (int iteration = 1;; ++iteration) {
            bool cancel = true;
            int l = k;
            for (; l >= 0; --l) {
                // e[0] is 0, so the search ends at l = 0, also when a NaN spoils the comparison.
                if (l == 0 || std::fabs(e[l]) + norm == norm) {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[l - 1]) + norm == norm)
                    break;
            }
            if (cancel) {
                // w[l - 1] is negligible: chase e[l] out with rotations from the left.
                double cs = 0.0, sn = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = sn * e[i];
                    e[i] = cs * e[i];
                    if (std::fabs(f) + norm == norm)
                        break;
                    const double gi = w[i];
                    const double h = hypotenuse(f, gi);
                    w[i] = h;
                    cs = gi / h;
                    sn = -f / h;
                    rotate(u.column(l - 1), u.column(i), m, cs, sn);
                }
            }
            double z = w[k];
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    double* vk = v.column(k);
                    for (int j = 0; j < n; ++j)
                        vk[j] = -vk[j];
                }
                break;
            }
            if (iteration == 30)
                return false;

            // Shift from the bottom 2 x 2 minor.
            double x = w[l];
            double y = w[k - 1];
            g = e[k - 1];
            double h = e[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;

            // One QR sweep.
            double cs = 1.0, sn = 1.0;
            for (int j = l; j < k; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = sn * g;
                g = cs * g;
                z = hypotenuse(f, h);
                e[j] = z;
                cs = f / z;
                sn = h / z;
                f = x * cs + g * sn;
                g = g * cs - x * sn;
                h = y * sn;
                y *= cs;
                rotate(v.column(j), v.column(i), n, cs, sn);
                z = hypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    cs = f / z;
                    sn = h / z;
                }
                f = cs * g + sn * y;
                x = cs * y - sn * g;
                rotate(u.column(j), u.column(i), m, cs, sn);
            }
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
    return true;
}

} // namespace

bool solveLinearSystem(int m, int n, const double* a, const double* b, double* x)
{
    ColumnMatrix u(m, n);
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n; ++c)
            u(r, c) = a[std::size_t(r) * n + c];
    std::vector<double> w(n, 0.0);
    ColumnMatrix v(n, n);
    if (!decompose(m, n, u, w, v))
        return false;

    // t = diag(1/w) u^T b, skipping the singular values that are exactly 0; then x = v t.
    std::vector<double> t(n, 0.0);
    for (int j = 0; j < n; ++j) {
        if (w[j] == 0.0)
            continue;
        const double* cj = u.column(j);
        double sum = 0.0;
        for (int i = 0; i < m; ++i)
            sum += cj[i] * b[i];
        t[j] = sum / w[j];
    }
    std::vector<double> solution(n, 0.0);
    for (int k = 0; k < n; ++k) {
        const double* vk = v.column(k);
        for (int j = 0; j < n; ++j)
            solution[j] += vk[j] * t[k];
    }
    if (!std::all_of(solution.begin(), solution.end(), [](double s) { return std::isfinite(s); }))
        return false;
    std::copy(solution.begin(), solution.end(), x);
    return true;
}
