#include "PrimitiveManagers.h"

#include "BlockManager.h"
#include "ConvPointManager.h"
#include "PrimitiveKinds.h"
#include "RbfManager.h"
#include "SphereManager.h"

namespace {

struct Row
{
    const PrimitiveKinds::Kind& (*kind)();
    PrimitiveManager* (*make)();
    void (*destroy)();
};

template <typename Manager> constexpr Row rowOf()
{
    return {&Manager::kind, []() -> PrimitiveManager* { return Manager::getInstance(); },
            &Manager::destroyInstance};
}

// A manager for each kind of PrimitiveKinds.
constexpr Row rows[] = {rowOf<SphereManager>(), rowOf<ConvPointManager>(), rowOf<RbfManager>(),
                        rowOf<BlockManager>()};

} // namespace

PrimitiveManagers::PrimitiveManagers()
{
    for (const Row& row : rows) {
        PrimitiveManager* manager = row.make();
        managers.push_back(manager);
        byWord.insert(QString(row.kind().word), manager);
    }
}

PrimitiveManagers::~PrimitiveManagers()
{
    for (const Row& row : rows)
        row.destroy();
}
