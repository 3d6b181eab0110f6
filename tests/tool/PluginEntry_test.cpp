/*
 * Loads the built plug-in, resolves its entry points and takes one tool from creation to
 * destruction, asking for the tool's name before, during and after.
 */
#include "ToolInterface.h"

#include <gtest/gtest.h>

#include <QLibrary>

#ifndef VOMEX_PLUGIN_PATH
#error "VOMEX_PLUGIN_PATH must name the built plug-in"
#endif

namespace {

// The three entry points, looked up by their plain names in a library loaded with every symbol resolved.
TEST(PluginEntry, ExportsThreePlainEntryPoints)
{
    QLibrary plugin(VOMEX_PLUGIN_PATH);
    plugin.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
    using GetToolName = const char* (*)();
    using CreateTool = ToolInterface* (*)();
    using DestroyTool = void (*)(ToolInterface*);
    auto getToolName = reinterpret_cast<GetToolName>(plugin.resolve("getToolName"));
    auto createTool = reinterpret_cast<CreateTool>(plugin.resolve("createTool"));
    auto destroyTool = reinterpret_cast<DestroyTool>(plugin.resolve("destroyTool"));
    ASSERT_NE(getToolName, nullptr);
    ASSERT_NE(createTool, nullptr);
    ASSERT_NE(destroyTool, nullptr);

    EXPECT_STREQ(getToolName(), "Vomex");
    // Destroying null must do no harm, even before a tool has been created.
    destroyTool(nullptr);
    ToolInterface* tool = createTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_STREQ(tool->metaObject()->className(), "VomexTool");
    EXPECT_STREQ(getToolName(), "Vomex");
    // The tool has to go before the library is unloaded, because the code that destroys it lives
    // in the library.
    destroyTool(tool);
    EXPECT_STREQ(getToolName(), "Vomex");
    plugin.unload();
}

} // namespace
