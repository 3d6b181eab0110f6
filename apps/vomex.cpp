// The Vomex editor: a window with the 3D view, the tools and the scene's objects, started with the point
// model files given on the command line (or the built-in sample object when none is) and the tool plug-ins
// of its plug-in folders. With --screenshot FILE it draws the view offscreen, writes it to FILE and exits;
// with --list-tools it prints the names of the tools it loads and exits. --help, --version and an option it
// does not know (exit 2, with the usage) are answered without a display.
#include "HostPaths.h"
#include "MainWindow.h"
#include "Object.h"
#include "PluginLoader.h"
#include "Renderer.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "Scene.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

// Whether the command line holds --name or --name=value; read before the application parses it.
bool hasOption(int argc, char** argv, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--", 2) == 0 && qstrncmp(argv[i] + 2, name, length) == 0 &&
            (argv[i][2 + length] == '\0' || argv[i][2 + length] == '='))
            return true;
    return false;
}

// The editor's options, added to parser.
struct Options
{
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Draw the view offscreen, write it to <file> (PNG) and exit."),
        QStringLiteral("file")};
    QCommandLineOption listTools{QStringLiteral("list-tools"),
                                 QStringLiteral("Load the tool plug-ins, print their names and exit.")};
    QCommandLineOption pluginDir{QStringLiteral("plugin-dir"),
                                 QStringLiteral("Also load the tool plug-ins (*.so) of <dir>."),
                                 QStringLiteral("dir")};

    explicit Options(QCommandLineParser& parser)
    {
        parser.setApplicationDescription(
            QStringLiteral("Vomex, an editor of point-sampled surfaces.\n"
                           "Tool plug-ins are loaded from the folder beside the editor's libraries, then "
                           "from each folder of "
                           "VOMEX_PLUGIN_PATH (separated by colons), then from --plugin-dir."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({screenshot, listTools, pluginDir});
        parser.addPositionalArgument(
            QStringLiteral("models"),
            QStringLiteral("Point model files to open: PLY, or ASCII points (.xyz .txt .asc .csv .pts)."),
            QStringLiteral("[models...]"));
    }
};

void nameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vomex"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vomex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOMEX_VERSION));
}

// Answers --help, --version and a command line it cannot use without a display: a window system is opened
// only for a run that needs one. Returns the exit status when the run ends here.
std::optional<int> answerWithoutDisplay(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    nameTheApplication();
    QCommandLineParser parser;
    const Options options(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "vomex: %s\n\n%s", qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vomex %s\n", VOMEX_VERSION);
        return 0;
    }
    return std::nullopt;
}

// The folders whose tool plug-ins the editor loads, in order, each once: the one beside its libraries, each
// of VOMEX_PLUGIN_PATH, then the one given on the command line.
QStringList pluginFolders(const QString& given)
{
    QStringList folders{HostPaths::pluginFolder()};
    folders += qEnvironmentVariable("VOMEX_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!given.isEmpty())
        folders << given;
    QStringList distinct;
    QStringList seen;
    for (const QString& folder : std::as_const(folders)) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const QString key = canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
        if (folder.isEmpty() || seen.contains(key))
            continue;
        seen << key;
        distinct << folder;
    }
    return distinct;
}

int run(int argc, char** argv)
{
    if (const std::optional<int> status = answerWithoutDisplay(argc, argv))
        return *status;
    // A screenshot and the tool list need no display: run on the offscreen platform unless one was chosen.
    if ((hasOption(argc, argv, "screenshot") || hasOption(argc, argv, "list-tools")) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nameTheApplication();

    QCommandLineParser parser;
    const Options options(parser);
    parser.process(app);
    const QStringList folders = pluginFolders(parser.value(options.pluginDir));
    const auto loadPlugins = [&](PluginLoader& loader) {
        for (const QString& folder : folders)
            loader.loadFolder(folder);
    };

    PluginLoader plugins;
    if (parser.isSet(options.listTools)) {
        for (const QString& folder : folders)
            std::fprintf(stderr, "vomex: searched %s for tool plug-ins\n", qPrintable(folder));
        loadPlugins(plugins);
        for (const QString& name : plugins.names())
            std::printf("%s\n", qPrintable(name));
        plugins.unloadAll();
        return 0;
    }

    // The models are read while the window shows their progress; the built-in sample stands in when none is
    // given or none could be opened. A tool's button follows the tool's availability as objects come and go.
    int status = 0;
    {
        MainWindow window;
        const QStringList models = parser.positionalArguments();
        const auto openModels = [&window, &models] {
            if (models.isEmpty() || window.openFiles(models) == 0)
                Scene::getInstance()->addObject(SampleObject::create(QStringLiteral("Sample")), true, true);
        };
        loadPlugins(plugins);
        for (ToolInterface* tool : plugins.tools())
            window.addTool(tool);

        if (parser.isSet(options.screenshot)) {
            openModels();
            window.show();
            QApplication::processEvents();
            window.renderer()->renderNow();
            const QString file = parser.value(options.screenshot);
            if (!window.view()->canvas()->save(file, "PNG")) {
                std::fprintf(stderr, "vomex: cannot write the screenshot to %s\n", qPrintable(file));
                status = 1;
            } else {
                std::printf("vomex: wrote the view (%dx%d) to %s\n", window.view()->canvas()->width(),
                            window.view()->canvas()->height(), qPrintable(file));
            }
        } else {
            window.show();
            QMetaObject::invokeMethod(&window, openModels, Qt::QueuedConnection);
            status = QApplication::exec();
        }

        // The window gives the tools' panels back; the tools and their libraries go while the window and the
        // scene they clean up in still exist; then the window goes, and the scene after main.
        window.removeTools();
        plugins.unloadAll();
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vomex: out of memory\n");
        return 1;
    }
}
