#include "PointList.h"

#include <QTextStream>

#include <algorithm>

bool readPoints(QTextStream& stream, QVector<Vector3D>& points, qint64 maxCount, bool* tooMany)
{
    qint64 count = -1;
    stream >> count;
    if (tooMany)
        *tooMany = stream.status() == QTextStream::Ok && count > maxCount;
    if (stream.status() != QTextStream::Ok || count < 0 || count > maxCount)
        return false;
    for (qint64 i = 0; i < count; ++i) {
        float x = 0, y = 0, z = 0;
        stream >> x >> y >> z;
        if (stream.status() != QTextStream::Ok)
            return false;
        points.append({x, y, z});
    }
    return true;
}

void writePoints(QTextStream& stream, const QVector<Vector3D>& points, qsizetype count)
{
    stream << count << " ";
    for (qsizetype i = 0; i < count; ++i)
        stream << points[i].x() << " " << points[i].y() << " " << points[i].z() << " ";
}

BoundingBox pointBounds(const QVector<Vector3D>& points, qsizetype count, double margin)
{
    if (count == 0)
        return BoundingBox(6, 0.0);
    Vector3D lo = points[0], hi = points[0];
    for (qsizetype i = 1; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], points[i][k]);
            hi[k] = std::max(hi[k], points[i][k]);
        }
    }
    return {lo.x() - margin, lo.y() - margin, lo.z() - margin,
            hi.x() + margin, hi.y() + margin, hi.z() + margin};
}

QString pointListProblem(const QString& name, bool readFailed)
{
    return name + (readFailed ? QStringLiteral(": the point list could not be read")
                              : QStringLiteral(": no points"));
}

void writeHyperFunPoints(QTextStream& stream, const QString& name, const QVector<Vector3D>& points)
{
    stream << "vect_" << name << " = [";
    for (qsizetype i = 0; i < points.size(); ++i) {
        const Vector3D& p = points[i];
        stream << p.x() << ", " << p.y() << ", " << p.z();
        stream << (i + 1 < points.size() ? ", \n" : "");
    }
    stream << "];\n";
}
