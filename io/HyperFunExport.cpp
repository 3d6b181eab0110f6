#include "HyperFunExport.h"

#include "VomexNode.h"
#include "VomexTree.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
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

QString unusableName(const VomexTree& tree)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    QSet<QString> seen;
    for (const VomexNode* node : tree.nodes()) {
        const QString name = node->getName();
        if (!identifier.match(name).hasMatch() || seen.contains(name.toLower()))
            return name;
        seen.insert(name.toLower());
    }
    return {};
}

} // namespace HyperFunExport
