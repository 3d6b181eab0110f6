// The plug-in's C entry points, looked up by the editor by their plain names.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT const char* getToolName()
{
    return "Vomex";
}
