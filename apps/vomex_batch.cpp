// vomex-batch: colours point models with a Vomex scene file, without a window or a display. It reads each
// model and the scene through the editor's own code (ModelColorizer), and writes the coloured model, the tree
// as a HyperFun program and a picture of the model, as asked. With --models-from it colours one share of a
// survey's models for a task of an array job (ModelList, ShareSplit, ShareRun), keeping the share's report in
// the output folder; --summarize sums those reports and --plan prints the split without colouring.
//
// Exit status: 0 when everything asked was done, 2 for a command line it cannot use (nothing to do, a picture
// too large, two models that would be written to one file), 1 when a file cannot be read or written (with the
// reader's or writer's message on the standard error stream) or memory runs out. A scene whose tree makes no
// HyperFun program for --hf, because it has no primitive ("No data to export !") or a node name would break
// the program, also exits 1 before anything is written, and leaves the --hf file as it was: what was asked
// cannot be done, and a script must not take an earlier program for this scene's. A share whose model failed
// exits 1 after colouring the others, and so does --summarize of shares that are missing or failed.
#include "ArrayTask.h"
#include "ColorVomexTree.h"
#include "DefaultNodeFactory.h"
#include "HyperFunExport.h"
#include "ModelColorizer.h"
#include "ModelList.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PlainTextureLibrary.h"
#include "SceneFileReader.h"
#include "ShareReport.h"
#include "ShareRun.h"
#include "ShareSummary.h"
#include "VomexIOException.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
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

// The largest share count --share and --plan take, and the largest --threads.
constexpr int maximumShares = 1000000;
constexpr int maximumThreads = 4096;

struct Options
{
    QCommandLineOption model{
        QStringLiteral("model"),
        QStringLiteral("A point model, or a folder of them (any of the suffixes above); may "
                       "be repeated."),
        QStringLiteral("file")};
    QCommandLineOption modelsFrom{
        QStringLiteral("models-from"),
        QStringLiteral(
            "A survey's models: a file naming one model a line (relative paths from the file's "
            "folder), or a folder searched with its subfolders. --out names the folder that receives "
            "each coloured model under its path relative to the list's folder (or to the deepest "
            "folder holding them all) or to the folder searched, and the share's report "
            ".vomex-share-I.json. An output already complete is skipped."),
        QStringLiteral("list")};
    QCommandLineOption share{
        QStringLiteral("share"),
        QStringLiteral(
            "With --models-from, colour only share I of N (counted from 1): the models sorted by path, "
            "split so that each share has about as many bytes. Without it, an array task's "
            "SLURM_ARRAY_TASK_ID counted from SLURM_ARRAY_TASK_MIN gives share 1, 2, ... of "
            "SLURM_ARRAY_TASK_COUNT; otherwise all models are one share, 1/1."),
        QStringLiteral("I/N")};
    QCommandLineOption plan{
        QStringLiteral("plan"),
        QStringLiteral("With --models-from, print how its models split into N shares (models, "
                       "bytes and the memory a share's task needs) and colour nothing."),
        QStringLiteral("N")};
    QCommandLineOption summarize{QStringLiteral("summarize"),
                                 QStringLiteral("Sum the share reports in the folder: shares reported and "
                                                "missing, models, points, seconds and each failure; exit 1 "
                                                "unless every share reported and none failed."),
                                 QStringLiteral("folder")};
    QCommandLineOption threads{
        QStringLiteral("threads"),
        QStringLiteral("Colour on at most N threads (default: SLURM_CPUS_PER_TASK when "
                       "set, otherwise every core the process may run on)."),
        QStringLiteral("N")};
    QCommandLineOption scene{QStringLiteral("scene"), QStringLiteral("The scene file to colour with."),
                             QStringLiteral("file")};
    QCommandLineOption out{
        QStringLiteral("out"),
        QStringLiteral("Write the coloured model, in the format it came in (an ASCII point "
                       "file or a LAS file to a name ending in .ply as PLY)."),
        QStringLiteral("file")};
    QCommandLineOption hf{QStringLiteral("hf"), QStringLiteral("Write the tree as a HyperFun program."),
                          QStringLiteral("file")};
    QCommandLineOption png{QStringLiteral("png"), QStringLiteral("Write a picture of the coloured model."),
                           QStringLiteral("file")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("The picture's size in pixels (default 1024x768)."),
                            QStringLiteral("WxH"), QStringLiteral("1024x768")};
};

// The count a whole-number option holds, from 1 to most; 0 (reported) otherwise.
int countOption(const QCommandLineParser& parser, const QCommandLineOption& option, int most)
{
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (ok && value >= 1 && value <= most)
        return value;
    complain(QStringLiteral("--%1 takes a whole number from 1 to %2").arg(option.names().front()).arg(most));
    return 0;
}

// The scene's tree with what it needs to live.
struct LoadedScene
{
    PlainTextureLibrary textures;
    DefaultNodeFactory factory;
    ColorVomexTree tree;
    Object owner{QStringLiteral("scene")};
};

// Reads the scene and writes its HyperFun program if asked; 0, or the exit status of a failure (reported).
int loadScene(const QCommandLineParser& parser, const Options& o, LoadedScene& scene)
{
    try {
        readSceneFile(&scene.tree, &scene.owner, scene.textures, nullptr, scene.factory,
                      parser.value(o.scene));
    } catch (const VomexIOException& e) {
        complain(parser.value(o.scene) + QStringLiteral(": ") + e.getMessage());
        return fileError;
    }
    if (!parser.isSet(o.hf))
        return 0;
    const QString hf = parser.value(o.hf);
    // A tree without primitives has no program: the file stays as it was, as the editor's export leaves it,
    // and the run stops before writing anything, so that a script does not take an earlier program for this
    // scene's.
    const HyperFunExport::Result written = HyperFunExport::writeFile(&scene.tree, hf);
    if (written == HyperFunExport::Result::NoData) {
        complain(hf + QStringLiteral(": No data to export !"));
        return fileError;
    }
    if (written == HyperFunExport::Result::NameRefused) {
        complain(hf + QStringLiteral(": ") + HyperFunExport::nameProblem(scene.tree));
        return fileError;
    }
    if (written == HyperFunExport::Result::OpenFailed || written == HyperFunExport::Result::WriteFailed) {
        complain(QStringLiteral("cannot write the HyperFun program %1").arg(hf));
        return fileError;
    }
    return 0;
}

// Reads --models-from; the exit status of a failure (reported) in *status otherwise.
std::optional<ModelList> readModelList(const QCommandLineParser& parser, const Options& o, int* status)
{
    QString error;
    bool refused = false;
    std::optional<ModelList> list =
        ModelList::read(parser.value(o.modelsFrom), parser.value(o.out), &error, &refused);
    if (!list) {
        complain(error);
        *status = refused ? usageError : fileError;
    }
    return list;
}

int printPlan(const QCommandLineParser& parser, const Options& o)
{
    const int shares = countOption(parser, o.plan, maximumShares);
    if (shares == 0)
        return usageError;
    int status = 0;
    const std::optional<ModelList> list = readModelList(parser, o, &status);
    if (!list)
        return status;
    for (int index = 1; index <= shares; ++index) {
        std::uint64_t bytes = 0, memory = ModelColorizer::processMemory;
        const std::vector<ModelList::Model> models = list->share(Share(index, shares));
        for (const ModelList::Model& model : models) {
            bytes += model.bytes;
            memory = std::max(memory, ModelColorizer::memoryNeeded(model.path));
        }
        std::printf("share %d/%d: %zu models, %llu bytes, memory %llu MiB\n", index, shares, models.size(),
                    static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>((memory + (1u << 20) - 1) >> 20));
    }
    return 0;
}

int colorShare(const QCommandLineParser& parser, const Options& o)
{
    if (parser.isSet(o.model) || parser.isSet(o.png)) {
        complain(QStringLiteral("--models-from takes no --model and no --png (see --help)"));
        return usageError;
    }
    if (!parser.isSet(o.scene) || !parser.isSet(o.out)) {
        complain(QStringLiteral("--models-from needs --scene and --out (see --help)"));
        return usageError;
    }
    Share share;
    QString error;
    if (parser.isSet(o.share)) {
        const std::optional<Share> given = Share::parse(parser.value(o.share), &error);
        if (!given) {
            complain(error);
            return usageError;
        }
        share = *given;
    } else if (const std::optional<Share> task =
                   ArrayTask::share(QProcessEnvironment::systemEnvironment(), &error)) {
        share = *task;
    } else if (!error.isEmpty()) {
        complain(error);
        return usageError;
    }
    int status = 0;
    const std::optional<ModelList> list = readModelList(parser, o, &status);
    if (!list)
        return status;
    const QString out = parser.value(o.out);
    if (!QDir().mkpath(out)) {
        complain(QStringLiteral("cannot make the folder %1").arg(out));
        return fileError;
    }
    QFile sceneFile(parser.value(o.scene));
    const QByteArray digest =
        sceneFile.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(sceneFile.readAll(), QCryptographicHash::Sha256).toHex()
            : QByteArray();
    LoadedScene scene;
    if (const int failed = loadScene(parser, o, scene))
        return failed;

    ModelColorizer colorizer(scene.tree);
    const int threads = int(ThreadPool::getInstance().getWorkerCount() + 1);
    ShareRun run(colorizer, out,
                 ShareReport(share, QFileInfo(parser.value(o.scene)).absoluteFilePath(), digest,
                             QStringLiteral(VOMEX_VERSION), threads));
    const std::vector<ModelList::Model> models = list->share(share);
    const bool done = run.run(models, complain);
    const ShareReport& report = run.report();
    const auto outcomes = [&report](ShareReport::Outcome outcome) {
        return std::count_if(report.entries().begin(), report.entries().end(),
                             [outcome](const ShareReport::Entry& e) { return e.outcome == outcome; });
    };
    complain(
        QStringLiteral("share %1: %2 models: %3 coloured, %4 skipped as complete, %5 failed; %6 points in "
                       "%7 s on %8 threads")
            .arg(share.text())
            .arg(models.size())
            .arg(outcomes(ShareReport::Outcome::Colored))
            .arg(outcomes(ShareReport::Outcome::Skipped))
            .arg(outcomes(ShareReport::Outcome::Failed))
            .arg(report.points())
            .arg(report.seconds(), 0, 'f', 1)
            .arg(threads));
    return done ? 0 : fileError;
}

int colorModels(const QCommandLineParser& parser, const Options& o)
{
    if (parser.isSet(o.share)) {
        complain(QStringLiteral("--share needs --models-from (see --help)"));
        return usageError;
    }
    if (!parser.isSet(o.scene) || !parser.isSet(o.model)) {
        complain(QStringLiteral("--model and --scene are needed (see --help)"));
        return usageError;
    }
    ModelColorizer::Picture picture;
    if (parser.isSet(o.png)) {
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"))
                .match(parser.value(o.size));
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
    if (!parser.isSet(o.out) && !parser.isSet(o.hf) && !parser.isSet(o.png)) {
        complain(QStringLiteral("nothing to do: give --out, --hf or --png (see --help)"));
        return usageError;
    }

    QStringList models;
    bool folder = false;
    for (const QString& given : parser.values(o.model)) {
        if (QFileInfo(given).isDir()) {
            folder = true;
            for (const QFileInfo& file :
                 QDir(given).entryInfoList(ModelList::patterns(), QDir::Files, QDir::Name))
                models << file.filePath();
        } else {
            models << given;
        }
    }
    if (models.isEmpty()) {
        complain(QStringLiteral("no model to colour: the folders given hold no %1 file")
                     .arg(ModelList::patterns().join(QLatin1Char(' '))));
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
    for (const auto& [option, png] : {std::pair{&o.out, false}, std::pair{&o.png, true}}) {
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
    for (const QCommandLineOption* option : {&o.out, &o.png})
        if (many && parser.isSet(*option) && !QDir().mkpath(parser.value(*option))) {
            complain(QStringLiteral("cannot make the folder %1").arg(parser.value(*option)));
            return fileError;
        }

    LoadedScene scene;
    if (const int failed = loadScene(parser, o, scene))
        return failed;
    ModelColorizer colorizer(scene.tree);
    int status = 0;
    for (const QString& model : models) {
        ModelColorizer::Picture forModel = picture;
        forModel.path = outputFor(parser.value(o.png), model, QStringLiteral(".png"));
        const ModelColorizer::Result colored =
            colorizer.color(model, outputFor(parser.value(o.out), model, ModelColorizer::outputSuffix(model)),
                            parser.isSet(o.png) ? &forModel : nullptr);
        if (!colored.ok) {
            complain(colored.error);
            status = fileError;
        }
    }
    return status;
}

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
        "file per model, named after it (with its own suffix for an ASCII point file).\n"
        "With --models-from, a task of an array job colours its share of a survey's models into the folder "
        "--out names."));
    parser.addHelpOption();
    parser.addVersionOption();
    const Options o;
    parser.addOptions({o.model, o.modelsFrom, o.share, o.plan, o.summarize, o.threads, o.scene, o.out, o.hf,
                       o.png, o.size});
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
    if (parser.isSet(o.summarize)) {
        if (parser.optionNames().size() != 1) {
            complain(QStringLiteral("--summarize takes no other option (see --help)"));
            return usageError;
        }
        const ShareSummary summary = ShareSummary::of(parser.value(o.summarize));
        std::printf("%s", qPrintable(summary.text()));
        return summary.complete() ? 0 : fileError;
    }
    if (parser.isSet(o.plan) && !parser.isSet(o.modelsFrom)) {
        complain(QStringLiteral("--plan needs --models-from (see --help)"));
        return usageError;
    }
    if (parser.isSet(o.plan))
        return printPlan(parser, o);
    // The pool takes its size on first use, before the scene is read.
    if (parser.isSet(o.threads)) {
        const int threads = countOption(parser, o.threads, maximumThreads);
        if (threads == 0)
            return usageError;
        limitCores(std::size_t(threads));
    } else {
        limitCores(ArrayTask::cpus(QProcessEnvironment::systemEnvironment()));
    }
    return parser.isSet(o.modelsFrom) ? colorShare(parser, o) : colorModels(parser, o);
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
