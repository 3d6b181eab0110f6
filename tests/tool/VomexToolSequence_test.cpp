// A long seeded session with the tool: gestures of every kind, Delete, undo, redo, reset, save and load, in
// random order. The tool recolours incrementally wherever it can; after every step the object's colours must
// equal those of its whole tree evaluated from scratch, bit for bit.
#include "ColorVomexTree.h"
#include "SampleObject.h"
#include "ViewFixtures.h"
#include "VomexNode.h"
#include "VomexTool.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// The colour of a surfel that the tree leaves uncoloured; fromScratch fills its result with it
// first.
constexpr unsigned grey = 0xFFA0A0A0u;

// The fixture owns the tool, while the view and the scene are handed plain pointers to the tool
// and the sample.
class VomexToolSequence : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        sample = SampleObject::create("Sample", 20000);
        // Away from the origin, object and scene coordinates differ, so a colouring that mixed
        // them up would not match fromScratch, which evaluates at the surfels' own positions.
        sample->setPosition({30, -10, 5}, false);
        scene->addObject(sample, true, false);
        renderer->fitAll();
        renderer->renderNow();
        tool = std::make_unique<VomexTool>();
        view->setTool(tool.get());
        tool->selectTool();
    }
    void TearDown() override
    {
        // The view was given a plain pointer, so it has to let go of the tool before the tool is
        // deleted.
        view->setTool(nullptr);
        tool.reset();
        ViewTest::TearDown();
    }

    // The text must be an entry of the list: front() needs a match.
    void choose(const char* listName, const QString& text)
    {
        auto* list = tool->getToolConfigurationWidget()->findChild<QListWidget*>(listName);
        list->setCurrentItem(list->findItems(text, Qt::MatchExactly).front());
    }
    // A pixel of the sample near p, found in the last frame; (-1, -1) if none.
    QPoint onSample(QPoint p) const
    {
        const FrameBuffer* frame = renderer->getFrameBuffer();
        // Searches square rings around p: r = 0 is p itself, r = 1 its 8 neighbours, and so on to
        // r = 59. The first hit is therefore as near to p as any, counting the larger of the x and
        // y distances.
        for (int r = 0; r < 60; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (std::max(std::abs(dx), std::abs(dy)) == r &&
                        frame->getObjectAt(p.x() + dx, p.y() + dy) == sample)
                        return p + QPoint(dx, dy);
        return {-1, -1};
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        // The sixth move lands exactly on to: a drag of 30 pixels goes by 5, 10, 15, 20, 25, 30.
        for (int k = 1; k <= 6; ++k)
            QTest::mouseMove(view.get(), from + (to - from) * k / 6);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, to);
    }

    std::vector<unsigned> colors() const
    {
        SurfelCollection* surfels = sample->getSurfelCollection();
        std::vector<unsigned> c(surfels->getNofSurfels());
        for (unsigned i = 0; i < c.size(); ++i)
            c[i] = surfels->getSurfel(i)->getDiffuseColor();
        return c;
    }
    // The reference result: asks the root for the colour at each surfel's position, with no use of
    // earlier colours. Without a tree or a root every surfel is grey.
    std::vector<unsigned> fromScratch() const
    {
        SurfelCollection* surfels = sample->getSurfelCollection();
        std::vector<unsigned> c(surfels->getNofSurfels(), grey);
        const ColorVomexTree* tree = tool->findTree(sample);
        if (!tree || !tree->getRoot())
            return c;
        for (unsigned i = 0; i < c.size(); ++i)
            if (const QRgb color = tree->getRoot()->colorAt(surfels->getSurfel(i)->getPosition());
                color != VomexNode::noColor)
                c[i] = color;
        return c;
    }

    QTemporaryDir dir;
    Object* sample = nullptr;
    std::unique_ptr<VomexTool> tool;
};

TEST_F(VomexToolSequence, IncrementalColoursEqualTheWholeTreeAfterEveryStep)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> step(0, 99), offset(-120, 120), length(8, 40), pick(0, 6);
    const char* textures[] = {"red", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise", "R&Vnoise"};
    const QString file = dir.filePath("session.vmx");
    int gestures = 0;
    int made = 0;
    // A tree of n primitives joined in pairs has n - 1 unions, so 2n - 1 nodes: 5 nodes give (5 +
    // 1) / 2 = 3 primitives. An empty tree gives 1 / 2, which is 0 in integers.
    const auto primitives = [this] {
        const ColorVomexTree* tree = tool->findTree(sample);
        return tree ? (tree->nodes().size() + 1) / 2 : 0;
    };
    // From an object coloured by its empty tree.
    QMetaObject::invokeMethod(tool->getToolConfigurationWidget(), "resetSignal");
    for (int s = 0; s < 300; ++s) {
        testing::internal::CaptureStdout(); // the polygonizer's progress
        renderer->renderNow();
        const QPoint center(width / 2, height / 2);
        const QPoint from = onSample(center + QPoint(offset(random), offset(random) / 2));
        const int what = step(random);
        const std::size_t before = primitives();
        choose("textureList", textures[pick(random)]);
        // what is a percentage: 20 in 100 steps are spheres, 15 blocks, 8 convolution strokes, 7
        // point lists, then 12 each for undo, redo and Delete. When no sample pixel was found, a
        // value below 50 falls through to the next branch and becomes an undo.
        if (what < 50 && from.x() >= 0) {
            ++gestures;
            const QPoint by(length(random), length(random) - 20);
            if (what < 20) {
                choose("primitiveList", "sphere");
                drag(from, from + by);
            } else if (what < 35) {
                choose("primitiveList", "block");
                drag(from, from + by);
            } else if (what < 43) {
                choose("primitiveList", "convpoint");
                QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
                for (int k = 1; k <= 12; ++k)
                    QTest::mouseMove(view.get(), onSample(from + QPoint(4 * k, k)));
                QTest::mouseRelease(view.get(), Qt::LeftButton, {}, from);
            } else {
                choose("primitiveList", "rbf");
                // Four left clicks and the closing right click make five points, stepping 9 pixels
                // to the right and alternating 0 and 5 pixels down.
                for (int k = 0; k < 4; ++k)
                    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                                      onSample(from + QPoint(9 * k, 5 * (k % 2))));
                QTest::mouseClick(view.get(), Qt::RightButton, {}, onSample(from + QPoint(12, 14)));
            }
        } else if (what < 62) {
            QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
        } else if (what < 74) {
            QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (what < 86) {
            QTest::keyClick(view.get(), Qt::Key_Delete);
        } else if (what < 90) {
            QMetaObject::invokeMethod(tool->getToolConfigurationWidget(), "resetSignal");
        } else if (what < 95) {
            QMetaObject::invokeMethod(tool->getToolConfigurationWidget(), "saveSignal", Q_ARG(QString, file));
        } else {
            QMetaObject::invokeMethod(tool->getToolConfigurationWidget(), "loadSignal", Q_ARG(QString, file));
        }
        // Ends the capture before the assertion can leave the loop; gtest allows one capture of a
        // stream at a time.
        testing::internal::GetCapturedStdout();
        if (what < 50 && primitives() > before)
            ++made;
        ASSERT_EQ(colors(), fromScratch()) << "step " << s << " (" << what << ")";
    }
    // About half of the 300 steps draw a gesture, so some 150 are expected; the two bounds keep
    // the run from passing with hardly any painting in it.
    EXPECT_GT(gestures, 100);
    EXPECT_GT(made, gestures / 2) << "most gestures make a primitive";
}

} // namespace
