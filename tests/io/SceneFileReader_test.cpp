#include "SceneFileReader.h"

#include "SceneFileFixtures.h"
#include "SceneFileWriter.h"
#include "VomexIOException.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SceneFileReader : public SceneFileTest
{
protected:
    // Reads file into a new tree with object owner; the message of the failure, or a null string.
    QString read(const QString& file)
    {
        tree = std::make_unique<ColorVomexTree>();
        qDeleteAll(generated);
        generated.clear();
        try {
            readSceneFile(tree.get(), &owner, library, &generated, factory, file);
        } catch (const VomexIOException& e) {
            return e.getMessage();
        }
        return {};
    }
    QString readText(const QByteArray& text) { return read(writeFile("scene.vmx", text)); }
    // The objects made for the primitives are the caller's.
    void TearDown() override
    {
        qDeleteAll(generated);
        SceneFileTest::TearDown();
    }
    // The file the writer makes of the tree last read and the library.
    QByteArray rewritten()
    {
        writeSceneFile(library.getTextures(), tree.get(), path("again.vmx"));
        return readFile(path("again.vmx"));
    }

    Object owner{"owner"};
    PlainTextureLibrary library;
    ObjectMakingFactory factory{true};
    std::unique_ptr<ColorVomexTree> tree;
    QMap<VomexPrimitive*, Object*> generated;
};

TEST_F(SceneFileReader, ReadsTheExampleIntoTheSameTree)
{
    ASSERT_EQ(readText(exampleSceneFile), QString());
    VomexNode* join = tree->getRoot();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->getName(), "Join");
    auto* ball = dynamic_cast<SpherePrimitive*>(join->getLeft());
    auto* box = dynamic_cast<BlockPrimitive*>(join->getRight());
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ball->getName(), "Ball");
    EXPECT_EQ(ball->getCenter(), Vector3D(1, 2, 3));
    EXPECT_EQ(ball->getRadius(), 0.5f);
    // Each primitive takes the texture the file itself registered.
    EXPECT_EQ(ball->getTexture(), library.findTexture("red"));
    EXPECT_EQ(box->getTexture(), library.findTexture("N&Bnoise"));
    EXPECT_EQ(ball->getParent(), join);
    EXPECT_EQ(tree->getCurrent(), ball) << "the leftmost node is the insertion point";
    // One object per primitive, in the map; the caller decides when it enters the scene.
    ASSERT_EQ(generated.size(), 2);
    EXPECT_EQ(generated.value(ball)->getName(), "VomexBall");
    EXPECT_EQ(Scene::getInstance()->getNofObjects(), 0u);
    EXPECT_EQ(rewritten(), QByteArray(exampleSceneFile));
}

// Write, read, write: identical for every record kind, unions nested on both sides included.
TEST_F(SceneFileReader, EveryRecordKindRoundTrips)
{
    const QByteArray text = "TEXTURES\n"
                            "1 PerlinNoiseColorTexture Wood 10 20 30 200 150 100 0.25 3 4.5 -1 2 1\n"
                            "1 SimpleColorTexture blue 0 0 255\n"
                            "0 \n"
                            "VTT\n"
                            "3 -1 -1 primitive convpoint C 2 0.001 3 0 0 0 1 0 0 0 1.5 0 Wood\n"
                            "4 -1 -1 primitive rbf R 4 0 0 0 1 0 0 0 1 0 0 0 1  blue\n"
                            "2 3 4 operator union U2\n"
                            "6 -1 -1 primitive block B -1 -2 -3 0.5 0.25 4 blue\n"
                            "7 -1 -1 primitive sphere S 10 -20 30 7.5 default\n"
                            "5 6 7 operator union U3\n"
                            "1 2 5 operator union U1\n"
                            "0\n";
    ASSERT_EQ(readText(text), QString());
    EXPECT_EQ(rewritten(), text);
    // A texture name the library does not have paints with the default texture.
    auto* sphere = dynamic_cast<VomexPrimitive*>(tree->getRoot()->getRight()->getRight());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getTexture(), defaultTexture());
}

TEST_F(SceneFileReader, RealsComeBackWithSixSignificantDigitsAndIntegersAreDecimal)
{
    ASSERT_EQ(readText("TEXTURES\n1 SimpleColorTexture t 017 08 0255\n0 \nVTT\n"
                       "1 -1 -1 primitive sphere S 0.123456789 1234567.89 -0.000012345678 3 t\n0\n"),
              QString());
    auto* sphere = dynamic_cast<SpherePrimitive*>(tree->getRoot());
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->getCenter().x(), 0.123456789f);
    EXPECT_EQ(dynamic_cast<SimpleColorTexture*>(library.findTexture("t"))->getColor(), QColor(17, 8, 255));
    EXPECT_TRUE(rewritten().contains("primitive sphere S 0.123457 1.23457e+06 -1.23457e-05 3 t\n"));
}

TEST_F(SceneFileReader, WordsBeforeTheTexturesAndAfterTheirEndAreSkipped)
{
    ASSERT_EQ(readText(QByteArray("my scene, saved on Monday\n") + exampleSceneFile), QString());
    ASSERT_EQ(readText("TEXTURES 1 SimpleColorTexture red 255 0 0 0 notes here VTT 0"), QString());
    EXPECT_EQ(tree->getRoot(), nullptr);
    EXPECT_NE(library.findTexture("red"), nullptr);
}

struct HostileFile
{
    const char* name;
    const char* text;
    int line;            // the line of the record the message names; 0 for a fault of the whole file
    const char* message; // the start of the message after the line
};

class HostileSceneFile : public SceneFileReader, public ::testing::WithParamInterface<HostileFile>
{
};

// Each file fails with its message and leaves the tree empty, no node behind (the sanitizer build checks for
// leaks) and no object in the scene or the map.
TEST_P(HostileSceneFile, FailsWithAMessageAndLeavesNothingBehind)
{
    const HostileFile& file = GetParam();
    const QString message = readText(file.text);
    const QString start =
        (file.line > 0 ? QStringLiteral("line %1: ").arg(file.line) : QString()) + file.message;
    EXPECT_TRUE(message.startsWith(start)) << message.toStdString();
    EXPECT_EQ(tree->getRoot(), nullptr);
    EXPECT_TRUE(generated.isEmpty());
    EXPECT_EQ(Scene::getInstance()->getNofObjects(), 0u);
}

#define HEAD "TEXTURES\n0 \nVTT\n"
INSTANTIATE_TEST_SUITE_P(
    Files, HostileSceneFile,
    ::testing::Values(
        HostileFile{"Empty", "", 0, "Error no TEXTURES in file"},
        HostileFile{"NoVtt", "TEXTURES\n0 \n", 0, "Error no VTT in file"},
        HostileFile{"EndsInTextures", "TEXTURES\n1 SimpleColorTexture red 255 0 0\n", 3,
                    "Error the file ends in texture 2"},
        HostileFile{"EndsInTextureRecord", "TEXTURES\n1 SimpleColorTexture red 255", 2,
                    "Error the file ends in texture 1"},
        HostileFile{"EndsBeforeTheTreeEnds", HEAD "1 -1 -1 primitive sphere S 0 0 0 1 red\n", 5,
                    "Error the file ends in node 2"},
        HostileFile{"EndsInANodeRecord", HEAD "1 -1 -1 primitive sphere S 0 0", 4,
                    "Error the file ends in node 1"},
        HostileFile{"EndsBeforeTheTextureName", HEAD "1 -1 -1 primitive sphere S 0 0 0 1", 4,
                    "Error the file ends in node 1"},
        HostileFile{"UnknownTexture", "TEXTURES\n1 FancyTexture x\n0 \nVTT\n0\n", 2,
                    "Error not recognize texture type"},
        HostileFile{"BadType", HEAD "1 -1 -1 primitives sphere S 0 0 0 1 red\n0\n", 4, "Bad type in file"},
        HostileFile{"BadOperator",
                    HEAD "2 -1 -1 primitive sphere A 0 0 0 1 x\n3 -1 -1 primitive sphere B 0 0 0 1 x\n"
                         "1 2 3 operator intersection I\n0\n",
                    6, "Bad operator type in file"},
        HostileFile{"BlankAndCommentLinesCount",
                    "a comment\n\nTEXTURES\n\n0 \nVTT\n\n\n1 -1 -1 primitives x\n0\n", 9, "Bad type in file"},
        HostileFile{"BadPrimitive", HEAD "1 -1 -1 primitive cone C 0 0 0 1 x\n0\n", 4,
                    "Bad primitive type in file"},
        HostileFile{"WordForANumber", HEAD "1 -1 -1 primitive sphere Ball 1 2 x 0.5 red\n0\n", 4,
                    "Error a word where a number belongs in node 1"},
        HostileFile{"ShortSphere", HEAD "1 -1 -1 primitive sphere Ball 1 2\n0\n", 4,
                    "Error the file ends in node 1"},
        HostileFile{"WordForATextureNumber", "TEXTURES\n1 SimpleColorTexture red x 0 0\n0 \nVTT\n0\n", 2,
                    "Error a word where a number belongs in texture 1"},
        HostileFile{"WordForAnIndex", HEAD "one -1 -1 primitive sphere S 0 0 0 1 x\n0\n", 4,
                    "Error \"one\" is not a whole number"},
        HostileFile{"HugeIndex", HEAD "99999999999 -1 -1 primitive sphere S 0 0 0 1 x\n0\n", 4,
                    "Error \"99999999999\" is not a whole number"},
        HostileFile{"NegativeIndex", HEAD "-4 -1 -1 primitive sphere S 0 0 0 1 x\n0\n", 4,
                    "Error node index -4"},
        HostileFile{"ReusedIndex",
                    HEAD "2 -1 -1 primitive sphere A 0 0 0 1 x\n2 -1 -1 primitive sphere B 0 0 0 1 x\n0\n", 5,
                    "Error node index 2"},
        HostileFile{"ChildNotReadYet", HEAD "1 1 2 operator union U\n0\n", 4,
                    "Error child index 1 names no earlier node"},
        HostileFile{"ChildTwice", HEAD "2 -1 -1 primitive sphere A 0 0 0 1 x\n1 2 2 operator union U\n0\n", 5,
                    "Error node 2 is a child twice"},
        HostileFile{"ChildOfTwoParents",
                    HEAD "3 -1 -1 primitive sphere A 0 0 0 1 x\n4 -1 -1 primitive sphere B 0 0 0 1 x\n"
                         "2 3 4 operator union U\n1 3 2 operator union V\n0\n",
                    7, "Error node 3 is a child twice"},
        HostileFile{"OperatorWithOneChild",
                    HEAD "2 -1 -1 primitive sphere A 0 0 0 1 x\n1 2 -1 operator union U\n0\n", 5,
                    "Error an operator without two children"},
        HostileFile{"PrimitiveWithAChild",
                    HEAD "2 -1 -1 primitive sphere A 0 0 0 1 x\n1 2 -1 primitive sphere B 0 0 0 1 x\n0\n", 5,
                    "Error a primitive with a child"},
        HostileFile{"TwoRoots",
                    HEAD "1 -1 -1 primitive sphere A 0 0 0 1 x\n2 -1 -1 primitive sphere B 0 0 0 1 x\n0\n", 0,
                    "Error the nodes of the file do not form one tree"},
        HostileFile{"HugePointCount", HEAD "1 -1 -1 primitive convpoint C 1 0.1 1000000000 0 0 0 1 1 1\n0\n",
                    4, "Error the file ends in node 1"},
        HostileFile{"NegativePointCount", HEAD "1 -1 -1 primitive convpoint C 1 0.1 -3 x\n0\n", 4,
                    "Error in node 1 of the file (primitive convpoint): C: the point list could not be read"},
        HostileFile{"TooManyRbfPoints", HEAD "1 -1 -1 primitive rbf R 100000 0 0 0 x\n0\n", 4,
                    "Error in node 1 of the file (primitive rbf): R: more than 200 points"},
        HostileFile{"InfiniteRadius", HEAD "1 -1 -1 primitive sphere S 0 0 0 inf x\n0\n", 4,
                    "Error in node 1 of the file (primitive sphere): S: the centre and the radius must be "
                    "finite numbers"},
        HostileFile{"NotANumberCorner", HEAD "1 -1 -1 primitive block B nan 0 0 1 1 1 x\n0\n", 4,
                    "Error in node 1 of the file (primitive block): B: the corner"},
        HostileFile{"InfiniteS", HEAD "1 -1 -1 primitive convpoint C inf 0.1 1 0 0 0 x\n0\n", 4,
                    "Error in node 1 of the file (primitive convpoint): C: S, the threshold and the points"},
        HostileFile{"InfiniteFrequency",
                    "TEXTURES\n1 PerlinNoiseColorTexture P 0 0 0 255 255 255 0 inf 8 0 2 0\n0 \nVTT\n0\n", 2,
                    "Error in texture 1 of the file: P: phase, frequency"},
        HostileFile{"OverflowingFrequency",
                    "TEXTURES\n1 PerlinNoiseColorTexture P 0 0 0 255 255 255 0 1e39 8 0 2 0\n0 \nVTT\n0\n", 2,
                    "Error in texture 1 of the file: P: phase, frequency"},
        HostileFile{"ColourTooLarge", "TEXTURES\n1 SimpleColorTexture red 256 0 0\n0 \nVTT\n0\n", 2,
                    "Error in texture 1 of the file: red: colour components must be 0 to 255"},
        HostileFile{"TextureNamedDefault", "TEXTURES\n1 SimpleColorTexture default 7 8 9\n0 \nVTT\n0\n", 2,
                    "Error in texture 1 of the file: default: the name is the default texture's"},
        HostileFile{"NegativeColour",
                    "TEXTURES\n1 PerlinNoiseColorTexture P 0 -1 0 255 255 255 0 2 8 0 2 0\n0 \nVTT\n0\n", 2,
                    "Error in texture 1 of the file: P: colour components must be 0 to 255"}),
    [](const ::testing::TestParamInfo<HostileFile>& test) { return std::string(test.param.name); });
#undef HEAD

TEST_F(SceneFileReader, TheExampleCutAtAnyByteFailsCleanlyOrReadsWhole)
{
    const QByteArray whole(exampleSceneFile);
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const QString message = readText(whole.left(length));
        // Only the last line end may be missing.
        if (length == whole.size() - 1) {
            EXPECT_EQ(message, QString());
            EXPECT_NE(tree->getRoot(), nullptr);
            continue;
        }
        EXPECT_FALSE(message.isEmpty()) << "cut at " << length;
        EXPECT_EQ(tree->getRoot(), nullptr) << "cut at " << length;
        EXPECT_TRUE(generated.isEmpty()) << "cut at " << length;
        EXPECT_EQ(Scene::getInstance()->getNofObjects(), 0u) << "cut at " << length;
    }
}

TEST_F(SceneFileReader, TexturesReadBeforeAFailureStayInTheLibrary)
{
    EXPECT_EQ(
        readText("TEXTURES\n1 SimpleColorTexture red 255 0 0\n1 SimpleColorTexture bad 300 0 0\n0 \nVTT\n0\n")
            .isEmpty(),
        false);
    EXPECT_NE(library.findTexture("red"), nullptr);
    EXPECT_EQ(library.findTexture("bad"), nullptr);
}

TEST_F(SceneFileReader, TheDeepestTreeAFileMayHold)
{
    const auto chain = [](int depth) {
        // A chain of unions down the left side: each union joins the previous one with a new sphere.
        QByteArray text = "TEXTURES\n0 \nVTT\n1 -1 -1 primitive sphere P0 0 0 0 1 x\n";
        int next = 2;
        int below = 1;
        for (int level = 1; level < depth; ++level) {
            const int sphere = next++;
            const int join = next++;
            text += QByteArray::number(sphere) + " -1 -1 primitive sphere P" + QByteArray::number(level) +
                    " 0 0 0 1 x\n";
            text += QByteArray::number(join) + " " + QByteArray::number(below) + " " +
                    QByteArray::number(sphere) + " operator union U" + QByteArray::number(level) + "\n";
            below = join;
        }
        return text + "0\n";
    };
    factory = ObjectMakingFactory(false);
    EXPECT_EQ(readText(chain(maxSceneTreeDepth)), QString());
    // The union of level l is on line 4 + 2 l; the one of level 10,000 is a level too many.
    EXPECT_TRUE(readText(chain(maxSceneTreeDepth + 1))
                    .startsWith("line 20004: Error the tree is deeper than 10,000 levels"));
}

// A file of one endless word, or of endless text without the section it looks for, is refused after a
// bounded read, whatever reads it; words and text within the bounds are read as before.
TEST_F(SceneFileReader, WordsAndTheTextBeforeEachSectionAreBounded)
{
    const QByteArray word(65536, 'w'), longWord(65537, 'w');
    QByteArray manyWords;
    while (manyWords.size() <= (1 << 20))
        manyWords += "notes ";
    const QByteArray empty = "TEXTURES\n0 \nVTT\n0\n";
    struct Case
    {
        const char* what;
        QString file;
        QString message; // the start of the message; null for a file that is read
    };
    const Case cases[] = {
        {"a device of endless zeros", "/dev/zero", "Error a word longer than 65536 characters in the file"},
        {"a word at the limit", writeFile("w.vmx", word + "\n" + empty), QString()},
        {"a word beyond it", writeFile("l.vmx", longWord + "\n" + empty),
         "Error a word longer than 65536 characters in the file"},
        {"a long word in the tree",
         writeFile("t.vmx", "TEXTURES\n0 \nVTT\n1 -1 -1 primitive sphere " + longWord),
         "Error a word longer than 65536 characters in the file"},
        {"text before the textures", writeFile("b.vmx", manyWords + empty),
         "Error no TEXTURES within 1048576 characters"},
        {"text before the tree", writeFile("v.vmx", "TEXTURES\n0 \n" + manyWords + "VTT\n0\n"),
         "Error no VTT within 1048576 characters"},
    };
    for (const Case& c : cases) {
        const QString message = read(c.file);
        if (c.message.isNull())
            EXPECT_TRUE(message.isNull()) << c.what << ": " << message.toStdString();
        else
            EXPECT_TRUE(message.startsWith(c.message)) << c.what << ": " << message.toStdString();
    }
}

TEST_F(SceneFileReader, AMissingFileCannotBeOpened)
{
    EXPECT_EQ(read(path("missing.vmx")), "Error opening file");
}

} // namespace
