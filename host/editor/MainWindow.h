#pragma once

#include "PlyTypes.h"

#include <QList>
#include <QMainWindow>
#include <QMap>

#include <memory>
#include <optional>

class BackgroundTask;
class EditMenu;
class ModelFiles;
class NavigationTool;
class Object;
class ObjectListWidget;
class QAction;
class QButtonGroup;
class QDockWidget;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class Renderer;
class RendererWidget;
class StatusBarWidget;
class ToolInterface;

// The editor window: a tool bar of tools (one selected at a time), the 3D view in the middle, a dock that
// shows the selected tool's settings, a dock with the scene's objects and a status bar with progress. The
// window owns the main renderer and registers it with RendererManager while it lives, and owns the built-in
// navigation tool, which is selected at start. Tools added with addTool stay owned by their caller, who
// takes them out with removeTools before destroying them; the settings dock never owns a tool's widget.
// The title names the active object's file and marks it modified while it has work that is not saved (the
// tools' work, colours its file does not hold); closing the window with such work asks first. The window's
// geometry and the places of its docks and tool bar are kept in the settings when it closes and restored
// when the next window is made.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Renderer* renderer() const { return mainRenderer.get(); }
    RendererWidget* view() const { return rendererWidget; }
    QToolBar* toolBar() const { return tools; }
    QDockWidget* settingsDock() const { return settings; }
    ObjectListWidget* objectList() const { return objects; }
    StatusBarWidget* statusBarWidget() const { return status; }
    QMenu* fileMenu() const { return file; }
    EditMenu* editMenu() const { return edits; }
    NavigationTool* navigationTool() const { return navigation.get(); }

    // Puts the tool's button (made by the tool with the tool bar as parent) on the tool bar and enables it
    // as the tool's isAvailable says, re-checked whenever the scene's objects change.
    void addTool(ToolInterface* tool);
    // Deselects the selected tool and shows tool's button checked, its settings, its cursor, and sends it
    // the view's events. The Edit menu acts on the last tool selected other than the navigation tool, which
    // has nothing to undo: after painting, Undo works while the user looks around.
    void selectTool(ToolInterface* tool);
    ToolInterface* selectedTool() const { return current; }
    // Deselects the selected tool (the navigation tool takes over), takes the added tools' buttons off the
    // tool bar and deletes them, and forgets the tools. A plug-in's button may hold data of its library, so
    // this comes before the library is unloaded.
    void removeTools();

    // The texts of Help > Keys and Help > About.
    static QString keysText();
    static QString aboutText();

    // Opens each point model file (PLY or ASCII points), as File > Open does: each becomes the active object
    // in turn, the view shows the last, and a file that cannot be read is reported in a message box and the
    // status bar. Each is read in the background while the window stays live; a cancel stops the one being
    // read and leaves the rest unopened. The number of files opened.
    int openFiles(const QStringList& paths);
    // Saves the active object as File > Save As does, without asking, in the background while the window
    // stays live. False, reported, when it cannot; false when the user cancels.
    bool saveActiveObject(const QString& path, std::optional<PlyFormat> format);
    ModelFiles* modelFiles() const { return models; }
    BackgroundTask* backgroundTask() const { return task; }
    QStringList recentFiles() const;

    // What would be lost of objects, one line per piece of work ("bunny.ply: its painting is not saved to a
    // scene file"); empty when nothing would be.
    QStringList unsavedWork(const QList<Object*>& objects) const;
    // With unsaved work in objects, asks question with Save, Discard and Cancel, and on Save saves each
    // piece (the tools' dialogs, Save As for colours). True when the caller may go on: nothing was unsaved,
    // Discard, or Save saved everything.
    bool settleUnsavedWork(const QList<Object*>& objects, const QString& question);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The object that object shows a piece of, as the tool that made it says; null for an object of its own.
    Object* modelOf(const Object* object) const;
    void updateAvailability();
    void fitOnFirstObject();
    void showKeys();
    void showAbout();
    void openWithDialog();
    void saveWithDialog();
    // Save As for object, suggesting its file, or its name in the current folder; false when cancelled or
    // not saved.
    bool saveObjectWithDialog(Object* object);
    bool saveObject(Object* object, const QString& path, std::optional<PlyFormat> format);
    // The name the window uses for object: its file's name, or its own name.
    QString displayName(const Object* object) const;
    struct UnsavedItem
    {
        Object* object;
        ToolInterface* tool; // null for the object's colours
        QString what;
    };
    QList<UnsavedItem> unsavedItems(const QList<Object*>& objects) const;
    // The title and its modified mark follow the active object, soon after the scene or a tool's work
    // changes.
    void scheduleTitleUpdate();
    void updateTitle();
    void rememberRecent(const QString& path);
    // Refills Open Recent with the remembered files that still exist, forgetting the others.
    void fillRecentMenu();
    void saveLayout() const;
    void restoreLayout();
    void reportError(const QString& title, const QString& message);
    // Shows the errors of the editor and of its tools (StatusBar::showError) in a message box.
    void showErrorBox(const QString& title, const QString& message);

    std::unique_ptr<Renderer> mainRenderer;
    RendererWidget* rendererWidget;
    QToolBar* tools;
    QButtonGroup* toolGroup;
    QDockWidget* settings;
    QDockWidget* objectsDock;
    ObjectListWidget* objects;
    StatusBarWidget* status;
    QMenu* file;
    QMenu* recent;
    EditMenu* edits;
    BackgroundTask* task;
    ModelFiles* models;
    std::unique_ptr<NavigationTool> navigation;
    QList<ToolInterface*> added;
    // The tool bar's action of each added tool's button; deleting it deletes the button.
    QMap<ToolInterface*, QAction*> buttonActions;
    ToolInterface* current = nullptr;
    bool fitted = false;
    QTimer* titleTimer;
};
