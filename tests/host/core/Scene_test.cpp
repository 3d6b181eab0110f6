#include "Object.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

// Builds a scene of named objects and records the signals it emits, with the active object at each one.
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = Scene::getInstance();
        ASSERT_EQ(scene->getNofObjects(), 0u) << "a previous test left objects in the scene";
        scene->setAutoDelete(true);
        const auto record = [this](const char* what) {
            return [this, what] {
                Object* a = scene->getActiveObject();
                events << QString("%1:%2").arg(what, a ? a->getName() : "none");
            };
        };
        connections << QObject::connect(scene, &Scene::activeObjectAboutToChange, record("about"));
        connections << QObject::connect(scene, &Scene::activeObjectChanged, record("changed"));
        connections << QObject::connect(scene, &Scene::objectRemoved, record("removed"));
    }
    void TearDown() override
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }
    Object* add(const QString& name, bool makeActive = false)
    {
        auto* o = new Object(name);
        scene->addObject(o, makeActive, false);
        return o;
    }

    Scene* scene = nullptr;
    QStringList events;
    QList<QMetaObject::Connection> connections;
};

TEST_F(SceneTest, ObjectsAreWalkedInInsertionOrder)
{
    add("a");
    add("b");
    add("c");
    QStringList names;
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
        names << o->getName();
    EXPECT_EQ(names, QStringList({"a", "b", "c"}));
    EXPECT_EQ(scene->getNofObjects(), 3u);
    EXPECT_EQ(scene->getNextObject(), nullptr);
}

TEST_F(SceneTest, AddingWithoutMakeActiveLeavesTheActiveObjectAndIsSilent)
{
    Object* a = add("a", true);
    events.clear();
    add("b");
    EXPECT_EQ(scene->getActiveObject(), a);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SceneTest, RemovingTheActiveObjectAnnouncesItWhileStillActive)
{
    add("a");
    Object* b = add("b", true);
    add("c");
    events.clear();
    scene->removeObject(b, true);
    EXPECT_EQ(events, QStringList({"about:b", "removed:none", "changed:c"}));
}

TEST_F(SceneTest, RemovingTheLastActiveObjectActivatesTheFirstOrNone)
{
    add("a");
    Object* b = add("b", true);
    scene->removeObject(b, true);
    ASSERT_NE(scene->getActiveObject(), nullptr);
    EXPECT_EQ(scene->getActiveObject()->getName(), "a");
    events.clear();
    scene->removeObject(scene->getActiveObject(), true);
    EXPECT_EQ(events, QStringList({"about:a", "removed:none", "changed:none"}));
    EXPECT_EQ(scene->getActiveObject(), nullptr);
}

TEST_F(SceneTest, RemovingAnInactiveObjectOnlyReportsTheRemoval)
{
    add("a", true);
    Object* b = add("b");
    events.clear();
    scene->removeObject(b, true);
    EXPECT_EQ(events, QStringList({"removed:a"}));
}

TEST_F(SceneTest, SilentRemovalEmitsNothing)
{
    Object* a = add("a", true);
    events.clear();
    scene->removeObject(a, false);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(scene->getActiveObject(), nullptr);
}

TEST_F(SceneTest, AutoDeleteOffHandsTheObjectBack)
{
    Object* a = add("a");
    scene->setAutoDelete(false);
    scene->removeObject(a, false);
    EXPECT_FALSE(scene->containsObject(a));
    EXPECT_EQ(scene->getNofObjects(), 0u);
    // Still ours: re-adding and removing with auto-delete on disposes of it (AddressSanitizer checks both).
    a->setName("again");
    scene->setAutoDelete(true);
    scene->addObject(a, false, false);
    scene->removeObject(a, false);
    EXPECT_EQ(scene->getNofObjects(), 0u);
}

TEST_F(SceneTest, AutoDeleteDisposesOfAnObjectOutsideTheScene)
{
    // An object taken out earlier without deleting is handed back for disposal; the leak checker sees it
    // freed.
    Object* a = add("a");
    scene->setAutoDelete(false);
    scene->removeObject(a, false);
    scene->setAutoDelete(true);
    scene->removeObject(a, false);
    EXPECT_EQ(scene->getNofObjects(), 0u);
}

// The disposal given decides, whatever auto-delete says, and the setting is left as it was. A handed-back
// object is still the caller's to use and delete, and a destroyed one is freed, in the scene or not (the
// sanitizer build sees a use after free, a double free or a leak).
TEST_F(SceneTest, ARemovalWithADisposalIgnoresAndKeepsTheAutoDeleteSetting)
{
    struct Case
    {
        const char* name;
        Scene::Disposal disposal;
        bool autoDelete;
        bool inScene;
    };
    const Case cases[] = {
        {"hand back, auto-delete on", Scene::Disposal::handBack, true, true},
        {"hand back, auto-delete off", Scene::Disposal::handBack, false, true},
        {"hand back, outside the scene", Scene::Disposal::handBack, true, false},
        {"destroy, auto-delete on", Scene::Disposal::destroy, true, true},
        {"destroy, auto-delete off", Scene::Disposal::destroy, false, true},
        {"destroy, outside the scene", Scene::Disposal::destroy, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* kept = add("kept", true);
        auto* object = new Object("object");
        if (c.inScene)
            scene->addObject(object, true, false);
        scene->setAutoDelete(c.autoDelete);
        events.clear();
        scene->removeObject(object, true, c.disposal);
        EXPECT_EQ(scene->isAutoDelete(), c.autoDelete);
        EXPECT_FALSE(scene->containsObject(object));
        EXPECT_TRUE(scene->containsObject(kept));
        EXPECT_EQ(events,
                  c.inScene ? QStringList({"about:object", "removed:none", "changed:kept"}) : QStringList());
        if (c.disposal == Scene::Disposal::handBack) {
            object->setName("still ours");
            delete object;
        }
        scene->setAutoDelete(true);
        scene->removeObject(kept, false);
    }
}

TEST_F(SceneTest, UniqueNamesAvoidEveryObjectName)
{
    EXPECT_EQ(scene->getUniqueName("VomexSphere"), "VomexSphere");
    add("VomexSphere");
    add("VomexSphere1");
    EXPECT_EQ(scene->getUniqueName("VomexSphere"), "VomexSphere2");
}

TEST_F(SceneTest, SettingTheActiveObjectEmitsAroundTheChange)
{
    Object* a = add("a", true);
    Object* b = add("b");
    events.clear();
    scene->setActiveObject(b);
    scene->setActiveObject(b);
    EXPECT_EQ(events, QStringList({"about:a", "changed:b"}));
    (void)a;
}

TEST_F(SceneTest, AnObjectTakenOutWhileItWasToBecomeActiveIsNotMadeActive)
{
    Object* a = add("a", true);
    Object* b = add("b");
    scene->setAutoDelete(false);
    const auto c =
        QObject::connect(scene, &Scene::activeObjectAboutToChange, [&] { scene->removeObject(b, false); });
    scene->setActiveObject(b);
    QObject::disconnect(c);
    EXPECT_EQ(scene->getActiveObject(), nullptr);
    EXPECT_FALSE(scene->containsObject(b));
    EXPECT_TRUE(scene->containsObject(a));
    delete b;
}

// Every signal in the order it comes, contentsChanged and objectAdded included, each with the active object
// at that moment.
TEST_F(SceneTest, SignalsOfAddActivateAndRemoveComeInTheDocumentedOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene*, Object* a, Object* b)> change;
        QStringList expected;
    };
    const Case cases[] = {
        {"add with signals, made active",
         [](Scene* s, Object*, Object*) { s->addObject(new Object("c"), true, true); },
         {"added:a", "contents:a", "about:a", "changed:c", "contents:c"}},
        {"add silently, made active",
         [](Scene* s, Object*, Object*) { s->addObject(new Object("c"), true, false); },
         {"contents:a", "about:a", "changed:c", "contents:c"}},
        {"add with signals, not active",
         [](Scene* s, Object*, Object*) { s->addObject(new Object("c"), false, true); },
         {"added:a", "contents:a"}},
        {"activate",
         [](Scene* s, Object*, Object* b) { s->setActiveObject(b); },
         {"about:a", "changed:b", "contents:b"}},
        {"remove the active object",
         [](Scene* s, Object* a, Object*) { s->removeObject(a, true); },
         {"about:a", "removed:none", "changed:b", "contents:b"}},
        {"remove another object",
         [](Scene* s, Object*, Object* b) { s->removeObject(b, true); },
         {"removed:a", "contents:a"}},
        {"remove the active object silently",
         [](Scene* s, Object* a, Object*) { s->removeObject(a, false); },
         {"contents:b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* a = add("a", true);
        Object* b = add("b");
        events.clear();
        const auto record = [this](const char* what) {
            return [this, what] {
                Object* active = scene->getActiveObject();
                events << QString("%1:%2").arg(what, active ? active->getName() : "none");
            };
        };
        const QMetaObject::Connection added = QObject::connect(scene, &Scene::objectAdded, record("added"));
        const QMetaObject::Connection contents =
            QObject::connect(scene, &Scene::contentsChanged, record("contents"));
        c.change(scene, a, b);
        QObject::disconnect(added);
        QObject::disconnect(contents);
        EXPECT_EQ(events, c.expected);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }
}

TEST_F(SceneTest, SurfelSettersNotifyOnlyWhenAsked)
{
    Object* a = add("a");
    SurfelInterface* s = a->getSurfelCollection()->addSurfel(false);
    int frames = 0;
    const auto c = QObject::connect(scene, &Scene::renderFrame, [&] { ++frames; });
    scene->setSurfelDiffuseColor(s, 0xFF102030u, false);
    scene->setSurfelPosition(s, {1, 2, 3}, false);
    scene->setSurfelNormal(s, {0, 1, 0}, false);
    scene->setSurfelRadius(s, 0.5f, false);
    EXPECT_EQ(frames, 0);
    scene->setSurfelDiffuseColor(s, 0xFF405060u, true);
    EXPECT_EQ(frames, 1);
    QObject::disconnect(c);
    EXPECT_EQ(s->getDiffuseColor(), 0xFF405060u);
    EXPECT_EQ(s->getPosition(), Vector3D(1, 2, 3));
    EXPECT_EQ(s->getNormal(), Vector3D(0, 1, 0));
    EXPECT_EQ(s->getRadius(), 0.5f);
}

} // namespace
