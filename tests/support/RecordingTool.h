#pragma once

#include "Object.h"
#include "ToolInterface.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include <memory>

// A tool that writes down every call the editor makes, as "press 10 20", "key 16777223", "select", "undo",
// ..., and owns a settings label and a cursor like a real tool. It can undo or redo as the test sets with
// setUndoable, and offers the Edit menu the actions in editActions. Its unsaved work is what a test puts in
// unsaved; saving it records "save <object>" and, when saveSucceeds, clears it.
class RecordingTool final : public ToolInterface
{
public:
    explicit RecordingTool(const QString& name_, bool available_ = true)
        : name(name_), available(available_), panel(std::make_unique<QLabel>(name_))
    {
    }

    QToolButton* addButtonToToolBar(QToolBar* toolBar) override
    {
        button = new QToolButton(toolBar);
        button->setObjectName(name);
        button->setText(name);
        button->setCheckable(true);
        return button;
    }
    QToolButton* getToolButton() override { return button; }
    QCursor* getToolCursor() const override { return cursor.get(); }
    QWidget* getToolConfigurationWidget() const override { return panel.get(); }
    bool isAvailable() const override { return available; }
    void handleMousePressEvent(QMouseEvent* e) override { record("press", e); }
    void handleMouseReleaseEvent(QMouseEvent* e) override { record("release", e); }
    void handleMouseMoveEvent(QMouseEvent* e) override { record("move", e); }
    void handleKeyPressEvent(QKeyEvent* e) override { calls << QString("key %1").arg(e->key()); }
    void handleKeyReleaseEvent(QKeyEvent* e) override { e->ignore(); }
    void selectTool() override { calls << "select"; }
    void deselectTool() override { calls << "deselect"; }
    void handleRendererWidgetRepainted() override { ++repaints; }
    bool canUndo() const override { return undoable; }
    bool canRedo() const override { return redoable; }
    void undo() override { calls << "undo"; }
    void redo() override { calls << "redo"; }
    QList<QAction*> getEditActions() const override { return editActions; }

    void setUndoable(bool undo, bool redo)
    {
        undoable = undo;
        redoable = redo;
        emit editStateChanged();
    }
    QString unsavedWork(Object* object) const override { return unsaved.value(object); }
    bool saveUnsavedWork(Object* object, const QString& folder, QWidget*) override
    {
        calls << "save " + object->getName() + " in " + folder;
        if (saveSucceeds)
            unsaved.remove(object);
        return saveSucceeds;
    }

    QString name;
    bool available;
    std::unique_ptr<QLabel> panel;
    std::unique_ptr<QCursor> cursor = std::make_unique<QCursor>(Qt::CrossCursor);
    QPointer<QToolButton> button;
    QStringList calls;
    int repaints = 0;
    bool undoable = false;
    bool redoable = false;
    QList<QAction*> editActions;
    QMap<Object*, QString> unsaved;
    bool saveSucceeds = true;

private:
    void record(const char* what, QMouseEvent* e)
    {
        const QPoint p = e->position().toPoint();
        calls << QString("%1 %2 %3").arg(what).arg(p.x()).arg(p.y());
    }
};
