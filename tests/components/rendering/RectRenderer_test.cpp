// Rectangles and the debug renderer: set-up, corners, depth and submission.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/rendering/DebugRenderer.h"
#include "components/rendering/DrawTestSupport.h"
#include "components/rendering/PrimitiveRenderer.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

using RectRendererTest = DrawFixture;

// Builds rectangles and debug renderers from a Def and checks both what they hold and what reaches
// the camera's queue. load() applies the Def, after which corner() reads the stored corners
// directly; submission shows only after frame(), through draws() and queued(). The material checks
// turn on the vertex format: a rectangle stores 3 floats for each of its 4 corners, so a material
// with another stride cannot be fed from them.
struct Corner {
    f32 x, y, z;
};
// The corners lie in one flat array of 12 floats, x, y, z for each, so j must be 0 to 3: corner 2
// starts at float 6.
Corner corner(const RectRenderer& rect, int j) {
    const f32* p = rect.corners() + 3 * j;
    return {p[0], p[1], p[2]};
}

// The search resumes one character after each hit, so overlapping matches count as well.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(RectRendererTest, DefaultDefinitionSubmitsFourCoincidentFlatVertices) {
    RectRenderer* rect = load<RectRenderer>(make("plain"), RectRenderer::Def());
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(Symbol("flat"), rect->material());
    EXPECT_EQ(5u, Renderer2D::keyField(rect->drawEntry.sortKey, Renderer2D::PrimitiveField));
    frame();
    const std::vector<QueuedDraw> queued = draws();
    ASSERT_EQ(1u, queued.size());
    const std::vector<f32> v = vertices(queued[0]);
    ASSERT_EQ(12u, v.size());
    // The Def sets neither value: layer 21 comes from the node the fixture makes, and 8 is the
    // depth within the layer that holds until setLayerZ is called.
    const f32 z = Layer::depth(21, 8.0f);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(0.0f, v[3 * j]) << j;
        EXPECT_EQ(0.0f, v[3 * j + 1]) << j;
        EXPECT_FLOAT_EQ(z, v[3 * j + 2]) << j;
    }
}

TEST_F(RectRendererTest, CornersFollowTheSizeInStripOrderAndMirror) {
    struct Case {
        V2f size;
        // The order is (-x, -y), (-x, +y), (+x, -y), (+x, +y) in half sizes, and the sign of the
        // size is kept. Width -4 gives a half of -2, so corner 0 starts at x = 2 and the rectangle
        // is mirrored. The z values here are not compared.
        Corner expected[4];
    } cases[] = {
        {V2f(4.0f, 2.0f), {{-2.0f, -1.0f, 0}, {-2.0f, 1.0f, 0}, {2.0f, -1.0f, 0}, {2.0f, 1.0f, 0}}},
        {V2f(-4.0f, 2.0f), {{2.0f, -1.0f, 0}, {2.0f, 1.0f, 0}, {-2.0f, -1.0f, 0}, {-2.0f, 1.0f, 0}}},
        {V2f(4.0f, -2.0f), {{-2.0f, 1.0f, 0}, {-2.0f, -1.0f, 0}, {2.0f, 1.0f, 0}, {2.0f, -1.0f, 0}}},
    };
    for (const Case& c : cases) {
        // Folds the size into one label for a failure message: the cases read 42, -38 and 38.
        SCOPED_TRACE(c.size.x * 10 + c.size.y);
        RectRenderer::Def def;
        def.size = c.size;
        RectRenderer* rect = load<RectRenderer>(make("sized"), def);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(c.expected[j].x, corner(*rect, j).x) << j;
            EXPECT_EQ(c.expected[j].y, corner(*rect, j).y) << j;
        }
    }
}

// A material that cannot be kept is replaced by "flat" while the Def is applied, so the stride is
// 3 in each case. "defaultMaterial" gives way too, although the debug renderer further down keeps
// it.
TEST_F(RectRendererTest, OnlyAnotherFlatMaterialIsKept) {
    struct Case {
        const char* material;
        const char* kept;
    } cases[] = {
        {"defaultMaterial", "flat"}, {"", "flat"},          {"textured", "flat"},
        {"rtColoured", "flat"},      {"flatVColored", "flat"}, {"dtFlat2", "dtFlat2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        RectRenderer::Def def;
        def.material = c.material[0] ? Symbol(c.material) : Symbol();
        RectRenderer* rect = load<RectRenderer>(make("material"), def);
        EXPECT_EQ(Symbol(c.kept), rect->material());
        EXPECT_EQ(3u, Renderer2D::vertexStride(rect->drawEntry.sortKey));
    }
}

// The scene applies the Def, then gives the node its layer, then spreads
// the depth: the corners must end at the depth in force, or the opaque
// pass's depth test hides the wrong rectangle.
TEST_F(RectRendererTest, CornersTakeTheDepthThatArrivesAfterTheDefinition) {
    // The layer is set only after load(), so corners worked out once from the Def would keep a
    // stale depth.
    Node* node = TUL::Node::create("late", Symbol());
    RectRenderer::Def def;
    def.size = V2f(2.0f, 2.0f);
    RectRenderer* rect = load<RectRenderer>(node, def);
    node->setLayer(20);
    EXPECT_FLOAT_EQ(Layer::depth(20, 8.0f), corner(*rect, 0).z) << "after the layer";
    rect->setLayerZ(3.0f);
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(Layer::depth(20, 3.0f), corner(*rect, j).z) << "after setLayerZ, corner " << j;
    // The depth of 3 set before survives the layer change; only the layer's part of the result
    // moves.
    node->setLayer(30);
    EXPECT_FLOAT_EQ(Layer::depth(30, 3.0f), corner(*rect, 3).z) << "after a layer change";

    // A child with no layer of its own follows its parent's.
    Node* child = make("child", node);
    RectRenderer* inner = load<RectRenderer>(child, def);
    // The parent's new layer reaches the child's corners, but its depth of 3 does not: the child
    // stays at its own 8.
    node->setLayer(12);
    EXPECT_FLOAT_EQ(Layer::depth(12, 8.0f), corner(*inner, 1).z) << "inherited layer";
}

// A material set later through the property, with another vertex format,
// would have the render manager copy 4 x its stride out of 12 floats.
TEST_F(RectRendererTest, LaterMaterialOfAnotherFormatDrawsNothingAndLogsOnce) {
    RectRenderer* rect = load<RectRenderer>(make("late"), RectRenderer::Def());
    const Symbol coloured("rtColoured");
    // Unlike the Def, the property does not fall back to "flat", so the stride really becomes 9.
    // Four vertices would then need 36 floats where the corners hold 12.
    ASSERT_TRUE(rect->getNode()->setComponentProperty("RectRenderer", "material", &coloured));
    ASSERT_EQ(9u, Renderer2D::vertexStride(rect->drawEntry.sortKey));
    ::testing::internal::CaptureStdout();
    // Two frames, so that the count below can tell a message logged once from one repeated on each
    // frame.
    frame();
    frame();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queued(*camera));
    EXPECT_EQ(1u, count(log, "nothing is drawn")) << log;

    // Back to a flat material: drawn again.
    rect->setMaterial(Symbol("dtFlat2"));
    // The refusal is not permanent: with a stride of 3 again, the same rectangle is submitted on
    // the next frame.
    frame();
    EXPECT_EQ(1u, queued(*camera));
}

TEST_F(RectRendererTest, CameraMaskDecidesTheSubmission) {
    RectRenderer::Def def;
    def.size = V2f(1.0f, 1.0f);
    RectRenderer* hidden = load<RectRenderer>(make("hidden"), def);
    hidden->setVisible(false);
    Node* far = make("far");
    far->setPosition(V2f(500.0f, 0.0f));
    load<RectRenderer>(far, def);
    frame();
    EXPECT_EQ(0u, queued(*camera)) << "invisible, or outside every camera";
    // Without the need for a camera the distant rectangle is submitted wherever it stands. The
    // hidden one stays out, so the count is 1 and not 2.
    far->getComponent<RectRenderer>()->needsCamera = false;
    frame();
    EXPECT_EQ(1u, queued(*camera));
}

// ---- DebugRenderer ----------------------------------------------------------------------

using DebugRendererTest = DrawFixture;

// Materials with another vertex format fall back to "flat", as for rectangles. The renderers are
// set up and started in full, so the empty queue after two frames is not due to a missing start.
TEST_F(DebugRendererTest, PreparesAFlatLineLoopAndNeverDraws) {
    struct Case {
        const char* material;
        const char* kept;
    } cases[] = {{"defaultMaterial", "defaultMaterial"}, {"textured", "flat"}, {"rtColoured", "flat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        DebugRenderer::Def def;
        def.material = Symbol(c.material);
        def.size = V2f(3.0f, 3.0f);
        DebugRenderer* debug = load<DebugRenderer>(make("debug"), def);
        start(debug);
        EXPECT_EQ(Symbol(c.kept), debug->material());
        EXPECT_EQ(2u, Renderer2D::keyField(debug->drawEntry.sortKey, Renderer2D::PrimitiveField));
    }
    frame();
    frame();
    EXPECT_EQ(0u, queued(*camera));
}

TEST_F(DebugRendererTest, ReinitialisingResetsTheDrawColourOnly) {
    DebugRenderer* debug = load<DebugRenderer>(make("debug"), DebugRenderer::Def());
    DebugRenderer::Def def;
    def.blendColor = color4f(1.0f, 0.0f, 0.0f, 1.0f);
    // The second argument marks a repeated initialisation. The Def's red then goes to the saved
    // colour alone, while the colour used for drawing returns to the fixed light green.
    debug->readDef(&def, true);
    EXPECT_EQ(color4f(0.5f, 1.0f, 0.5f, 1.0f), debug->blendColor());
    EXPECT_EQ(color4f(1.0f, 0.0f, 0.0f, 1.0f), debug->savedBlendColor());
}
