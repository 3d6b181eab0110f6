#pragma once

#include <QList>
#include <QObject>
#include <QString>

class Object;
class QAction;
class QCursor;
class QKeyEvent;
class QMouseEvent;
class QToolBar;
class QToolButton;
class QWidget;

// What the editor asks of a tool plug-in. The editor puts the tool's button on its tool bar and its settings
// panel in the tool area, and while the tool is selected forwards the events of its 3D view to it, except
// those of the view's own camera gestures (Alt and left drag, middle drag, the wheel), which no tool sees.
//
// Every operation is called on the GUI thread. An operation that changes the scene finds isAvailable asked
// during it (the editor follows every change of the scene at once), and one that opens a modal dialog may
// find the view repainted and the editor asking unsavedWork and getModelObject meanwhile; the view's input
// events never arrive during another operation.
// The plug-in's createTool makes the tool and its destroyTool deletes it (a tool may be made and deleted
// without ever being added, to list the plug-ins). The editor takes a tool it added out of its window first:
// the tool is deselected, its button taken off the tool bar and deleted, its panel taken out of the tool
// area, so the tool's destructor finds none of them in use. The tool works on the scene through Scene,
// which owns the objects in it; a tool that keeps pointers to scene objects follows Scene's signals to drop
// them when the objects go.
class ToolInterface : public QObject
{
    Q_OBJECT

public:
    ~ToolInterface() override = default;

    // Called once, when the editor adds the tool, before any other operation. The button is created as a
    // child of toolBar, which owns it; the editor makes it checkable, puts it into its group of exclusive
    // tool buttons and deletes it when it takes the tool out. Null for a tool without a button, which the
    // user then cannot select.
    virtual QToolButton* addButtonToToolBar(QToolBar* toolBar) = 0;
    // The button addButtonToToolBar made (null before, or without one); the editor checks and enables it.
    virtual QToolButton* getToolButton() = 0;
    // The cursor of the view while the tool is selected, asked at each selection; null for the standard
    // cursor. Owned by the tool.
    virtual QCursor* getToolCursor() const = 0;
    // The settings panel, asked at each selection; null for none. Owned by the tool; the editor only shows
    // it: while the tool is selected the panel is a child of the editor's tool area, and on deselection the
    // editor hides it and gives it back without a parent, so the tool's delete is its only delete.
    virtual QWidget* getToolConfigurationWidget() const = 0;
    // Whether the tool can be selected now (a tool that works on the active object: whether there is one).
    // Asked when the tool is added and after every change of the scene's objects or active object; a
    // selected tool that answers false is deselected once that change is over, in favour of the navigation
    // tool. Cheap and without side effects.
    virtual bool isAvailable() const = 0;

    // The view's mouse and key events, only while the tool is selected and no file is read or written in
    // the background (the view keeps orbiting then, and the tool gets nothing); a click or key made while
    // the window stood frozen is dropped before it reaches the view. Moves arrive only while a button is
    // held: the view does not track the pointer. Keys arrive while the view has the focus, which it takes
    // at every press. The event belongs to Qt and lives only during the call; the tool accepts or ignores
    // it, and an ignored key event goes on to the view's parents.
    virtual void handleMousePressEvent(QMouseEvent* event) = 0;
    virtual void handleMouseReleaseEvent(QMouseEvent* event) = 0;
    virtual void handleMouseMoveEvent(QMouseEvent* event) = 0;
    virtual void handleKeyPressEvent(QKeyEvent* event) = 0;
    virtual void handleKeyReleaseEvent(QKeyEvent* event) = 0;
    // Called when the user selects the tool, after the editor has set its cursor, shown its panel, checked
    // its button and made it the Edit menu's tool; the tool that was selected before has been deselected.
    // Never twice in a row.
    virtual void selectTool() = 0;
    // Called when another tool is selected, before that tool's selectTool, and when the editor takes the
    // tool out; the panel is still shown during the call. Never for a tool that is not selected.
    virtual void deselectTool() = 0;
    // After every paint of the view while the tool gets the view's events. It must not ask for another
    // paint on every call, which would never end.
    virtual void handleRendererWidgetRepainted() = 0;

    // The editor's Edit > Undo and Redo act on the tool through these; a tool that emits editStateChanged
    // whenever their answers may change keeps the menu's entries enabled exactly while they can act. A tool
    // without an undo history keeps the defaults. The menu acts on the plug-in tool selected last, also while
    // the navigation tool is selected, so undo and redo may come while the tool is deselected; they come
    // only from menu entries enabled by the last answers of canUndo and canRedo.
    virtual bool canUndo() const { return false; }
    virtual bool canRedo() const { return false; }
    virtual void undo() {}
    virtual void redo() {}
    // The tool's own commands for the editor's Edit menu, in menu order, each with its text, shortcut and
    // enabled state; owned by the tool. Asked each time the tool becomes the menu's tool (at its selection);
    // the actions stay in the menu until another plug-in tool is selected or the tool is taken out. The
    // editor makes their shortcuts work wherever the focus is in its window, so the tool's keys do not need
    // the view focused, and like undo they may be triggered while the tool is deselected.
    virtual QList<QAction*> getEditActions() const { return {}; }
    // For an object the tool made to show a piece of another object's work (a primitive of that object, say),
    // that other object, its model: the editor lists object under its model, and a click on object keeps the
    // model active. Null for any other object. Asked often (at every refresh of the object list, for every
    // object), so cheap; object may be one the tool does not know.
    virtual Object* getModelObject(const Object* object) const
    {
        Q_UNUSED(object);
        return nullptr;
    }

    // The work the tool holds for object (in the scene) that would be lost with it, in words that complete
    // "<object>: ..." in a question to the user; null when there is none. The editor asks before it closes or
    // removes the object, and for the active object whenever it updates the window title's modified mark.
    virtual QString unsavedWork(Object* object) const
    {
        Q_UNUSED(object);
        return {};
    }
    // Saves that work, asking the user where in a dialog over dialogParent that starts in folder (when it is
    // not empty). True when the work is saved or there was none; false when the user cancelled or the save
    // failed, which the tool has reported. Called only after unsavedWork named work for object and the user
    // chose to save it; the object is still in the scene.
    virtual bool saveUnsavedWork(Object* object, const QString& folder, QWidget* dialogParent)
    {
        Q_UNUSED(object);
        Q_UNUSED(folder);
        Q_UNUSED(dialogParent);
        return true;
    }

signals:
    // canUndo or canRedo may answer differently now.
    void editStateChanged();
    // What unsavedWork says may have changed without a change of the scene (the work was saved).
    void unsavedWorkChanged();
};
