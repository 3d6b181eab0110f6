// The plug-in's C entry points, looked up by the editor by their plain names. No exception may cross into
// the editor: a tool that cannot be made is reported as null.
#include "VomexTool.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT ToolInterface* createTool()
{
    try {
        return new VomexTool;
    } catch (...) {
        return nullptr;
    }
}

extern "C" Q_DECL_EXPORT void destroyTool(ToolInterface* tool)
{
    delete tool;
}

extern "C" Q_DECL_EXPORT const char* getToolName()
{
    return "Vomex";
}
