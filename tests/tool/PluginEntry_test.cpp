#include <gtest/gtest.h>

#include <QLibrary>

#ifndef VOMEX_PLUGIN_PATH
#error "VOMEX_PLUGIN_PATH must name the built plug-in"
#endif

namespace {

TEST(PluginEntry, ExportsThePlainToolName)
{
    QLibrary plugin(VOMEX_PLUGIN_PATH);
    plugin.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
    using GetToolName = const char* (*)();
    auto getToolName = reinterpret_cast<GetToolName>(plugin.resolve("getToolName"));
    ASSERT_NE(getToolName, nullptr);
    EXPECT_STREQ(getToolName(), "Vomex");
    plugin.unload();
}

} // namespace
