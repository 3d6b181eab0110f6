#pragma once

#include "BoundingBox.h"
#include "Vector3D.h"

#include <QString>
#include <QVector>

#include <climits>

class QTextStream;

// The point lists of the convolution and RBF primitives as their scene records and HyperFun texts hold them.

// Reads a count and then that many points, three reals x y z each, appending them to points one by one, so a
// count larger than the input allocates nothing for the points that are not there. False when the count is
// negative, above maxCount (tooMany, if given, is then set) or not a number, nothing more being read then,
// or when the input ends or gives a word that is not a number before the last point; points then holds the
// points read so far.
bool readPoints(QTextStream& stream, QVector<Vector3D>& points, qint64 maxCount = INT_MAX,
                bool* tooMany = nullptr);

// Writes count, a blank, and for each of the first count points x " " y " " z " ".
void writePoints(QTextStream& stream, const QVector<Vector3D>& points, qsizetype count);

// The smallest box holding the first count points, widened by margin on every side, as
// xmin, ymin, zmin, xmax, ymax, zmax; six zeros when count is 0.
BoundingBox pointBounds(const QVector<Vector3D>& points, qsizetype count, double margin);

// The problem() text of a primitive named name whose point list could not be read or is empty.
QString pointListProblem(const QString& name, bool readFailed);

// The HyperFun assignment "vect_" name " = [" x ", " y ", " z ... "];" with one line per point.
void writeHyperFunPoints(QTextStream& stream, const QString& name, const QVector<Vector3D>& points);
