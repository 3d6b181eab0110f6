// vomex-batch: colours point models with a Vomex scene file, without a window or a display. It reads each
// model and the scene through the editor's own code (PLY and LAS models and ASCII point files, normal and
// radius estimation, the scene file reader), colours the model with the scene's tree (points no primitive
// claims keep the model's own colours when its file has colours, and turn grey when it has none), and writes
// the coloured model (in the format it came in; an ASCII or LAS one as PLY to a name ending in .ply), the
// tree as a HyperFun program and a picture of the model, as asked. A binary PLY model that has its normals
// and radii, and a LAS model written as LAS, is coloured a chunk of points at a time, in bounded memory,
// unless a picture is asked for.
//
// Exit status: 0 when everything asked was done, 2 for a command line it cannot use (nothing to do, a picture
// too large, two models that would be written to one file), 1 when a file cannot be read or written (with the
// reader's or writer's message on the standard error stream) or memory runs out. A scene whose tree makes no
// HyperFun program for --hf, because it has no primitive ("No data to export !") or a node name would break
// the program, also exits 1 before anything is written, and leaves the --hf file as it was: what was asked
// cannot be done, and a script must not take an earlier program for this scene's.
#include "AsciiModel.h"
#include "ColorVomexTree.h"
#include "DefaultNodeFactory.h"
#include "HyperFunExport.h"
#include "ModelColorizer.h"
#include "Object.h"
#include "PlainTextureLibrary.h"
#include "SceneFileReader.h"
#include "VomexIOException.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <map>
#include <new>

namespace {

constexpr int usageError = 2;
constexpr int fileError = 1;

void complain(const QString& message)
{
    std::fprintf(stderr, "vomex-batch: %s\n", qPrintable(message));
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
    const QCommandLineOption sceneOption(
        QStringLiteral("scene"), QStringLiteral("The scene file to colour with."), QStringLiteral("file"));
    const QCommandLineOption outOption(
        QStringLiteral("out"),
        QStringLiteral("Write the coloured model, in the format it came in (an ASCII point "
                       "file or a LAS file to a name ending in .ply as PLY)."),
        QStringLiteral("file"));
    const QCommandLineOption hfOption(QStringLiteral("hf"),
                                      QStringLiteral("Write the tree as a HyperFun program."),
                                      QStringLiteral("file"));
    const QCommandLineOption pngOption(QStringLiteral("png"),
                                       QStringLiteral("Write a picture of the coloured model."),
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
        complain(
            QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().front()));
        return usageError;
    }
    if (!parser.isSet(sceneOption) || !parser.isSet(modelOption)) {
        complain(QStringLiteral("--model and --scene are needed (see --help)"));
        return usageError;
    }
    ModelColorizer::Picture picture;
    if (parser.isSet(pngOption)) {
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"))
                .match(parser.value(sizeOption));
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
            const QString suffix = png ? QStringLiteral(".png") : ModelColorizer::outputSuffix(model);
            const QString output =
                QFileInfo(outputFor(parser.value(*option), model, suffix)).absoluteFilePath();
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

    ModelColorizer colorizer(tree);
    int status = 0;
    for (const QString& model : models) {
        ModelColorizer::Picture forModel = picture;
        forModel.path = outputFor(parser.value(pngOption), model, QStringLiteral(".png"));
        const ModelColorizer::Result colored = colorizer.color(
            model, outputFor(parser.value(outOption), model, ModelColorizer::outputSuffix(model)),
            parser.isSet(pngOption) ? &forModel : nullptr);
        if (!colored.ok) {
            complain(colored.error);
            status = fileError;
        }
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
