#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <vector>

class ColorVomexTree;
class Object;
class VomexPrimitive;

// The scene objects that show the primitives of a tree, by primitive; an object may be null.
using GeneratedObjects = QMap<VomexPrimitive*, Object*>;

// What Ctrl+Z and Ctrl+Shift+Z work on for one object: its steps, newest last, and those taken back, newest
// taken back last, ready to be put back in the order they were taken. A step is a primitive a gesture added
// to the object's tree, or a reset that put a new tree in the place of another.
//
// The history owns a taken-back primitive and the scene object that showed it (out of the scene) until it is
// put back or the history forgets it; the primitives it lists as added belong to their tree. It owns the tree
// that a reset step keeps aside, with the scene objects (out of the scene) that showed its primitives.
class UndoHistory final
{
public:
    struct TakenBack
    {
        VomexPrimitive* primitive;
        Object* object;    // may be null
        QString unionName; // the name of the union that joined it; null when it was the tree's only node
    };
    // A tree out of use and the scene objects (out of the scene) that showed its primitives; the map may be
    // null. Whoever holds it owns the tree and the map, and the objects in the map.
    struct SetAside
    {
        std::unique_ptr<ColorVomexTree> tree;
        std::unique_ptr<GeneratedObjects> objects;
    };

    UndoHistory() = default;
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // A gesture added primitive: it can be taken back, and nothing taken back can be put back any more.
    void added(VomexPrimitive* primitive);
    // A reset put a new tree in the place of previous, which the history now holds: Ctrl+Z can bring it back,
    // and nothing taken back can be put back any more.
    void reset(SetAside previous);
    // primitive left the tree another way (Delete); it cannot be taken back any more.
    void forget(const VomexPrimitive* primitive);

    // The newest primitive that can be taken back, or null, also when the newest step is a reset.
    VomexPrimitive* newest() const;
    bool newestIsReset() const { return !done.empty() && done.back().isReset(); }
    // The newest primitive was taken back out of the tree; the history owns what entry holds.
    void takenBack(const TakenBack& entry);
    // Takes the newest step, a reset, back: the history keeps current, the tree the reset made, to put it
    // back later, and hands over the tree the reset replaced, which the caller then owns and uses.
    SetAside undoReset(SetAside current);

    bool canPutBack() const { return !undone.empty(); }
    bool putBackIsReset() const { return !undone.empty() && undone.back().isReset(); }
    // The entry taken back last, a primitive, which the caller puts back into the tree (it can be taken back
    // again).
    TakenBack putBack();
    // Puts the reset taken back last in again: the history keeps current, the tree the reset replaced, and
    // hands over the tree the reset made.
    SetAside redoReset(SetAside current);

    // Forgets everything, deleting what it owns.
    void clear();

private:
    // A gesture's step holds its primitive (and, taken back, what TakenBack holds); a reset's the tree out of
    // use: while done the one it replaced, while taken back the one it made.
    struct Step
    {
        TakenBack gesture;
        SetAside tree;
        bool isReset() const { return tree.tree != nullptr; }
    };

    void deleteTakenBack();
    // The objects of a tree set aside are out of the scene: the history deletes them with the tree.
    static void deleteObjects(const SetAside& tree);

    std::vector<Step> done;
    std::vector<Step> undone;
};
