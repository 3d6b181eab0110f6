#include "MainWindow.h"

#include "BackgroundTask.h"
#include "EditMenu.h"
#include "ModelFiles.h"
#include "NavigationTool.h"
#include "Object.h"
#include "ObjectListWidget.h"
#include "Renderer.h"
#include "RendererManager.h"
#include "RendererWidget.h"
#include "Scene.h"
#include "StaleInputFilter.h"
#include "StatusBar.h"
#include "StatusBarWidget.h"
#include "ToolInterface.h"
#include "WidgetKeyGuard.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// Takes the dock's widget out of it without deleting it: it belongs to its tool.
void releaseDockWidget(QDockWidget* dock)
{
    if (QWidget* widget = dock->widget()) {
        widget->hide();
        widget->setParent(nullptr);
    }
}
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), mainRenderer(std::make_unique<Renderer>()),
      rendererWidget(new RendererWidget(mainRenderer.get(), this)),
      tools(new QToolBar(QStringLiteral("Tools"), this)), toolGroup(new QButtonGroup(this)),
      settings(new QDockWidget(QStringLiteral("Tool Settings"), this)),
      objectsDock(new QDockWidget(QStringLiteral("Objects"), this)),
      objects(new ObjectListWidget(objectsDock)), status(new StatusBarWidget(this)),
      task(new BackgroundTask(this, {rendererWidget, status->cancelButton()}, this)),
      models(new ModelFiles(task, this)), navigation(std::make_unique<NavigationTool>(mainRenderer.get())),
      titleTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Vomex"));
    RendererManager::getInstance()->setMainRenderer(mainRenderer.get());

    setCentralWidget(rendererWidget);
    tools->setObjectName(QStringLiteral("tools"));
    tools->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, tools);
    toolGroup->setExclusive(true);

    settings->setObjectName(QStringLiteral("toolSettings"));
    settings->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, settings);
    objectsDock->setObjectName(QStringLiteral("objects"));
    objectsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    objectsDock->setWidget(objects);
    objects->setRemovalCheck([this](Object* object) {
        return settleUnsavedWork(
            {object}, QStringLiteral("Save the changes to %1 before removing it?").arg(displayName(object)));
    });
    addDockWidget(Qt::LeftDockWidgetArea, objectsDock);
    setStatusBar(status);

    file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."), this, &MainWindow::openWithDialog);
    open->setShortcut(QKeySequence::Open);
    recent = file->addMenu(QStringLiteral("Open &Recent"));
    QAction* saveAs = file->addAction(QStringLiteral("Save &As..."), this, &MainWindow::saveWithDialog);
    saveAs->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    fillRecentMenu();
    // Files may have gone since the menu was filled.
    connect(file, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    setAcceptDrops(true);

    edits = new EditMenu(this);
    new WidgetKeyGuard(this);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* fit = viewMenu->addAction(QStringLiteral("&Fit All"), this, [this] { mainRenderer->fitAll(); });
    fit->setShortcut(Qt::Key_Home);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&Keys"), this, &MainWindow::showKeys);
    help->addAction(QStringLiteral("&About Vomex"), this, &MainWindow::showAbout);

    objects->setModelLookup([this](const Object* object) { return modelOf(object); });
    connect(StatusBar::getInstance(), &StatusBar::errorShown, this, &MainWindow::showErrorBox);
    // While a model is read or written, the view orbits but does not paint.
    connect(task, &BackgroundTask::runningChanged, this,
            [this](bool running) { rendererWidget->setTool(running ? navigation.get() : current); });
    new StaleInputFilter(this);

    connect(Scene::getInstance(), &Scene::contentsChanged, this, &MainWindow::updateAvailability);
    connect(Scene::getInstance(), &Scene::contentsChanged, this, &MainWindow::fitOnFirstObject);
    // Whether colours changed takes a pass over the model's surfels: done once things have settled, not for
    // every frame of a gesture.
    titleTimer->setSingleShot(true);
    titleTimer->setInterval(250);
    connect(titleTimer, &QTimer::timeout, this, &MainWindow::updateTitle);
    connect(Scene::getInstance(), &Scene::contentsChanged, this, &MainWindow::scheduleTitleUpdate);
    connect(Scene::getInstance(), &Scene::renderFrame, this, &MainWindow::scheduleTitleUpdate);

    resize(1280, 860);
    restoreLayout();

    addTool(navigation.get());
    selectTool(navigation.get());
    rendererWidget->setFocus();
    fitOnFirstObject();
    updateTitle();
    status->showMessage(NavigationTool::helpText());
}

MainWindow::~MainWindow()
{
    removeTools();
    releaseDockWidget(settings);
    RendererManager::getInstance()->setMainRenderer(nullptr);
    // The view refers to the renderer, which goes with this object's members, before the widgets die.
    delete rendererWidget;
}

QString MainWindow::aboutText()
{
    return QStringLiteral("<b>Vomex</b><p>An editor of point-sampled surfaces: objects are surfels with a "
                          "position, a normal, a radius and a colour. Tools on the tool bar work on the "
                          "active object in the view.</p>");
}

void MainWindow::addTool(ToolInterface* tool)
{
    if (!tool || added.contains(tool))
        return;
    QToolButton* button = tool->addButtonToToolBar(tools);
    added.append(tool);
    connect(tool, &ToolInterface::unsavedWorkChanged, this, &MainWindow::scheduleTitleUpdate);
    if (!button)
        return;
    buttonActions.insert(tool, tools->addWidget(button));
    button->setCheckable(true);
    toolGroup->addButton(button);
    button->setEnabled(tool->isAvailable());
    connect(button, &QToolButton::clicked, this, [this, tool] {
        if (added.contains(tool))
            selectTool(tool);
    });
}

void MainWindow::selectTool(ToolInterface* tool)
{
    if (!tool || tool == current || !added.contains(tool))
        return;
    if (current)
        current->deselectTool();
    releaseDockWidget(settings);
    current = tool;
    rendererWidget->setTool(tool);
    if (QCursor* cursor = tool->getToolCursor())
        rendererWidget->setCursor(*cursor);
    else
        rendererWidget->unsetCursor();
    if (QWidget* panel = tool->getToolConfigurationWidget()) {
        settings->setWidget(panel);
        panel->show();
    }
    if (QToolButton* button = tool->getToolButton())
        button->setChecked(true);
    if (tool != navigation.get())
        edits->setTool(tool);
    tool->selectTool();
}

void MainWindow::removeTools()
{
    if (current && current != navigation.get())
        selectTool(navigation.get());
    edits->setTool(nullptr);
    for (ToolInterface* tool : std::as_const(added)) {
        if (tool == navigation.get())
            continue;
        if (QToolButton* button = tool->getToolButton())
            toolGroup->removeButton(button);
        delete buttonActions.take(tool);
        disconnect(tool, nullptr, this, nullptr);
    }
    added.removeIf([this](ToolInterface* tool) { return tool != navigation.get(); });
}

Object* MainWindow::modelOf(const Object* object) const
{
    for (ToolInterface* tool : added)
        if (Object* model = tool->getModelObject(object))
            return model;
    return nullptr;
}

void MainWindow::updateAvailability()
{
    for (ToolInterface* tool : std::as_const(added))
        if (QToolButton* button = tool->getToolButton())
            button->setEnabled(tool->isAvailable());
    // A selected tool that is no longer available hands over to the navigation tool, once the scene change
    // that made it so is over.
    if (current && current != navigation.get() && !current->isAvailable()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (current && current != navigation.get() && !current->isAvailable())
                    selectTool(navigation.get());
            },
            Qt::QueuedConnection);
    }
}

void MainWindow::fitOnFirstObject()
{
    if (!fitted)
        fitted = mainRenderer->fitAll();
}

QString MainWindow::keysText()
{
    return NavigationTool::helpText() +
           QStringLiteral(
               "\n\nWith another tool selected, the view sends it the mouse and the keys, except its "
               "own Alt+left drag, middle drag and wheel. The Edit menu acts on the last tool selected "
               "other than Navigate, and its keys work wherever the focus is. The Vomex tool: Delete "
               "takes its last primitive back, Ctrl+Z takes the newest primitive of the active object "
               "back (again and again), Ctrl+Shift+Z puts them back in order, F1 writes the active "
               "object's tree to quicksave.hf, Escape cancels the gesture in progress (so does "
               "releasing the button outside the view).");
}

void MainWindow::showKeys()
{
    QMessageBox::information(this, QStringLiteral("Keys"), keysText());
}

namespace {

// The file dialog's choices of PLY format when saving, in its order, after "as the file came".
const char* const plyFilters[] = {"PLY, binary little endian (*.ply)", "PLY, binary big endian (*.ply)",
                                  "PLY, ascii (*.ply)"};
constexpr int recentCount = 8;
constexpr QLatin1StringView recentKey("recentFiles");
constexpr QLatin1StringView geometryKey("window/geometry");
constexpr QLatin1StringView stateKey("window/state");
// Changes when the docks and tool bars change, so that a layout of another window is not applied.
constexpr int layoutVersion = 1;

} // namespace

int MainWindow::openFiles(const QStringList& paths)
{
    int openedCount = 0;
    for (const QString& path : paths) {
        QString error;
        if (!models->open(path, &error)) {
            if (error.isEmpty())
                break;
            reportError(QStringLiteral("Open"), error);
            continue;
        }
        rememberRecent(path);
        ++openedCount;
    }
    if (openedCount > 0) {
        // The model's hint or summary stays in the status line; the view shows the whole scene.
        mainRenderer->fitAll();
        fitted = true;
        updateTitle();
    }
    return openedCount;
}

bool MainWindow::saveActiveObject(const QString& path, std::optional<PlyFormat> format)
{
    Object* active = Scene::getInstance()->getActiveObject();
    if (!active) {
        reportError(QStringLiteral("Save As"), QStringLiteral("There is no active object to save."));
        return false;
    }
    return saveObject(active, path, format);
}

bool MainWindow::saveObject(Object* object, const QString& path, std::optional<PlyFormat> format)
{
    QString error;
    const bool saved = models->save(object, path, format, &error);
    if (!saved) {
        if (!error.isEmpty())
            reportError(QStringLiteral("Save As"), QFileInfo(path).fileName() + QStringLiteral(": ") + error);
        return false;
    }
    rememberRecent(path);
    updateTitle();
    return true;
}

void MainWindow::openWithDialog()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Open"), QString(), ModelFiles::openFilters().join(QStringLiteral(";;")));
    openFiles(paths);
}

void MainWindow::saveWithDialog()
{
    Object* active = Scene::getInstance()->getActiveObject();
    if (!active) {
        reportError(QStringLiteral("Save As"), QStringLiteral("There is no active object to save."));
        return;
    }
    saveObjectWithDialog(active);
}

bool MainWindow::saveObjectWithDialog(Object* object)
{
    QStringList filters = {QStringLiteral("In the format the file came in (%1)").arg(ModelFiles::patterns())};
    for (const char* filter : plyFilters)
        filters << QString::fromLatin1(filter);
    QString suggested = models->pathOf(object);
    if (suggested.isNull())
        suggested = QDir::current().filePath(object->getName() + QStringLiteral(".ply"));
    QString chosen;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), suggested,
                                                      filters.join(QStringLiteral(";;")), &chosen);
    if (path.isNull())
        return false;
    std::optional<PlyFormat> format;
    if (chosen == filters[1])
        format = PlyFormat::BinaryLittleEndian;
    else if (chosen == filters[2])
        format = PlyFormat::BinaryBigEndian;
    else if (chosen == filters[3])
        format = PlyFormat::Ascii;
    return saveObject(object, path, format);
}

QStringList MainWindow::recentFiles() const
{
    QStringList files = QSettings().value(recentKey).toStringList();
    files.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    return files;
}

void MainWindow::rememberRecent(const QString& path)
{
    QStringList files = recentFiles();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > recentCount)
        files.removeLast();
    QSettings().setValue(recentKey, files);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    recent->clear();
    const QStringList files = recentFiles();
    if (QSettings stored; stored.value(recentKey).toStringList() != files)
        stored.setValue(recentKey, files);
    for (const QString& path : files)
        recent->addAction(QFileInfo(path).fileName(), this, [this, path] { openFiles({path}); })
            ->setToolTip(path);
    recent->setEnabled(!files.isEmpty());
}

void MainWindow::saveLayout() const
{
    QSettings stored;
    stored.setValue(geometryKey, saveGeometry());
    stored.setValue(stateKey, saveState(layoutVersion));
}

void MainWindow::restoreLayout()
{
    const QSettings stored;
    restoreGeometry(stored.value(geometryKey).toByteArray());
    restoreState(stored.value(stateKey).toByteArray(), layoutVersion);
}

void MainWindow::reportError(const QString& title, const QString& message)
{
    StatusBar::getInstance()->showError(title, message);
}

void MainWindow::showErrorBox(const QString& title, const QString& message)
{
    QMessageBox::warning(this, title, message);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    // The drag's source waits for the drop to end: the files are read after it.
    QMetaObject::invokeMethod(
        this, [this, paths] { openFiles(paths); }, Qt::QueuedConnection);
}

QString MainWindow::displayName(const Object* object) const
{
    const QString path = models->pathOf(object);
    return path.isNull() ? object->getName() : QFileInfo(path).fileName();
}

QList<MainWindow::UnsavedItem> MainWindow::unsavedItems(const QList<Object*>& targets) const
{
    QList<UnsavedItem> items;
    for (Object* object : targets) {
        for (ToolInterface* tool : added)
            if (const QString what = tool->unsavedWork(object); !what.isNull())
                items.append({object, tool, what});
        if (models->colorsChanged(object))
            items.append(
                {object, nullptr, QStringLiteral("its colours changed since it was opened or saved")});
    }
    return items;
}

QStringList MainWindow::unsavedWork(const QList<Object*>& targets) const
{
    QStringList lines;
    for (const UnsavedItem& item : unsavedItems(targets))
        lines << displayName(item.object) + QStringLiteral(": ") + item.what;
    return lines;
}

bool MainWindow::settleUnsavedWork(const QList<Object*>& targets, const QString& question)
{
    const QList<UnsavedItem> items = unsavedItems(targets);
    if (items.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsaved Work"), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText(unsavedWork(targets).join(u'\n'));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    for (const UnsavedItem& item : items) {
        // The object's folder, where its file is, is where its other files most likely belong.
        const QString path = models->pathOf(item.object);
        const bool saved =
            item.tool ? item.tool->saveUnsavedWork(
                            item.object, path.isNull() ? QString() : QFileInfo(path).absolutePath(), this)
                      : saveObjectWithDialog(item.object);
        if (!saved)
            return false;
    }
    updateTitle();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QList<Object*> inScene;
    Scene* scene = Scene::getInstance();
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
        inScene << o;
    if (!settleUnsavedWork(inScene, QStringLiteral("Save the changes before closing?"))) {
        event->ignore();
        return;
    }
    saveLayout();
    event->accept();
}

void MainWindow::scheduleTitleUpdate()
{
    titleTimer->start();
}

void MainWindow::updateTitle()
{
    titleTimer->stop();
    Object* active = Scene::getInstance()->getActiveObject();
    if (!active) {
        setWindowTitle(QStringLiteral("Vomex"));
        setWindowModified(false);
        return;
    }
    // "[*]" is where the window shows its modified mark.
    setWindowTitle(displayName(active) + QStringLiteral("[*] - Vomex"));
    setWindowModified(!unsavedItems({active}).isEmpty());
}

void MainWindow::showAbout()
{
    QMessageBox::about(this, QStringLiteral("About Vomex"), aboutText());
}
