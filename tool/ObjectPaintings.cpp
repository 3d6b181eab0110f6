#include "ObjectPaintings.h"

#include "ColorVomexTree.h"
#include "Object.h"
#include "Scene.h"

#include <QList>

#include <cstdio>
#include <utility>

namespace {

void writeError(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

} // namespace

ObjectPaintings::ObjectPaintings(Scene& scene_) : scene(scene_) {}

ObjectPaintings::~ObjectPaintings()
{
    for (Object* o = scene.getFirstObject(); o; o = scene.getNextObject()) {
        if (Painting* painting = find(o))
            painting->tree.reset();
        destroyGenerated(o);
    }
    // What is left belongs to objects that are no longer in the scene, and to the null key that selecting the
    // tool with no active object makes. Their generated objects are out of the scene, so they are ours.
    for (auto& entry : paintings)
        entry.second->tree.reset();
    for (auto it = paintings.begin(); it != paintings.end();) {
        // Destroying them may drop the entry.
        Object* owner = it->first;
        const bool hasGenerated = it->second->generated != nullptr;
        ++it;
        if (hasGenerated)
            destroyGenerated(owner);
    }
    last = nullptr;
}

void ObjectPaintings::select(Object* active)
{
    selected = true;
    treeOf(active);
    show(active);
}

void ObjectPaintings::deselect(Object* active)
{
    hide(active, false);
    selected = false;
}

ObjectPaintings::Painting* ObjectPaintings::find(const Object* owner) const
{
    const auto found = paintings.find(owner);
    return found == paintings.end() ? nullptr : found->second.get();
}

ObjectPaintings::Painting& ObjectPaintings::paintingOf(Object* owner)
{
    std::unique_ptr<Painting>& painting = paintings[owner];
    if (!painting)
        painting = std::make_unique<Painting>();
    return *painting;
}

void ObjectPaintings::prune(const Object* owner)
{
    const auto found = paintings.find(owner);
    if (found != paintings.end() && !found->second->tree && !found->second->generated &&
        !found->second->history)
        paintings.erase(found);
}

ColorVomexTree* ObjectPaintings::findTree(const Object* object) const
{
    const Painting* painting = find(object);
    return painting ? painting->tree.get() : nullptr;
}

ColorVomexTree* ObjectPaintings::treeOf(Object* object)
{
    std::unique_ptr<ColorVomexTree>& tree = paintingOf(object).tree;
    if (!tree) {
        tree = std::make_unique<ColorVomexTree>();
        // A tree is made before any gesture of the tool paints the object, so its colours are still the
        // file's. Its colouring index is made meanwhile, while the user aims the first stroke.
        if (object) {
            tree->rememberFileColors(*object->getSurfelCollection());
            tree->prepareColoring(*object->getSurfelCollection());
        }
    }
    return tree.get();
}

UndoHistory& ObjectPaintings::historyOf(Object* object)
{
    std::unique_ptr<UndoHistory>& history = paintingOf(object).history;
    if (!history)
        history = std::make_unique<UndoHistory>();
    return *history;
}

UndoHistory* ObjectPaintings::findHistory(const Object* object) const
{
    const Painting* painting = find(object);
    return painting ? painting->history.get() : nullptr;
}

void ObjectPaintings::addGenerated(Object* owner, VomexPrimitive* primitive, Object* object)
{
    std::unique_ptr<GeneratedObjects>& generated = paintingOf(owner).generated;
    if (!generated)
        generated = std::make_unique<GeneratedObjects>();
    generated->insert(primitive, object);
    if (selected && object)
        scene.addObject(object, false, false);
}

Object* ObjectPaintings::takeGenerated(Object* owner, VomexPrimitive* primitive)
{
    Painting* painting = find(owner);
    Object* object = painting && painting->generated ? painting->generated->take(primitive) : nullptr;
    if (object)
        scene.removeObject(object, false, Scene::Disposal::handBack);
    return object;
}

Object* ObjectPaintings::getModelObject(const Object* object) const
{
    if (!object)
        return nullptr;
    for (const auto& [owner, painting] : paintings)
        if (painting->generated && painting->generated->values().contains(object))
            return owner;
    return nullptr;
}

bool ObjectPaintings::isGenerated(const Object* object) const
{
    for (const auto& entry : paintings)
        if (entry.second->generated)
            for (const Object* generated : std::as_const(*entry.second->generated))
                if (generated == object)
                    return true;
    return false;
}

void ObjectPaintings::show(Object* owner)
{
    if (selected) {
        if (const Painting* painting = find(owner); painting && painting->generated)
            for (Object* generated : std::as_const(*painting->generated))
                if (generated)
                    scene.addObject(generated, false, false);
    }
    scene.emitRenderFrameSignal();
}

void ObjectPaintings::hide(Object* owner)
{
    hide(owner, false);
}

void ObjectPaintings::hide(Object* owner, bool destroy)
{
    if (const Painting* painting = find(owner); painting && painting->generated) {
        for (Object* generated : std::as_const(*painting->generated)) {
            if (selected)
                scene.removeObject(generated, false,
                                   destroy ? Scene::Disposal::destroy : Scene::Disposal::handBack);
            else if (destroy && generated)
                delete generated;
        }
    }
    scene.emitRenderFrameSignal();
}

void ObjectPaintings::destroyGenerated(Object* owner)
{
    hide(owner, true);
    writeError("Vomex : destruction of Vomex's Primitives");
    if (Painting* painting = find(owner)) {
        painting->generated.reset();
        prune(owner);
    }
}

void ObjectPaintings::discardTree(Object* owner)
{
    if (Painting* painting = find(owner)) {
        // What Ctrl+Z took back from the tree goes with it.
        painting->history.reset();
        painting->tree.reset();
        prune(owner);
    }
    if (last && lastOwner == owner)
        last = nullptr;
}

void ObjectPaintings::forget(Object* owner)
{
    discardTree(owner);
    destroyGenerated(owner);
}

void ObjectPaintings::forgetRemoved()
{
    // While the tool is selected, the active object's generated objects are in the scene; one that is not
    // was taken out by someone else (the editor's object list), who disposes of it.
    if (selected) {
        if (Painting* painting = find(scene.getActiveObject()); painting && painting->generated) {
            GeneratedObjects& generated = *painting->generated;
            for (auto it = generated.begin(); it != generated.end();) {
                if (it.value() && !scene.containsObject(it.value()))
                    it = generated.erase(it);
                else
                    ++it;
            }
        }
    }
    QList<Object*> gone;
    for (const auto& [owner, painting] : paintings)
        if (owner && (painting->tree || painting->generated) && !scene.containsObject(owner) &&
            !isGenerated(owner))
            gone.append(owner);
    for (Object* owner : std::as_const(gone)) {
        const bool hasGenerated = find(owner)->generated != nullptr;
        discardTree(owner);
        if (hasGenerated)
            destroyGenerated(owner);
    }
}

UndoHistory::SetAside ObjectPaintings::setAside(Object* owner)
{
    hide(owner, false);
    if (last && lastOwner == owner)
        last = nullptr;
    Painting* painting = find(owner);
    if (!painting)
        return {};
    UndoHistory::SetAside aside{std::move(painting->tree), std::move(painting->generated)};
    // A tree waiting in a history keeps its nodes only: a 10^7-surfel object would otherwise hold 200 MB
    // per reset. Put back in use, it colours everything anyway.
    if (aside.tree)
        aside.tree->forgetColoring();
    prune(owner);
    return aside;
}

void ObjectPaintings::putInUse(Object* owner, UndoHistory::SetAside tree)
{
    Painting& painting = paintingOf(owner);
    ColorVomexTree* colouring = tree.tree.get();
    painting.tree = std::move(tree.tree);
    if (tree.objects)
        painting.generated = std::move(tree.objects);
    show(owner);
    colouring->colorObject(owner);
}

void ObjectPaintings::replace(Object* owner, std::unique_ptr<ColorVomexTree> tree,
                              std::unique_ptr<GeneratedObjects> objects)
{
    ColorVomexTree* previous = treeOf(owner);
    // The surfels are painted by now: the new tree takes the file's colours from the one it replaces.
    tree->shareFileColors(*previous);
    Painting& painting = paintingOf(owner);
    if (!previous->getRoot() && (!painting.generated || painting.generated->isEmpty())) {
        // A tree with nothing in it has nothing to bring back, and makes no step.
        if (!tree->getRoot() && !objects) {
            previous->colorObject(owner);
            return;
        }
        painting.tree.reset();
        painting.generated.reset();
    } else {
        // It waits in the history, with its objects, for Ctrl+Z.
        UndoHistory::SetAside aside = setAside(owner);
        historyOf(owner).reset(std::move(aside));
    }
    putInUse(owner, {std::move(tree), std::move(objects)});
}

void ObjectPaintings::setLastPrimitive(Object* owner, VomexPrimitive* primitive)
{
    last = primitive;
    lastOwner = owner;
}
