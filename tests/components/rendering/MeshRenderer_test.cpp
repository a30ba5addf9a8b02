// Mesh renderers: lines, coloured triangles and the indexed strip over a
// Mesh of the same node.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/motion/Mesh.h"
#include "components/rendering/DrawTestSupport.h"
#include "components/rendering/MeshRenderer.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Reads back the vertices and indices that the mesh renderers write for a frame. meshed() loads a
// grid mesh and then a renderer onto one node; the tests change the mesh's lists or the renderer's
// colour, run frame(), and unpack the floats of the resulting draws with split(). Triangles and
// strips stretch the grid over the renderer's size, while lines use the points as they are.
class MeshRendererTest : public DrawFixture {
protected:
    // A node with a grid mesh of the dimensions, then the renderer.
    template <class R> R* meshed(const char* name, V2u dimensions, V2f size = V2f(4.0f, 3.0f)) {
        Node* node = make(name);
        Mesh::Def mesh;
        mesh.dimensions = dimensions;
        // Without centring the grid starts at (0, 0), which the expected positions below rely on.
        mesh.autoCenter = false;
        // The mesh goes on first, so that the renderer finds it on the node while it loads.
        load<Mesh>(node, mesh);
        typename R::Def def;
        def.size = size;
        return load<R>(node, def);
    }
    static Mesh* meshOf(const MeshRenderer* renderer) { return renderer->getNode()->getComponent<Mesh>(); }

    // The only draw of the frame.
    QueuedDraw only() {
        // ASSERT cannot be used in a function that returns a value, so a wrong count is recorded
        // with EXPECT and an empty draw is returned when there is none.
        const std::vector<QueuedDraw> all = draws();
        EXPECT_EQ(1u, all.size());
        return all.empty() ? QueuedDraw() : all.front();
    }
};

// The layout of one vertex in the batch: three floats of position, then four of colour, seven in
// all.
struct Vertex {
    f32 x, y, z;
    color4f colour;
};
std::vector<Vertex> split(const std::vector<f32>& floats) {
    std::vector<Vertex> out;
    // The bound checks for a whole vertex, so leftover floats are dropped rather than read past
    // the end: 42 floats give six vertices.
    for (std::size_t i = 0; i + 7 <= floats.size(); i += 7)
        out.push_back({floats[i], floats[i + 1], floats[i + 2],
                       color4f(floats[i + 3], floats[i + 4], floats[i + 5], floats[i + 6])});
    return out;
}

} // namespace

TEST_F(MeshRendererTest, SetUpChoosesPrimitiveMaterialAndTheNodesMesh) {
    auto* lines = meshed<LineMeshRenderer>("lines", V2u(2, 2));
    auto* triangles = meshed<TriangleMeshRenderer>("triangles", V2u(2, 2));
    auto* strip = meshed<TriangleStripMeshRenderer>("strip", V2u(2, 2));
    // The primitives are GL's numbers: 3 is a line strip, 4 separate triangles, 5 a triangle
    // strip. Only the indexed strip sets the separate-batch field of its sort key.
    const struct {
        const MeshRenderer* renderer;
        u32 primitive, separate;
    } cases[] = {{lines, 3, 0}, {triangles, 4, 0}, {strip, 5, 1}};
    for (const auto& c : cases) {
        const u64 key = c.renderer->drawEntry.sortKey;
        EXPECT_EQ(c.primitive, Renderer2D::keyField(key, Renderer2D::PrimitiveField));
        EXPECT_EQ(c.separate, Renderer2D::keyField(key, Renderer2D::SeparateBatchField));
        EXPECT_EQ(Symbol("flatVColored"), c.renderer->material());
        EXPECT_EQ(meshOf(c.renderer), c.renderer->mesh());
    }
}

TEST_F(MeshRendererTest, TriangleMeshStretchesCellsOverItsSizeInFullColour) {
    meshed<TriangleMeshRenderer>("square", V2u(2, 2));
    frame();
    const std::vector<Vertex> v = split(vertices(only()));
    ASSERT_EQ(6u, v.size());
    // Two by two points make one cell of two triangles, which share the diagonal from (4, 0) to
    // (0, 3). The last grid point, stretched over the size, lands at (4, 3).
    const V2f expected[6] = {{0, 0}, {4, 0}, {0, 3}, {0, 3}, {4, 0}, {4, 3}};
    const f32 z = Layer::depth(21, 8.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(expected[i].x, v[i].x) << i;
        EXPECT_EQ(expected[i].y, v[i].y) << i;
        EXPECT_FLOAT_EQ(z, v[i].z) << i;
        EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), v[i].colour) << "white stays white, red included; vertex " << i;
    }
}

TEST_F(MeshRendererTest, TriangleColoursArePointTimesDrawColour) {
    auto* renderer = meshed<TriangleMeshRenderer>("tinted", V2u(2, 2));
    renderer->setSavedBlendColor(color4f(0.5f, 0.25f, 1.0f, 0.5f));
    // Index 3 is the point (1, 1), used only by the last of the six vertices. There red is 0.5 *
    // 0.5 = 0.25, green 1 * 0.25 = 0.25, blue 0.5 * 1 = 0.5 and alpha 1 * 0.5 = 0.5.
    meshOf(renderer)->colours[3] = color4f(0.5f, 1.0f, 0.5f, 1.0f);
    frame();
    const std::vector<Vertex> v = split(vertices(only()));
    ASSERT_EQ(6u, v.size());
    EXPECT_EQ(color4f(0.5f, 0.25f, 1.0f, 0.5f), v[0].colour);
    EXPECT_EQ(color4f(0.25f, 0.25f, 0.5f, 0.5f), v[5].colour) << "point (1, 1)";
}

TEST_F(MeshRendererTest, FourByTwoMeshGivesThreeCellsAlongTheRow) {
    // Four points in a row leave three cells, each 6 / 3 = 2 wide and 2 high, and 3 * 6 = 18
    // vertices.
    meshed<TriangleMeshRenderer>("row", V2u(4, 2), V2f(6.0f, 2.0f));
    frame();
    const std::vector<Vertex> v = split(vertices(only()));
    ASSERT_EQ(18u, v.size());
    for (int cell = 0; cell < 3; ++cell) {
        SCOPED_TRACE(cell);
        const f32 left = 2.0f * cell, right = left + 2.0f;
        const V2f expected[6] = {{left, 0}, {right, 0}, {left, 2}, {left, 2}, {right, 0}, {right, 2}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(expected[i].x, v[6 * cell + i].x) << i;
            EXPECT_EQ(expected[i].y, v[6 * cell + i].y) << i;
        }
    }
}

TEST_F(MeshRendererTest, StripSnakesThroughTheRowsFromItsFirstVertex) {
    // Two strips: the second's indices start after the first's 9 vertices.
    auto* first = meshed<TriangleStripMeshRenderer>("first", V2u(3, 3));
    auto* second = meshed<TriangleStripMeshRenderer>("second", V2u(3, 3));
    second->setSavedBlendColor(color4f(0.25f, 0.5f, 0.75f, 1.0f));
    frame();
    std::vector<QueuedDraw> all = draws();
    ASSERT_EQ(2u, all.size());
    // The order of the draws in the queue is not assumed. After the swap all[1] is the draw whose
    // vertices come second in the batch.
    if (all[0].drawIndex != 0)
        std::swap(all[0], all[1]);
    // The first band runs to the right, alternating between rows 0 and 1, and the second runs back
    // to the left. Repeating 5 at the turn gives triangles without area, so one strip covers both
    // bands.
    const std::vector<u16> order = {0, 3, 1, 4, 2, 5, 5, 8, 4, 7, 3, 6};
    for (const QueuedDraw& draw : all) {
        SCOPED_TRACE(draw.drawIndex);
        // Indices count from the start of the batch, not of the draw: the second strip begins at
        // vertex 9, so its order reads 9, 12, 10 and so on.
        const i32 base = firstVertex(draw);
        EXPECT_EQ(static_cast<i32>(9 * draw.drawIndex), base);
        std::vector<u16> expected;
        for (u16 i : order)
            expected.push_back(static_cast<u16>(i + base));
        EXPECT_EQ(expected, indices(draw));
    }
    // Points scaled over the size (4, 3) in the draw colour.
    const std::vector<Vertex> v = split(vertices(all[1]));
    ASSERT_EQ(9u, v.size());
    // Vertex 8 is the last grid point and lands on the full size (4, 3). Vertex 4 is the middle
    // one, at half of it.
    EXPECT_EQ(4.0f, v[8].x);
    EXPECT_EQ(3.0f, v[8].y);
    EXPECT_EQ(2.0f, v[4].x);
    EXPECT_EQ(color4f(0.25f, 0.5f, 0.75f, 1.0f), v[4].colour);
    EXPECT_NE(nullptr, first);
}

TEST_F(MeshRendererTest, LineMeshWritesEveryPointWithTheDrawColour) {
    auto* lines = meshed<LineMeshRenderer>("lines", V2u(3, 2));
    lines->setSavedBlendColor(color4f(1.0f, 0.5f, 0.25f, 1.0f));
    meshOf(lines)->points[4] = V2f(7.0f, -1.0f);
    frame();
    const std::vector<f32> floats = vertices(only());
    ASSERT_EQ(6u * 7u, floats.size()) << "seven floats for each point";
    const std::vector<Vertex> v = split(floats);
    // The third point of the row keeps its x of 2. Stretched over the size it would be at 4.
    EXPECT_EQ(2.0f, v[2].x) << "points as they are, not scaled";
    EXPECT_EQ(7.0f, v[4].x);
    EXPECT_EQ(-1.0f, v[4].y);
    for (const Vertex& vertex : v)
        EXPECT_EQ(color4f(1.0f, 0.5f, 0.25f, 1.0f), vertex.colour);
}

// Points set apart from the dimensions, a single row or column: nothing is
// read past the lists and nothing is divided by zero.
TEST_F(MeshRendererTest, ShortListsAndSingleRowsReadNothingPastTheirEnds) {
    auto* triangles = meshed<TriangleMeshRenderer>("triangles", V2u(3, 3));
    auto* strip = meshed<TriangleStripMeshRenderer>("strip", V2u(3, 3));
    auto* lines = meshed<LineMeshRenderer>("lines", V2u(3, 3));
    for (MeshRenderer* r : {static_cast<MeshRenderer*>(triangles), static_cast<MeshRenderer*>(strip),
                            static_cast<MeshRenderer*>(lines)}) {
        // The dimensions still promise 3 * 3 = 9 points, so a renderer that trusted them would
        // read five past the end.
        meshOf(r)->points.resize(4);
        // Asks the vector to release its spare memory, so that a read past the fourth point would
        // not quietly find the old points there.
        meshOf(r)->points.shrink_to_fit();
    }
    frame();
    std::vector<QueuedDraw> all = draws();
    // A grid with missing points cannot form its cells, so triangles and strip queue nothing at
    // all. The line mesh needs no grid and writes the four points left.
    ASSERT_EQ(1u, all.size()) << "only the lines draw the points present";
    EXPECT_EQ(4u * 7u, vertices(all[0]).size());

    // Short colours read as white.
    Node* colours = make("colours");
    Mesh::Def meshDef;
    meshDef.autoCenter = false;
    Mesh* mesh = load<Mesh>(colours, meshDef);
    // One colour remains for the whole grid. Vertex 5 belongs to point 3, which has none, and must
    // come out white.
    mesh->colours.resize(1);
    mesh->colours.shrink_to_fit();
    load<TriangleMeshRenderer>(colours, TriangleMeshRenderer::Def());
    // Single rows and columns, and a strip of two points.
    for (V2u d : {V2u(3, 1), V2u(1, 3), V2u(2, 1)})
        meshed<TriangleStripMeshRenderer>("single", d);
    // The three renderers from the first half are switched off, so the single draw expected next
    // can only be that of the mesh with short colours.
    triangles->getNode()->setActive(false);
    strip->getNode()->setActive(false);
    lines->getNode()->setActive(false);
    frame();
    all = draws();
    ASSERT_EQ(1u, all.size());
    const std::vector<Vertex> v = split(vertices(all[0]));
    ASSERT_EQ(6u, v.size());
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), v[5].colour);
}

TEST_F(MeshRendererTest, NothingWithoutMeshCameraOrFittingMaterial) {
    Node* bare = make("bare");
    load<TriangleMeshRenderer>(bare, TriangleMeshRenderer::Def());
    auto* hidden = meshed<TriangleMeshRenderer>("hidden", V2u(2, 2));
    hidden->setVisible(false);
    auto* gone = meshed<TriangleStripMeshRenderer>("gone", V2u(3, 3));
    // The mesh goes away while its renderer stays. mesh() must then be null, or the next frame
    // would read a removed component.
    gone->getNode()->removeComponent(meshOf(gone), true);
    EXPECT_EQ(nullptr, gone->mesh());
    auto* recoloured = meshed<LineMeshRenderer>("recoloured", V2u(2, 2));
    // This material has another vertex format than the seven floats written, so the renderer draws
    // nothing and logs its name.
    recoloured->setMaterial(Symbol("rtColoured"));
    ::testing::internal::CaptureStdout();
    frame();
    frame();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queued(*camera));
    EXPECT_NE(std::string::npos, log.find("LineMeshRenderer")) << log;

    // A mesh point moved shows in the next frame.
    hidden->setVisible(true);
    // Grid coordinates are multiplied by the size without a limit: (2, 2) over (4, 3) lands at (8,
    // 6), outside the renderer's size.
    meshOf(hidden)->points[3] = V2f(2.0f, 2.0f);
    frame();
    const std::vector<Vertex> v = split(vertices(only()));
    ASSERT_EQ(6u, v.size());
    EXPECT_EQ(8.0f, v[5].x);
    EXPECT_EQ(6.0f, v[5].y);
}

// 16-bit indices reach vertex 65535 of the batch: a larger strip is refused
// by the render manager, and the renderer writes nothing into the rooms it
// did not get. The refusal is logged once per renderer, not every frame.
TEST_F(MeshRendererTest, StripPastTheIndexRangeDrawsNothing) {
    // 300 * 300 = 90000 points, more than the 65536 that 16-bit indices can address.
    meshed<TriangleStripMeshRenderer>("huge", V2u(300, 300));
    meshed<TriangleStripMeshRenderer>("huge2", V2u(300, 300));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // A refusal logged in each frame would give six lines over three frames, against the two
    // expected.
    for (int i = 0; i < 3; ++i)
        frame();
    ::testing::internal::GetCapturedStdout();
    // The refusals are read from the error stream; standard output is captured only to keep it out
    // of the test's log.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, queued(*camera));
    std::size_t lines = 0;
    for (std::size_t at = log.find("65535"); at != std::string::npos; at = log.find("65535", at + 1))
        ++lines;
    EXPECT_EQ(2u, lines) << "one line for each of the two renderers: " << log;
}
