/*
 * Two stacks hold the steps: undo takes from the end of done, redo from the end of undone. With A
 * then B added and both taken back, undone holds B, A, so A goes back first. A reset step trades
 * trees as it crosses over: the caller hands in the one in use and receives the one kept.
 */
#include "UndoHistory.h"

#include "ColorVomexTree.h"
#include "Object.h"
#include "VomexPrimitive.h"

#include <algorithm>
#include <utility>

UndoHistory::~UndoHistory()
{
    clear();
}

void UndoHistory::added(VomexPrimitive* primitive)
{
    done.push_back({{primitive, nullptr, QString()}, {}});
    deleteTakenBack();
}

void UndoHistory::reset(SetAside previous)
{
    done.push_back({{nullptr, nullptr, QString()}, std::move(previous)});
    deleteTakenBack();
}

void UndoHistory::forget(const VomexPrimitive* primitive)
{
    // A reset step's primitive is null, so forgetting a real primitive leaves the resets in place.
    done.erase(std::remove_if(done.begin(), done.end(),
                              [primitive](const Step& step) { return step.gesture.primitive == primitive; }),
               done.end());
}

VomexPrimitive* UndoHistory::newest() const
{
    return done.empty() || done.back().isReset() ? nullptr : done.back().gesture.primitive;
}

void UndoHistory::takenBack(const TakenBack& entry)
{
    forget(entry.primitive);
    undone.push_back({entry, {}});
}

UndoHistory::SetAside UndoHistory::undoReset(SetAside current)
{
    // Needs a reset as the newest step. The tree is moved out first, since pop_back destroys
    // whatever the step still holds.
    SetAside previous = std::move(done.back().tree);
    done.pop_back();
    undone.push_back({{nullptr, nullptr, QString()}, std::move(current)});
    return previous;
}

UndoHistory::TakenBack UndoHistory::putBack()
{
    const TakenBack entry = undone.back().gesture;
    undone.pop_back();
    // Pushed directly, not through added, which would delete the steps still waiting in undone.
    done.push_back({{entry.primitive, nullptr, QString()}, {}});
    return entry;
}

UndoHistory::SetAside UndoHistory::redoReset(SetAside current)
{
    SetAside made = std::move(undone.back().tree);
    undone.pop_back();
    done.push_back({{nullptr, nullptr, QString()}, std::move(current)});
    return made;
}

void UndoHistory::clear()
{
    deleteTakenBack();
    // The primitives of the gestures' steps belong to the trees in use or to the trees set aside here.
    for (const Step& step : done)
        if (step.isReset())
            deleteObjects(step.tree);
    done.clear();
}

void UndoHistory::deleteTakenBack()
{
    // The objects are out of the scene: the history is their only owner.
    for (const Step& step : undone) {
        if (step.isReset()) {
            deleteObjects(step.tree);
        } else {
            delete step.gesture.primitive;
            delete step.gesture.object;
        }
    }
    // Destroying the steps frees their trees and maps; the objects the maps point to had to be
    // deleted above.
    undone.clear();
}

void UndoHistory::deleteObjects(const SetAside& tree)
{
    if (tree.objects)
        qDeleteAll(*tree.objects);
}
