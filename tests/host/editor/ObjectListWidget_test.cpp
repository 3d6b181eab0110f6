#include "ObjectListWidget.h"

#include "Object.h"
#include "Scene.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class ObjectListWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = Scene::getInstance();
        ASSERT_EQ(scene->getNofObjects(), 0u) << "a previous test left objects in the scene";
        scene->setAutoDelete(true);
    }
    void TearDown() override
    {
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }
    // The names in the list in display order, the active one marked with a star, an object listed under
    // another after "> ".
    QStringList shown() const
    {
        QCoreApplication::processEvents();
        QStringList names;
        for (QTreeWidgetItemIterator it(list.list()); *it; ++it) {
            const QTreeWidgetItem* item = *it;
            names << QString(item->parent() ? "> " : "") + (item->font(0).bold() ? "*" : "") + item->text(0);
        }
        return names;
    }
    QTreeWidgetItem* itemNamed(const QString& name) const
    {
        const QList<QTreeWidgetItem*> items =
            list.list()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.size() == 1 ? items.front() : nullptr;
    }
    void clickItem(const QString& name)
    {
        QTreeWidget* w = list.list();
        QTreeWidgetItem* item = itemNamed(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, w->visualItemRect(item).center());
    }

    Scene* scene = nullptr;
    ObjectListWidget list;
};

TEST_F(ObjectListWidgetTest, FollowsAddRemoveAndActiveObjectChangesWhateverTheSignalFlags)
{
    Object* a = new Object("a");
    Object* b = new Object("b");
    Object* c = new Object("c");
    scene->addObject(a, true, true);
    scene->addObject(b, false, true);
    // A plug-in's silent addition shows too.
    scene->addObject(c, false, false);
    EXPECT_EQ(shown(), QStringList({"*a", "b", "c"}));
    scene->setActiveObject(c);
    EXPECT_EQ(shown(), QStringList({"a", "b", "*c"}));
    scene->removeObject(b, true);
    EXPECT_EQ(shown(), QStringList({"a", "*c"}));
    scene->removeObject(c, false);
    EXPECT_EQ(shown(), QStringList({"*a"}));
    EXPECT_TRUE(list.removeButton()->isEnabled());
    scene->removeObject(a, true);
    EXPECT_EQ(shown(), QStringList());
    EXPECT_FALSE(list.removeButton()->isEnabled());
}

TEST_F(ObjectListWidgetTest, ClickingMakesActiveAndRemoveDeletesTheSelectedObject)
{
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    scene->addObject(new Object("a"), true, true);
    scene->addObject(new Object("b"), false, true);
    scene->addObject(new Object("c"), false, true);
    ASSERT_EQ(shown(), QStringList({"*a", "b", "c"}));
    clickItem("b");
    EXPECT_EQ(scene->getActiveObject()->getName(), "b");
    EXPECT_EQ(shown(), QStringList({"a", "*b", "c"}));

    int removedSignals = 0;
    const auto connection = QObject::connect(scene, &Scene::objectRemoved, [&] { ++removedSignals; });
    scene->setAutoDelete(false);
    list.removeButton()->click();
    QObject::disconnect(connection);
    EXPECT_EQ(removedSignals, 1);
    EXPECT_FALSE(scene->isAutoDelete()) << "the scene's setting is restored";
    EXPECT_EQ(scene->getNofObjects(), 2u);
    EXPECT_EQ(shown(), QStringList({"a", "*c"}));
}

TEST_F(ObjectListWidgetTest, AnItemOfAnObjectThatLeftTheSceneDoesNothing)
{
    scene->addObject(new Object("a"), true, true);
    Object* b = new Object("b");
    scene->addObject(b, false, true);
    shown();
    list.list()->setCurrentItem(itemNamed("b"));
    // b leaves and is deleted; the list has not refreshed yet.
    scene->removeObject(b, false);
    list.removeButton()->click();
    EXPECT_EQ(scene->getNofObjects(), 1u);
}

// A tool's generated objects, as the editor's model lookup reports them: the map from generated object to
// its model.
TEST_F(ObjectListWidgetTest, GeneratedObjectsAreListedUnderTheirModelAndAClickKeepsTheModelActive)
{
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QMap<const Object*, Object*> models;
    list.setModelLookup([&models](const Object* o) { return models.value(o, nullptr); });
    Object* a = new Object("a");
    Object* b = new Object("b");
    scene->addObject(a, true, true);
    scene->addObject(b, false, true);
    Object* sphere = new Object("sphere");
    Object* block = new Object("block");
    Object* orphan = new Object("orphan");
    models.insert(sphere, a);
    models.insert(block, a);
    // An object whose model is not in the scene is listed on its own.
    models.insert(orphan, new Object("gone"));
    scene->addObject(sphere, false, false);
    scene->addObject(orphan, false, false);
    scene->addObject(block, false, false);
    EXPECT_EQ(shown(), QStringList({"*a", "> sphere", "> block", "b", "orphan"}));

    clickItem("block");
    EXPECT_EQ(scene->getActiveObject(), a);
    EXPECT_EQ(shown(), QStringList({"*a", "> sphere", "> block", "b", "orphan"}));
    EXPECT_EQ(list.list()->currentItem(), itemNamed("block")) << "the selection stays on the clicked object";
    clickItem("b");
    EXPECT_EQ(scene->getActiveObject(), b);

    // Remove takes the selected generated object, not its model.
    list.list()->setCurrentItem(itemNamed("sphere"));
    list.removeButton()->click();
    EXPECT_TRUE(scene->containsObject(a));
    EXPECT_EQ(shown(), QStringList({"a", "> block", "*b", "orphan"}));
    delete models.value(orphan);
}

// Remove asks its check about the object selected when it is clicked, keeps it when the check says no, and
// does nothing when the object went while the check asked.
TEST_F(ObjectListWidgetTest, RemoveAsksItsCheckAboutTheSelectedObject)
{
    Object* a = new Object("a");
    Object* b = new Object("b");
    scene->addObject(a, true, true);
    scene->addObject(b, false, true);
    shown();
    list.list()->setCurrentItem(itemNamed("b"));
    QList<Object*> asked;
    bool agree = false;
    list.setRemovalCheck([&](Object* object) {
        asked << object;
        return agree;
    });
    list.removeButton()->click();
    EXPECT_EQ(asked, QList<Object*>({b}));
    EXPECT_EQ(scene->getNofObjects(), 2u) << "the check said no";

    agree = true;
    list.removeButton()->click();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(scene->containsObject(b));
    EXPECT_EQ(shown(), QStringList({"*a"}));

    // The object leaves the scene while the check asks the user.
    list.setRemovalCheck([&](Object* object) {
        scene->removeObject(object, true);
        scene->addObject(new Object("later"), true, true);
        return true;
    });
    list.removeButton()->click();
    EXPECT_EQ(scene->getNofObjects(), 1u);
    EXPECT_EQ(scene->getFirstObject()->getName(), "later");
}

} // namespace
