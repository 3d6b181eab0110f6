#include "HyperFunExport.h"

#include "VomexTree.h"

#include <QFile>
#include <QTextStream>

namespace HyperFunExport {

Result writeFile(VomexTree* tree, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Result::OpenFailed;
    if (!tree || !tree->getRoot())
        return Result::NoData;

    QTextStream stream(&file);
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    tree->writeHyperFun(stream);
    stream.flush();
    const bool streamWritten = stream.status() == QTextStream::Ok;
    // The stream reports a failed hand-over of its buffer; the file reports a failure of its own flush or
    // of the close.
    const bool fileWritten = file.flush();
    file.close();
    if (!streamWritten || !fileWritten || file.error() != QFileDevice::NoError)
        return Result::WriteFailed;
    return Result::Written;
}

} // namespace HyperFunExport
