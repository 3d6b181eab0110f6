#include "UndoHistory.h"

#include "Object.h"
#include "VomexPrimitive.h"

#include <algorithm>

UndoHistory::~UndoHistory()
{
    deleteTakenBack();
}

void UndoHistory::added(VomexPrimitive* primitive)
{
    done.push_back(primitive);
    deleteTakenBack();
}

void UndoHistory::forget(const VomexPrimitive* primitive)
{
    done.erase(std::remove(done.begin(), done.end(), primitive), done.end());
}

void UndoHistory::takenBack(const TakenBack& entry)
{
    forget(entry.primitive);
    undone.push_back(entry);
}

UndoHistory::TakenBack UndoHistory::putBack()
{
    const TakenBack entry = undone.back();
    undone.pop_back();
    done.push_back(entry.primitive);
    return entry;
}

void UndoHistory::clear()
{
    done.clear();
    deleteTakenBack();
}

void UndoHistory::deleteTakenBack()
{
    // The objects are out of the scene: the history is their only owner.
    for (const TakenBack& entry : undone) {
        delete entry.primitive;
        delete entry.object;
    }
    undone.clear();
}
