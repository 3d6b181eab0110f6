#include "ModelColorizer.h"

#include "AsciiModel.h"
#include "Camera.h"
#include "ColorVomexTree.h"
#include "DeviceTools.h"
#include "FrameBuffer.h"
#include "LasModel.h"
#include "LasStreamColorizer.h"
#include "NormalEstimator.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PlyModel.h"
#include "PlyStreamColorizer.h"
#include "SplatRenderer.h"
#include "SurfelCollection.h"
#include "VomexNode.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr unsigned unclaimedGrey = 0xFFA0A0A0u;

using Result = ModelColorizer::Result;
using Picture = ModelColorizer::Picture;

Result failure(const QString& path, const QString& error)
{
    return {false, 0, path + QStringLiteral(": ") + error};
}

// Draws object seen from the editor's starting direction, fitted to the picture; the message when it cannot
// be written, empty otherwise.
QString writePicture(Object* object, const Picture& picture)
{
    Camera camera;
    camera.setViewport(picture.width, picture.height);
    SurfelCollection* surfels = object->getSurfelCollection();
    constexpr float huge = std::numeric_limits<float>::max();
    Vector3D low(huge, huge, huge), high(-huge, -huge, -huge);
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const Vector3D p = surfels->getSurfel(i)->getPosition();
        if (!isFinite(p))
            continue;
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    }
    if (low.x() <= high.x())
        camera.fit((low + high) * 0.5f, 0.5 * double(low.distance(high)));
    SplatRenderer renderer;
    FrameBuffer frame;
    renderer.render({object}, camera, frame);
    // Encoded in memory and written through a save file, so that a full disk leaves no half picture and the
    // message gives the system's reason.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QSaveFile file(picture.path);
    QString reason;
    if (!frame.image().save(&buffer, "PNG"))
        reason = QStringLiteral("the picture cannot be encoded");
    else if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (DeviceTools::writeAll(&file, png.constData(), png.size(), &reason) && !file.commit())
        reason = file.errorString();
    if (!reason.isEmpty())
        return QStringLiteral("cannot write the picture %1: %2").arg(picture.path, reason);
    return {};
}

// The colours the tree gives a chunk of points: what colouring the whole object gives those points. Unclaimed
// points keep the colour the chunk came with when that is the file's own (keepFileColors), as the editor
// keeps a coloured model's colours, and are grey otherwise. A point's colour depends on it alone, so the
// chunk (a PlyChunk or a LasChunk) is shared out among all cores.
template <typename Chunk> void colorChunk(const ColorVomexTree& tree, const Chunk& chunk, bool keepFileColors)
{
    parallelFor(chunk.count, 2048, [&](std::size_t begin, std::size_t end) {
        const std::vector<unsigned> before(chunk.colors + begin, chunk.colors + end);
        std::fill(chunk.colors + begin, chunk.colors + end, VomexNode::noColor);
        if (tree.getRoot())
            tree.getRoot()->colorsAt(chunk.positions + begin, end - begin, chunk.colors + begin);
        for (std::size_t i = begin; i < end; ++i)
            if (chunk.colors[i] == VomexNode::noColor)
                chunk.colors[i] = keepFileColors ? before[i - begin] : unclaimedGrey;
    });
}

// Estimates what the model's file lacked and colours the object with the tree.
void colorObject(Object* object, bool normals, bool radii, ColorVomexTree& tree)
{
    if (!normals || !radii)
        NormalEstimator::estimate(*object, !normals && !radii ? NormalEstimator::Estimate::NormalsAndRadii
                                           : !normals         ? NormalEstimator::Estimate::Normals
                                                              : NormalEstimator::Estimate::Radii);
    tree.rememberFileColors(*object->getSurfelCollection());
    tree.colorObject(object);
}

// Writes the coloured object through write to out (if set) and its picture (if asked for).
Result writeColored(Object* object, const QString& out, const std::function<bool(QString*)>& write,
                    const Picture* picture)
{
    QString error;
    if (!out.isEmpty() && !write(&error))
        return failure(out, error);
    if (picture)
        if (const QString problem = writePicture(object, *picture); !problem.isEmpty())
            return {false, 0, problem};
    return {true, object->getSurfelCollection()->getNofSurfels(), {}};
}

// Colours the model stream reads (a PlyStreamColorizer or a LasStreamColorizer) a chunk at a time into out.
template <typename Stream>
Result colorStreamed(Stream& stream, const ColorVomexTree& tree, const QString& model, const QString& out)
{
    QString error;
    std::uint64_t points = 0;
    const bool written = stream.colorize(
        out,
        [&tree, &points, keep = stream.hasColors()](const auto& chunk) {
            colorChunk(tree, chunk, keep);
            points += chunk.count;
            return true;
        },
        &error);
    if (!written)
        return failure(stream.failedWriting() ? out : model, error);
    return {true, points, {}};
}

bool namesPly(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("ply"), Qt::CaseInsensitive) == 0;
}

bool writeAsPly(const QString& out, const Object& object, QString* reason)
{
    const std::unique_ptr<PlyModel> ply = PlyModel::ofObject(object, reason);
    return ply && ply->write(out, object, PlyFormat::BinaryLittleEndian, reason);
}

// A model read whole, with its estimated normals and radii and its file's rows: a LAS file of 1,000,000
// points read and estimated peaks at about 240 MB.
constexpr std::uint64_t bytesPerPointInMemory = 320;
// An ASCII point file's line holds a point in about 20 bytes or more.
constexpr std::uint64_t asciiBytesPerPoint = 20;

} // namespace

std::uint64_t ModelColorizer::memoryNeeded(const QString& model)
{
    if (AsciiModel::takesPath(model))
        return ModelColorizer::processMemory + std::uint64_t(std::max<qint64>(0, QFileInfo(model).size())) /
                                                   asciiBytesPerPoint * bytesPerPointInMemory;
    if (LasModel::takesPath(model))
        return ModelColorizer::processMemory;
    const std::unique_ptr<PlyStreamColorizer> stream = PlyStreamColorizer::open(model, nullptr);
    if (!stream || (stream->format() != PlyFormat::Ascii && stream->hasNormals() && stream->hasRadii()))
        return ModelColorizer::processMemory;
    return ModelColorizer::processMemory + stream->vertexCount() * bytesPerPointInMemory +
           std::uint64_t(QFileInfo(model).size());
}

QString ModelColorizer::outputSuffix(const QString& model)
{
    return AsciiModel::takesPath(model) ? QStringLiteral(".") + QFileInfo(model).suffix()
           : LasModel::takesPath(model) ? QStringLiteral(".las")
                                        : QStringLiteral(".ply");
}

ModelColorizer::Result ModelColorizer::color(const QString& model, const QString& out, const Picture* picture)
{
    if (AsciiModel::takesPath(model))
        return colorAscii(model, out, picture);
    if (LasModel::takesPath(model))
        return colorLas(model, out, picture);
    return colorPly(model, out, picture);
}

// An ASCII point model is written back as it came, or as PLY to a name ending in .ply.
ModelColorizer::Result ModelColorizer::colorAscii(const QString& model, const QString& out,
                                                  const Picture* picture)
{
    QString error;
    std::unique_ptr<AsciiModel> ascii = AsciiModel::read(model, &error);
    if (!ascii)
        return failure(model, error);
    std::unique_ptr<Object> object = ascii->takeObject();
    colorObject(object.get(), ascii->hasNormals(), ascii->hasRadii(), tree);
    return writeColored(
        object.get(), out,
        [&](QString* reason) {
            return namesPly(out) ? writeAsPly(out, *object, reason) : ascii->write(out, *object, reason);
        },
        picture);
}

// A LAS model is written back as LAS, or as PLY to a name ending in .ply. Streamed in bounded memory when
// written as LAS with no picture: its colours depend on the positions alone, so no estimate is needed.
// Otherwise read whole, with the estimates a picture or a PLY file needs.
ModelColorizer::Result ModelColorizer::colorLas(const QString& model, const QString& out,
                                                const Picture* picture)
{
    QString error;
    if (!picture && !out.isEmpty() && !namesPly(out)) {
        std::unique_ptr<LasStreamColorizer> stream = LasStreamColorizer::open(model, &error);
        if (!stream)
            return failure(model, error);
        return colorStreamed(*stream, tree, model, out);
    }
    std::unique_ptr<LasModel> las = LasModel::read(model, &error);
    if (!las)
        return failure(model, error);
    std::unique_ptr<Object> object = las->takeObject();
    const bool asPly = namesPly(out);
    // A LAS file has neither normals nor radii; only a picture or a PLY file needs them.
    const bool estimate = picture || asPly;
    colorObject(object.get(), !estimate, !estimate, tree);
    return writeColored(
        object.get(), out,
        [&](QString* reason) {
            return asPly ? writeAsPly(out, *object, reason) : las->write(out, *object, reason);
        },
        picture);
}

ModelColorizer::Result ModelColorizer::colorPly(const QString& model, const QString& out,
                                                const Picture* picture)
{
    QString error;
    // Bounded memory: only a binary file that needs no estimate and no picture can be coloured as it is read.
    if (!picture && !out.isEmpty()) {
        std::unique_ptr<PlyStreamColorizer> stream = PlyStreamColorizer::open(model, &error);
        if (!stream)
            return failure(model, error);
        if (stream->format() != PlyFormat::Ascii && stream->hasNormals() && stream->hasRadii())
            return colorStreamed(*stream, tree, model, out);
    }
    std::unique_ptr<PlyModel> ply = PlyModel::read(model, &error);
    if (!ply)
        return failure(model, error);
    std::unique_ptr<Object> object = ply->takeObject();
    colorObject(object.get(), ply->hasNormals(), ply->hasRadii(), tree);
    return writeColored(
        object.get(), out, [&](QString* reason) { return ply->write(out, *object, ply->format(), reason); },
        picture);
}
