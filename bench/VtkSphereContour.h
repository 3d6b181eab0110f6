#pragma once

// The reference of the polygonizer benchmark, kept apart because VTK's headers compile as C++17 only and
// clash with Qt's keywords.

// Contours the sphere of radius 1 about the origin at the value 0: vtkSampleFunction samples it on a grid of
// cells x cells x cells cells over box (xmin, ymin, zmin, xmax, ymax, zmax) and vtkFlyingEdges3D extracts the
// triangles with normals. Returns the number of triangles.
long long contourSphereWithVtk(int cells, const double box[6]);

// From now on VTK runs on one thread (threads = 1, its sequential back end) or on threads threads of its
// default threaded back end.
void useVtkThreads(int threads);
// The number of threads VTK expects to run on.
int vtkThreadCount();
