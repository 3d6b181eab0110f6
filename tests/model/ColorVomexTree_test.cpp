/*
 * Checks the tree of primitives joined by unions: how insertion, removal and setRoot shape it and
 * move the insertion point, how it colours the surfels of an object, and what HyperFun program it
 * writes. The insertion point decides where the next primitive goes, so the removal cases insert
 * once more to prove it is still usable. Colouring is compared with the attribute query of the
 * same tree, and its progress reports and frame notifications are recorded through the shared
 * Scene and a status bar recorder. Surfels that no primitive claims turn grey, 0xFFA0A0A0.
 */
#include "ConvPointPrimitive.h"
#include "HyperFunExamples.h"
#include "ModelFixtures.h"
#include "Object.h"
#include "PerlinNoiseColorTexture.h"
#include "QtPrinters.h"
#include "RbfPrimitive.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SignalRecorder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

namespace {

// The tree's shape as text, unions written U(left,right); also checks that every child points back to its
// parent.
QString shape(const VomexNode* node, const VomexNode* parent = nullptr)
{
    if (!node)
        return "-";
    EXPECT_EQ(node->getParent(), parent) << node->getName().toStdString();
    if (dynamic_cast<const VomexPrimitive*>(node))
        return node->getName();
    // Passing this node down as the expected parent lets one walk check every back pointer while
    // it builds the text.
    return "U(" + shape(node->getLeft(), node) + "," + shape(node->getRight(), node) + ")";
}

QString name(const VomexNode* node)
{
    return node ? node->getName() : "null";
}

// An insertion puts a union where the current primitive was, with the new primitive on its left
// and the old one on its right. P2 turns P1 into U(P2,P1), then P3 turns P2 into U(P3,P2). The
// first primitive has nothing to be joined with, so its operator is not used.
TEST(ColorVomexTree, InsertionBuildsALeftSpine)
{
    ColorVomexTree tree;
    EXPECT_EQ(tree.getRoot(), nullptr);
    auto* p1 = new SpherePrimitive("P1", {}, 1, defaultTexture());
    tree.insertPrimitive(p1, new UnionOperator); // the operator is deleted (AddressSanitizer checks the leak)
    EXPECT_EQ(tree.getRoot(), p1);
    EXPECT_EQ(tree.getCurrent(), p1);
    tree.insertPrimitive(new SpherePrimitive("P2", {}, 1, defaultTexture()), new UnionOperator);
    tree.insertPrimitive(new SpherePrimitive("P3", {}, 1, defaultTexture()), new UnionOperator);
    EXPECT_EQ(shape(tree.getRoot()), "U(U(P3,P2),P1)");
    EXPECT_EQ(name(tree.getCurrent()), "P3");
}

struct RemovalCase
{
    const char* removed;
    const char* shapeAfter;
    // The word "root" asks for a comparison with the root pointer, because the insertion point is
    // then a union and not a named primitive.
    const char* currentAfter;
    const char* shapeAfterP4; // a primitive P4 inserted next
};

void PrintTo(const RemovalCase& c, std::ostream* os)
{
    *os << "remove " << c.removed;
}

class ColorVomexTreeRemoval : public ::testing::TestWithParam<RemovalCase>
{
};

TEST_P(ColorVomexTreeRemoval, ReshapesAndMovesTheInsertionPoint)
{
    const RemovalCase& c = GetParam();
    ThreePrimitiveTree t;
    // The casts give the operands of the conditional one common type.
    VomexPrimitive* victim = QString(c.removed) == "P1"   ? static_cast<VomexPrimitive*>(t.p1)
                             : QString(c.removed) == "P2" ? static_cast<VomexPrimitive*>(t.p2)
                                                          : static_cast<VomexPrimitive*>(t.p3);
    // Removal hands the primitive back to the caller, who deletes it. The checks that follow run
    // after the delete, so the tree must hold no pointer to it.
    EXPECT_EQ(t.tree.removePrimitive(victim), victim);
    delete victim;
    EXPECT_EQ(shape(t.tree.getRoot()), c.shapeAfter);
    if (QString(c.currentAfter) == "root")
        EXPECT_EQ(t.tree.getCurrent(), t.tree.getRoot());
    else
        EXPECT_EQ(name(t.tree.getCurrent()), c.currentAfter);
    t.tree.insertPrimitive(new SpherePrimitive("P4", {}, 1, defaultTexture()), new UnionOperator);
    EXPECT_EQ(shape(t.tree.getRoot()), c.shapeAfterP4);
}

// The tree starts as U(U(P3,P2),P1). Removing a primitive also removes its union, and the sibling
// moves up into that place: without P2, U(P3,P2) shrinks to P3, and P4 then joins P3 there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorVomexTreeRemoval,
    ::testing::Values(RemovalCase{"P3", "U(P2,P1)", "P2", "U(U(P4,P2),P1)"},
                      RemovalCase{"P2", "U(P3,P1)", "P3", "U(U(P4,P3),P1)"},
                      // P1 hangs off the root: the rest becomes the root and the insertion point.
                      RemovalCase{"P1", "U(P3,P2)", "root", "U(P4,U(P3,P2))"}),
    [](const auto& test) { return std::string("Remove") + test.param.removed; });

TEST(ColorVomexTree, RemovingTheOnlyPrimitiveEmptiesTheTree)
{
    ColorVomexTree tree;
    auto* p = new SpherePrimitive("P", {}, 1, defaultTexture());
    tree.insertPrimitive(p, nullptr);
    EXPECT_EQ(tree.removePrimitive(p), p);
    delete p;
    EXPECT_EQ(tree.getRoot(), nullptr);
    EXPECT_EQ(tree.getCurrent(), nullptr);
}

// From the root U(U(P3,P2),P1), going left twice ends at P3. A root that is itself a primitive is
// its own leftmost leaf.
TEST(ColorVomexTree, SetRootMakesTheLeftmostLeafTheInsertionPoint)
{
    ThreePrimitiveTree t;
    VomexNode* model = t.tree.getRoot();
    ColorVomexTree other;
    other.setRoot(model);
    EXPECT_EQ(other.getRoot(), model);
    EXPECT_EQ(other.getCurrent(), t.p3);
    other.setRoot(t.p2);
    EXPECT_EQ(other.getCurrent(), t.p2);
    // Both trees point at the same nodes until here. Clearing this one matters because it is
    // destroyed before t, which still holds them.
    other.setRoot(nullptr);
    EXPECT_EQ(other.getRoot(), nullptr);
    EXPECT_EQ(other.getCurrent(), nullptr);
}

// The first point lies in two primitives, so it shows which one wins; the others have one claimant
// or none.
TEST(ColorVomexTree, NewestContainingPrimitiveGivesTheColour)
{
    ThreePrimitiveTree t;
    Object object("o");
    SurfelCollection* c = object.getSurfelCollection();
    const Vector3D points[] = {{1, 0, 0}, {-1, 0, 0}, {5.5f, 5.5f, 5.5f}, {9, 9, 9}};
    for (const Vector3D& p : points)
        c->addSurfel(false)->setPosition(p);
    t.tree.colorObject(&object);
    EXPECT_EQ(c->getSurfel(0)->getDiffuseColor(), 0xFF0000FFu); // inside P1 and P3: P3 is newer
    EXPECT_EQ(c->getSurfel(1)->getDiffuseColor(), 0xFFFF0000u); // P1 alone
    EXPECT_EQ(c->getSurfel(2)->getDiffuseColor(), 0xFF00FF00u); // P2
    EXPECT_EQ(c->getSurfel(3)->getDiffuseColor(), 0xFFA0A0A0u); // nobody: grey
}

TEST(ColorVomexTree, EmptyTreePaintsEverySurfelGrey)
{
    ColorVomexTree tree;
    Object* object = SampleObject::createSphere("o", 500);
    tree.colorObject(object);
    SurfelCollection* c = object->getSurfelCollection();
    for (unsigned i = 0; i < c->getNofSurfels(); ++i)
        ASSERT_EQ(c->getSurfel(i)->getDiffuseColor(), 0xFFA0A0A0u) << i;
    delete object;
}

TEST(ColorVomexTree, ParallelColouringAndColourQueryMatchTheAttributeOfEverySurfel)
{
    // Many overlapping primitives on a large sample, so every worker thread has work; the colours must be
    // exactly those the sequential getAttribute walk gives.
    SimpleColorTexture textures[] = {{"a", {10, 20, 30}}, {"b", {40, 50, 60}}, {"c", {70, 80, 90}}};
    // The textures are declared before the tree, so they outlive the primitives that point at
    // them.
    ColorVomexTree tree;
    // A fixed seed keeps a failure repeatable from run to run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f), size(0.1f, 0.8f);
    for (int i = 0; i < 12; ++i) {
        const Vector3D p(coordinate(random), coordinate(random), coordinate(random));
        VomexPrimitive* primitive =
            i % 2 ? static_cast<VomexPrimitive*>(new SpherePrimitive("S", p, size(random), &textures[i % 3]))
                  : new BlockPrimitive("B", p, size(random), size(random), size(random),
                                       &textures[(i + 1) % 3]);
        tree.insertPrimitive(primitive, new UnionOperator);
    }
    Object* object = SampleObject::createSphere("o", 60000);
    tree.colorObject(object);
    SurfelCollection* c = object->getSurfelCollection();
    unsigned claimed = 0;
    for (unsigned i = 0; i < c->getNofSurfels(); ++i) {
        SurfelInterface* s = c->getSurfel(i);
        // A null attribute means that no primitive claims the position. Colouring then paints
        // grey, whereas colorAt returns noColor, so the two checks below expect different values
        // for such a surfel.
        auto* attribute = static_cast<ColorAttribute*>(tree.getRoot()->getAttribute(s->getPosition()));
        const unsigned expected = attribute ? attribute->getArgb() : 0xFFA0A0A0u;
        claimed += attribute != nullptr;
        ASSERT_EQ(s->getDiffuseColor(), expected) << "surfel " << i;
        ASSERT_EQ(tree.getRoot()->colorAt(s->getPosition()), attribute ? expected : VomexNode::noColor) << i;
    }
    // Both bounds are needed: the comparison would prove little if nearly all surfels were grey,
    // or if none were.
    EXPECT_GT(claimed, 1000u);
    EXPECT_LT(claimed, c->getNofSurfels());
    delete object;
}

// The progress values reported for n surfels, and whether only the last colour change notified the host.
struct ProgressRun
{
    // The percentage, and a flag that is true for the closing report and false for those made
    // along the way.
    std::vector<std::pair<int, bool>> progress;
    QStringList messages;
    int frames = 0;
};

// Colours a sphere sample of n surfels and returns what was reported meanwhile. The recorder's
// lists are copied out before its scope ends, and the connection is cut because its lambda refers
// to the local run.
ProgressRun colour(unsigned n)
{
    ColorVomexTree tree;
    Object* object = SampleObject::createSphere("o", n);
    ProgressRun run;
    const auto c = QObject::connect(Scene::getInstance(), &Scene::renderFrame, [&] { ++run.frames; });
    {
        StatusBarRecorder recorder;
        tree.colorObject(object);
        run.progress = recorder.progress;
        run.messages = recorder.messages;
    }
    QObject::disconnect(c);
    delete object;
    return run;
}

TEST(ColorVomexTreeProgress, ThousandAndOneSurfelsReportEveryTenth)
{
    const ProgressRun run = colour(1001);
    std::vector<std::pair<int, bool>> expected;
    // The last index is 1000, so steps of ten give 101 reports before the closing one. The
    // expression keeps its order of operations because int truncates: index 290 gives 28, since
    // 0.29 * 100 falls just below 29 in a double.
    for (int i = 0; i <= 1000; i += 10)
        expected.emplace_back(int(double(i) / 1000 * 100.0), false);
    expected.emplace_back(100, true);
    EXPECT_EQ(run.progress, expected);
    EXPECT_EQ(run.messages, QStringList({"Vomex computing", "Done."}));
    EXPECT_EQ(run.frames, 1);
}

TEST(ColorVomexTreeProgress, SmallCollectionsReportEverySurfel)
{
    for (unsigned n : {101u, 50u, 2u}) {
        const ProgressRun run = colour(n);
        std::vector<std::pair<int, bool>> expected;
        // Dividing by n - 1 makes the last surfel report 100: two surfels give 0 and 100, then the
        // closing 100.
        for (unsigned i = 0; i < n; ++i)
            expected.emplace_back(int(double(i) / double(n - 1) * 100.0), false);
        expected.emplace_back(100, true);
        EXPECT_EQ(run.progress, expected) << n << " surfels";
        EXPECT_EQ(run.frames, 1) << n << " surfels";
    }
}

// Here n - 1 is zero, so the percentage cannot come from that division.
TEST(ColorVomexTreeProgress, OneSurfelIsTheLastAndReportsHundred)
{
    const ProgressRun run = colour(1);
    EXPECT_EQ(run.progress, (std::vector<std::pair<int, bool>>{{100, false}, {100, true}}));
    EXPECT_EQ(run.frames, 1);
}

// With no surfel there is no last colour change to notify the host, hence no frame and no "Vomex
// computing" message.
TEST(ColorVomexTreeProgress, EmptyCollectionOnlyReportsDone)
{
    const ProgressRun run = colour(0);
    EXPECT_EQ(run.progress, (std::vector<std::pair<int, bool>>{{100, true}}));
    EXPECT_EQ(run.messages, QStringList({"Done."}));
    EXPECT_EQ(run.frames, 0);
}

TEST(ColorVomexTree, HyperFunProgramOfOneSphere)
{
    HyperFunExamples examples;
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { examples.ball.writeHyperFun(s); }),
              HyperFunExamples::ballProgram);
}

TEST(ColorVomexTree, HyperFunProgramOfAUnion)
{
    HyperFunExamples examples;
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { examples.join.writeHyperFun(s); }),
              HyperFunExamples::joinProgram);
}

// The export refuses a node name by the variables each node reports, so these are every variable that the
// program declares or assigns, other than the nodes' names and my_model, each reported by one node.
TEST(ColorVomexTree, EveryVariableOfTheProgramIsReportedByOneNode)
{
    PerlinNoiseColorTexture noise("N&Bnoise", {0, 0, 0}, {255, 255, 255}, 0, 2, 8, 0, 2, 0);
    // Four kinds of primitive are mixed, so that the variables each kind writes are compared.
    ColorVomexTree tree;
    tree.insertPrimitive(new SpherePrimitive("Ball", {1, 2, 3}, 0.5f, defaultTexture()), nullptr);
    tree.insertPrimitive(new BlockPrimitive("Box", {0, 0, 0}, 2, 2, 2, &noise), new UnionOperator);
    tree.insertPrimitive(new ConvPointPrimitive("Blob", 1.5, new QVector<Vector3D>{{1, 2, 3}, {2, 3, 4}},
                                                defaultTexture(), 0.25),
                         new UnionOperator);
    tree.insertPrimitive(new RbfPrimitive("Fit", new QVector<Vector3D>{{1, 2, 3}}, &noise),
                         new UnionOperator);
    const QString program = hyperFunText([&](QTextStream& s) { tree.writeHyperFun(s); });

    // Captures a name at the start of a line, with or without "array " before it, if "[" or " = "
    // follows: "array center_Box[3];" gives center_Box and "Box = hfBlock" gives Box.
    static const QRegularExpression variable("(?:^|\\n)(?:array )?([A-Za-z_][A-Za-z0-9_]*)(?:\\[| = )");
    QStringList written;
    for (auto it = variable.globalMatch(program); it.hasNext();)
        written << it.next().captured(1);
    // A variable that is both declared and assigned is found twice.
    written.removeDuplicates();
    written.sort();

    QStringList reported{"my_model"};
    for (const VomexNode* node : tree.nodes())
        reported << node->getName() << node->hyperFunVariables();
    // removeDuplicates returns how many entries it dropped, so zero means that no two nodes report
    // the same name.
    EXPECT_EQ(reported.removeDuplicates(), 0) << reported.join(' ').toStdString();
    // The program and the node list come in different orders, so both lists are sorted before they
    // are compared.
    reported.sort();
    EXPECT_EQ(written, reported) << program.toStdString();
}

} // namespace
