#pragma once

#include "PointFieldPrimitive.h"
#include "Vector3D.h"

#include <QVector>

#include <vector>

// A convolution surface around a set of points: the sum over the points of the Cauchy kernel
// 1 / (1 + S² d²)², minus the threshold T. Close points merge into one blob, distant ones stay apart. The
// primitive owns its point list.
class ConvPointPrimitive final : public PointFieldPrimitive
{
public:
    // Takes ownership of points; a null list is taken as an empty one.
    ConvPointPrimitive(const QString& name, double sFactor, QVector<Vector3D>* points, VomexTexture* texture,
                       double threshold);
    ~ConvPointPrimitive() override;

    // The kernel sum at p minus T; -T everywhere when there are no points.
    double getValue(const Vector3D& p) const override;
    // The points' box widened by 30 on every side, then grown by 2 about its centre; six zeros without
    // points.
    BoundingBox getBoundingBox() override;
    // The points' box widened by the distance beyond which even all the kernels together stay below the
    // threshold; none for a threshold that is not positive or an S of zero, whose field may be zero or more
    // anywhere.
    std::optional<ClaimBox> claimBox() const override;
    void writeHyperFunDeclarations(QTextStream& stream) override;
    void writeHyperFunBody(QTextStream& stream) override;
    QStringList hyperFunVariables() const override;
    void save(QTextStream& stream) override;
    // Replaces the points by those of the record. A negative count, or a record that ends or holds a word
    // that is not a number before its last point, leaves the primitive without points and with a problem.
    void load(QTextStream& stream) override;
    // Set when there are no points, the last load failed, or S, the threshold or a point is not a finite
    // number.
    QString problem() const override;

    double getSFactor() const { return sFactor; }
    double getThreshold() const { return threshold; }
    const QVector<Vector3D>& getPoints() const { return *points; }

private:
    // Reads the fields of load into this primitive; false at the first field that cannot be read.
    bool readRecord(QTextStream& stream);
    void blockValues(const PointBlock& block, double* values) const override;
    // Refreshes the coordinates that getValue reads, kept as contiguous doubles.
    void pointsChanged();

    double sFactor;
    double sSquared;
    double threshold;
    QVector<Vector3D>* points;
    std::vector<double> xs, ys, zs;
    bool loadFailed = false;
};
