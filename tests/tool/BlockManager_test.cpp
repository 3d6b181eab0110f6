/*
 * Checks the drag that makes a cube: the press picks the surfel at its center, the last move sets
 * half its edge, and the release turns the drag into a primitive or refuses it. BlockKind tells
 * the shared ManagerContract and DragStart suites how to read such a cube, while the fixture tests
 * cover refusal, geometry and preview. They all drive one BlockManager instance, so a press has to
 * be followed by its moves and its release before the next drag starts.
 */
#include "BlockManager.h"

#include "BlockPrimitive.h"
#include "ManagerFixtures.h"
#include "Transformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct BlockKind : DragKind<BlockManager>
{
    static constexpr const char* primitiveBase = "Block";
    static constexpr const char* objectBase = "VomexBlock";
    // The pressed point is the middle of the cube, so it is found from the corner: corner (0, 0,
    // 0) and size (2, 2, 2) give (1, 1, 1). Null or a primitive of another kind gives a default
    // vector.
    static Vector3D startOf(VomexPrimitive* primitive)
    {
        const auto* block = dynamic_cast<BlockPrimitive*>(primitive);
        return block ? block->getCorner() + block->getSize() / 2 : Vector3D();
    }
    static void expectDefaults(VomexPrimitive* primitive)
    {
        auto* block = dynamic_cast<BlockPrimitive*>(primitive);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getCorner(), Vector3D(0, 0, 0));
        EXPECT_EQ(block->getSize(), Vector3D(1, 1, 1));
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Block, ManagerContract, BlockKind);
INSTANTIATE_TYPED_TEST_SUITE_P(Block, DragStart, BlockKind);

using BlockManagerTest = ManagerTest;

TEST_F(BlockManagerTest, ReleasedWhereThePointerLastStoodOnThePressPixelIsTooSmall)
{
    struct Case
    {
        const char* name;
        std::vector<QPoint> moves;
    };
    const QPoint at = onModel(1, 1);
    const Case cases[] = {{"no move", {}}, {"moved back", {onModel(4, 1), onModel(4, 5), at}}};
    BlockManager* manager = BlockManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The release's own position does not count.
        expectRefusedDrag(manager, at, c.moves, onModel(4, 1), "Too Small Size");
    }
    // After two refusals a drag of one unit succeeds. Had each refusal taken a number, this block
    // would be Block0002.
    press(manager, at);
    move(manager, onModel(2, 1));
    release(manager, onModel(2, 1));
    Made made(manager);
    ASSERT_NE(made.primitive, nullptr);
    EXPECT_EQ(made.primitive->getName(), "Block0000") << "a block too small uses up no number";
}

TEST_F(BlockManagerTest, CentersTheCubeOnThePickedSurfelWithTheHalfEdgeOfTheLastMove)
{
    BlockManager* manager = BlockManager::getInstance();
    const Vector3D picked(1, 1, 0);
    // The last move stands over the background, where there is no depth: both ends are unprojected at the
    // depth under the press, in the model's plane.
    const Vector3D last(1, 13, 0);
    press(manager, onModel(picked.x(), picked.y()));
    move(manager, onModel(4, 1));
    move(manager, onModel(last.x(), last.y()));
    // The release lies about 5.7 units from the picked point and the last move 12, so a release
    // that counted would show in the half edge.
    release(manager, onModel(-3, -3));
    Made made(manager);
    auto* block = made.as<BlockPrimitive>();
    ASSERT_NE(block, nullptr);

    const float half = block->getSize().x() / 2;
    // A pixel is about 1/16 of a unit here, and either end may be a pixel off on each axis.
    EXPECT_NEAR(half, picked.distance(last), 0.2f);
    EXPECT_EQ(block->getSize(), Vector3D(2 * half, 2 * half, 2 * half));
    // Computed from the measured half edge and not from 12, so the pixel tolerance above does not
    // enter here.
    EXPECT_EQ(block->getCorner(), picked - Vector3D(half, half, half));
    EXPECT_EQ(block->getTexture(), settings->panel.currentTexture());

    expectGeneratedObject(made, "VomexBlock", modelPosition, 1);
}

TEST_F(BlockManagerTest, PreviewIsTheWireCubeOfTheLastMoveAlone)
{
    BlockManager* manager = BlockManager::getInstance();
    const std::vector<QPoint> direct =
        previewOfTheLastMoveAlone(manager, onModel(-2, -1), onModel(3, 2), onModel(1, 3));
    ASSERT_FALSE(direct.empty());

    // The cube's corners, projected, span what was drawn.
    Made made(manager);
    auto* block = made.as<BlockPrimitive>();
    ASSERT_NE(block, nullptr);
    const Vector3D corner = block->getCorner();
    const Vector3D size = block->getSize();
    // The limits start inside out, so the first corner within the view replaces all four.
    int left = width, right = -1, top = height, bottom = -1;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the far side in x, y and z: i = 5 gives (size.x, 0, size.z).
        const Vector3D offset(i & 1 ? size.x() : 0, i & 2 ? size.y() : 0, i & 4 ? size.z() : 0);
        const Vector2D pixel = Transformer::getSceneTransformer()->objectToViewPort(corner + offset);
        left = std::min(left, int(pixel.x()));
        right = std::max(right, int(pixel.x()));
        top = std::min(top, int(pixel.y()));
        bottom = std::max(bottom, int(pixel.y()));
    }
    int drawnLeft = width, drawnRight = -1, drawnTop = height, drawnBottom = -1;
    for (const QPoint& p : direct) {
        drawnLeft = std::min(drawnLeft, p.x());
        drawnRight = std::max(drawnRight, p.x());
        drawnTop = std::min(drawnTop, p.y());
        drawnBottom = std::max(drawnBottom, p.y());
    }
    EXPECT_NEAR(drawnLeft, left, 1);
    EXPECT_NEAR(drawnRight, right, 1);
    EXPECT_NEAR(drawnTop, top, 1);
    EXPECT_NEAR(drawnBottom, bottom, 1);
}

} // namespace
