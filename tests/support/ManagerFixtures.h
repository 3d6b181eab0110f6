#pragma once

#include "BlockManager.h"
#include "ConvPointManager.h"
#include "FrameBuffer.h"
#include "GestureContext.h"
#include "PanelFixtures.h"
#include "PrimitiveManager.h"
#include "PrimitiveManagerException.h"
#include "RbfManager.h"
#include "SimpleColorTexture.h"
#include "SphereManager.h"
#include "Transformer.h"
#include "ViewFixtures.h"
#include "VomexPrimitive.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// What a manager made, taken over from it: the primitive is deleted with this, the object (which the
// manager left in the scene) removed from the scene and deleted.
struct Made
{
    explicit Made(PrimitiveManager* manager)
        : primitive(manager->takePrimitive()), object(manager->takeObject())
    {
    }
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    ~Made()
    {
        if (object)
            Scene::getInstance()->removeObject(object, false, Scene::Disposal::destroy);
    }

    template <typename T> T* as() const { return dynamic_cast<T*>(primitive.get()); }
    bool empty() const { return !primitive && !object; }

    std::unique_ptr<VomexPrimitive> primitive;
    Object* object;
};

// A primitive manager's view of the editor: the settings panel, and a front view of a flat model object, the
// active one, with a second object beside it. The model is a square grid of surfels in its own z = 0 plane
// facing the camera, so that a pixel picks the surfel drawn at it and an unprojection at the model's depth
// lands in the model's plane: distances between pixels turn into object units predictably. The four manager
// singletons are destroyed after each test, so every test starts with fresh counters.
class ManagerTest : public ViewTest
{
public:
    // The model's surfels are gridStep apart, from -gridSteps to +gridSteps steps on x and y, the other
    // object's from -2 to +2 steps; surfelRadius covers the gaps between them.
    static constexpr float gridStep = 0.5f;
    static constexpr int gridSteps = 20;
    static constexpr float surfelRadius = 0.4f;
    static constexpr double viewDistance = 40.0;
    // Where the model and the other object stand in the scene.
    static constexpr Vector3D modelPosition{3, -2, 1};
    static constexpr Vector3D otherPosition{17, -2, 1};

    // The pixel the last frame's camera shows the point at, local to the object's frame, truncated as the
    // managers truncate (what Transformer::objectToViewPort gives for the active object).
    QPoint pixelOn(const Object* object, const Vector3D& local) const
    {
        return pixelAt(object->getPosition() + local);
    }
    // The pixel of the point of the model's frame at (x, y, 0), where the model has a surfel for x and y
    // multiples of gridStep up to gridSteps steps; a point beyond the grid lies over the background. Also
    // after the model has gone.
    QPoint onModel(float x, float y) const { return pixelAt(modelPosition + Vector3D(x, y, 0)); }
    QPoint onOther() const { return pixelAt(otherPosition); }
    QPoint onBackground() const { return onModel(0, 13); }

    // The context the helpers below hand the managers: givenContext when a test sets it, else the editor's.
    GestureContext context() const { return givenContext ? *givenContext : GestureContext::editor(); }

    void press(PrimitiveManager* manager, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons alsoHeld = {}, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(at), button, alsoHeld | button,
                          modifiers);
        manager->mousePressEvent(&event, context(), &settings->panel);
    }
    void move(PrimitiveManager* manager, const QPoint& at, Qt::MouseButtons held = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, held, Qt::NoModifier);
        manager->mouseMoveEvent(&event, context());
    }
    // The polygonizer's progress lines are kept off the test output.
    void release(PrimitiveManager* manager, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::MouseButtons stillHeld = {}, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), QPointF(at), button, stillHeld, modifiers);
        testing::internal::CaptureStdout();
        try {
            manager->mouseReleaseEvent(&event, context());
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        testing::internal::GetCapturedStdout();
    }
    // A press and release of one button.
    void click(PrimitiveManager* manager, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        press(manager, at, button);
        release(manager, at, button);
    }

    // The message of the PrimitiveManagerException that calling f throws; a null string when it throws none.
    template <typename F> static QString thrownBy(const F& f)
    {
        try {
            f();
        } catch (const PrimitiveManagerException& e) {
            return e.getMessage();
        }
        return {};
    }

    // Ending the gesture in progress with end fails with message and leaves nothing behind: no primitive, no
    // more than objects objects in the scene, and the gesture over, so that ending it again says nothing.
    template <typename End>
    void expectRefusedEnd(PrimitiveManager* manager, const End& end, const QString& message, unsigned objects)
    {
        EXPECT_EQ(thrownBy(end), message);
        EXPECT_TRUE(Made(manager).empty());
        EXPECT_EQ(scene->getNofObjects(), objects);
        EXPECT_EQ(thrownBy(end), QString()) << "the gesture is over";
    }

    // A drag from `from` over moves, released at to, that is refused with message as expectRefusedEnd says.
    void expectRefusedDrag(PrimitiveManager* manager, const QPoint& from, const std::vector<QPoint>& moves,
                           const QPoint& to, const QString& message)
    {
        const unsigned objects = scene->getNofObjects();
        press(manager, from);
        for (const QPoint& p : moves)
            move(manager, p);
        expectRefusedEnd(
            manager, [&] { release(manager, to); }, message, objects);
    }

    // A gesture made an object for its primitive: in the scene, named name, placed at position, with at least
    // leastSurfels surfels (an RBF through points of a plane may have none).
    void expectGeneratedObject(const Made& made, const QString& name, const Vector3D& position,
                               unsigned leastSurfels) const
    {
        ASSERT_NE(made.object, nullptr);
        EXPECT_TRUE(scene->containsObject(made.object));
        EXPECT_EQ(made.object->getName(), name);
        EXPECT_EQ(made.object->getPosition(), position);
        EXPECT_GE(made.object->getSurfelCollection()->getNofSurfels(), leastSurfels);
    }

    // The preview of a drag from `from` is that of its last move alone: a move erases the preview before it,
    // a frame drawn between two moves has erased it already, and a drag cut short, its release gone to
    // another manager, leaves nothing behind once the next starts. A drag from `from` over via to `to` then
    // makes a primitive (left to the caller to take), its release drawing nothing. Returns the pixels of the
    // preview of a move to `to`.
    std::vector<QPoint> previewOfTheLastMoveAlone(PrimitiveManager* manager, const QPoint& from,
                                                  const QPoint& via, const QPoint& to)
    {
        const std::vector<QPoint> direct = previewOfDrag(manager, from, {to}, false);
        EXPECT_EQ(previewOfDrag(manager, from, {via, to}, false), direct)
            << "a move erases the preview before it";
        EXPECT_EQ(previewOfDrag(manager, from, {via, to}, true), direct)
            << "a frame drawn between the moves erased the preview before them already";
        press(manager, via);
        move(manager, to);
        EXPECT_EQ(previewOfDrag(manager, from, {to}, false), direct);

        press(manager, from);
        move(manager, via);
        move(manager, to);
        release(manager, to);
        EXPECT_EQ(drawnPixels(), direct) << "the release draws nothing";
        return direct;
    }

    // The image the view shows, with what the managers drew on it, and the last frame without it.
    QImage canvas() const { return *view->canvas(); }
    QImage frameImage() const { return renderer->getFrameBuffer()->image(); }
    // The pixel of a scene point under the last frame's camera; (-1, -1), off the view, for a point no pixel
    // shows (one in the eye's plane projects to infinity, which no int holds).
    QPoint pixelAt(const Vector3D& point) const
    {
        const Vector3D p = renderer->frameCamera().project(point);
        if (!(std::fabs(p.x()) < 1e9f && std::fabs(p.y()) < 1e9f))
            return {-1, -1};
        return {int(p.x()), int(p.y())};
    }

    // The pixels where the view's image differs from the last frame, row by row.
    std::vector<QPoint> drawnPixels() const
    {
        const QImage shown = canvas();
        const QImage frame = frameImage();
        std::vector<QPoint> pixels;
        if (shown.size() != frame.size()) {
            ADD_FAILURE() << "the view does not show a frame";
            return pixels;
        }
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (shown.pixel(x, y) != frame.pixel(x, y))
                    pixels.emplace_back(x, y);
        return pixels;
    }

    // The pixels an XOR preview leaves on the view after a press at from and moves to each of moves (with a
    // frame drawn before the last move if asked). The drag then goes back to from and ends there, which
    // makes nothing.
    std::vector<QPoint> previewOfDrag(PrimitiveManager* manager, const QPoint& from,
                                      const std::vector<QPoint>& moves, bool frameBeforeLastMove)
    {
        press(manager, from);
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (frameBeforeLastMove && i + 1 == moves.size())
                renderer->renderNow();
            move(manager, moves[i]);
        }
        std::vector<QPoint> drawn = drawnPixels();
        move(manager, from);
        EXPECT_NE(thrownBy([&] { release(manager, from); }), QString());
        return drawn;
    }

    // The object added to the scene last.
    Object* lastObject() const
    {
        Object* last = nullptr;
        for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject())
            last = o;
        return last;
    }

    Object* model = nullptr;
    Object* other = nullptr;
    std::unique_ptr<SettingsPanel> settings;
    std::optional<GestureContext> givenContext;

protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        settings = std::make_unique<SettingsPanel>();
        model = addGrid("model", modelPosition, gridSteps);
        other = addGrid("other", otherPosition, 2);
        scene->setActiveObject(model);
        lookFromFront(modelPosition, viewDistance);
        renderer->renderNow();
    }

    void TearDown() override
    {
        // Before the scene is emptied: a manager takes its untaken object out of the scene and deletes it.
        BlockManager::destroyInstance();
        SphereManager::destroyInstance();
        ConvPointManager::destroyInstance();
        RbfManager::destroyInstance();
        settings.reset();
        ViewTest::TearDown();
    }

    // A square grid of surfels in the object's z = 0 plane facing +z, from -steps to +steps gridSteps on x
    // and y, added to the scene.
    Object* addGrid(const QString& name, const Vector3D& position, int steps)
    {
        auto* object = new Object(name);
        object->setPosition(position, false);
        for (int j = -steps; j <= steps; ++j) {
            for (int i = -steps; i <= steps; ++i) {
                SurfelInterface* s = object->getSurfelCollection()->addSurfel(false);
                s->setPosition({float(i) * gridStep, float(j) * gridStep, 0});
                s->setNormal({0, 0, 1});
                s->setRadius(surfelRadius);
            }
        }
        scene->addObject(object, false, false);
        return object;
    }
};

// Lets GoogleTest print points, and lists of them, in failure messages.
inline void PrintTo(const Vector3D& v, std::ostream* os)
{
    *os << "(" << v.x() << ", " << v.y() << ", " << v.z() << ")";
}

inline void expectNear(const Vector3D& actual, const Vector3D& expected, float tolerance)
{
    EXPECT_LE(actual.distance(expected), tolerance)
        << testing::PrintToString(actual) << " is not " << testing::PrintToString(expected);
}

// The colours of an object's surfels.
inline std::vector<unsigned> surfelColors(Object* object)
{
    std::vector<unsigned> colors;
    SurfelCollection* surfels = object->getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        colors.push_back(surfels->getSurfel(i)->getDiffuseColor());
    return colors;
}

// The gesture that makes a block or a sphere in their contract checks: a drag from the model's surfel at
// (-2, -1) over (0, 0) to (1, 1).
template <typename DragManager> struct DragKind
{
    using Manager = DragManager;
    static void begin(ManagerTest& t)
    {
        t.press(Manager::getInstance(), t.onModel(-2, -1));
        t.move(Manager::getInstance(), t.onModel(0, 0));
        t.move(Manager::getInstance(), t.onModel(1, 1));
    }
    static void end(ManagerTest& t) { t.release(Manager::getInstance(), t.onModel(1, 1)); }
};

// What every primitive manager promises, checked for one kind. Kind names the manager (Manager), the bases
// of its names (primitiveBase, objectBase), a gesture on the fixture's model that makes a primitive, split
// before its last release (begin(test) and end(test)), and checks the parameters createPrimitive gives
// (expectDefaults(primitive)).
template <typename Kind> class ManagerContract : public ManagerTest
{
protected:
    static PrimitiveManager* manager() { return Kind::Manager::getInstance(); }
    void gesture()
    {
        Kind::begin(*this);
        Kind::end(*this);
    }
};

TYPED_TEST_SUITE_P(ManagerContract);

TYPED_TEST_P(ManagerContract, NamesCountPerManagerOnAcrossCreatePrimitiveAndRestartWithANewInstance)
{
    const QString base = TypeParam::primitiveBase;
    const QString objectBase = TypeParam::objectBase;
    this->gesture();
    Made first(this->manager());
    this->gesture();
    Made second(this->manager());
    ASSERT_TRUE(first.primitive && second.primitive && first.object && second.object);
    EXPECT_EQ(first.primitive->getName(), base + "0000");
    EXPECT_EQ(second.primitive->getName(), base + "0001");
    EXPECT_EQ(first.object->getName(), objectBase);
    EXPECT_EQ(second.object->getName(), objectBase + "1");
    EXPECT_TRUE(this->scene->containsObject(first.object));
    EXPECT_EQ(this->scene->getActiveObject(), this->model) << "the new object is not made active";

    std::unique_ptr<VomexPrimitive> read(this->manager()->createPrimitive());
    EXPECT_EQ(read->getName(), base + "0002");
    EXPECT_EQ(read->getTexture(), defaultTexture());
    TypeParam::expectDefaults(read.get());
    TypeParam::Manager::destroyInstance();
    read.reset(this->manager()->createPrimitive());
    EXPECT_EQ(read->getName(), base + "0000");
}

TYPED_TEST_P(ManagerContract, TakesThePanelsTextureOrTheDefaultWhenThePanelNamesNone)
{
    VomexTexture* red = this->settings->panel.currentTexture();
    ASSERT_NE(red, nullptr);
    this->gesture();
    Made withRed(this->manager());
    ASSERT_TRUE(withRed.primitive && withRed.object);
    EXPECT_EQ(withRed.primitive->getTexture(), red);
    const std::vector<unsigned> redColors = surfelColors(withRed.object);
    EXPECT_FALSE(redColors.empty());
    EXPECT_EQ(redColors, std::vector<unsigned>(redColors.size(), 0xFFFF0000u));

    // The library loses the texture the panel's list names.
    std::unique_ptr<VomexTexture> removed(this->settings->library.textures.take(red->getName()));
    ASSERT_EQ(this->settings->panel.currentTexture(), nullptr);
    this->gesture();
    Made withDefault(this->manager());
    ASSERT_TRUE(withDefault.primitive && withDefault.object);
    EXPECT_EQ(withDefault.primitive->getTexture(), defaultTexture());
    const std::vector<unsigned> blackColors = surfelColors(withDefault.object);
    EXPECT_EQ(blackColors, std::vector<unsigned>(blackColors.size(), 0xFF000000u));
}

TYPED_TEST_P(ManagerContract, MakesNothingWhenTheActiveObjectChangedOrWentBeforeTheRelease)
{
    const unsigned objects = this->scene->getNofObjects();
    TypeParam::begin(*this);
    this->scene->setActiveObject(this->other);
    EXPECT_EQ(this->thrownBy([&] { TypeParam::end(*this); }), QString());
    EXPECT_TRUE(Made(this->manager()).empty());
    EXPECT_EQ(this->scene->getNofObjects(), objects);

    this->scene->setActiveObject(this->model);
    TypeParam::begin(*this);
    this->scene->removeObject(this->model, false); // auto-delete is on: the model is deleted
    this->model = nullptr;
    EXPECT_EQ(this->thrownBy([&] { TypeParam::end(*this); }), QString());
    EXPECT_TRUE(Made(this->manager()).empty());
    EXPECT_EQ(this->scene->getNofObjects(), objects - 1);
}

TYPED_TEST_P(ManagerContract, UntakenObjectsLeaveTheSceneWithoutTheScenesAutoDelete)
{
    // A deleted object that stayed in the scene, or one that the scene deleted as well, shows under the
    // address sanitizer; one never deleted shows as a leak.
    for (const bool autoDelete : {true, false}) {
        SCOPED_TRACE(autoDelete ? "auto-delete on" : "auto-delete off");
        this->scene->setAutoDelete(autoDelete);
        this->gesture();
        const Object* untaken = this->lastObject();
        ASSERT_NE(untaken, this->other);
        TypeParam::begin(*this); // the next gesture's first press throws the last one's results away
        EXPECT_FALSE(this->scene->containsObject(untaken));
        EXPECT_EQ(this->scene->isAutoDelete(), autoDelete);
        TypeParam::end(*this);
        untaken = this->lastObject();
        ASSERT_NE(untaken, this->other);
        TypeParam::Manager::destroyInstance();
        EXPECT_FALSE(this->scene->containsObject(untaken));
        EXPECT_EQ(this->scene->isAutoDelete(), autoDelete);
        this->scene->setAutoDelete(true);
    }
}

TYPED_TEST_P(ManagerContract, IgnoresPressesWithoutAMainRendererAndWorksWithoutAView)
{
    const unsigned objects = this->scene->getNofObjects();
    RendererManager::getInstance()->setMainRenderer(nullptr);
    EXPECT_EQ(this->thrownBy([&] { this->gesture(); }), QString());
    EXPECT_TRUE(Made(this->manager()).empty());
    EXPECT_EQ(this->scene->getNofObjects(), objects);

    RendererManager::getInstance()->setMainRenderer(this->renderer.get());
    this->view.reset(); // nothing to paint previews on
    this->gesture();
    Made made(this->manager());
    EXPECT_NE(made.primitive, nullptr);
    EXPECT_NE(made.object, nullptr);
}

// A manager picks and draws through the renderer of the context it is given, whichever renderer the editor
// has registered.
TYPED_TEST_P(ManagerContract, PicksAndDrawsThroughTheRendererOfItsContext)
{
    const unsigned objects = this->scene->getNofObjects();
    this->givenContext = GestureContext{nullptr, Transformer::getSceneTransformer(), this->scene};
    EXPECT_EQ(this->thrownBy([&] { this->gesture(); }), QString());
    EXPECT_TRUE(Made(this->manager()).empty());
    EXPECT_EQ(this->scene->getNofObjects(), objects);

    RendererManager::getInstance()->setMainRenderer(nullptr);
    this->givenContext =
        GestureContext{this->renderer.get(), Transformer::getSceneTransformer(), this->scene};
    TypeParam::begin(*this);
    EXPECT_FALSE(this->drawnPixels().empty()) << "the gesture shows on the context's view";
    TypeParam::end(*this);
    RendererManager::getInstance()->setMainRenderer(this->renderer.get());
    Made made(this->manager());
    EXPECT_NE(made.primitive, nullptr);
    EXPECT_NE(made.object, nullptr);
}

// A cancelled gesture leaves the view as the last frame drew it and makes nothing at its release; the next
// gesture is whole again.
TYPED_TEST_P(ManagerContract, ACancelledGestureLeavesNothingBehind)
{
    PrimitiveManager* manager = this->manager();
    const unsigned objects = this->scene->getNofObjects();
    EXPECT_FALSE(manager->isBusy());
    TypeParam::begin(*this);
    EXPECT_TRUE(manager->isBusy());
    EXPECT_FALSE(this->drawnPixels().empty()) << "the gesture shows on the view";
    manager->cancelGesture(this->context());
    EXPECT_FALSE(manager->isBusy());
    EXPECT_EQ(this->drawnPixels(), std::vector<QPoint>());
    EXPECT_EQ(this->thrownBy([&] { TypeParam::end(*this); }), QString());
    EXPECT_TRUE(Made(this->manager()).empty());
    EXPECT_EQ(this->scene->getNofObjects(), objects);
    manager->cancelGesture(this->context());
    EXPECT_EQ(this->drawnPixels(), std::vector<QPoint>());

    this->gesture();
    Made made(manager);
    EXPECT_NE(made.primitive, nullptr);
    EXPECT_EQ(made.primitive->getName(), QString(TypeParam::primitiveBase) + "0000");
}

TYPED_TEST_P(ManagerContract, LeavesKeysToTheEditor)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    press.accept();
    release.accept();
    this->manager()->keyPressEvent(&press);
    this->manager()->keyReleaseEvent(&release);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_FALSE(release.isAccepted());
}

REGISTER_TYPED_TEST_SUITE_P(ManagerContract,
                            NamesCountPerManagerOnAcrossCreatePrimitiveAndRestartWithANewInstance,
                            TakesThePanelsTextureOrTheDefaultWhenThePanelNamesNone,
                            MakesNothingWhenTheActiveObjectChangedOrWentBeforeTheRelease,
                            UntakenObjectsLeaveTheSceneWithoutTheScenesAutoDelete,
                            IgnoresPressesWithoutAMainRendererAndWorksWithoutAView,
                            PicksAndDrawsThroughTheRendererOfItsContext, ACancelledGestureLeavesNothingBehind,
                            LeavesKeysToTheEditor);

// The drag managers (block, sphere, convolution point) start only on a plain left press on a surfel of the
// active object. Kind as for ManagerContract, and startOf(primitive) gives the point of the model a drag
// that made the primitive started on.
template <typename Kind> class DragStart : public ManagerContract<Kind>
{
};

TYPED_TEST_SUITE_P(DragStart);

// A press that starts nothing says so only when it is a plain left press, the start of a stroke: then it says
// why. The drag that follows makes nothing and says nothing more.
TYPED_TEST_P(DragStart, OnlyAPlainLeftPressOnTheActiveObjectStartsADrag)
{
    enum Target
    {
        Model,
        Other,
        Background
    };
    struct Case
    {
        const char* name;
        Target target;
        Qt::MouseButton button;
        Qt::MouseButtons alsoHeld;
        Qt::KeyboardModifiers modifiers;
        QString said;
    };
    const QString notActive = "That is not the active object: click it in the object list first";
    const QString nothing = "Nothing under the mouse: start a stroke on the active object";
    const Case cases[] = {
        {"shift", Model, Qt::LeftButton, {}, Qt::ShiftModifier, {}},
        {"control", Model, Qt::LeftButton, {}, Qt::ControlModifier, {}},
        {"right button", Model, Qt::RightButton, {}, {}, {}},
        {"middle button", Model, Qt::MiddleButton, {}, {}, {}},
        {"right button held", Model, Qt::LeftButton, Qt::RightButton, {}, {}},
        {"other object", Other, Qt::LeftButton, {}, {}, notActive},
        {"background", Background, Qt::LeftButton, {}, {}, nothing},
        {"shift on the background", Background, Qt::LeftButton, {}, Qt::ShiftModifier, {}},
    };
    PrimitiveManager* manager = this->manager();
    const unsigned objects = this->scene->getNofObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = c.target == Model   ? this->onModel(-6, -4)
                          : c.target == Other ? this->onOther()
                                              : this->onBackground();
        EXPECT_EQ(this->thrownBy([&] { this->press(manager, at, c.button, c.alsoHeld, c.modifiers); }),
                  c.said);
        EXPECT_FALSE(manager->isBusy());
        // A drag started by mistake would make a primitive here or say that it is too small.
        EXPECT_EQ(this->thrownBy([&] {
            this->move(manager, this->onModel(6, 4), c.alsoHeld | c.button);
            this->release(manager, this->onModel(6, 4), c.button, c.alsoHeld, c.modifiers);
        }),
                  QString());
        EXPECT_TRUE(Made(manager).empty());
        EXPECT_EQ(this->scene->getNofObjects(), objects);
    }
    // With no active object, every object is another one.
    this->scene->setActiveObject(nullptr);
    EXPECT_EQ(this->thrownBy([&] { this->press(manager, this->onModel(-6, -4)); }), notActive);
    EXPECT_FALSE(manager->isBusy());
}

TYPED_TEST_P(DragStart, APressDuringADragWhoseReleaseWentElsewhereStartsAnew)
{
    PrimitiveManager* manager = this->manager();
    this->press(manager, this->onModel(-6, -6));
    this->move(manager, this->onModel(-4, -6));
    // The release of that drag reached another manager; this press starts a drag of its own.
    this->press(manager, this->onModel(-5, 4));
    this->move(manager, this->onModel(6, 4));
    this->release(manager, this->onModel(6, 4));
    Made made(manager);
    ASSERT_NE(made.primitive, nullptr);
    expectNear(TypeParam::startOf(made.primitive.get()), Vector3D(-5, 4, 0), 1e-5f);
}

REGISTER_TYPED_TEST_SUITE_P(DragStart, OnlyAPlainLeftPressOnTheActiveObjectStartsADrag,
                            APressDuringADragWhoseReleaseWentElsewhereStartsAnew);
