/*
 * Drives the painting tool through the editor window as a user would, with strokes, keys, buttons
 * and the panel's signals. Results are judged from outside: surfel colours, status messages, the
 * objects in the scene and the exported HyperFun program, which helpers parse back into numbers to
 * compare with the pixels of a stroke. One fixture supplies the gestures, and those built on it
 * add point clicks, keyboard focus, scene files and undo states. Pixels to press are looked up in
 * the rendered frame, so an object has to be drawn before it can be stroked.
 */
#include "EditMenu.h"
#include "EditorFixture.h"
#include "ModalDialogAnswerer.h"
#include "NavigationTool.h"
#include "ObjectListWidget.h"
#include "SignalRecorder.h"
#include "StreamCapture.h"
#include "Transformer.h"

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QIcon>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace {

// The numbers of the HyperFun statement that starts with "<variable> = [" (a list) or "<variable> = " (one
// number) in program.
std::vector<double> hyperFunNumbers(const QString& program, const QString& variable)
{
    // The bracket is optional, so one pattern reads both forms: "r = 5;" captures "5" and "c =
    // [1,2,3];" captures "1,2,3". The variable has to begin a line, which keeps a longer name with
    // the same ending from matching.
    const QRegularExpression statement(QStringLiteral("(?:^|\\n)") + QRegularExpression::escape(variable) +
                                       QStringLiteral(" = \\[?([^;\\]]*)\\]?;"));
    const QRegularExpressionMatch match = statement.match(program);
    std::vector<double> numbers;
    // An absent variable gives an empty list, so callers have to check the size before they index
    // it.
    if (!match.hasMatch())
        return numbers;
    for (const QString& field : match.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.push_back(field.trimmed().toDouble());
    return numbers;
}

// The arguments of "<name> = hfBlock (x,center_<name>, dx, dy, dz);".
std::vector<double> blockEdges(const QString& program, const QString& name)
{
    // The name has to appear twice, as the variable and after center_. For Block0000 the text
    // "Block0000 = hfBlock (x,center_Block0000, 4, 4, 4);" gives 4, 4, 4; with no such call the
    // result is empty.
    const QRegularExpression call(
        QRegularExpression::escape(name) + QStringLiteral(" = hfBlock \\(x,center_") +
        QRegularExpression::escape(name) + QStringLiteral(", ([^,]+), ([^,]+), ([^)]+)\\);"));
    const QRegularExpressionMatch match = call.match(program);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble()};
}

// Needs at least first + 3 numbers in v. With first = 3 it reads v[3] to v[5], the second point of
// a flat list.
Vector3D point(const std::vector<double>& v, std::size_t first = 0)
{
    return {float(v[first]), float(v[first + 1]), float(v[first + 2])};
}

// The tool's own lines among what was written to the standard error stream (Qt writes its warnings there
// too).
QStringList toolLines(const StreamCapture& capture)
{
    return capture.lines().filter(QRegularExpression("^Vomex : "));
}

// How many surfels of object have each colour.
std::map<unsigned, unsigned> colorCounts(Object* object)
{
    // A colour gets an entry when the first surfel with it is met, so one that no surfel has is
    // absent rather than 0. Ask with count() where it may be missing; at() throws then.
    std::map<unsigned, unsigned> counts;
    SurfelCollection* surfels = object->getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        ++counts[surfels->getSurfel(i)->getDiffuseColor()];
    return counts;
}

// What the tool gives to surfels outside its primitives. It differs from white, the sample's
// colour before the tool has coloured it, so the two states can be told apart.
constexpr unsigned grey = 0xFFA0A0A0u;
constexpr unsigned red = 0xFFFF0000u;
constexpr unsigned white = 0xFFFFFFFFu;

// The gesture helpers check with ASSERT, which leaves the helper and not the test: after such a
// failure the test runs on without the stroke.
class VomexToolTest : public EditorTest
{
protected:
    // A sphere gesture from the sample's middle, dragged by offset pixels.
    void sphereGesture(QPoint offset = {30, 0}, QPoint start = {})
    {
        choosePrimitive("sphere");
        // start moves the place to look for a pixel away from the sample's middle; a negative x
        // means that none was found there.
        const QPoint from = samplePixel(start);
        ASSERT_GE(from.x(), 0);
        drag(from, from + offset);
    }
    void blockGesture(QPoint offset = {24, 10}, QPoint start = {})
    {
        choosePrimitive("block");
        const QPoint from = samplePixel(start);
        ASSERT_GE(from.x(), 0);
        drag(from, from + offset);
    }
    void clickPanelButton(const QString& text)
    {
        // Clicks the first button whose text matches exactly. If none does, the failure is
        // recorded and the test goes on.
        for (QPushButton* button : panel()->findChildren<QPushButton*>())
            if (button->text() == text) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    Object* generatedNamed(const QString& name) const
    {
        for (Object* o : otherObjects())
            if (o->getName() == name)
                return o;
        return nullptr;
    }
    // A second object, not active, in front of the camera beside the sample, drawn into the frame; a pixel
    // of it is onOther.
    Object* addObjectBesideTheSample(QPoint& onOther)
    {
        auto* other = new Object("Other");
        // A flat patch of 20 by 20 surfels, 2 units apart: i = 45 gives column 5, row 2 and so
        // (10, 4, 0). With a radius of 2 neighbours overlap, and the normals point against the
        // viewing direction, towards the camera.
        for (int i = 0; i < 400; ++i) {
            SurfelInterface* s = other->getSurfelCollection()->addSurfel(false);
            s->setPosition({float(i % 20) * 2.0f, float(i / 20) * 2.0f, 0.0f});
            s->setNormal(window->renderer()->camera().forward() * -1.0f);
            s->setRadius(2.0f);
        }
        other->setPosition(
            window->renderer()->camera().getTarget() + window->renderer()->camera().right() * 5.0f, false);
        scene->addObject(other, false, true);
        // The object must be in the drawn frame before pixelOn can find it. The tests that click
        // on it check first that onOther.x() is not negative.
        window->renderer()->renderNow();
        onOther = pixelOn(other, QPoint(view()->width() / 2, view()->height() / 2));
        return other;
    }
    // Whether the view shows the last frame as it was drawn, without a preview or marker on it.
    bool viewShowsTheFrameAlone() const { return *view()->canvas() == frame()->image(); }
};

// --- The tool object ---

TEST_F(VomexToolTest, TheButtonCursorAndPanelAreTheToolsOwn)
{
    QToolButton* button = tool->getToolButton();
    EXPECT_EQ(button->toolTip(), "Vomex Tool");
    EXPECT_EQ(button->statusTip(), "Paint with Vomex primitive");
    EXPECT_EQ(button->objectName(), "Vomex Tool");
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(tool->isAvailable());
    EXPECT_EQ(button->parent(), window->toolBar());
    EXPECT_FALSE(button->icon().pixmap(32, QIcon::Normal).isNull());
    EXPECT_FALSE(button->icon().pixmap(32, QIcon::Disabled).isNull());
    EXPECT_EQ(button->whatsThis(), "<img source=\"Vomex\"> Click this button to activate the Vomex tool"
                                   "<ul><li>A Vomex Tool</li><li>Zolt Edition</li></ul>");
    // The help text's image resolves to the tool's icon.
    QTextDocument help;
    help.setHtml(button->whatsThis());
    const QVariant image = help.resource(QTextDocument::ImageResource, QUrl("Vomex"));
    EXPECT_FALSE(image.value<QPixmap>().isNull());

    ASSERT_NE(tool->getToolCursor(), nullptr);
    EXPECT_EQ(tool->getToolCursor()->shape(), Qt::PointingHandCursor);
    EXPECT_EQ(view()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window->settingsDock()->widget(), panel());
    EXPECT_EQ(panel()->metaObject()->className(), QByteArray("VomexConfigurationWidget"));
}

// Compares signatures, access and order, so a slot that is added, renamed or moved in the tool's
// class needs the same change here.
TEST_F(VomexToolTest, MetaObjectListsTheEightSlotsInOrder)
{
    const QMetaObject* mo = tool->metaObject();
    EXPECT_STREQ(mo->className(), "VomexTool");
    EXPECT_STREQ(mo->superClass()->className(), "ToolInterface");
    QStringList ownSlots;
    // Starting at methodOffset leaves out what the base classes declare.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // The tool declares no signal itself; unsavedWorkChanged, used further down, belongs to
        // ToolInterface.
        EXPECT_NE(m.methodType(), QMetaMethod::Signal) << m.methodSignature().toStdString();
        if (m.methodType() == QMetaMethod::Slot)
            ownSlots << QString::fromLatin1(m.methodSignature()) + (m.access() == QMetaMethod::Public
                                                                        ? QStringLiteral(" public")
                                                                        : QStringLiteral(" private"));
    }
    EXPECT_EQ(ownSlots,
              QStringList({"handleRendererWidgetRepainted() public", "handleExportHF(QString) private",
                           "handleSave(QString) private", "handleLoad(QString) private",
                           "handleReset() private", "handleActiveObjectAboutToChange() private",
                           "handleActiveObjectChanged() private", "handleObjectRemoved() private"}));
}

TEST_F(VomexToolTest, DeselectingKeepsTheGeneratedObjectsOutOfTheSceneAndSelectingShowsThemAgain)
{
    sphereGesture();
    ASSERT_EQ(otherObjects().size(), 1);
    Object* generated = otherObjects().front();
    // Starts after the gesture, so the lines compared below come from the two tool changes alone.
    StreamCapture errors(stderr);
    window->selectTool(window->navigationTool());
    EXPECT_TRUE(otherObjects().isEmpty());
    EXPECT_EQ(toolLines(errors), QStringList({"Vomex : Deselected"}));
    selectTool();
    // The pointers are compared, not the names: the object was kept while hidden and is shown
    // again, not made anew.
    EXPECT_EQ(otherObjects(), QList<Object*>({generated}));
    EXPECT_EQ(toolLines(errors), QStringList({"Vomex : Deselected", "Vomex : Selected"}));
}

// Selecting with no active object makes a tree for the null key; ending the tool frees it (the sanitizer
// build checks for leaks).
TEST_F(VomexToolTest, SelectingWithoutAnActiveObjectStillSelects)
{
    // The tool is selected when a test begins, so it has to be left first for the selection below
    // to be a real one.
    window->selectTool(window->navigationTool());
    scene->setActiveObject(nullptr);
    StreamCapture errors(stderr);
    selectTool();
    EXPECT_EQ(toolLines(errors), QStringList({"Vomex : Selected"}));
    // With no active object there is nothing painted, and the quick export says so instead of
    // writing a program.
    key(Qt::Key_F1);
    EXPECT_EQ(message(), "No data to export !");
}

// --- Gestures ---

struct IgnoredPress
{
    // Becomes the end of the test's name, where gtest accepts letters, digits and underscores.
    const char* name;
    // An entry of the panel's primitive list, matched by its text.
    const char* kind;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
};

class IgnoredGesture : public VomexToolTest, public ::testing::WithParamInterface<IgnoredPress>
{
};

// Presses, moves and releases over a distance that makes a primitive with the plain left button,
// so it must be the button or the modifier that keeps the gesture from starting. The message
// "before" shows that the tool did not even comment on it.
TEST_P(IgnoredGesture, StartsNothing)
{
    choosePrimitive(GetParam().kind);
    StatusBar::getInstance()->showMessage("before", 0);
    const QPoint from = samplePixel();
    press(from, GetParam().button, GetParam().modifiers);
    move(from + QPoint(30, 10));
    release(from + QPoint(30, 10), GetParam().button, GetParam().modifiers);
    EXPECT_TRUE(otherObjects().isEmpty());
    EXPECT_EQ(message(), "before");
    // Every surfel is still white: even a colouring with an empty tree would have turned them
    // grey.
    EXPECT_EQ(colorCounts(sample),
              (std::map<unsigned, unsigned>{{white, sample->getSurfelCollection()->getNofSurfels()}}));
}

// The rbf kind is left out, since there the right button has a meaning: it adds the last point and
// ends the list.
INSTANTIATE_TEST_SUITE_P(
    Presses, IgnoredGesture,
    ::testing::Values(IgnoredPress{"SphereShift", "sphere", Qt::LeftButton, Qt::ShiftModifier},
                      IgnoredPress{"SphereCtrl", "sphere", Qt::LeftButton, Qt::ControlModifier},
                      IgnoredPress{"SphereRight", "sphere", Qt::RightButton, {}},
                      IgnoredPress{"SphereMiddle", "sphere", Qt::MiddleButton, {}},
                      IgnoredPress{"BlockShift", "block", Qt::LeftButton, Qt::ShiftModifier},
                      IgnoredPress{"BlockRight", "block", Qt::RightButton, {}},
                      IgnoredPress{"ConvPointCtrl", "convpoint", Qt::LeftButton, Qt::ControlModifier},
                      IgnoredPress{"ConvPointMiddle", "convpoint", Qt::MiddleButton, {}}),
    [](const ::testing::TestParamInfo<IgnoredPress>& test) { return std::string(test.param.name); });

// Press and release fall on the same pixel, with no move between them. Each kind answers with its
// own text, and nothing may reach the scene or the tree.
TEST_F(VomexToolTest, AGestureThatDoesNotMoveSaysItIsTooSmall)
{
    for (const auto& [kind, text] :
         {std::pair{"block", "Too Small Size"}, std::pair{"sphere", "Too Small Radius"},
          std::pair{"convpoint", "Too small Convolution"}}) {
        choosePrimitive(kind);
        const QPoint at = samplePixel();
        press(at);
        release(at);
        EXPECT_EQ(message(), text) << kind;
    }
    EXPECT_TRUE(otherObjects().isEmpty());
    // An empty tree has no program, so the quick save comes back empty.
    EXPECT_EQ(quickSave(), "");
}

TEST_F(VomexToolTest, ASphereIsCenteredOnThePickedSurfelSizedByTheLastMoveAndRecoloursTheObject)
{
    chooseTexture("red");
    choosePrimitive("sphere");
    const QPoint from = samplePixel();
    // The surfel and its depth are read before the stroke, from the frame in which the press
    // picks.
    const SurfelInterface* picked = frame()->getSurfelAt(from.x(), from.y());
    ASSERT_NE(picked, nullptr);
    const float depth = frame()->getDepth(from.x(), from.y());
    // This offset is 37 pixels long (12 and 35), the first move's about 85. A radius taken from
    // the longest move, or from the release point, would therefore miss the expected value.
    const QPoint last = from + QPoint(12, 35);
    press(from);
    move(from + QPoint(60, 60));
    move(last);
    release(last + QPoint(40, 0)); // the release position itself is not used

    const QString program = quickSave();
    const Vector3D center = point(hyperFunNumbers(program, "center_Sphere0000"));
    EXPECT_LT(center.distance(picked->getPosition()), 1e-3f);
    const Camera& camera = window->renderer()->frameCamera();
    // Both pixels are turned into points at the depth of the pressed one, and the radius is the
    // distance between them. The camera is the one of the drawn frame, as the picked depth belongs
    // to that frame.
    const float expected =
        camera.unproject(from.x(), from.y(), depth).distance(camera.unproject(last.x(), last.y(), depth));
    // Checked with ASSERT because the next line reads element 0, which an absent variable would
    // not have.
    ASSERT_EQ(hyperFunNumbers(program, "radius_Sphere0000").size(), 1u);
    EXPECT_NEAR(hyperFunNumbers(program, "radius_Sphere0000")[0], expected, 1e-3 * expected);

    Object* generated = generatedNamed("VomexSphere");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->getSurfelCollection()->getNofSurfels(), 255u);
    // The program's centre is in the sample's own coordinates, while the generated object stands
    // in the scene, so here the sample's position is added.
    EXPECT_LT(generated->getPosition().distance(picked->getPosition() + samplePosition), 1e-3f);
    // The object is recoloured: red inside the sphere, grey elsewhere, and nothing is left white.
    const auto counts = colorCounts(sample);
    EXPECT_GT(counts.at(red), 0u);
    EXPECT_GT(counts.at(grey), counts.at(red));
    EXPECT_EQ(counts.count(white), 0u);
    EXPECT_EQ(message(), "HyperFun Export to quicksave.hf successful.");
}

TEST_F(VomexToolTest, ABlockIsCenteredOnThePickedSurfelAndSitsAtTheObjectsPosition)
{
    choosePrimitive("block");
    const QPoint from = samplePixel();
    const SurfelInterface* picked = frame()->getSurfelAt(from.x(), from.y());
    ASSERT_NE(picked, nullptr);
    const float depth = frame()->getDepth(from.x(), from.y());
    const QPoint last = from + QPoint(-20, 14);
    press(from);
    move(from + QPoint(5, 5));
    move(last);
    release(last);

    const QString program = quickSave();
    const Camera& camera = window->renderer()->frameCamera();
    // The stroke's length is half an edge, but the program states a corner and whole edges. With
    // half = 5 around (10, 0, 0) the corner is (5, -5, -5) and each edge is 10.
    const float half =
        camera.unproject(from.x(), from.y(), depth).distance(camera.unproject(last.x(), last.y(), depth));
    const Vector3D corner = point(hyperFunNumbers(program, "center_Block0000"));
    const Vector3D expectedCorner = picked->getPosition() - Vector3D(half, half, half);
    EXPECT_LT(corner.distance(expectedCorner), 1e-3f * half + 1e-4f);
    const std::vector<double> edges = blockEdges(program, "Block0000");
    ASSERT_EQ(edges.size(), 3u);
    for (double edge : edges)
        EXPECT_NEAR(edge, 2.0 * half, 1e-3 * half);
    Object* generated = generatedNamed("VomexBlock");
    ASSERT_NE(generated, nullptr);
    // A sphere's object stands at the sphere's centre; a block's object takes the position of the
    // sample.
    EXPECT_EQ(generated->getPosition(), samplePosition);
    EXPECT_GT(generated->getSurfelCollection()->getNofSurfels(), 0u);
}

TEST_F(VomexToolTest, ConvolutionPointsAreSpacedMoreThanTenOverSApart)
{
    choosePrimitive("convpoint");
    const QPoint from = samplePixel({-60, 0});
    const QPoint to = samplePixel({60, 0});
    ASSERT_GE(from.x(), 0);
    press(from);
    // Moves in steps of 2 pixels, far closer than the points may lie, so the tool has to drop most
    // of the moves for the spacing below to hold.
    for (int x = from.x(); x <= to.x(); x += 2)
        move(pixelOn(sample, QPoint(x, from.y())));
    release(to);

    const QString program = quickSave();
    const std::vector<double> points = hyperFunNumbers(program, "vect_ConvPoint0000");
    // Six numbers are two points, the least that has a distance to check; with fewer the loop
    // below would pass without testing anything.
    ASSERT_GE(points.size(), 6u) << program.toStdString();
    ASSERT_EQ(points.size() % 3, 0u);
    const double s = 1.0; // the panel's S at start
    // Starts at the second point and measures back to the one before: i = 3 compares numbers 3 to
    // 5 with 0 to 2. With S at 1 the limit is 10 / 1 = 10, and a failure prints i / 3, the point's
    // index.
    for (std::size_t i = 3; i < points.size(); i += 3)
        EXPECT_GT(point(points, i).distance(point(points, i - 3)), 10.0 / s) << i / 3;
    Object* generated = generatedNamed("VomexConvPoint");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->getPosition(), samplePosition);
}

class RbfTest : public VomexToolTest
{
protected:
    // count pixels on the sample that show different surfels, spread over the visible part.
    std::vector<QPoint> distinctSurfelPixels(std::size_t count) const
    {
        std::vector<QPoint> pixels;
        std::set<const SurfelInterface*> seen;
        // Visits every fifth pixel row by row until count are found. A surfel can cover several of
        // them; insert().second is true for its first pixel alone, so the others are skipped. The
        // result is shorter than count when the sample shows too few surfels, so callers that need
        // the full number have to check.
        for (int y = 0; y < view()->height() && pixels.size() < count; y += 5)
            for (int x = 0; x < view()->width() && pixels.size() < count; x += 5)
                if (frame()->getObjectAt(x, y) == sample && seen.insert(frame()->getSurfelAt(x, y)).second)
                    pixels.emplace_back(x, y);
        return pixels;
    }
    // Left clicks on all but the last pixel, then a right click on the last one.
    void clickPoints(const std::vector<QPoint>& pixels)
    {
        // pixels must not be empty, since back() needs a last element. With one pixel the loop
        // does nothing and the right click is the whole gesture.
        for (std::size_t i = 0; i + 1 < pixels.size(); ++i)
            QTest::mouseClick(view(), Qt::LeftButton, {}, pixels[i]);
        QTest::mouseClick(view(), Qt::RightButton, {}, pixels.back());
    }
};

TEST_F(RbfTest, ThreeToTwoHundredPointsMakeAPrimitiveFewerOrMoreDoNot)
{
    choosePrimitive("rbf");
    const std::vector<QPoint> pixels = distinctSurfelPixels(201);
    ASSERT_EQ(pixels.size(), 201u);
    struct Case
    {
        std::size_t points;
        bool made;
    };
    int made = 0;
    // Takes both sides of both limits: 2 and 3, then 201 and 200. Each list that is accepted
    // follows one that was refused, so points left over from the refused one would show in the
    // array sizes below.
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{201, false}, Case{200, true}}) {
        StatusBar::getInstance()->showMessage("before", 0);
        clickPoints({pixels.begin(), pixels.begin() + std::ptrdiff_t(c.points)});
        if (c.made)
            ++made;
        EXPECT_EQ(otherObjects().size(), made) << c.points;
        if (!c.made) {
            EXPECT_EQ(message(), "Incorrect number of points for RBF") << c.points;
        }
    }
    const QString program = quickSave();
    // The right click that ends a gesture is its last point: 3 user points and 8 box corners.
    EXPECT_NE(program.indexOf("array vect_Rbf0000[33];"), -1);
    // Three numbers a point: 3 * (3 + 8) = 33 for the first array and 3 * (200 + 8) = 624 for this
    // one. Its number 0001 also shows that the refused list of 201 points used up no name.
    EXPECT_NE(program.indexOf("array vect_Rbf0001[624];"), -1);
}

TEST_F(RbfTest, AClickOnAnotherObjectIsNotAValidPoint)
{
    QPoint onOther;
    Object* other = addObjectBesideTheSample(onOther);
    ASSERT_GE(onOther.x(), 0);

    choosePrimitive("rbf");
    const std::vector<QPoint> pixels = distinctSurfelPixels(2);
    QTest::mouseClick(view(), Qt::LeftButton, {}, pixels[0]);
    QTest::mouseClick(view(), Qt::LeftButton, {}, pixels[1]);
    QTest::mouseClick(view(), Qt::LeftButton, {}, onOther);
    EXPECT_EQ(message(), "Point not valid");
    // The gesture is over: a right click now starts a new list of one point.
    QTest::mouseClick(view(), Qt::RightButton, {}, pixels[0]);
    // Had the two earlier points been kept, this click would have been the third and made a
    // primitive.
    EXPECT_EQ(message(), "Incorrect number of points for RBF");
    EXPECT_EQ(otherObjects(), QList<Object*>({other}));
}

// --- Gestures that end without a primitive ---

// A stroke kind and a pointer path over the sample for it, from its middle.
struct Stroke
{
    // The text of the entry in the panel's primitive list.
    const char* kind;
    // The offset in pixels from the sample's middle to the end of the stroke.
    QPoint by;
};
// Each offset is long enough to make a primitive when the stroke is completed. The rbf kind is
// tested apart, because it collects clicks and not one drag.
const Stroke strokes[] = {{"sphere", {30, 0}}, {"block", {24, 10}}, {"convpoint", {40, 0}}};

// A drag released outside the view is called off, wherever outside it ends: nothing is made, the object keeps
// its colours, no preview stays on the view, and the next stroke works.
TEST_F(VomexToolTest, ADragReleasedOutsideTheViewIsCancelled)
{
    // Above and to the left, to the right, and just below: rows run from 0 to height - 1, so y =
    // height is the first row outside.
    const QPoint outside[] = {{-30, -30}, {view()->width() + 50, 40}, {40, view()->height()}};
    for (const Stroke& s : strokes) {
        // Read again for each kind, because the completed stroke and the Delete at the end of a
        // round have recoloured the sample.
        const auto before = colorCounts(sample);
        for (const QPoint& end : outside) {
            SCOPED_TRACE(::testing::Message() << s.kind << " released at " << end.x() << ", " << end.y());
            choosePrimitive(s.kind);
            const QPoint from = samplePixel();
            press(from);
            // Four even steps, the last at the full offset: for the convolution stroke 10, 20, 30
            // and 40 pixels. By then the drag would make a primitive, so it is the release outside
            // that prevents it.
            for (int i = 1; i <= 4; ++i)
                move(pixelOn(sample, from + s.by * i / 4));
            move(end);
            release(end);
            EXPECT_EQ(message(), "Cancelled: the mouse was released outside the view");
            EXPECT_TRUE(otherObjects().isEmpty());
            EXPECT_EQ(colorCounts(sample), before);
            EXPECT_TRUE(viewShowsTheFrameAlone());
        }
        drag(samplePixel(), samplePixel(s.by));
        EXPECT_EQ(otherObjects().size(), 1) << s.kind << ": the next stroke makes its primitive";
        // Takes the round's primitive away again, as the next kind's cancelled strokes are checked
        // against an empty list of objects.
        key(Qt::Key_Delete);
    }
}

// Escape calls off a drag in progress; the rest of the drag makes nothing.
TEST_F(VomexToolTest, EscapeCancelsADragInProgress)
{
    const auto before = colorCounts(sample);
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(s.kind);
        choosePrimitive(s.kind);
        const QPoint from = samplePixel();
        press(from);
        move(pixelOn(sample, from + s.by / 2));
        key(Qt::Key_Escape);
        EXPECT_EQ(message(), "Cancelled");
        EXPECT_TRUE(viewShowsTheFrameAlone());
        // The button is still down after Escape, so the tool goes on getting moves and a release.
        // They must neither revive the gesture nor replace its message.
        move(pixelOn(sample, from + s.by));
        release(pixelOn(sample, from + s.by));
        EXPECT_EQ(message(), "Cancelled") << "the release has no gesture to end";
        EXPECT_TRUE(otherObjects().isEmpty());
        EXPECT_EQ(colorCounts(sample), before);
    }
    // Without a gesture, Escape is the editor's and changes nothing.
    StatusBar::getInstance()->showMessage("before", 0);
    // Handed to the tool directly so that the event can be inspected afterwards. A new event
    // counts as accepted; isAccepted() is false here because the tool ignored it, which leaves the
    // key to the editor.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    tool->handleKeyPressEvent(&escape);
    EXPECT_FALSE(escape.isAccepted());
    EXPECT_EQ(message(), "before");
}

// The points of an RBF are a gesture too: Escape or a release outside the view forgets them and takes their
// markers off the view; the next right click starts a list of its own.
TEST_F(RbfTest, EscapeOrAReleaseOutsideTheViewForgetsThePoints)
{
    choosePrimitive("rbf");
    const std::vector<QPoint> pixels = distinctSurfelPixels(3);
    ASSERT_EQ(pixels.size(), 3u);
    // Each case holds the way to cancel and the message it must leave. Both run on the same tool,
    // so the second also shows that the first left nothing behind.
    const struct
    {
        const char* what;
        std::function<void()> cancel;
        const char* said;
    } cases[] = {
        {"Escape", [&] { key(Qt::Key_Escape); }, "Cancelled"},
        {"a release outside",
         [&] {
             // The press is on a valid third point, enough for a primitive; the release outside
             // the view is what calls the gesture off.
             press(pixels[2], Qt::RightButton);
             release({-10, -10}, Qt::RightButton);
         },
         "Cancelled: the mouse was released outside the view"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(view(), Qt::LeftButton, {}, pixels[0]);
        QTest::mouseClick(view(), Qt::LeftButton, {}, pixels[1]);
        EXPECT_FALSE(viewShowsTheFrameAlone()) << "the points are marked";
        c.cancel();
        EXPECT_EQ(message(), c.said);
        EXPECT_TRUE(viewShowsTheFrameAlone());
        // A list of one point. If the two left clicks were still remembered, this would complete
        // three points and make a primitive.
        QTest::mouseClick(view(), Qt::RightButton, {}, pixels[2]);
        EXPECT_EQ(message(), "Incorrect number of points for RBF");
        EXPECT_TRUE(otherObjects().isEmpty());
    }
}

// A stroke that starts off the active object says why it makes nothing.
TEST_F(VomexToolTest, AStrokeOffTheActiveObjectSaysWhy)
{
    QPoint onOther;
    Object* other = addObjectBesideTheSample(onOther);
    ASSERT_GE(onOther.x(), 0);
    QPoint onBackground(2, 2);
    // The corner pixel has to be background for the first case to mean anything, so this is
    // checked and not assumed.
    ASSERT_EQ(frame()->getObjectAt(onBackground.x(), onBackground.y()), nullptr);
    const struct
    {
        const char* what;
        QPoint at;
        const char* said;
    } starts[] = {
        {"the background", onBackground, "Nothing under the mouse: start a stroke on the active object"},
        {"another object", onOther, "That is not the active object: click it in the object list first"},
    };
    const auto before = colorCounts(sample);
    for (const Stroke& s : strokes) {
        for (const auto& start : starts) {
            SCOPED_TRACE(::testing::Message() << s.kind << " on " << start.what);
            choosePrimitive(s.kind);
            // The stroke ends on the active object, so the place where it starts is the sole
            // reason to refuse it.
            drag(start.at, samplePixel());
            EXPECT_EQ(message(), start.said);
            EXPECT_EQ(otherObjects(), QList<Object*>({other}));
            EXPECT_EQ(colorCounts(sample), before);
        }
    }
}

TEST_F(VomexToolTest, NamesCountOnPerKindAndStartAgainWithANewTool)
{
    blockGesture();
    blockGesture({-20, 18}, {30, 30});
    sphereGesture();
    QString program = quickSave();
    // The sphere gets number 0000 although two blocks came before it: each kind has a counter of
    // its own.
    for (const char* name : {"Block0000 = hfBlock", "Block0001 = hfBlock", "Sphere0000 = hfSphere"})
        EXPECT_NE(program.indexOf(name), -1) << name << "\n" << program.toStdString();
    QStringList names;
    for (Object* o : otherObjects())
        names << o->getName();
    // Objects in the scene are named differently from the nodes in the program: the first block's
    // object has no number and the second ends in 1, where the nodes are Block0000 and Block0001.
    EXPECT_EQ(names, QStringList({"VomexBlock", "VomexBlock1", "VomexSphere"}));

    unloadTool();
    loadTool();
    selectTool();
    settle();
    blockGesture();
    program = quickSave();
    EXPECT_NE(program.indexOf("Block0000 = hfBlock"), -1) << program.toStdString() << message().toStdString();
    // The first block of the new tool is 0000 again, and there is no second one: neither the count
    // nor the old painting was carried over.
    EXPECT_EQ(program.indexOf("Block0001"), -1);
}

TEST_F(VomexToolTest, DeleteTakesTheLastPrimitiveBackOnceAndNotAfterAReset)
{
    chooseTexture("red");
    sphereGesture({20, 0}, {-40, 0});
    // The sphere alone, kept to show that Delete restores the colours exactly, also where the
    // block covered grey surfels.
    const auto afterSphere = colorCounts(sample);
    chooseTexture("blue");
    blockGesture({30, 0}, {40, 0});
    ASSERT_EQ(otherObjects().size(), 2);
    key(Qt::Key_Delete);
    EXPECT_EQ(colorCounts(sample), afterSphere);
    ASSERT_EQ(otherObjects().size(), 1);
    EXPECT_EQ(otherObjects().front()->getName(), "VomexSphere");
    QString program = quickSave();
    EXPECT_EQ(program.indexOf("Block0000"), -1);
    EXPECT_NE(program.indexOf("my_model = Sphere0000;"), -1) << "the union went with the block";

    // Delete reaches back one primitive, the last one made. With that gone, the sphere stays,
    // however often the key is pressed.
    key(Qt::Key_Delete);
    EXPECT_EQ(otherObjects().size(), 1);
    EXPECT_EQ(colorCounts(sample), afterSphere);

    // A new stroke gives Delete a last primitive again; the reset after it has to forget that
    // primitive together with the tree.
    blockGesture();
    clickPanelButton("reset");
    EXPECT_TRUE(otherObjects().isEmpty());
    // Grey and not white: a reset colours the object with its empty tree and does not bring back
    // the colours it came with.
    EXPECT_EQ(colorCounts(sample),
              (std::map<unsigned, unsigned>{{grey, sample->getSurfelCollection()->getNofSurfels()}}));
    key(Qt::Key_Delete);
    EXPECT_TRUE(otherObjects().isEmpty());
    EXPECT_EQ(quickSave(), "");
}

TEST_F(VomexToolTest, F1WritesTheQuickSaveAndNeverEmptiesAnEarlierOne)
{
    // With nothing painted the export gives up before it opens the file, so no empty quicksave.hf
    // is left behind.
    EXPECT_EQ(quickSave(), "");
    EXPECT_FALSE(QFile::exists("quicksave.hf"));
    EXPECT_EQ(message(), "No data to export !");
    sphereGesture();
    const QString program = quickSave();
    EXPECT_TRUE(program.startsWith("my_model(x[3],a[1],s[3])\n{\n"));
    EXPECT_TRUE(program.endsWith("my_model = Sphere0000;\n}\n"));
    EXPECT_EQ(message(), "HyperFun Export to quicksave.hf successful.");

    // With the tree emptied, neither F1 nor the panel's export touches the program written before.
    const QString exported = QDir::current().filePath("exported.hf");
    // Emits the panel's signal by name with the path as its argument, so no file dialog is
    // involved.
    QMetaObject::invokeMethod(panel(), "exportHFSignal", Q_ARG(QString, exported));
    clickPanelButton("reset");
    key(Qt::Key_F1);
    EXPECT_EQ(message(), "No data to export !");
    QMetaObject::invokeMethod(panel(), "exportHFSignal", Q_ARG(QString, exported));
    EXPECT_EQ(message(), "No data to export !");
    for (const QString& file : {QStringLiteral("quicksave.hf"), exported}) {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(QString::fromUtf8(earlier.readAll()), program) << file.toStdString();
    }
}

TEST_F(VomexToolTest, ChangingTheKindMidDragLeavesNoManagerBusy)
{
    choosePrimitive("sphere");
    const QPoint from = samplePixel();
    press(from);
    move(from + QPoint(20, 0));
    // From here on the block's manager gets the moves and the release without having had a press,
    // while the sphere's manager has had a press and gets no release.
    choosePrimitive("block");
    move(from + QPoint(25, 0));
    release(from + QPoint(25, 0));
    EXPECT_TRUE(otherObjects().isEmpty()) << "the block manager had no gesture to end";
    sphereGesture();
    EXPECT_NE(generatedNamed("VomexSphere"), nullptr) << "the sphere manager takes a new press";
}

// --- In the editor: the Edit menu, the view's own gestures, the object list ---

class EditorWindowTest : public VomexToolTest
{
protected:
    void SetUp() override
    {
        VomexToolTest::SetUp();
        // focusWidget() is null unless a window of the application is active, and typeKey sends
        // its keys to that widget.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // A key typed where the focus is, as the user types it.
    void typeKey(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
    }
    // Clicks the entry text of the panel's list named listName, which takes the focus.
    QListWidget* clickEntry(const char* listName, const QString& text)
    {
        auto* list = panel()->findChild<QListWidget*>(listName);
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1);
        // The click goes to the entry's rectangle in the viewport; an entry scrolled out of sight
        // would be missed.
        list->scrollToItem(items.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
        return list;
    }
    // The Edit menu's entries that can act now.
    QStringList enabledEdits() const
    {
        QStringList texts;
        // Separators, hidden entries and disabled ones are left out, so the result is what the
        // user could choose at this moment, in the menu's order.
        for (const QAction* action : window->editMenu()->menu()->actions())
            if (!action->isSeparator() && action->isVisible() && action->isEnabled())
                texts << action->text();
        return texts;
    }
};

TEST_F(EditorWindowTest, TheEditMenuWorksWhereverTheFocusIsAndIsEnabledWhenItCanAct)
{
    EXPECT_EQ(enabledEdits(), QStringList());
    chooseTexture("red");
    sphereGesture();
    const auto painted = colorCounts(sample);
    EXPECT_EQ(enabledEdits(), QStringList({"&Undo", "Delete Last Primitive", "Quick Export"}));

    // The user picks the next texture: the focus is in the panel's list now.
    QListWidget* textures = clickEntry("textureList", "blue");
    ASSERT_EQ(QApplication::focusWidget(), textures);
    // The key goes to the texture list, which has the focus, and has to act as the editor's
    // shortcut all the same.
    typeKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(otherObjects().isEmpty());
    EXPECT_EQ(colorCounts(sample).count(red), 0u);
    EXPECT_EQ(enabledEdits(), QStringList({"&Redo"}));
    typeKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(colorCounts(sample), painted);
    EXPECT_EQ(otherObjects().size(), 1);
    // Removes an earlier file, so that its presence after F1 proves that this key press wrote it.
    QFile::remove("quicksave.hf");
    typeKey(Qt::Key_F1);
    EXPECT_TRUE(QFile::exists("quicksave.hf"));
    EXPECT_EQ(message(), "HyperFun Export to quicksave.hf successful.");

    sphereGesture({20, 0}, {30, 10});
    clickEntry("textureList", "green");
    // Delete, too, is typed into the focused list and must take the primitive, not a list entry.
    typeKey(Qt::Key_Delete);
    EXPECT_EQ(colorCounts(sample), painted);
    // Redo is missing from the menu: what Delete takes cannot be put back. Undo is still there for
    // the first sphere.
    EXPECT_EQ(enabledEdits(), QStringList({"&Undo", "Quick Export"})) << "Delete takes one step back";
    EXPECT_EQ(textures->currentItem()->text(), "green") << "the list kept its selection";

    // The menu's entries run the same commands.
    window->editMenu()->undoAction()->trigger();
    EXPECT_TRUE(otherObjects().isEmpty());
    // The tree is empty, so neither the quick export nor Delete can act; Redo remains for the
    // sphere just taken back.
    EXPECT_EQ(enabledEdits(), QStringList({"&Redo"}));
}

TEST_F(EditorWindowTest, UndoWorksWhileTheNavigationToolIsSelected)
{
    chooseTexture("red");
    sphereGesture();
    const auto painted = colorCounts(sample);
    window->selectTool(window->navigationTool());
    view()->setFocus();
    typeKey(Qt::Key_Z, Qt::ControlModifier);
    // The colours have to tell here: the primitive's object is out of the scene anyway while
    // another tool is selected.
    EXPECT_EQ(colorCounts(sample).count(red), 0u);
    selectTool();
    EXPECT_TRUE(otherObjects().isEmpty()) << "the primitive's object waits out of the scene";
    typeKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(colorCounts(sample), painted);
    EXPECT_EQ(otherObjects().size(), 1);
}

TEST_F(EditorWindowTest, AltDragMiddleDragAndTheWheelMoveTheViewAndStartNoGesture)
{
    const unsigned surfels = sample->getSurfelCollection()->getNofSurfels();
    for (const char* kind : {"sphere", "block", "convpoint", "rbf"}) {
        choosePrimitive(kind);
        // The previous kind's round moved the camera, so the view has to come to rest before a
        // pixel of the sample is looked up.
        settle();
        StatusBar::getInstance()->showMessage("before", 0);
        // A copy, since the renderer's own camera changes with the gestures that follow.
        const Camera before = window->renderer()->camera();
        const QPoint from = samplePixel();
        ASSERT_GE(from.x(), 0) << kind;
        // Each of the three gestures changes a part of the camera of its own: Alt and drag the
        // yaw, the middle button the target, the wheel the distance. Comparing that part shows
        // that the view took the gesture.
        press(from, Qt::LeftButton, Qt::AltModifier);
        move(from + QPoint(20, 5));
        move(from + QPoint(40, 10));
        release(from + QPoint(40, 10), Qt::LeftButton, Qt::AltModifier);
        EXPECT_NE(window->renderer()->camera().getYaw(), before.getYaw()) << kind;
        press(from, Qt::MiddleButton);
        move(from + QPoint(-30, 0));
        release(from + QPoint(-30, 0), Qt::MiddleButton);
        EXPECT_NE(window->renderer()->camera().getTarget(), before.getTarget()) << kind;
        // An angle of 120 is one notch of a common wheel: 15 degrees in eighths of a degree.
        QWheelEvent wheel(QPointF(from), view()->mapToGlobal(QPointF(from)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view(), &wheel);
        EXPECT_NE(window->renderer()->camera().getDistance(), before.getDistance()) << kind;
        // An RBF gesture collects clicks: the view's own gestures added no point to it.
        if (QString(kind) == "rbf")
            QTest::mouseClick(view(), Qt::RightButton, {}, samplePixel());
        EXPECT_TRUE(otherObjects().isEmpty()) << kind;
        EXPECT_EQ(colorCounts(sample), (std::map<unsigned, unsigned>{{white, surfels}})) << kind;
        // For rbf the right click above is a real point and its list of one is refused; for the
        // other kinds nothing may have touched the status line.
        const QString expected = QString(kind) == "rbf" ? "Incorrect number of points for RBF" : "before";
        EXPECT_EQ(message(), expected) << kind;
    }
    // From the new view, painting goes on.
    window->renderer()->fitAll();
    settle();
    sphereGesture();
    EXPECT_EQ(otherObjects().size(), 1);
}

TEST_F(EditorWindowTest, TheObjectListShowsPrimitivesUnderTheirModelAndAClickOnOneKeepsPainting)
{
    sphereGesture();
    blockGesture({20, 10}, {40, 0});
    QCoreApplication::processEvents();
    QTreeWidget* list = window->objectList()->list();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTreeWidgetItem* model = list->topLevelItem(0);
    EXPECT_EQ(model->text(0), "Sample");
    ASSERT_EQ(model->childCount(), 2);
    EXPECT_EQ(model->child(0)->text(0), "VomexSphere");
    EXPECT_EQ(model->child(1)->text(0), "VomexBlock");

    // A click on a primitive's row must not make that object the active one, or the next stroke
    // would paint the primitive instead of the model.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(model->child(1)).center());
    EXPECT_EQ(scene->getActiveObject(), sample);
    EXPECT_EQ(otherObjects().size(), 2);
    settle();
    sphereGesture({15, 0}, {-30, 20});
    EXPECT_EQ(otherObjects().size(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(0)->childCount(), 3);
}

// --- Scene events ---

TEST_F(VomexToolTest, RemovingTheActiveObjectDropsItsTreeAndGeneratedObjects)
{
    sphereGesture();
    auto* next = new Object("Next");
    scene->addObject(next, false, true);
    // Starts before the removal, so that it catches both the clean-up of the old tree and the new
    // tree made for the object that becomes active.
    StreamCapture errors(stderr);
    scene->removeObject(sample, true);
    // The object is gone from the scene, so the fixture must not reach it through this pointer any
    // more.
    sample = nullptr;
    EXPECT_EQ(otherObjects(), QList<Object*>({next}));
    // The scene made the remaining object active by itself; the test did not ask for it.
    EXPECT_EQ(scene->getActiveObject(), next);
    EXPECT_TRUE(toolLines(errors).contains("Vomex : destruction of Vomex's Primitives"));
    EXPECT_TRUE(toolLines(errors).contains("Vomex : new ColorVomexTree for the active Object."));
    key(Qt::Key_Delete); // the last primitive went with its tree
    EXPECT_EQ(otherObjects(), QList<Object*>({next}));
}

TEST_F(VomexToolTest, RemovingAnotherObjectAfterASwitchKeepsTheFormerActiveObjectsTree)
{
    sphereGesture();
    Object* generated = generatedNamed("VomexSphere");
    auto* b = new Object("B");
    auto* c = new Object("C");
    scene->addObject(b, false, true);
    scene->addObject(c, false, true);
    scene->setActiveObject(b);
    EXPECT_FALSE(scene->containsObject(generated)) << "the sample's objects leave with it";
    // c was neither active nor painted. Its removal must not be taken for that of the sample,
    // which was the active object before b.
    scene->removeObject(c, true);
    scene->setActiveObject(sample);
    // Shown again at once, and the tree is whole.
    EXPECT_TRUE(scene->containsObject(generated));
    EXPECT_NE(quickSave().indexOf("my_model = Sphere0000;"), -1);
    key(Qt::Key_Delete);
    EXPECT_FALSE(scene->containsObject(generated));
}

TEST_F(VomexToolTest, AGeneratedObjectTheUserRemovesIsForgotten)
{
    sphereGesture();
    blockGesture({20, 0}, {30, 0});
    Object* block = generatedNamed("VomexBlock");
    ASSERT_NE(block, nullptr);
    ObjectListWidget* list = window->objectList();
    list->refresh();
    // The primitives are children of their model's row, so a search without MatchRecursive would
    // not find them.
    const QList<QTreeWidgetItem*> items =
        list->list()->findItems("VomexBlock", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    list->list()->setCurrentItem(items.front());
    list->removeButton()->click();
    EXPECT_EQ(generatedNamed("VomexBlock"), nullptr);
    // Delete, reset and deselect must not touch the deleted object (the sanitizer build would see it).
    key(Qt::Key_Delete);
    EXPECT_EQ(quickSave().indexOf("Block0000"), -1);
    window->selectTool(window->navigationTool());
    selectTool();
    clickPanelButton("reset");
    EXPECT_TRUE(otherObjects().isEmpty());
}

// A null name is what Qt's file dialogs return when the user cancels. The message from before must
// survive, and so must the painting.
TEST_F(VomexToolTest, CommandsWithoutAFileNameDoNothing)
{
    sphereGesture();
    StatusBar::getInstance()->showMessage("before", 0);
    for (const char* signal : {"exportHFSignal", "saveSignal", "loadSignal"})
        QMetaObject::invokeMethod(panel(), signal, Q_ARG(QString, QString()));
    EXPECT_EQ(message(), "before");
    EXPECT_EQ(otherObjects().size(), 1);
}

TEST_F(VomexToolTest, ExportReportsAFileThatCannotBeOpened)
{
    sphereGesture();
    // Opening a file for writing does not create its folders, so this path fails.
    QMetaObject::invokeMethod(panel(), "exportHFSignal", Q_ARG(QString, QString("missing/dir/x.hf")));
    EXPECT_EQ(message(), "Error opening file");
}

} // namespace

// --- Scene files ---

class SceneFileCommandTest : public VomexToolTest
{
protected:
    // Emits the panel's signal with the path, so the tests need no file dialog; load does the
    // same. Failures still open a message box, which the test has to answer.
    void save(const QString& file) { QMetaObject::invokeMethod(panel(), "saveSignal", Q_ARG(QString, file)); }
    void load(const QString& file) { QMetaObject::invokeMethod(panel(), "loadSignal", Q_ARG(QString, file)); }
    QString inWorkDir(const QString& name) const { return workDir.filePath(name); }
    // Writes text to the work folder's file name; returns its path.
    QString writeText(const QString& name, const QByteArray& text) const
    {
        // The file closes when this object goes out of scope, which writes out buffered text
        // before anything loads it.
        QFile file(inWorkDir(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    QStringList otherNames() const
    {
        QStringList names;
        for (Object* o : otherObjects())
            names << o->getName();
        return names;
    }
};

TEST_F(SceneFileCommandTest, SavingAndLoadingGivesBackTheTreeItsObjectsAndItsColours)
{
    chooseTexture("N&Bnoise");
    sphereGesture({25, 0}, {-40, 0});
    chooseTexture("red");
    blockGesture({20, 10}, {40, 0});
    const auto colours = colorCounts(sample);
    save(inWorkDir("scene.vmx"));
    // Empties the tree first, so that what is found after the load can have come from the file
    // alone.
    clickPanelButton("reset");
    ASSERT_EQ(quickSave(), "");

    load(inWorkDir("scene.vmx"));
    // The file keeps six significant digits, so the first reload may move a boundary surfel or two.
    const auto reloaded = colorCounts(sample);
    // Allows one surfel in a hundred: with 400 red ones before, 396 to 404 pass.
    EXPECT_NEAR(double(reloaded.at(red)), double(colours.at(red)), 0.01 * colours.at(red));
    // Each primitive read is shown by a polygonized object of its own, named after it.
    QStringList names = otherNames();
    // Sorted because the order of the objects is not what is tested.
    names.sort();
    EXPECT_EQ(names, QStringList({"VomexBlock0000", "VomexSphere0000"}));
    // From then on a save and a load give back exactly the same tree and colours.
    const QString program = quickSave();
    EXPECT_NE(program.indexOf("Sphere0000 = hfSphere"), -1);
    EXPECT_NE(program.indexOf("Block0000 = hfBlock"), -1);
    // The numbers have been through the six digits once, so writing and reading them again changes
    // nothing; from here the comparison can be exact.
    save(inWorkDir("again.vmx"));
    load(inWorkDir("again.vmx"));
    EXPECT_EQ(quickSave(), program);
    EXPECT_EQ(colorCounts(sample), reloaded);
    // Delete has nothing to take back after a load.
    key(Qt::Key_Delete);
    EXPECT_EQ(quickSave(), program);
}

// The whole file is read before anything changes: a load that fails leaves the painting as it was.
TEST_F(SceneFileCommandTest, AFailedLoadLeavesTheTreeItsObjectsAndItsColoursAsTheyWere)
{
    chooseTexture("red");
    sphereGesture();
    const auto colours = colorCounts(sample);
    const QStringList objects = otherNames();
    const QString program = quickSave();
    ASSERT_NE(program, "");

    writeText(
        "bad.vmx",
        "TEXTURES\n0 \nVTT\n2 -1 -1 primitive sphere A 0 0 0 30 red\n"
        "3 -1 -1 primitive sphere B 0 0 0 20 red\n1 2 3 operator union U\n4 -1 -1 primitive cone C\n0\n");
    const std::pair<const char*, const char*> cases[] = {
        {"missing.vmx", "missing.vmx: Error opening file"},
        {"bad.vmx", "bad.vmx: line 7: Bad primitive type in file"}};
    for (const auto& [file, expected] : cases) {
        // The failure is shown in a message box too, as a model file that cannot be read is.
        ModalDialogAnswerer answerer({ModalDialogAnswerer::click(QMessageBox::Ok)});
        // The answerer above has to exist before this call: a modal box holds the program until it
        // is answered.
        load(inWorkDir(file));
        EXPECT_EQ(message(), expected) << file;
        ASSERT_EQ(answerer.answered(), 1) << file;
        EXPECT_EQ(answerer.records()[0].title, "Load Scene File") << file;
        EXPECT_EQ(answerer.records()[0].text, message()) << file;
        EXPECT_EQ(otherNames(), objects) << file << ": the objects made for A and B went with them";
        EXPECT_EQ(colorCounts(sample), colours) << file;
        EXPECT_EQ(quickSave(), program) << file;
    }
}

// The primitives' objects are in the scene only while the tool is selected, whoever asks for a load; a later
// load or reset deletes the ones the tool kept (the sanitizer build sees any use after that).
TEST_F(SceneFileCommandTest, ALoadWhileTheToolIsDeselectedKeepsItsObjectsOutOfTheScene)
{
    sphereGesture();
    blockGesture({20, 10}, {40, 0});
    save(inWorkDir("scene.vmx"));
    window->selectTool(window->navigationTool());
    // Counted with the tool deselected, when the painting's objects are already out of the scene.
    const unsigned objects = scene->getNofObjects();
    load(inWorkDir("scene.vmx"));
    // The second load replaces objects that the first one made and that were not shown in between,
    // so they have to be deleted without relying on the scene.
    load(inWorkDir("scene.vmx"));
    EXPECT_EQ(scene->getNofObjects(), objects);
    selectTool();
    // Two names and not four: selecting the tool shows the objects of the last load, and those of
    // the strokes and of the first load are gone.
    QStringList names = otherNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"VomexBlock0000", "VomexSphere0000"}));
    window->selectTool(window->navigationTool());
    // Resets while the tool is deselected, so the objects dropped here are again ones that the
    // tool holds outside the scene.
    clickPanelButton("reset");
    selectTool();
    EXPECT_TRUE(otherNames().isEmpty());
}

// A load puts the file's tree in the place of the painting as one step: Ctrl+Z gives the painting back,
// Ctrl+Shift+Z the file's tree.
TEST_F(SceneFileCommandTest, CtrlZTakesALoadBack)
{
    chooseTexture("red");
    sphereGesture();
    save(inWorkDir("sphere.vmx"));
    clickPanelButton("reset");
    blockGesture({20, 10}, {40, 0});
    const QString painted = quickSave();
    const auto paintedColours = colorCounts(sample);
    load(inWorkDir("sphere.vmx"));
    const QString loaded = quickSave();
    const auto loadedColours = colorCounts(sample);
    // If both programs were the same, the comparisons after undo and redo would prove nothing.
    ASSERT_NE(loaded, painted);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(quickSave(), painted);
    EXPECT_EQ(colorCounts(sample), paintedColours);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(quickSave(), loaded);
    EXPECT_EQ(colorCounts(sample), loadedColours);
}

// Each colouring of the object announces itself in the status line; a load that succeeds colours the object
// once, with the tree it read, whatever stood before it.
TEST_F(SceneFileCommandTest, ASuccessfulLoadColoursTheObjectOnce)
{
    chooseTexture("red");
    sphereGesture();
    save(inWorkDir("sphere.vmx"));
    // A valid file with no textures and no nodes: a load can succeed and leave an empty tree.
    const QString empty = writeText("empty.vmx", "TEXTURES\n0 \nVTT\n0\n");
    QPoint onOther;
    Object* other = addObjectBesideTheSample(onOther);
    struct Case
    {
        const char* name;
        std::function<void()> before;
        QString file;
    };
    // The cases run in turn on one tool and build on each other: the empty file clears the
    // sample's painting, the next case makes the other object active, and the last one loads onto
    // that object with the tool deselected.
    const Case cases[] = {
        {"over a painting", [] {}, inWorkDir("sphere.vmx")},
        {"after a reset", [&] { clickPanelButton("reset"); }, inWorkDir("sphere.vmx")},
        {"a file without primitives", [] {}, empty},
        {"on an object the tool never painted", [&] { scene->setActiveObject(other); },
         inWorkDir("sphere.vmx")},
        {"while the tool is deselected", [&] { window->selectTool(window->navigationTool()); },
         inWorkDir("sphere.vmx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the recorder is made, so that the colouring done by a reset or a switch of
        // objects is not counted as the load's.
        c.before();
        const Object* active = scene->getActiveObject();
        StatusBarRecorder recorder;
        load(c.file);
        // One message stands for one colouring. Two would mean that the object was also coloured
        // with an intermediate tree, none that it was not coloured at all.
        EXPECT_EQ(recorder.messages.count("Vomex computing"), 1)
            << recorder.messages.join(" | ").toStdString();
        EXPECT_EQ(scene->getActiveObject(), active);
        if (c.file == empty)
            EXPECT_EQ(quickSave(), "") << "the load took place";
        else
            EXPECT_NE(quickSave().indexOf("Sphere0000 = hfSphere"), -1) << "the load took place";
    }
}

TEST_F(SceneFileCommandTest, ALoadNamesTheTexturesTheFileLacks)
{
    load(writeText("lacking.vmx",
                   "TEXTURES\n0 \nVTT\n2 -1 -1 primitive sphere A 0 0 0 30 wood\n"
                   "3 -1 -1 primitive sphere B 9 0 0 20 sky\n4 -1 -1 primitive sphere C 0 9 0 20 wood\n"
                   "5 2 3 operator union U\n1 5 4 operator union V\n0\n"));
    // Three primitives lack a texture but two names are listed: "wood", used twice, is named once,
    // and the names come in the order in which the file first uses them.
    EXPECT_EQ(message(),
              "Loaded, but the file has no texture \"wood\", \"sky\": its primitives paint with the "
              "default texture (black)");
}

TEST_F(SceneFileCommandTest, SavingWhereNoFileCanBeMadeSaysSo)
{
    sphereGesture();
    ModalDialogAnswerer answerer({ModalDialogAnswerer::click(QMessageBox::Ok)});
    save(inWorkDir("missing/dir/scene.vmx"));
    // The message gives the file's name without its folders.
    EXPECT_EQ(message(), "scene.vmx: Error opening file");
    ASSERT_EQ(answerer.answered(), 1);
    EXPECT_EQ(answerer.records()[0].title, "Save Scene File");
}

// A file whose texture replaces one that another object's tree still paints with: the old texture stays
// alive for that tree (the sanitizer build would see a freed one).
TEST_F(SceneFileCommandTest, ALoadThatReplacesATextureInUseLeavesNoDanglingTexture)
{
    chooseTexture("red");
    sphereGesture();
    const auto colours = colorCounts(sample);
    auto* other = new Object("Other");
    SurfelInterface* s = other->getSurfelCollection()->addSurfel(false);
    s->setRadius(1.0f);
    scene->addObject(other, false, true);
    scene->setActiveObject(other);

    QFile file(inWorkDir("green-red.vmx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file defines its own "red" as 0 255 0, under the name of the texture that the sample's
    // sphere was painted with.
    file.write(
        "TEXTURES\n1 SimpleColorTexture red 0 255 0\n0 \nVTT\n1 -1 -1 primitive sphere S 0 0 0 5 red\n0\n");
    file.close();
    load(inWorkDir("green-red.vmx"));
    // Opaque green: the other object's tree paints with the file's "red", not with the one the
    // panel had before.
    EXPECT_EQ(other->getSurfelCollection()->getSurfel(0)->getDiffuseColor(), 0xFF00FF00u);

    scene->setActiveObject(sample);
    // Going back to the sample and editing it recolours it, which is when its tree would use the
    // texture that was replaced.
    key(Qt::Key_Delete);
    blockGesture({-10, 20}, {30, 30});
    key(Qt::Key_Delete);
    // Since the load the name "red" paints green, so pure red could come from nothing but the old
    // sphere.
    EXPECT_EQ(colorCounts(sample).count(red), 0u) << "the sphere was taken back";
    (void)colours;
}

// The panel lists a file's textures in one batch; the list must read as if they came one by one: newest
// first above the earlier entries, a name read twice listed once, the file's last texture current. After a
// file that fails part way, too, the list names exactly the library's textures (which a save writes out).
TEST_F(SceneFileCommandTest, ALoadListsTheFileTexturesNewestFirstWithTheLastCurrent)
{
    auto* list = panel()->findChild<QListWidget*>("textureList");
    ASSERT_NE(list, nullptr);
    const auto write = [this](const char* name, const char* text) {
        QFile file(inWorkDir(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    const auto listed = [list] {
        QStringList entries;
        for (int row = 0; row < list->count(); ++row)
            entries << list->item(row)->text();
        return entries;
    };
    const auto saved = [this] {
        save(inWorkDir("library.vmx"));
        QFile file(inWorkDir("library.vmx"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList names;
        // A texture's line reads "1 <type> <name> ...", so the name is the third word. Node lines
        // can start with 1 as well, which is why reading stops at VTT.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("VTT"))
                break;
            const QList<QByteArray> words = line.split(' ');
            if (words.size() > 2 && words[0] == "1")
                names << QString::fromUtf8(words[2]);
        }
        return names;
    };
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };

    // The file reads a, red, b and a again. Taken newest first, that leaves a on top, then b, then
    // a single red in front of the entries that were there before.
    write("textures.vmx",
          "TEXTURES\n1 SimpleColorTexture a 1 2 3\n1 SimpleColorTexture red 0 255 0\n"
          "1 PerlinNoiseColorTexture b 0 0 0 9 9 9 0 2 8 0 2 0\n1 SimpleColorTexture a 4 5 6\n"
          "0 \nVTT\n1 -1 -1 primitive sphere S 0 0 0 5 a\n0\n");
    load(inWorkDir("textures.vmx"));
    EXPECT_EQ(listed(),
              QStringList({"a", "b", "red", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise", "R&Vnoise"}));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentRow(), 0);
    // In Qt's item views the current item and the selection are separate, so each is checked;
    // exactly one row may be selected.
    EXPECT_TRUE(list->currentItem()->isSelected());
    EXPECT_EQ(list->selectedItems().size(), 1);
    // Both sides are sorted, as the order in which the library is written need not be the list's.
    EXPECT_EQ(sorted(saved()), sorted(listed()));

    write("broken.vmx", "TEXTURES\n1 SimpleColorTexture c 7 7 7\n1 NoSuchTexture d 1\n0 \nVTT\n0\n");
    ModalDialogAnswerer answerer({ModalDialogAnswerer::click(QMessageBox::Ok)});
    load(inWorkDir("broken.vmx"));
    EXPECT_EQ(message(), "broken.vmx: line 3: Error not recognize texture type");
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(sorted(saved()), sorted(listed()));
    EXPECT_NE(list->currentItem(), nullptr);
}

TEST_F(SceneFileCommandTest, GesturesAfterALoadGetNamesOfTheirOwn)
{
    sphereGesture();
    blockGesture({20, 10}, {40, 0});
    save(inWorkDir("scene.vmx"));
    // A new tool's counters start again at 0; its gestures must not take the loaded names.
    unloadTool();
    loadTool();
    selectTool();
    settle();
    load(inWorkDir("scene.vmx"));
    sphereGesture({15, 0}, {0, 30});
    blockGesture({15, 10}, {-30, -20});
    const QString program = quickSave();
    EXPECT_EQ(message(), "HyperFun Export to quicksave.hf successful.");
    QSet<QString> assigned;
    // Matches node names, which are assigned from a function starting with hf. Variables such as
    // center_Sphere0000 are assigned lists or numbers and are passed over.
    const QRegularExpression statement("\\n([A-Za-z][A-Za-z0-9_]*) = hf");
    for (auto it = statement.globalMatch(program); it.hasNext();) {
        // Compares in lower case, so two names that differ in nothing but case count as the same
        // one.
        const QString name = it.next().captured(1).toLower();
        EXPECT_FALSE(assigned.contains(name)) << name.toStdString() << " is assigned twice";
        assigned.insert(name);
    }
    // The load brings two primitives and their union, and each of the two strokes adds a primitive
    // and a union: 3 + 2 + 2 = 7.
    EXPECT_EQ(assigned.size(), 7) << "four primitives and three unions";
}

// A block named like the radius of a sphere beside it would vanish from the program; the export says why in
// the status bar and leaves the program from before as it was.
TEST_F(SceneFileCommandTest, AnExportRefusesNamesThatChangeTheProgram)
{
    QFile file(inWorkDir("names.vmx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The program keeps a sphere's radius in radius_<name>, so the sphere R needs the variable
    // radius_R, which is also the name of the block.
    file.write(
        "TEXTURES\n0 \nVTT\n2 -1 -1 primitive sphere R 0 0 0 5 x\n3 -1 -1 primitive block radius_R 0 0 0 "
        "5 5 5 x\n1 2 3 operator union U\n0\n");
    file.close();
    load(inWorkDir("names.vmx"));
    // An earlier program of known content. Finding it unchanged shows that the names are checked
    // before the file is opened for writing.
    const QByteArray before = "my_model(x[3],a[1],s[3])\n{\nmy_model = 1;\n}\n";
    QFile previous("quicksave.hf");
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    ASSERT_EQ(previous.write(before), before.size());
    previous.close();
    key(Qt::Key_F1);
    EXPECT_EQ(message(),
              "Cannot export: the node name \"radius_R\" is the variable \"radius_R\" of the node \"R\"");
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), before);
}

// The tool tells the editor which painting would be lost: a tree with primitives that no scene file saved or
// loaded since holds.
TEST_F(SceneFileCommandTest, APaintingIsUnsavedUntilASceneFileHoldsIt)
{
    // unsavedWork answers with this phrase, or with an empty string when closing would lose
    // nothing.
    const QString unsaved = "its painting is not saved to a scene file";
    EXPECT_EQ(tool->unsavedWork(sample), QString()) << "an empty tree loses nothing";
    chooseTexture("red");
    sphereGesture();
    EXPECT_EQ(tool->unsavedWork(sample), unsaved);

    int changes = 0;
    QObject::connect(tool, &ToolInterface::unsavedWorkChanged, [&changes] { ++changes; });
    save(inWorkDir("scene.vmx"));
    EXPECT_EQ(changes, 1) << "a save changes nothing the scene shows; the editor learns of it this way";
    EXPECT_EQ(tool->unsavedWork(sample), QString());

    // Painting on and taking it back returns to what the file holds.
    blockGesture();
    EXPECT_EQ(tool->unsavedWork(sample), unsaved);
    // The answer depends on whether the tree is the one in the file: undoing the block brings back
    // the saved tree, so a mark set by every change and cleared by a save would give the wrong
    // result here.
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tool->unsavedWork(sample), QString());

    // Loading another object's file with a texture of its own changes nothing this painting uses.
    QFile other(inWorkDir("other.vmx"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Brings a texture into the library that all objects share, but one that the sample's tree
    // does not use.
    other.write("TEXTURES\n1 SimpleColorTexture teal 0 128 128\n0 \nVTT\n1 -1 -1 primitive sphere S 0 0 0 5 "
                "teal\n0\n");
    other.close();
    auto* second = new Object("Second");
    second->getSurfelCollection()->addSurfel(false)->setRadius(1.0f);
    scene->addObject(second, false, true);
    scene->setActiveObject(second);
    load(inWorkDir("other.vmx"));
    EXPECT_EQ(tool->unsavedWork(second), QString()) << "a loaded painting is the file's";
    EXPECT_EQ(tool->unsavedWork(sample), QString());

    // A reset leaves nothing to lose.
    scene->setActiveObject(sample);
    sphereGesture({20, 0}, {-30, 10});
    EXPECT_EQ(tool->unsavedWork(sample), unsaved);
    clickPanelButton("reset");
    EXPECT_EQ(tool->unsavedWork(sample), QString());
}

TEST_F(SceneFileCommandTest, SavingUnsavedWorkAsksForASceneFileNamedAfterTheObject)
{
    sphereGesture();
    const QString folder = inWorkDir("models");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        ModalDialogAnswerer answerer({ModalDialogAnswerer::cancel()});
        // False means that the work is still unsaved, so the caller must not go on to discard it.
        EXPECT_FALSE(tool->saveUnsavedWork(sample, folder, window.get()));
        ASSERT_EQ(answerer.answered(), 1);
        const DialogRecord& dialog = answerer.records()[0];
        EXPECT_EQ(dialog.title, "Save Scene File");
        // The dialog proposes the object's name with the ending .vmx, in the folder that was
        // passed in.
        EXPECT_EQ(dialog.text, "Sample.vmx");
        EXPECT_EQ(dialog.directory, QDir(folder).absolutePath());
        EXPECT_EQ(dialog.filters, QStringList({"Vomex files (*.vmx)"}));
        EXPECT_FALSE(tool->unsavedWork(sample).isNull()) << "cancelled: still unsaved";
    }
    ModalDialogAnswerer answerer({ModalDialogAnswerer::chooseFile(QDir(folder).filePath("Sample.vmx"))});
    // True means that nothing is left to lose, whether a file was just written or, as in the
    // second call below, nothing needed saving.
    EXPECT_TRUE(tool->saveUnsavedWork(sample, folder, window.get()));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Sample.vmx")));
    EXPECT_EQ(tool->unsavedWork(sample), QString());
    // Nothing left to save: no dialog.
    EXPECT_TRUE(tool->saveUnsavedWork(sample, folder, window.get()));
    // Still the one dialog from the save, so the second call opened none.
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(answerer.unexpected(), 0);
}

// --- Undo and redo ---

struct UndoState
{
    // How many surfels have each colour, not which ones.
    std::map<unsigned, unsigned> colours;
    QString program;
    // Pointers, so two states are equal when the same objects are shown, not just objects with the
    // same names.
    QList<Object*> shown;
    bool operator==(const UndoState&) const = default;
};

// gtest finds this by the type of its argument, so it has to stay in the namespace of UndoState. A
// failure then prints the program in place of raw bytes.
void PrintTo(const UndoState& s, std::ostream* os)
{
    *os << s.shown.size() << " objects shown, program:\n" << s.program.toStdString();
}

class UndoTest : public VomexToolTest
{
protected:
    void undo() { QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier); }
    void redo() { QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    // What a user sees of the state: the colours, the program, the objects shown (in any order).
    using State = UndoState;
    // Not a plain read: the quick save in it runs the export, which replaces the text in the
    // status line. Messages have to be checked before a state is taken.
    State state()
    {
        QList<Object*> shown = otherObjects();
        // Puts the pointers in one fixed order, so that objects which return to the scene in
        // another order still compare equal.
        std::sort(shown.begin(), shown.end());
        return {colorCounts(sample), quickSave(), shown};
    }

    // Three gestures in three textures; the states before (an empty tree, every surfel grey) and after
    // each.
    std::vector<State> paintThree()
    {
        // The reset colours the white sample grey, the colour to which undoing the first stroke
        // returns. The result has four entries, and states[i] is the state after i gestures.
        clickPanelButton("reset");
        std::vector<State> states{state()};
        chooseTexture("red");
        sphereGesture({25, 0}, {-40, 0});
        states.push_back(state());
        chooseTexture("blue");
        blockGesture({20, 12}, {-20, 5});
        states.push_back(state());
        chooseTexture("green");
        sphereGesture({18, 0}, {10, -25});
        states.push_back(state());
        return states;
    }
};

TEST_F(UndoTest, TakesEveryPrimitiveBackAndPutsThemBackExactly)
{
    const std::vector<State> states = paintThree();
    ASSERT_EQ(states.back().shown.size(), 3);
    // The first undo leads from states[3] to states[2], the last to states[0]. As a state holds
    // pointers, each redo further down has to show the very object that the undo hid.
    for (int i = 2; i >= 0; --i) {
        undo();
        EXPECT_EQ(state(), states[std::size_t(i)]) << "after taking back down to " << i;
    }
    undo();
    EXPECT_EQ(state(), states[0]) << "an empty tree has nothing to take back";
    for (std::size_t i = 1; i <= 3; ++i) {
        redo();
        EXPECT_EQ(state(), states[i]) << "after putting back up to " << i;
    }
    redo();
    EXPECT_EQ(state(), states[3]);
}

TEST_F(UndoTest, ANewGestureEndsWhatCanBePutBackAndResetAndLoadEndBoth)
{
    paintThree();
    // Leaves the third gesture to be put back; the new block must drop it, so that the redo below
    // changes nothing.
    undo();
    chooseTexture("yellow");
    blockGesture({10, 10}, {30, 30});
    const State painted = state();
    redo();
    EXPECT_EQ(state(), painted);

    // Makes the yellow block available to redo again, this time for the reset to end.
    undo();
    clickPanelButton("reset");
    const State empty = state();
    redo();
    EXPECT_EQ(state(), empty);
    sphereGesture();
    QMetaObject::invokeMethod(panel(), "saveSignal", Q_ARG(QString, workDir.filePath("s.vmx")));
    QMetaObject::invokeMethod(panel(), "loadSignal", Q_ARG(QString, workDir.filePath("s.vmx")));
    const State loaded = state();
    // The load is a step of its own: undo leads back to the painting before it, and redo returns
    // to the tree that was read.
    undo();
    redo();
    EXPECT_EQ(state(), loaded);
}

// A reset is one step: Ctrl+Z brings the tree, its objects and the colours back, Ctrl+Shift+Z resets again,
// and the steps before and after it are taken back and put back through it in order.
TEST_F(UndoTest, AResetIsOneStepThatCtrlZTakesBack)
{
    const std::vector<State> states = paintThree();
    clickPanelButton("reset");
    ASSERT_EQ(state(), states[0]);
    EXPECT_TRUE(window->editMenu()->undoAction()->isEnabled()) << "the Edit menu can take the reset back";
    undo();
    EXPECT_EQ(state(), states[3]) << "the reset taken back";
    undo();
    EXPECT_EQ(state(), states[2]);
    redo();
    EXPECT_EQ(state(), states[3]);
    redo();
    EXPECT_EQ(state(), states[0]) << "reset again";
    // Nothing is left to put back after the reset, so one redo too many must change nothing.
    redo();
    EXPECT_EQ(state(), states[0]);

    // The history now has five steps: three gestures, the reset and this block. The rest of the
    // test walks back through all five and then forward again.
    chooseTexture("yellow");
    blockGesture({10, 10}, {30, 30});
    const State painted = state();
    undo();
    EXPECT_EQ(state(), states[0]);
    undo();
    EXPECT_EQ(state(), states[3]);
    // Delete has no last primitive in a tree brought back.
    key(Qt::Key_Delete);
    EXPECT_EQ(state(), states[3]);
    for (int i = 2; i >= 0; --i) {
        undo();
        EXPECT_EQ(state(), states[std::size_t(i)]) << "after taking back down to " << i;
    }
    undo();
    EXPECT_EQ(state(), states[0]) << "resetting an empty tree was no step";
    for (std::size_t i = 1; i <= 3; ++i)
        redo();
    EXPECT_EQ(state(), states[3]);
    // The three redos above put back the gestures one by one; this one repeats the reset, and the
    // next one the yellow block.
    redo();
    EXPECT_EQ(state(), states[0]);
    redo();
    EXPECT_EQ(state(), painted);
}

TEST_F(UndoTest, DeleteKeepsItsOneStepAndOtherKeysDoNothing)
{
    const std::vector<State> states = paintThree();
    // Takes the third gesture, as an undo would, but without leaving it to be put back.
    key(Qt::Key_Delete);
    EXPECT_EQ(state(), states[2]);
    key(Qt::Key_Delete);
    EXPECT_EQ(state(), states[2]);
    // Undo goes on from where Delete stopped and takes the second gesture.
    undo();
    EXPECT_EQ(state(), states[1]);
    // The primitive Delete deleted cannot be put back; the one Ctrl+Z took can.
    redo();
    EXPECT_EQ(state(), states[2]);
    // Delete after the last primitive was taken back has nothing to delete.
    undo();
    key(Qt::Key_Delete);
    EXPECT_EQ(state(), states[1]);
    // Z without Ctrl and the other editing keys must not act as undo, redo or Delete.
    for (Qt::Key k : {Qt::Key_Z, Qt::Key_Y, Qt::Key_Backspace, Qt::Key_A})
        key(k);
    EXPECT_EQ(state(), states[1]);
}

TEST_F(UndoTest, EachObjectHasItsOwnHistory)
{
    const std::vector<State> states = paintThree();
    auto* other = new Object("Other");
    other->getSurfelCollection()->addSurfel(false)->setRadius(1.0f);
    scene->addObject(other, false, true);
    scene->setActiveObject(other);
    // This object has no steps of its own, and the undo must not fall back on those of the sample.
    undo();
    scene->setActiveObject(sample);
    // Colours and program are compared one at a time and not as a whole state, because the list of
    // shown objects now has the second object in it as well.
    EXPECT_EQ(colorCounts(sample), states[3].colours);
    EXPECT_EQ(quickSave(), states[3].program);
    // Back on the sample its history is complete: the undo takes the third gesture.
    undo();
    EXPECT_EQ(colorCounts(sample), states[2].colours);
    EXPECT_EQ(quickSave(), states[2].program);
}
