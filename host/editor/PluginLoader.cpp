#include "PluginLoader.h"

#include "StatusBar.h"
#include "ToolInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#include <exception>

namespace {

using GetToolName = const char* (*)();
using CreateTool = ToolInterface* (*)();

// What an exception that a plug-in let out says about itself.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("an exception: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("an unknown exception");
}

} // namespace

PluginLoader::PluginLoader() = default;

PluginLoader::~PluginLoader()
{
    unloadAll();
}

int PluginLoader::loadFolder(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        report(QStringLiteral("No tool plug-ins: the folder %1 does not exist").arg(folder));
        return 0;
    }
    int count = 0;
    const QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        if (load(dir.filePath(file)))
            ++count;
    return count;
}

bool PluginLoader::load(const QString& fileName)
{
    auto library = std::make_unique<QLibrary>(fileName);
    // A missing symbol then fails here, not at the first call into the plug-in.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const QString file = QFileInfo(fileName).fileName();
    const auto skip = [&](const QString& reason) {
        report(QStringLiteral("Tool plug-in %1 skipped: %2").arg(file, reason));
        if (library->isLoaded())
            library->unload();
        return false;
    };
    if (!library->load())
        return skip(library->errorString());

    const auto getToolName = reinterpret_cast<GetToolName>(library->resolve("getToolName"));
    const auto createTool = reinterpret_cast<CreateTool>(library->resolve("createTool"));
    const auto destroyTool = reinterpret_cast<DestroyTool>(library->resolve("destroyTool"));
    QStringList missing;
    if (!getToolName)
        missing << QStringLiteral("getToolName");
    if (!createTool)
        missing << QStringLiteral("createTool");
    if (!destroyTool)
        missing << QStringLiteral("destroyTool");
    if (!missing.isEmpty())
        return skip(QStringLiteral("it does not export %1").arg(missing.join(QStringLiteral(", "))));

    QString name;
    try {
        const char* text = getToolName();
        if (!text || !*text)
            return skip(QStringLiteral("its getToolName gave no name"));
        name = QString::fromUtf8(text);
    } catch (...) {
        return skip(QStringLiteral("its getToolName threw %1").arg(describe(std::current_exception())));
    }

    ToolInterface* tool = nullptr;
    try {
        tool = createTool();
    } catch (...) {
        return skip(QStringLiteral("its createTool threw %1").arg(describe(std::current_exception())));
    }
    if (!tool)
        return skip(QStringLiteral("its createTool made no tool"));

    loaded.push_back({std::move(library), name, tool, destroyTool});
    return true;
}

QList<ToolInterface*> PluginLoader::tools() const
{
    QList<ToolInterface*> list;
    for (const Plugin& plugin : loaded)
        list << plugin.tool;
    return list;
}

QStringList PluginLoader::names() const
{
    QStringList list;
    for (const Plugin& plugin : loaded)
        list << plugin.name;
    return list;
}

void PluginLoader::unloadAll()
{
    // Last in, first out: a plug-in may rely on one loaded before it.
    while (!loaded.empty()) {
        Plugin plugin = std::move(loaded.back());
        loaded.pop_back();
        try {
            plugin.destroy(plugin.tool);
        } catch (...) {
            report(QStringLiteral("Tool %1: its destroyTool threw %2")
                       .arg(plugin.name, describe(std::current_exception())));
        }
        plugin.library->unload();
    }
}

void PluginLoader::report(const QString& message)
{
    StatusBar::getInstance()->showMessage(message, 0);
    std::fprintf(stderr, "%s\n", qPrintable(message));
}
