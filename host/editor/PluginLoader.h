#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLibrary;
class ToolInterface;

// Loads the editor's tool plug-ins: shared libraries that export the plain C functions getToolName,
// createTool and destroyTool. Each library stays loaded while its tool lives. A library that cannot be used
// is skipped, with a message in the status bar and on the standard error stream, and unloaded again.
class PluginLoader final
{
public:
    using DestroyTool = void (*)(ToolInterface*);

    struct Plugin
    {
        std::unique_ptr<QLibrary> library;
        QString name;
        // Made by the library's createTool; owned by the loader, destroyed with destroy.
        ToolInterface* tool;
        DestroyTool destroy;
    };

    PluginLoader();
    // Calls unloadAll.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads every "*.so" file of folder, in name order. Returns the number of tools made; 0 also when the
    // folder does not exist (after a message).
    int loadFolder(const QString& folder);
    // Loads one library with every symbol resolved at once, asks it for its name and a tool, and keeps
    // both. Returns false after the message if the library does not load, lacks an entry point, or its
    // getToolName or createTool gives nothing or throws.
    bool load(const QString& fileName);

    // The loaded tools and their names, in load order.
    QList<ToolInterface*> tools() const;
    QStringList names() const;
    const std::vector<Plugin>& plugins() const { return loaded; }

    // Newest first: destroys each tool with its library's destroyTool, then unloads the library. The
    // editor must have taken the tools out of its window before (MainWindow::removeTools), and must not
    // touch what a plug-in made once its library is gone.
    void unloadAll();

private:
    static void report(const QString& message);

    std::vector<Plugin> loaded;
};
