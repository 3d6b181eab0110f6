// Tool plug-ins for the editor's plug-in tests, one library per variant, chosen by a compile definition:
// VOMEX_FIXTURE_TOOL and VOMEX_FIXTURE_ANOTHER_TOOL are good plug-ins ("Fixture", "Another Fixture");
// VOMEX_FIXTURE_NO_ENTRY exports no entry point, VOMEX_FIXTURE_NO_DESTROY no destroyTool;
// VOMEX_FIXTURE_NULL_TOOL's createTool makes no tool and VOMEX_FIXTURE_THROWING_TOOL's throws;
// VOMEX_FIXTURE_UNRESOLVED needs a function nobody defines, so it loads only if symbols are bound lazily.
// When the environment variable VOMEX_FIXTURE_LOG names a file, every library appends to it a line per
// event, its VOMEX_FIXTURE_NAME and "load", "create", "select", "deselect", "destroy" or "unload".
#include "Scene.h"
#include "StatusBar.h"
#include "ToolInterface.h"

#include <QCursor>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

void logEvent(const char* event)
{
    const char* path = std::getenv("VOMEX_FIXTURE_LOG");
    if (!path || !*path)
        return;
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s %s\n", VOMEX_FIXTURE_NAME, event);
        std::fclose(log);
    }
}

// Run by the dynamic loader when it maps and unmaps the library.
__attribute__((constructor)) void logLoad()
{
    logEvent("load");
}
__attribute__((destructor)) void logUnload()
{
    logEvent("unload");
}

#if defined(VOMEX_FIXTURE_ANOTHER_TOOL)
constexpr const char* toolName = "Another Fixture";
#else
constexpr const char* toolName = "Fixture";
#endif

// Available while the scene has objects, like a tool that works on the active object.
class FixtureTool final : public ToolInterface
{
public:
    FixtureTool()
        : cursor(std::make_unique<QCursor>(Qt::CrossCursor)), panel(std::make_unique<QLabel>(toolName))
    {
    }

    QToolButton* addButtonToToolBar(QToolBar* toolBar) override
    {
        button = new QToolButton(toolBar);
        // Strings made at run time: the button stays on the editor's tool bar after this library is gone.
        button->setText(QString::fromUtf8(toolName));
        button->setCheckable(true);
        button->setEnabled(isAvailable());
        return button;
    }
    QToolButton* getToolButton() override { return button; }
    QCursor* getToolCursor() const override { return cursor.get(); }
    QWidget* getToolConfigurationWidget() const override { return panel.get(); }
    bool isAvailable() const override { return Scene::getInstance()->getNofObjects() > 0; }
    void handleMousePressEvent(QMouseEvent*) override {}
    void handleMouseReleaseEvent(QMouseEvent*) override {}
    void handleMouseMoveEvent(QMouseEvent*) override {}
    void handleKeyPressEvent(QKeyEvent*) override {}
    void handleKeyReleaseEvent(QKeyEvent*) override {}
    void selectTool() override
    {
        logEvent("select");
        // A literal of this library, which the status line goes on showing after the library is gone.
        StatusBar::getInstance()->showMessage(QStringLiteral("Fixture selected"), 0);
    }
    void deselectTool() override { logEvent("deselect"); }
    void handleRendererWidgetRepainted() override {}

private:
    std::unique_ptr<QCursor> cursor;
    std::unique_ptr<QLabel> panel;
    QToolButton* button = nullptr;
};

} // namespace

#if defined(VOMEX_FIXTURE_UNRESOLVED)
extern "C" void vomexFixtureMissing();
#endif

#if !defined(VOMEX_FIXTURE_NO_ENTRY)
extern "C" Q_DECL_EXPORT const char* getToolName()
{
    return toolName;
}

extern "C" Q_DECL_EXPORT ToolInterface* createTool()
{
    logEvent("create");
#if defined(VOMEX_FIXTURE_NULL_TOOL)
    return nullptr;
#elif defined(VOMEX_FIXTURE_THROWING_TOOL)
    throw std::runtime_error("fixture failure");
#else
#if defined(VOMEX_FIXTURE_UNRESOLVED)
    vomexFixtureMissing();
#endif
    return new FixtureTool;
#endif
}
#endif

#if !defined(VOMEX_FIXTURE_NO_ENTRY) && !defined(VOMEX_FIXTURE_NO_DESTROY)
extern "C" Q_DECL_EXPORT void destroyTool(ToolInterface* tool)
{
    logEvent("destroy");
    delete tool;
}
#endif
