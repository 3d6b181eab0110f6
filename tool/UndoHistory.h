#pragma once

#include <QString>

#include <vector>

class Object;
class VomexPrimitive;

// What Ctrl+Z and Ctrl+Shift+Z work on for one object's tree: the primitives its gestures added, newest last,
// and those taken back, newest taken back last, ready to be put back in the order they were taken. The
// history owns a taken-back primitive and the scene object that showed it (out of the scene) until it is put
// back or the history forgets it; the primitives it lists as added belong to the tree.
class UndoHistory final
{
public:
    struct TakenBack
    {
        VomexPrimitive* primitive;
        Object* object;     // may be null
        QString unionName;  // the name of the union that joined it; null when it was the tree's only node
    };

    UndoHistory() = default;
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // A gesture added primitive: it can be taken back, and nothing taken back can be put back any more.
    void added(VomexPrimitive* primitive);
    // primitive left the tree another way (Delete); it cannot be taken back any more.
    void forget(const VomexPrimitive* primitive);

    // The newest primitive that can be taken back, or null.
    VomexPrimitive* newest() const { return done.empty() ? nullptr : done.back(); }
    // The newest primitive was taken back out of the tree; the history owns what entry holds.
    void takenBack(const TakenBack& entry);
    bool canPutBack() const { return !undone.empty(); }
    // The entry taken back last, which the caller puts back into the tree (it can be taken back again).
    TakenBack putBack();

    // Forgets everything, deleting what was taken back.
    void clear();

private:
    void deleteTakenBack();

    std::vector<VomexPrimitive*> done;
    std::vector<TakenBack> undone;
};
