/*
 * Checks the record kept for each painted object: its tree, the generated objects that show its
 * primitives, the last primitive and the history of replaced paintings. Selecting, showing, hiding
 * and deselecting an owner move its generated objects in and out of the scene; replacing a
 * painting sets its tree and objects aside for undo. The scene is one instance shared between
 * tests, so the fixture insists on finding it empty and empties it again afterwards.
 */
#include "ObjectPaintings.h"

#include "ColorVomexTree.h"
#include "Object.h"
#include "Scene.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The bookkeeping on its own, with the scene it moves generated objects in and out of. Objects deleted twice,
// used after deletion or never deleted show in the sanitizer build.
class ObjectPaintingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs and
        // clears the scene for the next test.
        ASSERT_EQ(scene->getNofObjects(), 0u) << "a previous test left objects in the scene";
        model = add("model");
        scene->setActiveObject(model);
    }
    void TearDown() override
    {
        // Goes first, so that it does not outlive the objects it points to, which the loop below
        // takes out of the scene.
        paintings.reset();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }
    Object* add(const QString& name)
    {
        auto* object = new Object(name);
        scene->addObject(object, false, false);
        return object;
    }
    // A sphere put into owner's tree, shown by a new generated object; the sphere.
    VomexPrimitive* paint(Object* owner, Object*& generated)
    {
        auto* sphere = new SpherePrimitive("Sphere", {0, 0, 0}, 1.0f, defaultTexture());
        // treeOf gives a tree even for an owner that was never selected, where findTree would give
        // null; the last test relies on this for its second object.
        paintings->treeOf(owner)->insertPrimitive(sphere, nullptr);
        generated = new Object("VomexSphere");
        // Whether the new object enters the scene now depends on the owner being selected and
        // shown.
        paintings->addGenerated(owner, sphere, generated);
        paintings->setLastPrimitive(owner, sphere);
        return sphere;
    }

    // Must stay declared before paintings, whose initializer dereferences it.
    Scene* scene = Scene::getInstance();
    std::unique_ptr<ObjectPaintings> paintings = std::make_unique<ObjectPaintings>(*scene);
    Object* model = nullptr;
};

TEST_F(ObjectPaintingsTest, GeneratedObjectsAreInTheSceneOnlyWhileSelectedAndShown)
{
    EXPECT_EQ(paintings->findTree(model), nullptr);
    paintings->select(model);
    ASSERT_NE(paintings->findTree(model), nullptr) << "selecting makes the active object a tree";
    Object* generated = nullptr;
    paint(model, generated);
    EXPECT_TRUE(scene->containsObject(generated));
    EXPECT_EQ(paintings->getModelObject(generated), model);
    EXPECT_EQ(paintings->getModelObject(model), nullptr);

    paintings->hide(model);
    EXPECT_FALSE(scene->containsObject(generated));
    paintings->show(model);
    EXPECT_TRUE(scene->containsObject(generated));
    paintings->deselect(model);
    EXPECT_FALSE(scene->containsObject(generated));
    // Being shown and being selected are separate conditions, and showing alone must not bring the
    // object back.
    paintings->show(model);
    EXPECT_FALSE(scene->containsObject(generated)) << "not while the tool is deselected";
    EXPECT_EQ(paintings->getModelObject(generated), model) << "kept out of the scene";

    paintings->forget(model);
    EXPECT_EQ(paintings->findTree(model), nullptr);
    // The pointer serves as a lookup key here and must not be dereferenced, since the object may
    // be gone.
    EXPECT_EQ(paintings->getModelObject(generated), nullptr);
    EXPECT_EQ(paintings->lastPrimitive(), nullptr);
}

TEST_F(ObjectPaintingsTest, AReplacedPaintingWaitsInTheHistoryWithItsObjects)
{
    paintings->select(model);
    // Replacing an empty tree that shows nothing makes no step.
    paintings->replace(model, std::make_unique<ColorVomexTree>(), nullptr);
    EXPECT_EQ(paintings->findHistory(model), nullptr);

    Object* generated = nullptr;
    VomexPrimitive* sphere = paint(model, generated);
    // Kept to prove later that undo brings back this very tree and not a copy.
    ColorVomexTree* painted = paintings->findTree(model);
    paintings->replace(model, std::make_unique<ColorVomexTree>(), nullptr);
    ColorVomexTree* empty = paintings->findTree(model);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, painted);
    EXPECT_EQ(empty->getRoot(), nullptr);
    EXPECT_FALSE(scene->containsObject(generated));
    EXPECT_EQ(paintings->lastPrimitive(), nullptr) << "Delete cannot reach into a tree set aside";
    UndoHistory* history = paintings->findHistory(model);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->newestIsReset());

    // The two paintings trade places: setAside takes out the empty one, undoReset keeps it for
    // redo and returns the painted one, and putInUse installs that. The calls are nested, so they
    // run in this order.
    paintings->putInUse(model, history->undoReset(paintings->setAside(model)));
    EXPECT_EQ(paintings->findTree(model), painted);
    EXPECT_EQ(painted->getRoot(), sphere);
    EXPECT_TRUE(scene->containsObject(generated));
    EXPECT_EQ(paintings->getModelObject(generated), model);
    ASSERT_TRUE(history->putBackIsReset());
    paintings->putInUse(model, history->redoReset(paintings->setAside(model)));
    EXPECT_EQ(paintings->findTree(model), empty);
    EXPECT_FALSE(scene->containsObject(generated));
}

TEST_F(ObjectPaintingsTest, ForgetsObjectsThatLeftTheSceneAndGeneratedObjectsOthersRemoved)
{
    Object* other = add("other");
    Object* otherGenerated = nullptr;
    paint(other, otherGenerated); // deselected: kept out of the scene
    EXPECT_FALSE(scene->containsObject(otherGenerated));
    paintings->select(model);
    Object* generated = nullptr;
    VomexPrimitive* sphere = paint(model, generated);
    ASSERT_TRUE(scene->containsObject(generated));

    // The editor's object list takes a generated object out and deletes it.
    scene->removeObject(generated, false, Scene::Disposal::destroy);
    // The scene deletes an object that leaves it.
    scene->removeObject(other, false, Scene::Disposal::destroy);
    // Both removed objects are destroyed by now, so their pointers can be compared with the
    // scene's objects but not followed. otherGenerated was not in the scene to begin with; it has
    // to go because its owner went.
    paintings->forgetRemoved();
    EXPECT_EQ(paintings->getModelObject(generated), nullptr);
    EXPECT_EQ(paintings->findTree(other), nullptr);
    EXPECT_EQ(paintings->getModelObject(otherGenerated), nullptr);
    EXPECT_NE(paintings->findTree(model), nullptr);
    // Losing a generated object costs the model neither its tree nor its last primitive.
    EXPECT_EQ(paintings->lastPrimitive(), sphere);
}

} // namespace
