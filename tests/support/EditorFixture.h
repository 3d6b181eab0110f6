#pragma once

#include "FrameBuffer.h"
#include "MainWindow.h"
#include "Object.h"
#include "QtPrinters.h"
#include "Renderer.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "Scene.h"
#include "StatusBar.h"
#include "ToolInterface.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#ifndef VOMEX_PLUGIN_PATH
#error "VOMEX_PLUGIN_PATH must name the built plug-in"
#endif

// The editor as a user runs it: the window offscreen, a sample knot as the active object (away from the
// origin, so that object and scene frames differ), the Vomex plug-in loaded from its library, its button on
// the tool bar and the tool selected. The current directory is an empty temporary one while a test runs, so
// that files the tool writes there ("quicksave.hf") are the test's own.
class EditorTest : public ::testing::Test
{
protected:
    using CreateTool = ToolInterface* (*)();
    using DestroyTool = void (*)(ToolInterface*);

    static constexpr unsigned sampleSurfels = 40000;
    inline static const Vector3D samplePosition{120.0f, -40.0f, 15.0f};

    void SetUp() override
    {
        scene = Scene::getInstance();
        ASSERT_EQ(scene->getNofObjects(), 0u) << "a previous test left objects in the scene";
        scene->setAutoDelete(true);
        ASSERT_TRUE(workDir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());

        sample = SampleObject::create("Sample", sampleSurfels);
        sample->setPosition(samplePosition, false);
        scene->addObject(sample, true, true);
        window = std::make_unique<MainWindow>();
        window->resize(1100, 800);
        loadTool();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        selectTool();
        settle();
    }

    // Lets the window lay itself out (a new panel in the dock resizes the view) and draws a frame of what it
    // then shows, so that the pixels a test picks are the ones the next press sees.
    void settle()
    {
        QCoreApplication::processEvents();
        window->renderer()->renderNow();
    }

    void TearDown() override
    {
        unloadTool();
        window.reset();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
        QDir::setCurrent(previousDir);
    }

    void loadTool()
    {
        plugin = std::make_unique<QLibrary>(QStringLiteral(VOMEX_PLUGIN_PATH));
        plugin->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        ASSERT_TRUE(plugin->load()) << plugin->errorString().toStdString();
        auto create = reinterpret_cast<CreateTool>(plugin->resolve("createTool"));
        destroy = reinterpret_cast<DestroyTool>(plugin->resolve("destroyTool"));
        ASSERT_NE(create, nullptr);
        ASSERT_NE(destroy, nullptr);
        tool = create();
        ASSERT_NE(tool, nullptr);
        window->addTool(tool);
    }

    // As the editor ends: deselect, destroy the tool, unload its library.
    void unloadTool()
    {
        if (!tool)
            return;
        window->removeTools();
        destroy(tool);
        tool = nullptr;
        plugin->unload();
        plugin.reset();
    }

    void selectTool()
    {
        ASSERT_NE(tool->getToolButton(), nullptr);
        tool->getToolButton()->click();
        ASSERT_EQ(window->selectedTool(), tool);
    }

    RendererWidget* view() const { return window->view(); }
    QWidget* panel() const { return tool->getToolConfigurationWidget(); }
    const FrameBuffer* frame() const { return window->renderer()->getFrameBuffer(); }
    QString message() const { return StatusBar::getInstance()->getMessage(); }

    // Makes the entry text of the panel's list named listName current, as a click on it would.
    void chooseEntry(const char* listName, const QString& text)
    {
        auto* list = panel()->findChild<QListWidget*>(listName);
        ASSERT_NE(list, nullptr) << listName;
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        list->setCurrentItem(items.front());
    }
    void choosePrimitive(const QString& kind) { chooseEntry("primitiveList", kind); }
    void chooseTexture(const QString& name) { chooseEntry("textureList", name); }

    // The pixel nearest to near that shows object in the last frame; (-1, -1) if none does.
    QPoint pixelOn(const Object* object, QPoint near) const
    {
        const FrameBuffer* f = frame();
        for (int r = 0; r < 200; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r)
                        continue;
                    const QPoint p = near + QPoint(dx, dy);
                    if (f->getObjectAt(p.x(), p.y()) == object)
                        return p;
                }
        return {-1, -1};
    }
    // A pixel of the sample near the middle of the view.
    QPoint samplePixel(QPoint offset = {}) const
    {
        return pixelOn(sample, QPoint(view()->width() / 2, view()->height() / 2) + offset);
    }

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(view(), button, modifiers, at);
    }
    void move(QPoint at) { QTest::mouseMove(view(), at); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(view(), button, modifiers, at);
    }
    // Press at from, move in steps to to, release there.
    void drag(QPoint from, QPoint to, int steps = 4)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }
    void key(Qt::Key k) { QTest::keyClick(view(), k); }

    // The objects of the scene other than the sample, in scene order.
    QList<Object*> otherObjects() const
    {
        QList<Object*> others;
        for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
            if (o != sample)
                others << o;
        return others;
    }

    // The active object's tree as a HyperFun program, through the F1 quick save; empty when nothing was
    // exported.
    QString quickSave()
    {
        QFile::remove(QStringLiteral("quicksave.hf"));
        key(Qt::Key_F1);
        QFile file(QStringLiteral("quicksave.hf"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    Scene* scene = nullptr;
    Object* sample = nullptr;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QLibrary> plugin;
    ToolInterface* tool = nullptr;
    DestroyTool destroy = nullptr;
    QTemporaryDir workDir;
    QString previousDir;
};
