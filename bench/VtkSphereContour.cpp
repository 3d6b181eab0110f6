#include "VtkSphereContour.h"

#include <vtkFlyingEdges3D.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSMPTools.h>
#include <vtkSampleFunction.h>
#include <vtkSphere.h>

long long contourSphereWithVtk(int cells, const double box[6])
{
    vtkNew<vtkSphere> sphere;
    sphere->SetCenter(0, 0, 0);
    sphere->SetRadius(1.0);
    vtkNew<vtkSampleFunction> sample;
    sample->SetImplicitFunction(sphere);
    sample->SetModelBounds(box[0], box[3], box[1], box[4], box[2], box[5]);
    sample->SetSampleDimensions(cells + 1, cells + 1, cells + 1);
    sample->SetOutputScalarTypeToDouble();
    sample->ComputeNormalsOff(); // the contour filter takes its normals from the sampled values
    vtkNew<vtkFlyingEdges3D> contour;
    contour->SetInputConnection(sample->GetOutputPort());
    contour->SetValue(0, 0.0);
    contour->ComputeNormalsOn();
    contour->ComputeGradientsOff();
    contour->ComputeScalarsOff();
    contour->Update();
    return contour->GetOutput()->GetNumberOfPolys();
}

void useVtkThreads(int threads)
{
    // The threaded back end keeps its own thread count, so one thread means the sequential back end.
    vtkSMPTools::SetBackend(threads == 1 ? "Sequential" : VTK_SMP_BACKEND);
    vtkSMPTools::Initialize(threads);
}

int vtkThreadCount()
{
    return vtkSMPTools::GetEstimatedNumberOfThreads();
}
