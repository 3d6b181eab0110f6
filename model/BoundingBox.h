#pragma once

#include <QVector>

// Six doubles xmin, ymin, zmin, xmax, ymax, zmax, as every primitive's getBoundingBox returns them.
using BoundingBox = QVector<double>;

// Grows each extent of box by factor about its centre. The computation is done in single precision, so the
// six values come back rounded to float.
void scaleBox(BoundingBox& box, double factor);
