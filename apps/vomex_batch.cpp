// vomex-batch: colours point models with a Vomex scene file, without a window or a display. It reads each
// model and the scene through the editor's own code (PLY and LAS models and ASCII point files, normal and
// radius estimation, the scene file reader), colours the model with the scene's tree (points no primitive
// claims keep the model's own colours when its file has colours, and turn grey when it has none), and writes
// the coloured model (in the format it came in; an ASCII or LAS one as PLY to a name ending in .ply), the tree
// as a HyperFun program and a picture of the model, as asked. A binary PLY model that has its normals and
// radii, and a LAS model written as LAS, is coloured a chunk of points at a time, in bounded memory, unless a
// picture is asked for.
//
// Exit status: 0 when everything asked was done, 2 for a command line it cannot use (nothing to do, a picture
// too large, two models that would be written to one file), 1 when a file cannot be read or written (with the
// reader's or writer's message on the standard error stream) or memory runs out. A scene whose tree makes no
// HyperFun program for --hf, because it has no primitive ("No data to export !") or a node name would break
// the program, also exits 1 before anything is written, and leaves the --hf file as it was: what was asked
// cannot be done, and a script must not take an earlier program for this scene's.
#include "AsciiModel.h"
#include "Camera.h"
#include "ColorVomexTree.h"
#include "DefaultNodeFactory.h"
#include "DeviceTools.h"
#include "FrameBuffer.h"
#include "HyperFunExport.h"
#include "LasModel.h"
#include "LasStreamColorizer.h"
#include "NormalEstimator.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PlainTextureLibrary.h"
#include "PlyModel.h"
#include "PlyStreamColorizer.h"
#include "SceneFileReader.h"
#include "SplatRenderer.h"
#include "StatusBar.h"
#include "SurfelCollection.h"
#include "VomexIOException.h"
#include "VomexNode.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int usageError = 2;
constexpr int fileError = 1;
constexpr unsigned unclaimedGrey = 0xFFA0A0A0u;

void complain(const QString& message)
{
    std::fprintf(stderr, "vomex-batch: %s\n", qPrintable(message));
}

struct Picture
{
    QString path;
    int width = 1024;
    int height = 768;
};

// Draws object seen from the editor's starting direction, fitted to the picture.
bool writePicture(Object* object, const Picture& picture)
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
    if (!reason.isEmpty()) {
        complain(QStringLiteral("cannot write the picture %1: %2").arg(picture.path, reason));
        return false;
    }
    return true;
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

// Estimates what the model's file lacked and colours the object with the tree. One tree colours every model:
// it takes each model's own colours, or none, before colouring it.
void colorObject(Object* object, bool normals, bool radii, ColorVomexTree& tree)
{
    if (!normals || !radii)
        NormalEstimator::estimate(*object, !normals && !radii ? NormalEstimator::Estimate::NormalsAndRadii
                                           : !normals         ? NormalEstimator::Estimate::Normals
                                                              : NormalEstimator::Estimate::Radii);
    tree.rememberFileColors(*object->getSurfelCollection());
    tree.colorObject(object);
}

// Writes the coloured object through write to out (if set) and its picture (if asked for); false, reported,
// when one cannot be written.
bool writeColored(Object* object, const QString& out, const std::function<bool(QString*)>& write,
                  const Picture* picture)
{
    QString error;
    if (!out.isEmpty() && !write(&error)) {
        complain(out + QStringLiteral(": ") + error);
        return false;
    }
    return !picture || writePicture(object, *picture);
}

// Colours the model stream reads (a PlyStreamColorizer or a LasStreamColorizer) a chunk at a time into out;
// false (reported) when a file could not be read or written.
template <typename Stream>
bool colorStreamed(Stream& stream, const ColorVomexTree& tree, const QString& model, const QString& out)
{
    QString error;
    const bool written = stream.colorize(
        out,
        [&tree, keep = stream.hasColors()](const auto& chunk) {
            colorChunk(tree, chunk, keep);
            return true;
        },
        &error);
    if (!written)
        complain((stream.failedWriting() ? out : model) + QStringLiteral(": ") + error);
    return written;
}

bool namesPly(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("ply"), Qt::CaseInsensitive) == 0;
}

// Colours an ASCII point model, written back as it came or as PLY to a name ending in .ply.
bool colorAsciiModel(const QString& model, ColorVomexTree& tree, const QString& out, const Picture* picture)
{
    QString error;
    std::unique_ptr<AsciiModel> ascii = AsciiModel::read(model, &error);
    if (!ascii) {
        complain(model + QStringLiteral(": ") + error);
        return false;
    }
    std::unique_ptr<Object> object = ascii->takeObject();
    colorObject(object.get(), ascii->hasNormals(), ascii->hasRadii(), tree);
    return writeColored(
        object.get(), out,
        [&](QString* reason) {
            if (!namesPly(out))
                return ascii->write(out, *object, reason);
            const std::unique_ptr<PlyModel> ply = PlyModel::ofObject(*object, reason);
            return ply && ply->write(out, *object, PlyFormat::BinaryLittleEndian, reason);
        },
        picture);
}

bool isLas(const QString& model)
{
    const QString suffix = QFileInfo(model).suffix().toLower();
    return suffix == QLatin1String("las") || suffix == QLatin1String("laz");
}

// Colours a LAS model, written back as LAS, or as PLY to a name ending in .ply. Streamed in bounded memory when
// written as LAS with no picture: its colours depend on the positions alone, so no estimate is needed.
// Otherwise read whole, with the estimates a picture or a PLY file needs.
bool colorLasModel(const QString& model, ColorVomexTree& tree, const QString& out, const Picture* picture)
{
    QString error;
    if (!picture && !out.isEmpty() && !namesPly(out)) {
        std::unique_ptr<LasStreamColorizer> stream = LasStreamColorizer::open(model, &error);
        if (!stream) {
            complain(model + QStringLiteral(": ") + error);
            return false;
        }
        return colorStreamed(*stream, tree, model, out);
    }
    std::unique_ptr<LasModel> las = LasModel::read(model, &error);
    if (!las) {
        complain(model + QStringLiteral(": ") + error);
        return false;
    }
    std::unique_ptr<Object> object = las->takeObject();
    const bool asPly = namesPly(out);
    if (picture || asPly)
        NormalEstimator::estimate(*object, NormalEstimator::Estimate::NormalsAndRadii);
    tree.rememberFileColors(*object->getSurfelCollection());
    tree.colorObject(object.get());
    return writeColored(
        object.get(), out,
        [&](QString* reason) {
            if (!asPly)
                return las->write(out, *object, reason);
            const std::unique_ptr<PlyModel> ply = PlyModel::ofObject(*object, reason);
            return ply && ply->write(out, *object, PlyFormat::BinaryLittleEndian, reason);
        },
        picture);
}

// Colours one model; false (reported) when a file could not be read or written.
bool colorModel(const QString& model, ColorVomexTree& tree, const QString& out, const Picture* picture)
{
    if (AsciiModel::takesPath(model))
        return colorAsciiModel(model, tree, out, picture);
    if (isLas(model))
        return colorLasModel(model, tree, out, picture);
    QString error;
    // Bounded memory: only a binary file that needs no estimate and no picture can be coloured as it is read.
    if (!picture && !out.isEmpty()) {
        std::unique_ptr<PlyStreamColorizer> stream = PlyStreamColorizer::open(model, &error);
        if (!stream) {
            complain(model + QStringLiteral(": ") + error);
            return false;
        }
        if (stream->format() != PlyFormat::Ascii && stream->hasNormals() && stream->hasRadii())
            return colorStreamed(*stream, tree, model, out);
    }

    std::unique_ptr<PlyModel> ply = PlyModel::read(model, &error);
    if (!ply) {
        complain(model + QStringLiteral(": ") + error);
        return false;
    }
    std::unique_ptr<Object> object = ply->takeObject();
    colorObject(object.get(), ply->hasNormals(), ply->hasRadii(), tree);
    return writeColored(
        object.get(), out, [&](QString* reason) { return ply->write(out, *object, ply->format(), reason); },
        picture);
}

// The largest picture side --size takes: a 16384 x 16384 frame already takes a few GiB.
constexpr int maximumPictureSide = 16384;

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vomex-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOMEX_VERSION));
    // Scripts read the standard output; the scene reader's progress lines are diagnostics.
    setSceneFileDiagnostics(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Colours point models (PLY, LAS: .las, or ASCII point files: .xyz .txt .asc .csv .pts) with a Vomex "
        "scene file (.vmx), without a window.\n"
        "With several --model options, or a folder of models, --out and --png name folders that receive one "
        "file per model, named after it (with its own suffix for an ASCII point file)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption modelOption(
        QStringLiteral("model"),
        QStringLiteral("A point model, or a folder of them (any of the suffixes above); may be repeated."),
        QStringLiteral("file"));
    const QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("The scene file to colour with."),
                                         QStringLiteral("file"));
    const QCommandLineOption outOption(
        QStringLiteral("out"),
        QStringLiteral("Write the coloured model, in the format it came in (an ASCII point "
                       "file or a LAS file to a name ending in .ply as PLY)."),
        QStringLiteral("file"));
    const QCommandLineOption hfOption(QStringLiteral("hf"), QStringLiteral("Write the tree as a HyperFun program."),
                                      QStringLiteral("file"));
    const QCommandLineOption pngOption(QStringLiteral("png"), QStringLiteral("Write a picture of the coloured model."),
                                       QStringLiteral("file"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("The picture's size in pixels (default 1024x768)."),
                                        QStringLiteral("WxH"), QStringLiteral("1024x768"));
    parser.addOptions({modelOption, sceneOption, outOption, hfOption, pngOption, sizeOption});
    if (!parser.parse(app.arguments())) {
        complain(parser.errorText() + QStringLiteral("\n\n") + parser.helpText());
        return usageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vomex-batch %s\n", VOMEX_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().front()));
        return usageError;
    }
    if (!parser.isSet(sceneOption) || !parser.isSet(modelOption)) {
        complain(QStringLiteral("--model and --scene are needed (see --help)"));
        return usageError;
    }
    Picture picture;
    if (parser.isSet(pngOption)) {
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$")).match(parser.value(sizeOption));
        if (!size.hasMatch()) {
            complain(QStringLiteral("--size takes WxH, for instance 1024x768"));
            return usageError;
        }
        picture.width = size.captured(1).toInt();
        picture.height = size.captured(2).toInt();
        if (picture.width > maximumPictureSide || picture.height > maximumPictureSide) {
            complain(QStringLiteral("--size takes at most %1 pixels a side").arg(maximumPictureSide));
            return usageError;
        }
    }
    if (!parser.isSet(outOption) && !parser.isSet(hfOption) && !parser.isSet(pngOption)) {
        complain(QStringLiteral("nothing to do: give --out, --hf or --png (see --help)"));
        return usageError;
    }

    // A compressed LAS file is taken too, so that its message says why it is not coloured.
    QStringList patterns = {QStringLiteral("*.ply"), QStringLiteral("*.las"), QStringLiteral("*.laz")};
    for (const QString& suffix : AsciiModel::suffixes())
        patterns << QStringLiteral("*.") + suffix;
    QStringList models;
    bool folder = false;
    for (const QString& given : parser.values(modelOption)) {
        if (QFileInfo(given).isDir()) {
            folder = true;
            for (const QFileInfo& file : QDir(given).entryInfoList(patterns, QDir::Files, QDir::Name))
                models << file.filePath();
        } else {
            models << given;
        }
    }
    if (models.isEmpty()) {
        complain(QStringLiteral("no model to colour: the folders given hold no %1 file")
                     .arg(patterns.join(QLatin1Char(' '))));
        return usageError;
    }
    const bool many = folder || models.size() > 1;
    // A coloured model keeps the suffix of an ASCII point file, written back in its format; a LAS one is
    // written as LAS.
    const auto modelSuffix = [](const QString& model) {
        return AsciiModel::takesPath(model) ? QStringLiteral(".") + QFileInfo(model).suffix()
               : isLas(model)               ? QStringLiteral(".las")
                                            : QStringLiteral(".ply");
    };
    const auto outputFor = [many](const QString& option, const QString& model, const QString& suffix) {
        if (option.isEmpty() || !many)
            return option;
        return QDir(option).filePath(QFileInfo(model).completeBaseName() + suffix);
    };
    // Two models of one name from different folders would be written to one file, the second replacing the
    // first; refused before anything is written.
    for (const auto& [option, png] : {std::pair{&outOption, false}, std::pair{&pngOption, true}}) {
        if (!parser.isSet(*option))
            continue;
        std::map<QString, QString> modelOf;
        for (const QString& model : models) {
            const QString suffix = png ? QStringLiteral(".png") : modelSuffix(model);
            const QString output = QFileInfo(outputFor(parser.value(*option), model, suffix)).absoluteFilePath();
            const auto [taken, added] = modelOf.emplace(output, model);
            if (!added) {
                complain(QStringLiteral("%1 and %2 would both be written to %3")
                             .arg(taken->second, model, QDir::toNativeSeparators(output)));
                return usageError;
            }
        }
    }
    for (const QCommandLineOption* option : {&outOption, &pngOption})
        if (many && parser.isSet(*option) && !QDir().mkpath(parser.value(*option))) {
            complain(QStringLiteral("cannot make the folder %1").arg(parser.value(*option)));
            return fileError;
        }

    PlainTextureLibrary textures;
    DefaultNodeFactory factory;
    ColorVomexTree tree;
    Object scene(QStringLiteral("scene"));
    try {
        readSceneFile(&tree, &scene, textures, nullptr, factory, parser.value(sceneOption));
    } catch (const VomexIOException& e) {
        complain(parser.value(sceneOption) + QStringLiteral(": ") + e.getMessage());
        return fileError;
    }
    if (parser.isSet(hfOption)) {
        const QString hf = parser.value(hfOption);
        // A tree without primitives has no program: the file stays as it was, as the editor's export leaves
        // it, and the run stops before writing anything, so that a script does not take an earlier program
        // for this scene's.
        const HyperFunExport::Result written = HyperFunExport::writeFile(&tree, hf);
        if (written == HyperFunExport::Result::NoData) {
            complain(hf + QStringLiteral(": No data to export !"));
            return fileError;
        }
        if (written == HyperFunExport::Result::NameRefused) {
            complain(hf + QStringLiteral(": ") + HyperFunExport::nameProblem(tree));
            return fileError;
        }
        if (written == HyperFunExport::Result::OpenFailed || written == HyperFunExport::Result::WriteFailed) {
            complain(QStringLiteral("cannot write the HyperFun program %1").arg(hf));
            return fileError;
        }
    }

    int status = 0;
    for (const QString& model : models) {
        Picture forModel = picture;
        forModel.path = outputFor(parser.value(pngOption), model, QStringLiteral(".png"));
        if (!colorModel(model, tree, outputFor(parser.value(outOption), model, modelSuffix(model)),
                        parser.isSet(pngOption) ? &forModel : nullptr))
            status = fileError;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        complain(QStringLiteral("out of memory"));
        return fileError;
    }
}
