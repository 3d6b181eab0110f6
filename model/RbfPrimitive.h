#pragma once

#include "PointFieldPrimitive.h"
#include "Vector3D.h"

#include <QVector>

#include <memory>
#include <vector>

// An implicit surface through given points: a radial basis function interpolant with the kernel |r|³ and a
// linear polynomial, 0 at the points and -1 at the eight corners of a box around them, so that inside (zero
// or more) lies within the surface through the points. The coefficients are solved once, when the primitive
// is made or loaded. The primitive owns its point list.
class RbfPrimitive final : public PointFieldPrimitive
{
public:
    // Takes ownership of points, which holds the user's points only (a null list is taken as an empty one),
    // and fits at once.
    RbfPrimitive(const QString& name, QVector<Vector3D>* points, VomexTexture* texture);
    ~RbfPrimitive() override;

    // The interpolant at p; -1 everywhere when there is no fit (no points, or a system that could not be
    // solved).
    double getValue(const Vector3D& p) const override;
    // The box of the last fit: the points' box widened by 30 on every side and grown by 1.2 about its centre;
    // six zeros when there are no points.
    BoundingBox getBoundingBox() override;
    void writeHyperFunDeclarations(QTextStream& stream) override;
    void writeHyperFunBody(QTextStream& stream) override;
    QStringList hyperFunVariables() const override;
    // The user's points only; the corners and coefficients are made anew by load.
    void save(QTextStream& stream) override;
    // Replaces the points by those of the record and fits again. A negative count or one above
    // maxUserPoints, a point that is not a finite number, or a record that ends or holds a word that is not a
    // number before its last point, leaves the primitive without points and with a problem; such a record is
    // not fitted.
    void load(QTextStream& stream) override;
    // Set when there are no points, the last load failed, or the system of the last fit could not be solved.
    QString problem() const override;

    // The most points a record may give: a fit costs memory by the square and time by the cube of the count,
    // and the tool never makes more.
    static constexpr int maxUserPoints = 200;

    // After a fit: the user's points followed by the eight box corners.
    const QVector<Vector3D>& getPoints() const { return *points; }
    // The number of the user's points at the front of getPoints.
    qsizetype getUserPointCount() const { return userPointCount; }
    // One weight per point, then the constant and the factors of x, y and z; empty without a fit.
    const std::vector<double>& getCoefficients() const { return coefficients; }

    // The system that a fit solves for points (the user's userPointCount points, then the eight corners):
    // the matrix of the given order, row after row, and its right-hand side. Public for the solver's
    // benchmark.
    struct FitSystem
    {
        int order = 0;
        std::vector<double> matrix;
        std::vector<double> rhs;
    };
    static FitSystem fitSystem(const QVector<Vector3D>& points, qsizetype userPointCount);

private:
    enum class State
    {
        Fitted,
        NoPoints,
        Unreadable,
        TooManyPoints,
        NotFinite,
        Unsolvable
    };

    // Adds the corners of the box around the user's points and solves for the coefficients.
    void fit();
    // Reads the fields of load into this primitive: Fitted when they can be fitted, otherwise what is wrong.
    State readRecord(QTextStream& stream);
    void blockValues(const PointBlock& block, double* values) const override;

    std::unique_ptr<QVector<Vector3D>> points;
    qsizetype userPointCount = 0;
    std::vector<double> coefficients;
    BoundingBox boundingBox;
    // The coordinates of all points as contiguous doubles, for getValue.
    std::vector<double> xs, ys, zs;
    State state = State::NoPoints;
};
