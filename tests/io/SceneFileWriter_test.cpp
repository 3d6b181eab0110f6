#include "SceneFileWriter.h"

#include "FileSizeLimit.h"
#include "SceneFileFixtures.h"
#include "VomexIOException.h"

#include <gtest/gtest.h>

namespace {

// The library and tree of the example file.
struct Example
{
    PlainTextureLibrary library;
    ColorVomexTree tree;

    Example()
    {
        auto* noise = new PerlinNoiseColorTexture("N&Bnoise", {0, 0, 0}, {255, 255, 255}, 0, 2, 8, 0, 2, 0);
        auto* red = new SimpleColorTexture("red", {255, 0, 0});
        library.addTexture(noise);
        library.addTexture(red);
        tree.insertPrimitive(new BlockPrimitive("Box", {0, 0, 0}, 2, 2, 2, noise), nullptr);
        tree.insertPrimitive(new SpherePrimitive("Ball", {1, 2, 3}, 0.5f, red), new UnionOperator);
        tree.getRoot()->setName("Join");
    }
};

using SceneFileWriter = SceneFileTest;

TEST_F(SceneFileWriter, WritesTheExampleByteForByte)
{
    Example example;
    writeSceneFile(example.library.getTextures(), &example.tree, path("example.vmx"));
    EXPECT_EQ(readFile(path("example.vmx")), QByteArray(exampleSceneFile));
    // The text of a save without a file is the same.
    EXPECT_EQ(sceneFileText(example.library.getTextures(), &example.tree).toUtf8(),
              QByteArray(exampleSceneFile));
}

TEST_F(SceneFileWriter, AnEmptyTreeAndASinglePrimitive)
{
    PlainTextureLibrary library;
    library.addTexture(new SimpleColorTexture("red", {255, 0, 0}));
    ColorVomexTree empty;
    writeSceneFile(library.getTextures(), &empty, path("empty.vmx"));
    EXPECT_EQ(readFile(path("empty.vmx")), "TEXTURES\n1 SimpleColorTexture red 255 0 0\n0 \nVTT\n0\n");

    ColorVomexTree one;
    one.insertPrimitive(new SpherePrimitive("Ball", {1, 2, 3}, 0.5f, library.findTexture("red")), nullptr);
    writeSceneFile(library.getTextures(), &one, path("one.vmx"));
    EXPECT_TRUE(readFile(path("one.vmx")).endsWith("VTT\n1 -1 -1 primitive sphere Ball 1 2 3 0.5 red\n0\n"));
}

// Indices follow a pre-order walk, lines a post-order walk, for a tree whose unions nest on both sides.
TEST_F(SceneFileWriter, NumbersNestedNodesInPreOrderAndListsThemInPostOrder)
{
    PlainTextureLibrary library;
    ColorVomexTree tree;
    for (const char* name : {"A", "B", "C"})
        tree.insertPrimitive(new SpherePrimitive(name, {0, 0, 0}, 1, defaultTexture()), new UnionOperator);
    // union(union(C, B), A) with names U1 (root) and U2.
    tree.getRoot()->setName("U1");
    tree.getRoot()->getLeft()->setName("U2");
    writeSceneFile(library.getTextures(), &tree, path("nested.vmx"));
    EXPECT_EQ(readFile(path("nested.vmx")), "TEXTURES\n0 \nVTT\n"
                                            "3 -1 -1 primitive sphere C 0 0 0 1 default\n"
                                            "4 -1 -1 primitive sphere B 0 0 0 1 default\n"
                                            "2 3 4 operator union U2\n"
                                            "5 -1 -1 primitive sphere A 0 0 0 1 default\n"
                                            "1 2 5 operator union U1\n"
                                            "0\n");
}

TEST_F(SceneFileWriter, AFileThatCannotBeOpenedIsReported)
{
    Example example;
    try {
        writeSceneFile(example.library.getTextures(), &example.tree, path("missing/dir/x.vmx"));
        FAIL() << "no exception";
    } catch (const VomexIOException& e) {
        EXPECT_EQ(e.getMessage(), "Error opening file");
    }
}

// A save that fails while writing leaves the previous file as it was: the file size limit makes every write
// past a few bytes fail, as a full disk would.
TEST_F(SceneFileWriter, AFailedWriteKeepsThePreviousFile)
{
    Example example;
    const QString file = writeFile("kept.vmx", "previous contents\n");
    QString message;
    {
        const FileSizeLimit full(64);
        ASSERT_TRUE(full.isSet());
        try {
            writeSceneFile(example.library.getTextures(), &example.tree, file);
        } catch (const VomexIOException& e) {
            message = e.getMessage();
        }
    }
    EXPECT_EQ(message, "Error writing file");
    EXPECT_EQ(readFile(file), "previous contents\n");
}

} // namespace
