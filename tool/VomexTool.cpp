#include "VomexTool.h"

#include "ColorVomexTree.h"
#include "GestureContext.h"
#include "HyperFunExport.h"
#include "Object.h"
#include "PanelHelpers.h"
#include "PrimitiveManager.h"
#include "PrimitiveManagerException.h"
#include "PrimitiveManagers.h"
#include "RendererInterface.h"
#include "RendererManager.h"
#include "Scene.h"
#include "SceneFileIO.h"
#include "SceneFileReader.h"
#include "SceneFileWriter.h"
#include "StatusBar.h"
#include "StringTools.h"
#include "UnionManager.h"
#include "VomexConfigurationWidget.h"
#include "VomexIOException.h"
#include "VomexOperator.h"
#include "VomexPrimitive.h"
#include "VomexTexture.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <set>

namespace {

// The kind word of the one operator, and the manager used when the panel names none.
QString unionKey()
{
    return QStringLiteral("union");
}

void showStatus(const QString& message)
{
    StatusBar::getInstance()->showMessage(message, 0);
}

// A scene file that cannot be written or read is named with the reader's or writer's message, in the status
// line and in the editor's message box, as the editor reports a model file.
void reportSceneFileError(const QString& title, const QString& fileName, const VomexIOException& e)
{
    StatusBar::getInstance()->showError(title, QFileInfo(fileName).fileName() + QStringLiteral(": ") +
                                                   e.getMessage());
}

// The levels from the root down to node, node included.
int depthOf(const VomexNode* node)
{
    int depth = 0;
    for (; node; node = node->getParent())
        ++depth;
    return depth;
}

// Renames node, if its name is in names, to the first free name of the same kind: the name without its
// trailing digits, followed by a number of at least four digits. Adds the name it ends with to names.
void giveDistinctName(VomexNode* node, QSet<QString>& names)
{
    QString name = node->getName();
    if (names.contains(name.toLower())) {
        static const QRegularExpression trailingDigits(QStringLiteral("[0-9]+$"));
        const QString base = QString(name).remove(trailingDigits);
        for (unsigned n = 0;; ++n) {
            name = StringTools::appendSequenceNumber(base, n, 4);
            if (!names.contains(name.toLower()))
                break;
        }
        node->setName(name);
    }
    names.insert(name.toLower());
}

// The names of the tree's nodes, in lower case: HyperFun does not tell "Ball" from "ball".
QSet<QString> lowerCaseNames(const VomexTree& tree)
{
    QSet<QString> names;
    for (const VomexNode* node : tree.nodes())
        names.insert(node->getName().toLower());
    return names;
}

// Whether the pointer of event, which the main renderer's view delivers in its own coordinates, is over the
// view; true when there is no view to tell. The view keeps the mouse from a press to its release, so a drag
// released elsewhere still ends there, outside its rectangle.
bool isOverView(const QMouseEvent* event)
{
    RendererInterface* renderer = RendererManager::getInstance()->getMainRenderer();
    const QWidget* view = renderer ? renderer->getRendererWidget() : nullptr;
    return !view || view->rect().contains(event->position().toPoint());
}

void writeError(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

// The what's-this text shows the tool's icon through the text documents' default resource provider. Set while
// the provider is the tool's, so that the tool takes back only a provider it set itself.
bool& providesToolImage()
{
    static bool set = false;
    return set;
}

} // namespace

VomexTool::VomexTool() : paintings(*Scene::getInstance())
{
    // The panel fills the texture map, which as a later member is built only once the initialisers are
    // done; so the cursor and the panel are made here.
    cursor = new QCursor(Qt::PointingHandCursor);
    configurationWidget = new VomexConfigurationWidget(&textures);
    primitiveManagers = std::make_unique<PrimitiveManagers>();
    operatorManagers.insert(unionKey(), UnionManager::getInstance());

    deleteLastAction = new QAction(QStringLiteral("Delete Last Primitive"), this);
    deleteLastAction->setShortcut(Qt::Key_Delete);
    deleteLastAction->setStatusTip(QStringLiteral("Take the last primitive back"));
    connect(deleteLastAction, &QAction::triggered, this, [this] { deleteLastPrimitive(); });
    quickExportAction = new QAction(QStringLiteral("Quick Export"), this);
    quickExportAction->setShortcut(Qt::Key_F1);
    quickExportAction->setStatusTip(QStringLiteral("Write the active object's tree to quicksave.hf"));
    connect(quickExportAction, &QAction::triggered, this,
            [this] { exportHyperFun(QStringLiteral("quicksave.hf")); });

    connect(configurationWidget, &VomexConfigurationWidget::exportHFSignal, this, &VomexTool::handleExportHF);
    connect(configurationWidget, &VomexConfigurationWidget::loadSignal, this, &VomexTool::handleLoad);
    connect(configurationWidget, &VomexConfigurationWidget::saveSignal, this, &VomexTool::handleSave);
    connect(configurationWidget, &VomexConfigurationWidget::resetSignal, this, &VomexTool::handleReset);
    Scene* scene = Scene::getInstance();
    connect(scene, &Scene::activeObjectChanged, this, &VomexTool::handleActiveObjectChanged);
    connect(scene, &Scene::activeObjectAboutToChange, this, &VomexTool::handleActiveObjectAboutToChange);
    connect(scene, &Scene::objectRemoved, this, &VomexTool::handleObjectRemoved);
    // After the handlers above: what the Edit menu can do follows the trees they changed.
    const auto update = [this] { updateEditState(); };
    connect(configurationWidget, &VomexConfigurationWidget::loadSignal, this, update);
    connect(configurationWidget, &VomexConfigurationWidget::resetSignal, this, update);
    connect(scene, &Scene::activeObjectChanged, this, update);
    connect(scene, &Scene::objectRemoved, this, update);
    updateEditState();
}

VomexTool::~VomexTool()
{
    // The provider's code lives in this library, which the editor unloads after destroying the tool.
    if (providesToolImage()) {
        QTextDocument::setDefaultResourceProvider({});
        providesToolImage() = false;
    }
    delete cursor;
    delete configurationWidget;
    qDeleteAll(textures);
    textures.clear();

    primitiveManagers.reset();
    UnionManager::destroyInstance();
    operatorManagers.clear();
}

QToolButton* VomexTool::addButtonToToolBar(QToolBar* toolBar)
{
    const QPixmap normal = iconPixmap(QStringLiteral("Resources/VomexToolIcon.png"));
    const QPixmap disabled = iconPixmap(QStringLiteral("Resources/VomexToolIcon_disabled.png"));
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);

    toolButton = new QToolButton(toolBar);
    toolButton->setIcon(icon);
    toolButton->setToolTip(QStringLiteral("Vomex Tool"));
    toolButton->setStatusTip(QStringLiteral("Paint with Vomex primitive"));
    toolButton->setObjectName(QStringLiteral("Vomex Tool"));
    toolButton->setCheckable(true);
    toolButton->setEnabled(isAvailable());
    toolButton->setWhatsThis(
        QStringLiteral("<img source=\"Vomex\"> Click this button to activate the Vomex tool"
                       "<ul><li>A Vomex Tool</li><li>Zolt Edition</li></ul>"));
    QTextDocument::setDefaultResourceProvider([normal](const QUrl& url) {
        return url == QUrl(QStringLiteral("Vomex")) ? QVariant(normal) : QVariant();
    });
    providesToolImage() = true;
    return toolButton;
}

QToolButton* VomexTool::getToolButton()
{
    return toolButton;
}

QCursor* VomexTool::getToolCursor() const
{
    return cursor;
}

QWidget* VomexTool::getToolConfigurationWidget() const
{
    return configurationWidget;
}

bool VomexTool::isAvailable() const
{
    const RendererInterface* renderer = RendererManager::getInstance()->getMainRenderer();
    return renderer && renderer->hasFrameBuffer() && Scene::getInstance()->getNofObjects() > 0;
}

PrimitiveManager* VomexTool::currentManager() const
{
    return primitiveManagers->find(configurationWidget->currentPrimitiveName());
}

PrimitiveManager* VomexTool::deliver(const std::function<void(PrimitiveManager*)>& event)
{
    PrimitiveManager* manager = currentManager();
    if (!manager)
        return nullptr;
    try {
        event(manager);
    } catch (const PrimitiveManagerException& e) {
        showStatus(e.getMessage());
    }
    return manager;
}

void VomexTool::handleMousePressEvent(QMouseEvent* event)
{
    deliver([&](PrimitiveManager* manager) {
        manager->mousePressEvent(event, GestureContext::editor(), configurationWidget);
    });
}

void VomexTool::handleMouseMoveEvent(QMouseEvent* event)
{
    deliver([&](PrimitiveManager* manager) { manager->mouseMoveEvent(event, GestureContext::editor()); });
}

void VomexTool::handleMouseReleaseEvent(QMouseEvent* event)
{
    // Where the pointer left the view is no end the user chose: a sphere sized there could cover the whole
    // object.
    if (!isOverView(event)) {
        if (cancelGestures())
            showStatus(QStringLiteral("Cancelled: the mouse was released outside the view"));
        return;
    }
    PrimitiveManager* manager =
        deliver([&](PrimitiveManager* m) { m->mouseReleaseEvent(event, GestureContext::editor()); });
    if (!manager)
        return;
    VomexPrimitive* primitive = manager->takePrimitive();
    if (!primitive)
        return;
    Object* active = Scene::getInstance()->getActiveObject();
    Object* object = manager->takeObject();
    // The managers make nothing without an active object; should one still hand something over, it has no
    // tree to go to.
    if (!active || !insertIntoTree(active, primitive, object, QString())) {
        discardGesture(primitive, object);
        return;
    }
    paintings.historyOf(active).added(primitive);
    updateEditState();
}

bool VomexTool::cancelGestures()
{
    bool cancelled = false;
    // A manager the panel no longer names may still be in the gesture it started.
    for (PrimitiveManager* manager : primitiveManagers->all()) {
        if (manager->isBusy()) {
            manager->cancelGesture(GestureContext::editor());
            cancelled = true;
        }
    }
    return cancelled;
}

void VomexTool::discardGesture(VomexPrimitive* primitive, Object* object)
{
    if (object)
        Scene::getInstance()->removeObject(object, false, Scene::Disposal::destroy);
    delete primitive;
}

bool VomexTool::insertIntoTree(Object* owner, VomexPrimitive* primitive, Object* object,
                               const QString& unionName)
{
    ColorVomexTree* tree = paintings.treeOf(owner);
    // Every operation on a tree walks it from the root down; a tree no file could hold is not made either.
    if (depthOf(tree->getCurrent()) + 1 > maxSceneTreeDepth) {
        showStatus(QStringLiteral("The tree of this object is full: %1 levels")
                       .arg(StringTools::groupedDigits(maxSceneTreeDepth)));
        return false;
    }
    paintings.addGenerated(owner, primitive, object);

    OperatorManager* operators = operatorManagers.value(configurationWidget->currentOperatorName(), nullptr);
    if (!operators)
        operators = operatorManagers.value(unionKey());
    VomexOperator* op = operators->createOperator();
    if (!unionName.isNull())
        op->setName(unionName);
    // The managers' and the union's counters know nothing of names a loaded file brought in; HyperFun
    // needs every node's name to be its own.
    QSet<QString> names = lowerCaseNames(*tree);
    giveDistinctName(primitive, names);
    if (tree->getRoot())
        giveDistinctName(op, names);
    tree->insertPrimitive(primitive, op);
    tree->colorObjectAfterInsert(owner, primitive);
    paintings.setLastPrimitive(owner, primitive);
    return true;
}

void VomexTool::takeBackNewest()
{
    Object* active = Scene::getInstance()->getActiveObject();
    UndoHistory* history = paintings.findHistory(active);
    ColorVomexTree* tree = paintings.findTree(active);
    if (!active || !tree || !history)
        return;
    if (history->newestIsReset()) {
        paintings.putInUse(active, history->undoReset(paintings.setAside(active)));
        return;
    }
    VomexPrimitive* primitive = history->newest();
    if (!primitive)
        return;
    const VomexNode* joining = primitive->getParent();
    const QString unionName = joining ? joining->getName() : QString();
    tree->removePrimitive(primitive);
    // Its object leaves the scene and waits with it, in case it is put back.
    Object* object = paintings.takeGenerated(active, primitive);
    history->takenBack({primitive, object, unionName});
    if (paintings.lastPrimitive() == primitive)
        paintings.clearLastPrimitive();
    tree->colorObjectAfterRemove(active, primitive);
    Scene::getInstance()->emitRenderFrameSignal();
    updateEditState();
}

void VomexTool::putBackTakenBack()
{
    Object* active = Scene::getInstance()->getActiveObject();
    UndoHistory* history = paintings.findHistory(active);
    if (!active || !history || !history->canPutBack())
        return;
    if (history->putBackIsReset()) {
        if (paintings.findTree(active))
            paintings.putInUse(active, history->redoReset(paintings.setAside(active)));
        return;
    }
    const UndoHistory::TakenBack entry = history->putBack();
    // Its object goes back into the scene with it while the tool is selected.
    if (!insertIntoTree(active, entry.primitive, entry.object, entry.unionName)) {
        // Too deep to go back in: it waits to be taken again.
        history->takenBack(entry);
        return;
    }
    Scene::getInstance()->emitRenderFrameSignal();
    updateEditState();
}

bool VomexTool::canUndo() const
{
    const Object* active = Scene::getInstance()->getActiveObject();
    const UndoHistory* history = paintings.findHistory(active);
    return history && (history->newest() || history->newestIsReset()) && paintings.findTree(active);
}

bool VomexTool::canRedo() const
{
    const UndoHistory* history = paintings.findHistory(Scene::getInstance()->getActiveObject());
    return history && history->canPutBack();
}

void VomexTool::deleteLastPrimitive()
{
    VomexPrimitive* last = paintings.lastPrimitive();
    if (!last)
        return;
    Object* owner = paintings.lastPrimitiveOwner();
    ColorVomexTree* tree = paintings.treeOf(owner);
    if (UndoHistory* history = paintings.findHistory(owner))
        history->forget(last);
    VomexPrimitive* removed = tree->removePrimitive(last);
    delete paintings.takeGenerated(owner, last);
    // Only the surfels the primitive claimed change; the colouring looks it up before it is deleted.
    tree->colorObjectAfterRemove(owner, removed);
    delete removed;
    paintings.clearLastPrimitive();
    updateEditState();
}

void VomexTool::updateEditState()
{
    deleteLastAction->setEnabled(paintings.lastPrimitive() != nullptr);
    const ColorVomexTree* tree = paintings.findTree(Scene::getInstance()->getActiveObject());
    quickExportAction->setEnabled(tree && tree->getRoot());
    emit editStateChanged();
}

void VomexTool::handleKeyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        deleteLastPrimitive();
        return;
    case Qt::Key_F1:
        exportHyperFun(QStringLiteral("quicksave.hf"));
        return;
    case Qt::Key_Escape:
        if (cancelGestures())
            showStatus(QStringLiteral("Cancelled"));
        else
            event->ignore();
        return;
    case Qt::Key_Z:
        if (event->modifiers() == Qt::ControlModifier)
            takeBackNewest();
        else if (event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
            putBackTakenBack();
        return;
    default:
        return;
    }
}

void VomexTool::handleKeyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void VomexTool::selectTool()
{
    paintings.select(Scene::getInstance()->getActiveObject());
    writeError("Vomex : Selected");
}

void VomexTool::deselectTool()
{
    paintings.deselect(Scene::getInstance()->getActiveObject());
    writeError("Vomex : Deselected");
}

void VomexTool::handleRendererWidgetRepainted() {}

Object* VomexTool::getModelObject(const Object* object) const
{
    return paintings.getModelObject(object);
}

void VomexTool::handleActiveObjectAboutToChange()
{
    objectAboutToChange = Scene::getInstance()->getActiveObject();
    if (objectAboutToChange)
        paintings.hide(objectAboutToChange);
}

void VomexTool::handleActiveObjectChanged()
{
    Object* active = Scene::getInstance()->getActiveObject();
    if (!active)
        return;
    if (paintings.findTree(active)) {
        // Its generated objects left the scene when it stopped being active; they come back with it.
        paintings.show(active);
        return;
    }
    paintings.treeOf(active);
    writeError("Vomex : new ColorVomexTree for the active Object.");
    paintings.show(active);
}

void VomexTool::handleObjectRemoved()
{
    // The scene announces the active object before it removes it; any other object that goes is found by
    // looking for the keys that left the scene.
    if (objectAboutToChange && !Scene::getInstance()->containsObject(objectAboutToChange))
        paintings.forget(objectAboutToChange);
    objectAboutToChange = nullptr;
    paintings.forgetRemoved();
    forgetSavedPaintingsOfRemovedObjects();
}

void VomexTool::forgetSavedPaintingsOfRemovedObjects()
{
    Scene* scene = Scene::getInstance();
    std::set<std::uint64_t> present;
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
        present.insert(o->getId());
    std::erase_if(savedPaintings, [&](const auto& entry) { return !present.contains(entry.first); });
}

void VomexTool::handleReset()
{
    Object* active = Scene::getInstance()->getActiveObject();
    if (!active)
        return;
    paintings.replace(active, std::make_unique<ColorVomexTree>(), nullptr);
}

void VomexTool::handleSave(QString fileName)
{
    Object* active = Scene::getInstance()->getActiveObject();
    if (fileName.isNull() || !active || !paintings.findTree(active))
        return;
    saveTree(active, fileName);
}

bool VomexTool::saveTree(Object* object, const QString& fileName)
{
    try {
        writeSceneFile(textures, paintings.findTree(object), fileName);
    } catch (const VomexIOException& e) {
        reportSceneFileError(QStringLiteral("Save Scene File"), fileName, e);
        return false;
    }
    savedPaintings[object->getId()] = paintingText(object);
    emit unsavedWorkChanged();
    return true;
}

QString VomexTool::paintingText(Object* object) const
{
    ColorVomexTree* tree = paintings.findTree(object);
    if (!tree || !tree->getRoot())
        return {};
    // The library's other textures do not change this painting, and a file saved for another object may
    // have brought in more; a texture is named by the primitives that paint with it.
    QMap<QString, VomexTexture*> used;
    for (VomexNode* node : tree->nodes())
        if (const auto* primitive = dynamic_cast<const VomexPrimitive*>(node);
            primitive && primitive->getTexture())
            used.insert(primitive->getTexture()->getName(), primitive->getTexture());
    return sceneFileText(used, tree);
}

QString VomexTool::unsavedWork(Object* object) const
{
    const QString painting = paintingText(object);
    if (painting.isNull())
        return {};
    const auto saved = savedPaintings.find(object->getId());
    if (saved != savedPaintings.end() && saved->second == painting)
        return {};
    return QStringLiteral("its painting is not saved to a scene file");
}

bool VomexTool::saveUnsavedWork(Object* object, const QString& folder, QWidget* dialogParent)
{
    if (unsavedWork(object).isNull())
        return true;
    const QDir start(folder.isEmpty() ? QDir::currentPath() : folder);
    const QString fileName = QFileDialog::getSaveFileName(
        dialogParent, QStringLiteral("Save Scene File"),
        start.filePath(object->getName() + QStringLiteral(".vmx")), QStringLiteral("Vomex files (*.vmx)"));
    return !fileName.isNull() && saveTree(object, fileName);
}

void VomexTool::handleLoad(QString fileName)
{
    Object* active = Scene::getInstance()->getActiveObject();
    if (fileName.isNull() || !active)
        return;
    // The whole file is read and checked into a tree of its own first, so that a file that fails leaves the
    // object's tree, its primitives' objects and its colours as they were.
    auto loaded = std::make_unique<ColorVomexTree>();
    GeneratedObjects loadedObjects;
    QStringList missing;
    try {
        missing = readSceneFile(loaded.get(), active, configurationWidget, &loadedObjects, *primitiveManagers,
                                operatorManagers, fileName);
    } catch (const VomexIOException& e) {
        reportSceneFileError(QStringLiteral("Load Scene File"), fileName, e);
        return;
    }
    // The loaded tree takes the place of the current one as a reset's does: one step that Ctrl+Z takes back.
    paintings.replace(active, std::move(loaded), std::make_unique<GeneratedObjects>(loadedObjects));
    savedPaintings[active->getId()] = paintingText(active);
    if (!missing.isEmpty())
        showStatus(QStringLiteral("Loaded, but the file has no texture \"%1\": its primitives paint with the "
                                  "default texture (black)")
                       .arg(missing.join(QStringLiteral("\", \""))));
}

void VomexTool::handleExportHF(QString fileName)
{
    if (!fileName.isNull())
        exportHyperFun(fileName);
}

bool VomexTool::exportHyperFun(const QString& fileName)
{
    Object* active = Scene::getInstance()->getActiveObject();
    showStatus(QStringLiteral("Exporting Current Tree to ") + fileName + QStringLiteral(", wait ..."));
    ColorVomexTree* tree = paintings.findTree(active);
    switch (HyperFunExport::writeFile(tree, fileName)) {
    case HyperFunExport::Result::Written:
        showStatus(QStringLiteral("HyperFun Export to ") + fileName + QStringLiteral(" successful."));
        return true;
    case HyperFunExport::Result::NoData:
        showStatus(QStringLiteral("No data to export !"));
        return false;
    case HyperFunExport::Result::NameRefused:
        showStatus(QStringLiteral("Cannot export: ") + HyperFunExport::nameProblem(*tree));
        return false;
    case HyperFunExport::Result::OpenFailed:
        showStatus(QStringLiteral("Error opening file"));
        return false;
    case HyperFunExport::Result::WriteFailed:
        showStatus(QStringLiteral("Error writing file"));
        return false;
    }
    return false;
}
