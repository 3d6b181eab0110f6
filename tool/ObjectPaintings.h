#pragma once

#include "UndoHistory.h"

#include <functional>
#include <map>
#include <memory>

class ColorVomexTree;
class Object;
class Scene;
class VomexPrimitive;

// What the tool keeps for each scene object it paints: the object's constructive colour tree, the scene
// objects generated to show the tree's primitives, and the object's undo history. This class is the one
// place that makes, replaces and deletes them, and that moves the generated objects in and out of the scene:
// they are in it only while the tool is selected and their object is the active one. It also remembers the
// primitive that Delete takes back, and forgets it with its tree.
//
// Ownership: this object owns the trees, the histories (with what they hold) and the generated objects while
// they are out of the scene; the scene owns the generated objects while they are in it. Object keys are only
// compared, never followed: a key may name an object that the scene has deleted already.
class ObjectPaintings final
{
public:
    // The generated objects go in and out of scene, which must outlive this object.
    explicit ObjectPaintings(Scene& scene);
    // Deletes every tree, history and generated object, taking the generated objects out of the scene first.
    ~ObjectPaintings();
    ObjectPaintings(const ObjectPaintings&) = delete;
    ObjectPaintings& operator=(const ObjectPaintings&) = delete;

    // The tool is selected, or deselected: generated objects are in the scene only while it is. Selecting
    // makes a tree for active (which may be null) if it has none, and shows its generated objects;
    // deselecting hides them.
    void select(Object* active);
    void deselect(Object* active);

    // The tree of object, or null.
    ColorVomexTree* findTree(const Object* object) const;
    // The tree of object, made if it has none: empty, remembering the colours object's file gave it (object
    // may be null).
    ColorVomexTree* treeOf(Object* object);
    // The history of object, made empty if it has none.
    UndoHistory& historyOf(Object* object);
    // The history of object, or null.
    UndoHistory* findHistory(const Object* object) const;

    // Records object (or null) as the one that shows primitive, a primitive of owner's tree, and puts it in
    // the scene while the tool is selected; owner is the active object.
    void addGenerated(Object* owner, VomexPrimitive* primitive, Object* object);
    // Forgets the object that shows primitive and takes it out of the scene; the caller owns it then. Null
    // when there is none.
    Object* takeGenerated(Object* owner, VomexPrimitive* primitive);
    // The object whose primitive object shows, when object is one of the generated objects kept here.
    Object* getModelObject(const Object* object) const;
    // Puts the generated objects of owner into the scene while the tool is selected, and takes them out
    // again (this object owns them then); either way the view is redrawn.
    void show(Object* owner);
    void hide(Object* owner);

    // Deletes owner's tree, history and generated objects, the ones in the scene taken out first.
    void forget(Object* owner);
    // Forgets the generated objects that someone else took out of the scene while they were in it (who
    // took one out disposes of it), and what is kept for objects that left the scene.
    void forgetRemoved();

    // Takes owner's tree and its generated objects out of use (the objects out of the scene), for a reset or
    // its undo; the caller owns them.
    UndoHistory::SetAside setAside(Object* owner);
    // Makes tree owner's, with its generated objects (in the scene while the tool is selected), and colours
    // owner; owner has no tree.
    void putInUse(Object* owner, UndoHistory::SetAside tree);
    // Puts tree, with objects (may be null) showing its primitives, in the place of owner's tree as one step
    // the history can take back; a replaced tree with nothing in it makes no step.
    void replace(Object* owner, std::unique_ptr<ColorVomexTree> tree,
                 std::unique_ptr<GeneratedObjects> objects);

    // The primitive that Delete takes back and the object whose tree holds it; null when there is none.
    VomexPrimitive* lastPrimitive() const { return last; }
    Object* lastPrimitiveOwner() const { return lastOwner; }
    void setLastPrimitive(Object* owner, VomexPrimitive* primitive);
    // Delete has nothing to take back any more.
    void clearLastPrimitive() { last = nullptr; }

private:
    // Any of the three may be null: a tree is set aside for a moment while another takes its place, and
    // an object without generated objects has no map.
    struct Painting
    {
        std::unique_ptr<ColorVomexTree> tree;
        std::unique_ptr<GeneratedObjects> generated;
        std::unique_ptr<UndoHistory> history;
    };

    Painting* find(const Object* owner) const;
    Painting& paintingOf(Object* owner);
    // Drops owner's entry once nothing is left in it.
    void prune(const Object* owner);
    // Takes owner's generated objects out of the scene (while the tool is selected) and deletes them, or
    // only takes them out.
    void hide(Object* owner, bool destroy);
    // Deletes owner's tree and history, and clears the last primitive if that tree had it.
    void discardTree(Object* owner);
    // Deletes owner's generated objects and their map.
    void destroyGenerated(Object* owner);
    bool isGenerated(const Object* object) const;

    Scene& scene;
    // Ordered by address, as the tool's maps always were, so that the order of what it does is as before.
    std::map<Object*, std::unique_ptr<Painting>, std::less<>> paintings;
    bool selected = false;
    VomexPrimitive* last = nullptr;
    Object* lastOwner = nullptr;
};
