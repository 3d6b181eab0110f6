#include "PluginLoader.h"

#include "MainWindow.h"
#include "NavigationTool.h"
#include "Object.h"
#include "RendererWidget.h"
#include "Scene.h"
#include "SignalRecorder.h"
#include "StatusBar.h"
#include "ToolInterface.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString fixtureDir = QStringLiteral(VOMEX_FIXTURE_PLUGIN_DIR);

QString fixture(const QString& variant)
{
    return fixtureDir + "/libvomex_fixture_" + variant + ".so";
}

// The fixture plug-ins write their events ("tool load", "tool create", ...) into a log file of the test's
// own; the scene starts and ends empty.
class PluginLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(Scene::getInstance()->getNofObjects(), 0u) << "a previous test left objects in the scene";
        logFile = dir.filePath("fixture.log");
        qputenv("VOMEX_FIXTURE_LOG", QFile::encodeName(logFile));
    }
    void TearDown() override
    {
        qunsetenv("VOMEX_FIXTURE_LOG");
        Scene* scene = Scene::getInstance();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }

    // The logged events, and a fresh log.
    QStringList takeLog()
    {
        QFile file(logFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        file.close();
        file.remove();
        return lines;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    QString logFile;
};

TEST_F(PluginLoaderTest, KeepsAGoodPlugInsToolAndNameAndDestroysTheToolBeforeUnloading)
{
    StatusBarRecorder status;
    PluginLoader loader;
    ASSERT_TRUE(loader.load(fixture("tool")));
    EXPECT_EQ(loader.names(), QStringList({"Fixture"}));
    ASSERT_EQ(loader.tools().size(), 1);
    ASSERT_NE(loader.tools().front(), nullptr);
    EXPECT_TRUE(loader.plugins().front().library->isLoaded());
    EXPECT_TRUE(status.messages.isEmpty()) << qPrintable(status.messages.join('\n'));
    EXPECT_EQ(takeLog(), QStringList({"tool load", "tool create"}));

    ASSERT_TRUE(loader.load(fixture("another_tool")));
    EXPECT_EQ(loader.names(), QStringList({"Fixture", "Another Fixture"}));
    takeLog();
    loader.unloadAll();
    EXPECT_TRUE(loader.tools().isEmpty());
    EXPECT_EQ(takeLog(),
              QStringList({"another_tool destroy", "another_tool unload", "tool destroy", "tool unload"}));
    loader.unloadAll();
    EXPECT_TRUE(takeLog().isEmpty());
}

TEST_F(PluginLoaderTest, SkipsAnUnusableLibraryWithAMessageAndUnloadsIt)
{
    struct Case
    {
        QString file;
        const char* reason;
        QStringList log;
    };
    const Case cases[] = {
        {fixture("no_entry"),
         "it does not export getToolName, createTool, destroyTool",
         {"no_entry load", "no_entry unload"}},
        // Without destroyTool the tool could never go: it is not even made.
        {fixture("no_destroy"), "it does not export destroyTool", {"no_destroy load", "no_destroy unload"}},
        {fixture("null_tool"),
         "its createTool made no tool",
         {"null_tool load", "null_tool create", "null_tool unload"}},
        {fixture("throwing_tool"),
         "its createTool threw an exception: fixture failure",
         {"throwing_tool load", "throwing_tool create", "throwing_tool unload"}},
        {fixture("unresolved"), "vomexFixtureMissing", {}},
        {writeFile("broken.so", "not a library"), "broken.so", {}},
    };
    for (const Case& c : cases) {
        const QString file = QFileInfo(c.file).fileName();
        StatusBarRecorder status;
        PluginLoader loader;
        EXPECT_FALSE(loader.load(c.file)) << qPrintable(file);
        EXPECT_TRUE(loader.tools().isEmpty()) << qPrintable(file);
        ASSERT_EQ(status.messages.size(), 1) << qPrintable(file);
        EXPECT_TRUE(status.messages.front().startsWith("Tool plug-in " + file + " skipped: "))
            << qPrintable(status.messages.front());
        EXPECT_TRUE(status.messages.front().contains(c.reason)) << qPrintable(status.messages.front());
        EXPECT_EQ(StatusBar::getInstance()->getMessage(), status.messages.front());
        EXPECT_EQ(takeLog(), c.log) << qPrintable(file);
    }
}

TEST_F(PluginLoaderTest, LoadsEverySharedLibraryOfAFolderInNameOrder)
{
    StatusBarRecorder status;
    PluginLoader loader;
    EXPECT_EQ(loader.loadFolder(fixtureDir), 2);
    EXPECT_EQ(loader.names(), QStringList({"Another Fixture", "Fixture"}));
    QStringList skipped;
    for (const QString& message : std::as_const(status.messages))
        skipped << message.section(' ', 2, 2);
    EXPECT_EQ(skipped, QStringList({"libvomex_fixture_no_destroy.so", "libvomex_fixture_no_entry.so",
                                    "libvomex_fixture_null_tool.so", "libvomex_fixture_throwing_tool.so",
                                    "libvomex_fixture_unresolved.so"}));
    loader.unloadAll();

    // Only *.so files count.
    QFile::copy(fixture("tool"), dir.filePath("z.so"));
    writeFile("a.so", "not a library");
    writeFile("notes.txt", "not a library either");
    QFile::copy(fixture("another_tool"), dir.filePath("another_tool.so.1"));
    status.messages.clear();
    EXPECT_EQ(loader.loadFolder(dir.path()), 1);
    EXPECT_EQ(loader.names(), QStringList({"Fixture"}));
    ASSERT_EQ(status.messages.size(), 1);
    EXPECT_TRUE(status.messages.front().startsWith("Tool plug-in a.so skipped: "))
        << qPrintable(status.messages.front());

    status.messages.clear();
    EXPECT_EQ(loader.loadFolder(dir.filePath("missing")), 0);
    EXPECT_EQ(status.messages,
              QStringList({"No tool plug-ins: the folder " + dir.filePath("missing") + " does not exist"}));
}

TEST_F(PluginLoaderTest, APlugInToolJoinsTheToolBarAndLeavesBeforeTheWindow)
{
    Scene* scene = Scene::getInstance();
    auto window = std::make_unique<MainWindow>();
    window->resize(900, 700);
    PluginLoader loader;
    ASSERT_TRUE(loader.load(fixture("tool")));
    ToolInterface* tool = loader.tools().front();
    window->addTool(tool);

    QToolButton* button = tool->getToolButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parent(), window->toolBar());
    QAbstractButton* navigation = window->navigationTool()->getToolButton();
    ASSERT_NE(button->group(), nullptr);
    EXPECT_EQ(button->group(), navigation->group());
    EXPECT_TRUE(button->group()->exclusive());
    // The button of an empty scene's tool is made disabled, and follows the scene.
    EXPECT_FALSE(button->isEnabled());
    scene->addObject(new Object("o"), true, true);
    EXPECT_TRUE(button->isEnabled());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(button->isVisible());
    button->click();
    EXPECT_EQ(window->selectedTool(), tool);
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(navigation->isChecked());
    EXPECT_EQ(window->view()->tool(), tool);
    EXPECT_EQ(window->settingsDock()->widget(), tool->getToolConfigurationWidget());
    EXPECT_EQ(window->view()->cursor().shape(), Qt::CrossCursor);

    // The editor's order at exit: deselect, destroy, unload, and only then the window.
    window->removeTools();
    EXPECT_EQ(window->selectedTool(), window->navigationTool());
    loader.unloadAll();
    // What the tool last said stays readable after its library is gone.
    EXPECT_EQ(StatusBar::getInstance()->getMessage(), "Fixture selected");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Fixture selected");
    window.reset();
    EXPECT_EQ(takeLog(), QStringList({"tool load", "tool create", "tool select", "tool deselect",
                                      "tool destroy", "tool unload"}));
}

// What the two good fixtures log when the editor loads its fixture folder and exits: loaded in name order,
// each tool destroyed before its library goes, the last loaded first.
QStringList goodPlugInsLoadedAndUnloaded()
{
    return {"another_tool load", "another_tool create",  "tool load",          "tool create", "tool destroy",
            "tool unload",       "another_tool destroy", "another_tool unload"};
}

// Runs the built editor with arguments, without a display or a chosen platform, logging the fixtures'
// events into logFile.
struct EditorRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

EditorRun runEditor(const QStringList& arguments, const QString& logFile,
                    const QString& pluginPath = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "VOMEX_PLUGIN_PATH"})
        environment.remove(name);
    if (!pluginPath.isNull())
        environment.insert("VOMEX_PLUGIN_PATH", pluginPath);
    environment.insert("VOMEX_FIXTURE_LOG", logFile);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VOMEX_EDITOR_PATH), arguments);
    EditorRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err =
            "the editor did not finish normally: " + QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The editor loads the plug-ins beside its libraries (the Vomex tool), then those of each folder of
// VOMEX_PLUGIN_PATH, then those of --plugin-dir, each folder once, and names the folders it searched.
TEST_F(PluginLoaderTest, TheEditorListsTheToolsOfEachPlugInFolderOnce)
{
    struct Case
    {
        const char* what;
        QStringList arguments;
        QString pluginPath;
    };
    const Case cases[] = {
        {"--plugin-dir", {"--plugin-dir", fixtureDir}, QString()},
        {"VOMEX_PLUGIN_PATH", {}, "/no/such/folder:" + fixtureDir},
        {"both naming one folder", {"--plugin-dir", fixtureDir + "/"}, fixtureDir},
    };
    for (const Case& c : cases) {
        const EditorRun run = runEditor(QStringList{"--list-tools"} + c.arguments, logFile, c.pluginPath);
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << qPrintable(run.err);
        EXPECT_EQ(run.out, "Vomex\nAnother Fixture\nFixture\n") << c.what;
        EXPECT_TRUE(
            run.err.contains(QRegularExpression("vomex: searched \\S*/lib/plugins for tool plug-ins\n")))
            << c.what << "\n"
            << qPrintable(run.err);
        EXPECT_EQ(run.err.count("vomex: searched " + fixtureDir), 1) << c.what << "\n" << qPrintable(run.err);
        for (const char* variant : {"no_destroy", "no_entry", "null_tool", "throwing_tool", "unresolved"})
            EXPECT_EQ(run.err.count(QString("Tool plug-in libvomex_fixture_%1.so skipped: ").arg(variant)), 1)
                << c.what << ": " << variant << "\n"
                << qPrintable(run.err);
        EXPECT_EQ(takeLog().filter(QRegularExpression("^(another_)?tool ")), goodPlugInsLoadedAndUnloaded())
            << c.what;
    }
}

TEST_F(PluginLoaderTest, TheEditorsScreenshotRunsWithThePlugInsLoaded)
{
    const QString shot = dir.filePath("view.png");
    const EditorRun run = runEditor({"--screenshot", shot, "--plugin-dir", fixtureDir}, logFile);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("wrote the view")) << qPrintable(run.out);
    EXPECT_FALSE(QImage(shot).isNull());
    EXPECT_EQ(takeLog().filter(QRegularExpression("^(another_)?tool ")), goodPlugInsLoadedAndUnloaded());
}

} // namespace
