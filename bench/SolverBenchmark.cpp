// Solving the system of an RBF through 200 clicked points (order 212) with our SVD solver, beside LAPACK's
// dgesvd on the same matrix followed by the same back-substitution. The counter ratio is our time over
// LAPACK's; residual and lapack_residual are the relative residuals |Ax - b| / |b| of the two solutions.
#include "LinearSolver.h"
#include "Object.h"
#include "RbfPrimitive.h"
#include "SampleObject.h"
#include "SideBySide.h"
#include "SimpleColorTexture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                        const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
                        double* work, const int* lwork, int* info, std::size_t jobuLength,
                        std::size_t jobvtLength);

namespace {

constexpr unsigned clickCount = 200;

// The system an RBF fit solves for 200 points spread over the sample object.
RbfPrimitive::FitSystem clickedSystem()
{
    std::unique_ptr<Object> object(SampleObject::createSphere("clicks", clickCount));
    auto* points = new QVector<Vector3D>;
    SurfelCollection* c = object->getSurfelCollection();
    for (SurfelInterface* s = c->getFirstSurfel(); s; s = c->getNextSurfel())
        points->append(s->getPosition());
    RbfPrimitive rbf("Rbf", points, defaultTexture());
    return RbfPrimitive::fitSystem(rbf.getPoints(), rbf.getUserPointCount());
}

// x = V diag(1/s) U^T b through dgesvd, skipping singular values that are exactly 0 as our solver does.
bool lapackSolve(int n, const std::vector<double>& rowMajor, const std::vector<double>& b,
                 std::vector<double>& x)
{
    const std::size_t size = std::size_t(n) * n;
    std::vector<double> a(size), s(n), u(size), vt(size), t(n, 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            a[std::size_t(c) * n + r] = rowMajor[std::size_t(r) * n + c];
    int info = 0, query = -1;
    double optimal = 0;
    dgesvd_("S", "S", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &optimal, &query, &info, 1,
            1);
    const int lwork = int(optimal);
    std::vector<double> work(std::size_t(std::max(1, lwork)));
    dgesvd_("S", "S", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, &info,
            1, 1);
    if (info != 0)
        return false;
    for (int j = 0; j < n; ++j) {
        if (s[j] == 0.0)
            continue;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += u[std::size_t(j) * n + i] * b[i];
        t[j] = sum / s[j];
    }
    x.assign(n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            x[i] += vt[std::size_t(i) * n + j] * t[j];
    return true;
}

double relativeResidual(int n, const std::vector<double>& a, const std::vector<double>& b,
                        const std::vector<double>& x)
{
    double residual = 0.0, norm = 0.0;
    for (int i = 0; i < n; ++i) {
        double r = -b[i];
        for (int k = 0; k < n; ++k)
            r += a[std::size_t(i) * n + k] * x[k];
        residual += r * r;
        norm += b[i] * b[i];
    }
    return std::sqrt(residual / norm);
}

void BM_SolverVsLapack(benchmark::State& state)
{
    const RbfPrimitive::FitSystem system = clickedSystem();
    const int n = system.order;
    std::vector<double> ours(n), theirs(n);
    if (!solveLinearSystem(n, n, system.matrix.data(), system.rhs.data(), ours.data()) ||
        !lapackSolve(n, system.matrix, system.rhs, theirs)) {
        state.SkipWithError("a solver failed on the RBF system");
        return;
    }

    const SideBySideTimes times = timeSideBySide(
        state,
        [&] {
            solveLinearSystem(n, n, system.matrix.data(), system.rhs.data(), ours.data());
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            lapackSolve(n, system.matrix, system.rhs, theirs);
            benchmark::DoNotOptimize(theirs.data());
        });
    state.counters["order"] = n;
    state.counters["residual"] = relativeResidual(n, system.matrix, system.rhs, ours);
    state.counters["lapack_residual"] = relativeResidual(n, system.matrix, system.rhs, theirs);
    state.counters["lapack_ms"] = times.reference / double(state.iterations()) * 1e3;
}

} // namespace

BENCHMARK(BM_SolverVsLapack)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
