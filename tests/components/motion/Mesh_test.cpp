/*
 * Checks the mesh's grid of points and colours: how it is built and centred, resized, read by cell
 * and written back to a definition. Cells map to one flat array row by row, index = x + y * row
 * length, and most expected values follow from that formula. Tests that need plain grid
 * coordinates switch autoCenter off, because centring shifts the points and moves the node to
 * compensate.
 */
#include <cfloat>
#include "components/motion/Mesh.h"
#include "components/motion/MotionTestSupport.h"

using namespace TUL;
using KestraneTest::MotionFixture;
using KestraneTest::near2;

namespace {

class MeshTest : public MotionFixture {};

} // namespace

TEST_F(MeshTest, TheDefaultMeshCentresItsNodeOnTheGrid) {
    Node* node = make("mesh");
    // The transform is set before the load because centring goes through it: (0.5, 0.5) doubles to
    // (1, 1), turns to (-1, 1) and, added to (10, 0), gives (9, 1).
    node->setPosition(V2f(10.0f, 0.0f));
    node->setRotation(1.5707964f);
    node->setScale(V2f(2.0f, 2.0f));
    Mesh* mesh = load<Mesh>(node, Mesh::Def());
    const V2fArray points = {V2f(-0.5f, -0.5f), V2f(0.5f, -0.5f), V2f(-0.5f, 0.5f), V2f(0.5f, 0.5f)};
    EXPECT_EQ(mesh->points, points);
    ASSERT_EQ(mesh->colours.size(), 4u);
    EXPECT_EQ(mesh->colours[3], color4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(mesh->size(), V2f(1.0f, 1.0f));
    EXPECT_EQ(mesh->center(), V2f(0.0f, 0.0f));
    // The grid's centre (0.5, 0.5), turned a quarter and doubled.
    EXPECT_TRUE(near2(node->position(), V2f(9.0f, 1.0f)));

    Node* plain = make("plain");
    Mesh::Def def;
    def.autoCenter = false;
    Mesh* fixed = load<Mesh>(plain, def);
    EXPECT_EQ(fixed->points[3], V2f(1.0f, 1.0f));
    EXPECT_EQ(fixed->center(), V2f(0.5f, 0.5f));
    EXPECT_EQ(plain->position(), V2f(0.0f, 0.0f));
    const Rect2f& bounds = plain->getLocalBounds();
    EXPECT_EQ(V2f(bounds.minX, bounds.maxY), V2f(0.0f, 1.0f));
}

TEST_F(MeshTest, NewDimensionsRebuildOnlyWhenTheCellCountChanges) {
    Mesh::Def def;
    def.dimensions = V2u(2u, 3u);
    def.autoCenter = false;
    Mesh* mesh = load<Mesh>(make("mesh"), def);
    // Cell (1, 2) in rows of 2 is index 1 + 2 * 2 = 5. With rows of 3 the same index is cell (2,
    // 1), which is where the value is read below.
    mesh->setPoint(V2u(1u, 2u), V2f(7.0f, 7.0f));
    const V2fArray six = mesh->points;
    mesh->setDimensions(V2u(3u, 2u));
    EXPECT_EQ(mesh->points, six);
    EXPECT_EQ(mesh->pointAt(V2u(2u, 1u)), V2f(7.0f, 7.0f)) << "read with the new row length";
    mesh->setDimensions(V2u(3u, 3u));
    ASSERT_EQ(mesh->points.size(), 9u);
    // Nine cells instead of six rebuild the grid, so index 5 holds its default place (2, 1) again
    // and the edited (7, 7) is gone.
    EXPECT_EQ(mesh->points[5], V2f(2.0f, 1.0f));
    EXPECT_EQ(mesh->colours.size(), 9u);

    // A zero dimension empties the grid and keeps the bounds.
    const V2f size = mesh->size();
    mesh->setDimensions(V2u(0u, 4u));
    EXPECT_TRUE(mesh->points.empty());
    EXPECT_TRUE(mesh->colours.empty());
    mesh->updateBounds();
    EXPECT_EQ(mesh->size(), size);
    EXPECT_EQ(mesh->closestCell(V2f(0.0f, 0.0f)), V2u(0xFFFFFFFFu, 0xFFFFFFFFu));

    // Absurd dimensions are refused rather than allocated.
    mesh->setDimensions(V2u(0x10000u, 0x10000u));
    // The product is 2^32, which wraps to 0 in 32 bits and would equal the present cell count, so
    // the refusal can't rest on a wrapped product.
    EXPECT_EQ(mesh->dimensions(), V2u(0u, 4u));
}

TEST_F(MeshTest, ReadersStayInsideThePointsAndColours) {
    Mesh::Def def;
    def.autoCenter = false;
    Mesh* mesh = load<Mesh>(make("mesh"), def);
    struct Case {
        V2u cell;
        bool inside;
    };
    // Only the index is checked, not x against the row length. In rows of 2, (0, 2) is index 4 and
    // (5, 9) is index 23, both past the four points.
    for (const Case c : {Case{V2u(1u, 1u), true}, Case{V2u(2u, 0u), true}, Case{V2u(0u, 2u), false},
                         Case{V2u(0xFFFFFFFFu, 1u), true}, Case{V2u(5u, 9u), false}}) {
        // (2, 0) and (0xFFFFFFFF, 1) wrap onto the existing indices 2 and 1.
        const V2f point = mesh->pointAt(c.cell);
        EXPECT_EQ(point.x != FLT_MAX, c.inside) << c.cell.x << " " << c.cell.y;
    }
    EXPECT_EQ(mesh->pointAt(V2u(9u, 9u)), V2f(FLT_MAX, FLT_MAX));

    // Points from a definition are taken as they are: fewer than the grid.
    Mesh::Def odd;
    odd.points = {V2f(0.0f, 0.0f), V2f(3.0f, 1.0f), V2f(3.0f, 0.0f)};
    odd.autoCenter = false;
    Mesh* short3 = load<Mesh>(make("odd"), odd);
    EXPECT_EQ(short3->pointAt(V2u(1u, 1u)), V2f(FLT_MAX, FLT_MAX));
    EXPECT_EQ(short3->colourAt(V2u(1u, 5u)), color4f(1.0f, 1.0f, 1.0f, 1.0f));
    // The nearest point is (3, 0) at index 2, and in rows of 2 that is cell (0, 1).
    EXPECT_EQ(short3->closestCell(V2f(3.0f, 0.2f)), V2u(0u, 1u));
    EXPECT_EQ(short3->size(), V2f(3.0f, 1.0f));

    // setPoint outside changes nothing but still updates the bounds.
    short3->points[0] = V2f(-1.0f, 0.0f);
    short3->setPoint(V2u(1u, 1u), V2f(50.0f, 50.0f));
    EXPECT_EQ(short3->points.size(), 3u);
    EXPECT_EQ(short3->size(), V2f(4.0f, 1.0f));
}

TEST_F(MeshTest, ADefMadeByTheMeshReloadsWithoutMoving) {
    Node* node = make("mesh");
    Mesh* mesh = load<Mesh>(node, Mesh::Def());
    // This makes the points lopsided, with x from -0.5 to 1.5, so centring them a second time
    // would visibly shift the copy and its node.
    mesh->setPoint(V2u(1u, 1u), V2f(1.5f, 0.5f));
    const V2f placed = node->position();
    Component::Def* def = mesh->createDef();
    Mesh* copy = load<Mesh>(make("copy"), *static_cast<Mesh::Def*>(def));
    // createDef hands ownership to the caller, and the definition must outlive the load that reads
    // it.
    delete def;
    EXPECT_EQ(copy->points, mesh->points);
    EXPECT_EQ(copy->getNode()->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(node->position(), placed);
}
