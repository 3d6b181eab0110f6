/*
 * Checks which widget gets a navigation key when the window has a shortcut on the same key. Typed
 * into the object list, the key must move the current row and leave the shortcuts and the camera
 * alone; typed into the view or a button, it must reach the window. Both tests start from the
 * fixture's 40 rows.
 */
#include "WidgetKeyGuard.h"

#include "ObjectListWidget.h"
#include "Renderer.h"
#include "RendererWidget.h"
#include "WindowFixture.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class WidgetKeyGuardTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        for (int i = 0; i < 40; ++i)
            scene->addObject(new Object(QString("o%1").arg(i)), i == 20, true);
        showWindow();
        // Comes after the objects are added so that the list has rows for them: the tests start
        // from rows 20 and 30, and topLevelItem gives null for a row that is not there.
        window->objectList()->refresh();
    }
};

// Window shortcuts on every key a list moves with: from a list the keys move through the list, from the
// view or a button they are the window's.
TEST_F(WidgetKeyGuardTest, AListKeepsTheKeysItMovesWithAndOtherWidgetsLeaveThemToTheWindow)
{
    const Qt::Key keys[] = {Qt::Key_Home, Qt::Key_End,   Qt::Key_Up,     Qt::Key_Down,
                            Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown};
    QStringList triggered;
    std::vector<std::unique_ptr<QAction>> shortcuts;
    for (Qt::Key key : keys) {
        // Fit All has Home already; two actions on one key would be ambiguous.
        if (key == Qt::Key_Home)
            continue;
        auto action = std::make_unique<QAction>(QKeySequence(key).toString());
        action->setShortcut(key);
        QObject::connect(action.get(), &QAction::triggered,
                         [&triggered, key] { triggered << QKeySequence(key).toString(); });
        window->addAction(action.get());
        // addAction takes no ownership, so this vector keeps the actions alive until the test
        // ends. It is declared after triggered and so goes first, before the list the lambdas
        // write to.
        shortcuts.push_back(std::move(action));
    }
    QTreeWidget* list = window->objectList()->list();
    for (Qt::Key key : keys) {
        const QString name = QKeySequence(key).toString();
        // Set again for each key, as the key before moved it. From row 20, Down must land on 21
        // and Home on 0.
        list->setCurrentItem(list->topLevelItem(20));
        triggered.clear();
        const Camera before = window->renderer()->camera();
        typeInto(list, key);
        EXPECT_TRUE(triggered.isEmpty()) << name.toStdString();
        EXPECT_EQ(window->renderer()->camera(), before) << name.toStdString();
        if (key == Qt::Key_Home) {
            EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        } else if (key == Qt::Key_Down) {
            EXPECT_EQ(list->currentItem(), list->topLevelItem(21));
        }

        auto* button = window->objectList()->removeButton();
        for (QWidget* other : {static_cast<QWidget*>(window->view()), static_cast<QWidget*>(button)}) {
            triggered.clear();
            typeInto(other, key);
            // Home has no recording action here, so triggered stays out of it; the next test
            // checks Home by the camera.
            if (key != Qt::Key_Home) {
                EXPECT_EQ(triggered, QStringList({name})) << name.toStdString();
            }
        }
    }
}

TEST_F(WidgetKeyGuardTest, HomeInTheListScrollsItAndInTheViewShowsAll)
{
    // The number in the name becomes the x coordinate, "o17" going to x = 17, so the scene has an
    // extent for Home to show.
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
        o->getSurfelCollection()->addSurfel(false)->setPosition({float(o->getName().mid(1).toInt()), 0, 0});
    window->renderer()->camera().setDistance(1000);
    // A copy, so that later changes to the renderer's camera show up against it.
    const Camera away = window->renderer()->camera();
    QTreeWidget* list = window->objectList()->list();
    list->setCurrentItem(list->topLevelItem(30));
    typeInto(list, Qt::Key_Home);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_EQ(window->renderer()->camera(), away);
    typeInto(window->view(), Qt::Key_Home);
    EXPECT_NE(window->renderer()->camera(), away);
}

} // namespace
