#pragma once

#include "ToolInterface.h"

#include "ObjectPaintings.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class ColorVomexTree;
class Object;
class OperatorManager;
class PrimitiveManager;
class PrimitiveManagers;
class QAction;
class VomexConfigurationWidget;
class VomexPrimitive;
class VomexTexture;

// The Vomex tool as the editor drives it: it turns the gestures of the primitive managers into primitives of
// the active object's constructive colour tree and recolours the object, takes the last primitive back on
// Delete, undoes and redoes, reads and writes scene files and exports HyperFun programs. What it keeps per
// scene object (tree, generated objects, undo history) lives in its ObjectPaintings, which it keeps in step
// with the scene.
//
// Ownership: the tool owns its cursor, the settings panel, the texture library's textures, its
// ObjectPaintings and its PrimitiveManagers. The primitive managers and the union factory are singletons
// that the tool destroys when it ends, so that a new tool starts their name counters again.
class VomexTool final : public ToolInterface
{
    Q_OBJECT

public:
    VomexTool();
    ~VomexTool() override;
    VomexTool(const VomexTool&) = delete;
    VomexTool& operator=(const VomexTool&) = delete;

    QToolButton* addButtonToToolBar(QToolBar* toolBar) override;
    QToolButton* getToolButton() override;
    QCursor* getToolCursor() const override;
    QWidget* getToolConfigurationWidget() const override;
    // True when the editor has a renderer with a frame buffer and the scene has an object.
    bool isAvailable() const override;
    void handleMousePressEvent(QMouseEvent* event) override;
    // A release outside the view cancels the gesture in progress instead of ending it there.
    void handleMouseReleaseEvent(QMouseEvent* event) override;
    void handleMouseMoveEvent(QMouseEvent* event) override;
    // Delete takes the last primitive back (one step); F1 exports the active object's tree to
    // "quicksave.hf" in the current directory; Ctrl+Z takes the active object's newest step back (a
    // primitive, or a reset, which gives the tree, its objects and its colours back), again and again, and
    // Ctrl+Shift+Z puts what was taken back in again, in order; Escape cancels the gesture in progress (and
    // is left to the editor when there is none).
    void handleKeyPressEvent(QKeyEvent* event) override;
    void handleKeyReleaseEvent(QKeyEvent* event) override;
    void selectTool() override;
    void deselectTool() override;

    // Undo takes the active object's newest primitive back and Redo puts it back, as Ctrl+Z and Ctrl+Shift+Z
    // do; "Delete Last Primitive" and "Quick Export" are Delete and F1. Each is enabled while it can act.
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override { takeBackNewest(); }
    void redo() override { putBackTakenBack(); }
    QList<QAction*> getEditActions() const override { return {deleteLastAction, quickExportAction}; }
    // The object whose primitive object shows, while the tool keeps object as a generated object.
    Object* getModelObject(const Object* object) const override;
    // "its painting is not saved to a scene file" while object's tree holds primitives, or textures, other
    // than those of the scene file it was last saved to or loaded from.
    QString unsavedWork(Object* object) const override;
    // Asks for a scene file (object's name with ".vmx" in folder suggested) and saves object's tree to it.
    bool saveUnsavedWork(Object* object, const QString& folder, QWidget* dialogParent) override;

    // Writes the active object's tree as a HyperFun program to fileName, reporting in the status bar. True
    // when a program was written.
    bool exportHyperFun(const QString& fileName);

    // The tree of object, or null; owned by the tool.
    ColorVomexTree* findTree(Object* object) const { return paintings.findTree(object); }

public slots:
    void handleRendererWidgetRepainted() override;

private slots:
    void handleExportHF(QString fileName);
    void handleSave(QString fileName);
    void handleLoad(QString fileName);
    void handleReset();
    void handleActiveObjectAboutToChange();
    void handleActiveObjectChanged();
    void handleObjectRemoved();

private:
    PrimitiveManager* currentManager() const;
    // Hands an event to the current manager, showing the message of a gesture that fails; the manager, or
    // null when the panel names no kind that has one.
    PrimitiveManager* deliver(const std::function<void(PrimitiveManager*)>& event);
    // Cancels the gesture of every manager that has one in progress; whether there was one.
    bool cancelGestures();
    // Deletes what a gesture made that cannot go into a tree, its object (in the scene) included.
    void discardGesture(VomexPrimitive* primitive, Object* object);
    // Writes object's tree and the texture library to fileName and notes it as saved; false, reported, when
    // the file cannot be written.
    bool saveTree(Object* object, const QString& fileName);
    // What a scene file holds of object's painting: its tree and the textures its primitives paint with, as
    // the writer writes them; null for an object with an empty tree or none.
    QString paintingText(Object* object) const;
    // Ctrl+Z and Ctrl+Shift+Z on the active object.
    void takeBackNewest();
    void putBackTakenBack();
    // Delete: takes the last primitive out of its tree for good.
    void deleteLastPrimitive();
    // Enables the Edit menu's commands as they can act now and tells the editor.
    void updateEditState();
    // Joins primitive into the tree of owner with a new union (named unionName when it is not null), so
    // that it becomes the insertion point and the last primitive, records object to show it, and recolours.
    // False, changing nothing, when the tree is as deep as a scene file may hold.
    bool insertIntoTree(Object* owner, VomexPrimitive* primitive, Object* object, const QString& unionName);
    // Forgets the saved paintings of objects that left the scene: no object has their ids again.
    void forgetSavedPaintingsOfRemovedObjects();

    QCursor* cursor = nullptr;
    QToolButton* toolButton = nullptr;
    // Children of the tool.
    QAction* deleteLastAction = nullptr;
    QAction* quickExportAction = nullptr;
    VomexConfigurationWidget* configurationWidget = nullptr;
    QMap<QString, VomexTexture*> textures;
    std::unique_ptr<PrimitiveManagers> primitiveManagers;
    QMap<QString, OperatorManager*> operatorManagers;
    Object* objectAboutToChange = nullptr;
    // Destroyed after the destructor's body, once the panel and the managers have gone.
    ObjectPaintings paintings;
    // Per object id, the paintingText of the object when its tree was last saved or loaded.
    std::map<std::uint64_t, QString> savedPaintings;
};
