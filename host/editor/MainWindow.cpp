#include "MainWindow.h"

#include "NavigationTool.h"
#include "ObjectListWidget.h"
#include "Renderer.h"
#include "RendererManager.h"
#include "RendererWidget.h"
#include "Scene.h"
#include "StatusBarWidget.h"
#include "ToolInterface.h"

#include <QAction>
#include <QButtonGroup>
#include <QCursor>
#include <QDockWidget>
#include <QMenuBar>
#include <QMessageBox>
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
      rendererWidget(new RendererWidget(mainRenderer.get(), this)), tools(new QToolBar(QStringLiteral("Tools"), this)),
      toolGroup(new QButtonGroup(this)), settings(new QDockWidget(QStringLiteral("Tool Settings"), this)),
      objectsDock(new QDockWidget(QStringLiteral("Objects"), this)), objects(new ObjectListWidget(objectsDock)),
      status(new StatusBarWidget(this)), navigation(std::make_unique<NavigationTool>(mainRenderer.get()))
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
    addDockWidget(Qt::LeftDockWidgetArea, objectsDock);
    setStatusBar(status);

    file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* fit = viewMenu->addAction(QStringLiteral("&Fit All"), this, [this] { mainRenderer->fitAll(); });
    fit->setShortcut(Qt::Key_Home);
    // Shortcuts of the window would take keys from the view; Home is the only one it needs.
    addAction(fit);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&Keys"), this, &MainWindow::showKeys);
    help->addAction(QStringLiteral("&About Vomex"), this, &MainWindow::showAbout);

    connect(Scene::getInstance(), &Scene::contentsChanged, this, &MainWindow::updateAvailability);
    connect(Scene::getInstance(), &Scene::contentsChanged, this, &MainWindow::fitOnFirstObject);

    addTool(navigation.get());
    selectTool(navigation.get());
    rendererWidget->setFocus();
    fitOnFirstObject();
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
    tool->selectTool();
}

void MainWindow::removeTools()
{
    if (current && current != navigation.get())
        selectTool(navigation.get());
    for (ToolInterface* tool : std::as_const(added)) {
        if (tool == navigation.get())
            continue;
        if (QToolButton* button = tool->getToolButton())
            toolGroup->removeButton(button);
        delete buttonActions.take(tool);
    }
    added.removeIf([this](ToolInterface* tool) { return tool != navigation.get(); });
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
           QStringLiteral("\n\nWith another tool selected, the view sends it the mouse and the keys. The Vomex tool: "
                          "Delete takes its last primitive back, Ctrl+Z takes the newest primitive of the active "
                          "object back (again and again), Ctrl+Shift+Z puts them back in order, F1 writes the "
                          "active object's tree to quicksave.hf.");
}

void MainWindow::showKeys()
{
    QMessageBox::information(this, QStringLiteral("Keys"), keysText());
}

void MainWindow::showAbout()
{
    QMessageBox::about(this, QStringLiteral("About Vomex"), aboutText());
}
