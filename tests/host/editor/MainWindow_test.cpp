#include "MainWindow.h"

#include "BackgroundTask.h"
#include "FrameBuffer.h"
#include "LasTestFiles.h"
#include "ModalDialogAnswerer.h"
#include "NavigationTool.h"
#include "Object.h"
#include "ObjectListWidget.h"
#include "PlyModel.h"
#include "QtPrinters.h"
#include "RecordingTool.h"
#include "Renderer.h"
#include "RendererManager.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SignalRecorder.h"
#include "StatusBar.h"
#include "StatusBarWidget.h"
#include "SurfelCollection.h"
#include "WindowFixture.h"

#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, StartsWithTheNavigationToolAndRegistersTheMainRenderer)
{
    EXPECT_EQ(window->windowTitle(), "Vomex");
    EXPECT_EQ(window->selectedTool(), window->navigationTool());
    EXPECT_EQ(window->view()->tool(), window->navigationTool());
    EXPECT_EQ(window->settingsDock()->widget(), window->navigationTool()->getToolConfigurationWidget());
    ASSERT_NE(window->navigationTool()->getToolButton(), nullptr);
    EXPECT_TRUE(window->navigationTool()->getToolButton()->isChecked());
    EXPECT_EQ(RendererManager::getInstance()->getMainRenderer(), window->renderer());
    EXPECT_TRUE(window->renderer()->hasFrameBuffer());
    EXPECT_EQ(window->renderer()->getRendererWidget(), window->view());
    window.reset();
    EXPECT_EQ(RendererManager::getInstance()->getMainRenderer(), nullptr);
}

TEST_F(MainWindowTest, SwitchingToolsMovesEventsSettingsAndCursorAndTheDockNeverOwnsAPanel)
{
    RecordingTool first("first"), second("second");
    window->addTool(&first);
    window->addTool(&second);
    showWindow();
    ASSERT_TRUE(first.button);
    // The buttons are laid out on the tool bar, in one exclusive group with the navigation tool.
    EXPECT_TRUE(first.button->isVisible());
    first.button->click();
    EXPECT_EQ(window->selectedTool(), &first);
    EXPECT_EQ(first.calls, QStringList({"select"}));
    EXPECT_EQ(window->settingsDock()->widget(), first.panel.get());
    EXPECT_EQ(window->view()->cursor().shape(), Qt::CrossCursor);
    EXPECT_FALSE(window->navigationTool()->getToolButton()->isChecked());

    second.button->click();
    EXPECT_EQ(first.calls, QStringList({"select", "deselect"}));
    EXPECT_EQ(second.calls, QStringList({"select"}));
    EXPECT_FALSE(first.button->isChecked());
    EXPECT_EQ(window->settingsDock()->widget(), second.panel.get());

    second.calls.clear();
    window->view()->setFocus();
    QTest::mouseClick(window->view(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    // No editor shortcut takes Delete or F1 from the view.
    QTest::keyClick(window->view(), Qt::Key_Delete);
    QTest::keyClick(window->view(), Qt::Key_F1);
    EXPECT_EQ(second.calls,
              QStringList({"press 50 60", "release 50 60", QString("key %1").arg(Qt::Key_Delete),
                           QString("key %1").arg(Qt::Key_F1)}));

    window->removeTools();
    EXPECT_EQ(second.calls.last(), "deselect");
    EXPECT_EQ(window->selectedTool(), window->navigationTool());
    // The buttons went with the tools, before their libraries could be unloaded.
    EXPECT_TRUE(first.button.isNull());
    EXPECT_TRUE(second.button.isNull());
    window.reset();
    // The panels outlive the window: they belong to their tools.
    EXPECT_NE(first.panel->metaObject(), nullptr);
    EXPECT_EQ(first.panel->parent(), nullptr);
    EXPECT_EQ(second.panel->parent(), nullptr);
}

TEST_F(MainWindowTest, AToolButtonIsEnabledWhileTheToolIsAvailable)
{
    RecordingTool tool("tool", false);
    window->addTool(&tool);
    ASSERT_TRUE(tool.button);
    EXPECT_FALSE(tool.button->isEnabled());
    tool.available = true;
    scene->addObject(new Object("o"), true, true);
    EXPECT_TRUE(tool.button->isEnabled());

    // A selected tool that stops being available hands over to the navigation tool.
    tool.button->click();
    ASSERT_EQ(window->selectedTool(), &tool);
    tool.available = false;
    scene->removeObject(scene->getFirstObject(), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->selectedTool(), window->navigationTool());
    EXPECT_EQ(tool.calls.last(), "deselect");
    window->removeTools();
}

TEST_F(MainWindowTest, TheSampleObjectFillsAFifthOfTheViewShadedAndClosed)
{
    scene->addObject(SampleObject::create("Sample"), true, true);
    showWindow();
    window->renderer()->renderNow();
    const FrameBuffer* frame = window->renderer()->getFrameBuffer();
    const double share = double(frame->coveredPixelCount()) / (double(frame->width()) * frame->height());
    EXPECT_GE(share, 0.2);
    // Shaded: the white model shows many shades of grey.
    QSet<QRgb> shades;
    const QImage& image = frame->image();
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (frame->getObjectAt(x, y))
                shades.insert(image.pixel(x, y));
    EXPECT_GT(shades.size(), 50);
}

} // namespace

namespace {

// A small ascii PLY of a few points with normals and radii.
QString writeSmallModel(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
        "property float nx\nproperty float ny\nproperty float nz\nproperty float radius\nend_header\n"
        "0 0 0 0 0 1 5\n30 0 0 0 0 1 5\n0 30 0 0 0 1 5\n");
    return path;
}

TEST_F(MainWindowTest, TheStatusLineCountsTheSurfelsOfAnOpenedModelInGroupsOfThreeDigits)
{
    QTemporaryDir dir;
    QByteArray text = "ply\nformat ascii 1.0\nelement vertex 1234\nproperty float x\nproperty float y\n"
                      "property float z\nproperty float nx\nproperty float ny\nproperty float nz\n"
                      "property float radius\nend_header\n";
    for (int i = 0; i < 1234; ++i)
        text += QByteArray::number(i % 40) + " " + QByteArray::number(i / 40) + " 0 0 0 1 1\n";
    QFile file(dir.filePath("grid.ply"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ASSERT_EQ(window->openFiles({file.fileName()}), 1);
    EXPECT_EQ(StatusBar::getInstance()->getMessage(), "Opened grid.ply: 1,234 surfels");
}

// A click on Remove made while a model opens waits in the queue; it must not remove anything once the open
// is done (the model just opened is active and selected by then).
TEST_F(MainWindowTest, AClickMadeWhileAModelOpensIsNotReplayedOntoIt)
{
    QTemporaryDir dir;
    scene->addObject(new Object("first"), true, true);
    showWindow();
    QPushButton* remove = window->objectList()->removeButton();
    const QPointF at = QRectF(remove->rect()).center();
    const QPointF global = remove->mapToGlobal(at);
    QCoreApplication::postEvent(remove, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(remove, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    ASSERT_EQ(window->openFiles({writeSmallModel(dir, "opened.ply")}), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(scene->getNofObjects(), 2u);
    EXPECT_EQ(scene->getActiveObject()->getName(), "opened");

    // Clicks made afterwards work as ever.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(scene->getNofObjects(), 1u);
}

// The window's size and its docks' places survive the window: the next one is made as the last was closed.
// The test binaries keep their settings in a folder of their own, never the user's.
TEST_F(MainWindowTest, TheNextWindowHasTheLayoutTheLastOneClosedWith)
{
    showWindow();
    auto* objectsDock = window->findChild<QDockWidget*>("objects");
    ASSERT_NE(objectsDock, nullptr);
    ASSERT_EQ(window->dockWidgetArea(objectsDock), Qt::LeftDockWidgetArea);
    window->addDockWidget(Qt::RightDockWidgetArea, objectsDock);
    window->settingsDock()->setFloating(true);
    window->resize(900, 700);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->close());

    window = std::make_unique<MainWindow>();
    showWindow();
    EXPECT_EQ(window->size(), QSize(900, 700));
    EXPECT_EQ(window->dockWidgetArea(window->findChild<QDockWidget*>("objects")), Qt::RightDockWidgetArea);
    EXPECT_TRUE(window->settingsDock()->isFloating());

    // Back to the first layout for the tests after this one.
    QSettings().remove("window");
}

TEST_F(MainWindowTest, OpenRecentDropsFilesThatNoLongerExist)
{
    QTemporaryDir dir;
    const QString a = writeSmallModel(dir, "a.ply");
    const QString b = writeSmallModel(dir, "b.ply");
    ASSERT_EQ(window->openFiles({a, b}), 2);
    QFile::remove(a);
    // Shown each time File opens.
    emit window->fileMenu()->aboutToShow();
    EXPECT_EQ(window->recentFiles(), QStringList({QFileInfo(b).absoluteFilePath()}));
    QMenu* recent = nullptr;
    for (QAction* action : window->fileMenu()->actions())
        if (action->menu() && action->text() == "Open &Recent")
            recent = action->menu();
    ASSERT_NE(recent, nullptr);
    QStringList shown;
    for (QAction* action : recent->actions())
        shown << action->text();
    EXPECT_EQ(shown, QStringList({"b.ply"}));
    EXPECT_EQ(QSettings().value("recentFiles").toStringList(), window->recentFiles()) << "a.ply is forgotten";

    QFile::remove(b);
    emit window->fileMenu()->aboutToShow();
    EXPECT_TRUE(recent->actions().isEmpty());
    EXPECT_FALSE(recent->isEnabled());
}

// Save As suggests the model's own file, or for an object without one its name in the current folder.
TEST_F(MainWindowTest, SaveAsSuggestsTheModelsFileOrItsNameInTheCurrentFolder)
{
    QTemporaryDir dir;
    ASSERT_EQ(window->openFiles({writeSmallModel(dir, "knot.ply")}), 1);
    scene->addObject(new Object("made"), false, true);
    QAction* saveAs = nullptr;
    for (QAction* action : window->fileMenu()->actions())
        if (action->text() == "Save &As...")
            saveAs = action;
    ASSERT_NE(saveAs, nullptr);
    struct Row
    {
        const char* object;
        QString folder;
        const char* file;
    };
    for (const Row& row : {Row{"knot", QFileInfo(dir.path()).absoluteFilePath(), "knot.ply"},
                           Row{"made", QDir::current().absolutePath(), "made.ply"}}) {
        for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
            if (o->getName() == row.object)
                scene->setActiveObject(o);
        ModalDialogAnswerer answerer({ModalDialogAnswerer::cancel()});
        saveAs->trigger();
        ASSERT_EQ(answerer.answered(), 1) << row.object;
        EXPECT_EQ(answerer.records()[0].text, row.file);
        EXPECT_EQ(answerer.records()[0].directory, row.folder);
    }
}

TEST_F(MainWindowTest, OpenedModelsBecomeActiveAndRecentFilesRememberThem)
{
    QTemporaryDir dir;
    const QString a = writeSmallModel(dir, "a.ply");
    const QString b = writeSmallModel(dir, "b.ply");
    EXPECT_EQ(window->openFiles({a, b}), 2);
    ASSERT_EQ(scene->getNofObjects(), 2u);
    EXPECT_EQ(scene->getActiveObject()->getName(), "b");
    EXPECT_EQ(window->recentFiles().mid(0, 2),
              QStringList({QFileInfo(b).absoluteFilePath(), QFileInfo(a).absoluteFilePath()}));

    // Dropping files on the window opens them too, of any format.
    const QString c = writeSmallModel(dir, "c.ply");
    const QString points = dir.filePath("points.xyz");
    QFile pointFile(points);
    ASSERT_TRUE(pointFile.open(QIODevice::WriteOnly));
    pointFile.write("0 0 0\n30 0 0\n0 30 0\n");
    pointFile.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(points), QUrl::fromLocalFile(c)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    // Once the drop is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scene->getActiveObject()->getName() == "c"; }, 5000));
    EXPECT_EQ(scene->getNofObjects(), 4u);

    // Saving writes the active object; another object, not from a file, is saved as binary little endian.
    EXPECT_TRUE(window->saveActiveObject(dir.filePath("saved.ply"), std::nullopt));
    QFile saved(dir.filePath("saved.ply"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("ply\nformat ascii 1.0\n"));
    auto* made = new Object("made");
    made->getSurfelCollection()->addSurfel(false)->setPosition({1, 2, 3});
    scene->addObject(made, true, true);
    EXPECT_TRUE(window->saveActiveObject(dir.filePath("made.ply"), std::nullopt));
    QFile madeFile(dir.filePath("made.ply"));
    ASSERT_TRUE(madeFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(madeFile.readAll().startsWith("ply\nformat binary_little_endian 1.0\n"));
}

// A binary little-endian PLY of count points scattered over a sphere, with no normals and no radii, so that
// opening it estimates both; followed by 16 bytes of a face element the file keeps.
QString writeCloud(const QTemporaryDir& dir, const QString& name, unsigned count)
{
    QByteArray bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " + QByteArray::number(count) +
                       "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
    const qsizetype header = bytes.size();
    bytes.resize(header + qsizetype(count) * 12);
    char* row = bytes.data() + header;
    for (unsigned i = 0; i < count; ++i) {
        // A Fibonacci sphere of radius 50: even, and no two points alike.
        const double z = 1.0 - 2.0 * (i + 0.5) / count, r = std::sqrt(1.0 - z * z), a = 2.399963229728653 * i;
        for (double v : {50.0 * r * std::cos(a), 50.0 * r * std::sin(a), 50.0 * z}) {
            qToLittleEndian(float(v), row);
            row += 4;
        }
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The editor's window with an object in the scene and a tool that paints selected, as a user has it when
// a long open or save starts.
class LongOperationTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        first = new Object("first");
        first->getSurfelCollection()->addSurfel(false)->setPosition({1, 2, 3});
        scene->addObject(first, true, true);
        window->addTool(&painter);
        showWindow();
        painter.button->click();
        ASSERT_EQ(window->selectedTool(), &painter);
    }
    void TearDown() override
    {
        window->removeTools();
        MainWindowTest::TearDown();
    }
    // Calls act once, on the GUI thread, when the progress of the window's task first reaches percent.
    void onProgress(int percent, std::function<void()> act)
    {
        QObject::connect(StatusBar::getInstance(), &StatusBar::progressChanged, window.get(),
                         [this, percent, act = std::move(act), done = false](int p, bool finished) mutable {
                             if (!done && !finished && p >= percent &&
                                 window->backgroundTask()->isRunning()) {
                                 done = true;
                                 act();
                             }
                         });
    }
    void clickCancel() { QTest::mouseClick(window->statusBarWidget()->cancelButton(), Qt::LeftButton); }
    QPushButton* removeButton() const
    {
        return window->objectList()->findChild<QPushButton*>("removeObject");
    }
    QList<Object*> objects() const
    {
        QList<Object*> all;
        for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
            all << o;
        return all;
    }

    QTemporaryDir dir;
    Object* first = nullptr;
    RecordingTool painter{"painter"};
};

TEST_F(LongOperationTest, OpenReadsInTheBackgroundWhileTheViewOrbitsAndNoClickElseGetsThrough)
{
    const QString path = writeCloud(dir, "cloud.ply", 200000);
    ModalDialogAnswerer dialogs({});
    StatusBarRecorder status;
    int paintsWhileOpening = 0;
    const double yaw = window->renderer()->camera().getYaw();
    QObject::connect(window->renderer(), &Renderer::frameRendered, window.get(),
                     [&] { paintsWhileOpening += window->backgroundTask()->isRunning(); });
    // Half way: a drag on the view, a click on Remove and one on the tool bar.
    onProgress(40, [&] {
        QTest::mousePress(window->view(), Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(window->view(), QPoint(360, 300));
        QTest::mouseRelease(window->view(), Qt::LeftButton, {}, QPoint(360, 300));
        QTest::mouseClick(removeButton(), Qt::LeftButton);
        QTest::mouseClick(window->navigationTool()->getToolButton(), Qt::LeftButton);
    });
    ASSERT_EQ(window->openFiles({path}), 1) << status.messages.join(" / ").toStdString();
    EXPECT_EQ(dialogs.unexpected(), 0);

    // The view orbited and drew frames meanwhile; the painting tool, Remove and the tool bar saw nothing.
    EXPECT_NE(window->renderer()->camera().getYaw(), yaw);
    EXPECT_GT(paintsWhileOpening, 0);
    EXPECT_EQ(painter.calls, QStringList({"select"}));
    EXPECT_EQ(window->selectedTool(), &painter);
    EXPECT_EQ(window->view()->tool(), &painter);
    ASSERT_EQ(objects().size(), 2);
    EXPECT_EQ(objects().front(), first);
    EXPECT_EQ(scene->getActiveObject()->getName(), "cloud");
    EXPECT_EQ(scene->getActiveObject()->getSurfelCollection()->getNofSurfels(), 200000u);
    // Progress went up in steps while the work ran, and ended at 100.
    ASSERT_GT(status.progress.size(), 5u);
    EXPECT_EQ(status.progress.back(), std::make_pair(100, true));
    EXPECT_TRUE(std::is_sorted(status.progress.begin(), status.progress.end()));
    EXPECT_EQ(status.messages.front(), "Reading cloud.ply ...");
    EXPECT_TRUE(status.messages.contains("Estimating the normals and radii of cloud.ply ..."));
    EXPECT_EQ(status.messages.back(), "Opened cloud.ply: 200,000 surfels");
}

TEST_F(LongOperationTest, ACancelledOpenLeavesTheSceneTheRecentFilesAndTheFilesAfterItAsTheyWere)
{
    const QString big = writeCloud(dir, "big.ply", 400000);
    const QString after = writeSmallModel(dir, "after.ply");
    const QStringList recent = window->recentFiles();
    ModalDialogAnswerer dialogs({});
    onProgress(1, [&] { clickCancel(); });
    EXPECT_EQ(window->openFiles({big, after}), 0);
    EXPECT_EQ(dialogs.unexpected(), 0);
    EXPECT_EQ(objects(), QList<Object*>({first}));
    EXPECT_EQ(scene->getActiveObject(), first);
    EXPECT_EQ(window->recentFiles(), recent);
    EXPECT_EQ(StatusBar::getInstance()->getMessage(), "Cancelled: big.ply was not opened");
    EXPECT_FALSE(window->statusBarWidget()->cancelButton()->isVisible());
    EXPECT_FALSE(window->statusBarWidget()->progressBar()->isVisible());
    EXPECT_EQ(window->view()->tool(), &painter);
}

TEST_F(LongOperationTest, ACancelledSaveLeavesTheFileAsItWasAndNothingBeside)
{
    ASSERT_EQ(window->openFiles({writeCloud(dir, "cloud.ply", 200000)}), 1);
    const QString target = dir.filePath("target.ply");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier file\n");
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    ModalDialogAnswerer dialogs({});
    onProgress(1, [&] { clickCancel(); });
    // Ascii, value by value: long enough for the cancel to come in the middle.
    EXPECT_FALSE(window->saveActiveObject(target, PlyFormat::Ascii));
    EXPECT_EQ(dialogs.unexpected(), 0);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an earlier file\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_EQ(StatusBar::getInstance()->getMessage(), "Cancelled: target.ply is as it was");

    // Not cancelled, the same save writes the file.
    EXPECT_TRUE(window->saveActiveObject(target, PlyFormat::Ascii));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("ply\nformat ascii 1.0\n"));
}

} // namespace

namespace {

// A model opened from a small file, its painting held by a recording tool.
class UnsavedWorkTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        window->addTool(&tool);
        ASSERT_EQ(window->openFiles({writeSmallModel(dir, "knot.ply")}), 1);
        model = scene->getActiveObject();
        showWindow();
    }
    void TearDown() override
    {
        window->removeTools();
        MainWindowTest::TearDown();
    }
    // Gives the model's first surfel a colour it has not had.
    void paintModel()
    {
        scene->setSurfelDiffuseColor(model->getSurfelCollection()->getSurfel(0), 0xFF000000u | ++paints,
                                     true);
    }
    // Waits for the title to follow a change.
    bool modifiedBecomes(bool modified)
    {
        return QTest::qWaitFor([&] { return window->isWindowModified() == modified; }, 3000);
    }

    QTemporaryDir dir;
    RecordingTool tool{"painter"};
    Object* model = nullptr;
    unsigned paints = 0;
};

TEST_F(UnsavedWorkTest, TheTitleNamesTheActiveModelsFileAndMarksUnsavedWork)
{
    EXPECT_EQ(window->windowTitle(), "knot.ply[*] - Vomex");
    EXPECT_FALSE(window->isWindowModified());

    paintModel();
    EXPECT_TRUE(modifiedBecomes(true)) << "colours its file does not hold";
    ASSERT_TRUE(window->saveActiveObject(dir.filePath("painted.ply"), std::nullopt));
    EXPECT_EQ(window->windowTitle(), "painted.ply[*] - Vomex");
    EXPECT_FALSE(window->isWindowModified());

    // A tool's unsaved work marks it too, and its save clears the mark.
    tool.unsaved[model] = "its painting is not saved to a scene file";
    emit tool.unsavedWorkChanged();
    EXPECT_TRUE(modifiedBecomes(true));
    tool.unsaved.clear();
    emit tool.unsavedWorkChanged();
    EXPECT_TRUE(modifiedBecomes(false));

    // An object without a file goes by its name; with no object the title is the editor's.
    scene->addObject(new Object("made"), true, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "made[*] - Vomex"; }, 3000))
        << window->windowTitle().toStdString();
    while (Object* o = scene->getFirstObject())
        scene->removeObject(o, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "Vomex"; }, 3000));
}

TEST_F(UnsavedWorkTest, ClosingWithoutUnsavedWorkAsksNothing)
{
    ModalDialogAnswerer answerer({});
    EXPECT_TRUE(window->close());
    EXPECT_EQ(answerer.unexpected(), 0);
}

// Closing with a painting and colours unsaved: the question lists both, and each answer does what it says.
TEST_F(UnsavedWorkTest, ClosingWithUnsavedWorkAsksToSaveDiscardOrCancel)
{
    struct Case
    {
        const char* name;
        std::vector<ModalDialogAnswerer::Answer> answers;
        bool closes;
        QStringList toolCalls; // what the tool was asked, after the question
        bool colorsSaved;      // the Save As dialog wrote knot.ply
    };
    const QString folder = QFileInfo(dir.path()).absoluteFilePath();
    const QString knot = dir.filePath("knot.ply");
    const Case cases[] = {
        {"Cancel", {ModalDialogAnswerer::click(QMessageBox::Cancel)}, false, {}, false},
        {"Discard", {ModalDialogAnswerer::click(QMessageBox::Discard)}, true, {}, false},
        // The model's own file is suggested, and replacing it is confirmed.
        {"SaveBoth",
         {ModalDialogAnswerer::click(QMessageBox::Save), ModalDialogAnswerer::chooseFile(knot),
          ModalDialogAnswerer::click(QMessageBox::Yes)},
         true,
         {"save knot in " + folder},
         true},
        {"SaveButCancelTheSaveAs",
         {ModalDialogAnswerer::click(QMessageBox::Save), ModalDialogAnswerer::cancel()},
         false,
         {"save knot in " + folder},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(knot);
        writeSmallModel(dir, "knot.ply");
        window->show();
        paintModel();
        tool.unsaved[model] = "its painting is not saved to a scene file";
        tool.calls.clear();
        ModalDialogAnswerer answerer(c.answers);
        EXPECT_EQ(window->close(), c.closes);
        EXPECT_EQ(answerer.answered(), int(c.answers.size()));
        EXPECT_EQ(answerer.unexpected(), 0);
        ASSERT_FALSE(answerer.records().empty());
        const DialogRecord& question = answerer.records()[0];
        EXPECT_EQ(question.title, "Unsaved Work");
        EXPECT_EQ(question.text, "Save the changes before closing?");
        EXPECT_EQ(question.informative, "knot.ply: its painting is not saved to a scene file\n"
                                        "knot.ply: its colours changed since it was opened or saved");
        if (c.answers.size() > 1) {
            // Save As suggests the model's own file.
            EXPECT_EQ(answerer.records()[1].text, "knot.ply");
            EXPECT_EQ(answerer.records()[1].directory, folder);
        }
        EXPECT_EQ(tool.calls.filter("save"), c.toolCalls);
        EXPECT_EQ(window->unsavedWork({model}).isEmpty(), c.colorsSaved);
    }
}

TEST_F(UnsavedWorkTest, RemovingAModelWithUnsavedWorkAsksFirst)
{
    scene->addObject(new Object("plain"), false, true);
    window->objectList()->refresh();
    tool.unsaved[model] = "its painting is not saved to a scene file";
    QPushButton* remove = window->objectList()->removeButton();
    {
        ModalDialogAnswerer answerer({ModalDialogAnswerer::click(QMessageBox::Cancel)});
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_EQ(answerer.answered(), 1);
        EXPECT_EQ(answerer.records()[0].text, "Save the changes to knot.ply before removing it?");
        EXPECT_EQ(answerer.records()[0].informative, "knot.ply: its painting is not saved to a scene file");
        EXPECT_TRUE(scene->containsObject(model));
    }
    {
        ModalDialogAnswerer answerer({ModalDialogAnswerer::click(QMessageBox::Discard)});
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(answerer.answered(), 1);
        EXPECT_FALSE(scene->containsObject(model));
    }
    // Nothing unsaved: Remove removes at once.
    ModalDialogAnswerer answerer({});
    window->objectList()->refresh();
    ASSERT_EQ(scene->getActiveObject()->getName(), "plain");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(scene->getNofObjects(), 0u);
    EXPECT_EQ(answerer.unexpected(), 0);
}

// A LAS file opens as a PLY file does, by its suffix; Save As writes it back as LAS, every byte kept, or as
// PLY when a PLY format is chosen. A compressed one is reported and nothing is added.
TEST_F(MainWindowTest, OpensLasFilesAndSavesThemAsLasOrPly)
{
    QTemporaryDir dir;
    const QByteArray bytes = lasBytes(lasTestSample({2, 3}));
    QFile file(dir.filePath("tile.las"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(window->openFiles({file.fileName()}), 1);
    Object* tile = scene->getActiveObject();
    ASSERT_EQ(tile->getName(), "tile");
    EXPECT_EQ(tile->getSurfelCollection()->getNofSurfels(), unsigned(lasTestPointCount));
    EXPECT_TRUE(tile->getSurfelCollection()->hasColorsFromFile());

    EXPECT_TRUE(window->saveActiveObject(dir.filePath("saved.las"), std::nullopt));
    QFile saved(dir.filePath("saved.las"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == bytes) << "the LAS file did not come back as it was";

    EXPECT_TRUE(window->saveActiveObject(dir.filePath("saved.ply"), PlyFormat::Ascii));
    QString error;
    std::unique_ptr<PlyModel> ply = PlyModel::read(dir.filePath("saved.ply"), &error);
    ASSERT_NE(ply, nullptr) << error.toStdString();
    EXPECT_EQ(ply->format(), PlyFormat::Ascii);
    EXPECT_TRUE(ply->hasColors() && ply->hasNormals() && ply->hasRadii());
    EXPECT_EQ(ply->takeObject()->getSurfelCollection()->getSurfel(2)->getDiffuseColor(),
              tile->getSurfelCollection()->getSurfel(2)->getDiffuseColor());

    QByteArray compressed = bytes;
    compressed[104] = char(0x83);
    QFile laz(dir.filePath("tile.laz"));
    ASSERT_TRUE(laz.open(QIODevice::WriteOnly));
    laz.write(compressed);
    laz.close();
    const unsigned objects = scene->getNofObjects();
    ModalDialogAnswerer answerer({[](QWidget* box) { static_cast<QDialog*>(box)->accept(); }});
    EXPECT_EQ(window->openFiles({laz.fileName()}), 0);
    EXPECT_EQ(
        StatusBar::getInstance()->getMessage(),
        "tile.laz: byte offset 104: the file is compressed (LAZ): only uncompressed LAS files are read; "
        "decompress it to a .las file first");
    EXPECT_EQ(scene->getNofObjects(), objects);
}

} // namespace
