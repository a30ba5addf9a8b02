// The point renderers of a path: binding, material rule, primitives, the
// vertices of each kind and their culling.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "components/rendering/PathRenderTestSupport.h"
#include "components/rendering/PathRenderer.h"
#include "core/properties/Property.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

using PathRendererTest = PathRenderFixture;

// The corners are listed in order around the edge, so neighbours form the sides and index 3 back
// to 0 is the closing one. Tests compare vertices with these entries by index.
const V2fArray pathSquare = {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f), V2f(4.0f, 4.0f), V2f(0.0f, 4.0f)};

} // namespace

TEST_F(PathRendererTest, BindsThePathOfItsOwnInstanceNameOnly) {
    Node* node = make("bound");
    Path* first = addPath(node, pathSquare);
    // Three points against the square's four, so the vertex count of the draw tells which path was
    // used.
    Path* border = addPath(node, {V2f(0.0f, 0.0f), V2f(8.0f, 0.0f), V2f(8.0f, 1.0f)}, true, "border");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, border);

    // A null name leaves the Def's name at its default, which must find the unnamed path. "x"
    // matches neither path and must not fall back to the unnamed one.
    struct Case {
        const char* name;
        Path* expected;
    } cases[] = {{"border", border}, {nullptr, first}, {"x", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(unnamed)");
        OutlinePathRenderer::Def def;
        if (c.name)
            def.name = Symbol(c.name);
        auto* outline = load<OutlinePathRenderer>(node, def);
        ASSERT_NE(nullptr, outline);
        EXPECT_EQ(c.expected, outline->path());
        frame();
        const auto draws = drawn();
        if (c.expected) {
            ASSERT_EQ(1u, draws.size());
            EXPECT_EQ(static_cast<u32>(c.expected->points.size()), draws[0].count);
        } else {
            EXPECT_TRUE(draws.empty()) << "no path of that name: nothing is drawn";
        }
        // Without the removal the next round would draw two outlines, and without endFrame() this
        // round's draw would still be in the queue; either would break the count of one.
        node->removeComponent(outline, true);
        endFrame();
    }
}

TEST_F(PathRendererTest, AFreedPathIsNoLongerDrawn) {
    Node* node = make("freed");
    Path* path = addPath(node, pathSquare);
    load<OutlinePathRenderer>(node, OutlinePathRenderer::Def());
    frame();
    EXPECT_EQ(1u, drawn().size());
    // The first draw has to be cleared here, or the final check for an empty queue would find it.
    endFrame();
    // Only the path is freed; the renderer stays on the node and has to cope with a handle whose
    // target is gone.
    node->removeComponent(path, true);
    // Another component may take the freed slot; the handle names it no more.
    addPath(make("other"), pathSquare);
    frame();
    EXPECT_TRUE(drawn().empty());
}

TEST_F(PathRendererTest, MaterialsWithMoreThanPositionsBecomeFlat) {
    // The same material can fare differently by renderer: "prVColour" has positions and colours,
    // so the fan swaps it for "flat" while the trishape, which writes colours, keeps it. No path
    // is needed, as the choice is already visible after loading.
    struct Case {
        const char* material;
        const char* kept;
        bool trishape;
    } cases[] = {
        {"textured", "flat", false},
        {"rtColoured", "flat", false},
        {"prVColour", "flat", false},
        {"defaultMaterial", "defaultMaterial", false},
        {"textured", "flat", true},
        {"prVColour", "prVColour", true},
        {"defaultMaterial", "defaultMaterial", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.material) + (c.trishape ? " trishape" : " fan"));
        Node* node = make("materials");
        RenderBase2D* renderer = nullptr;
        if (c.trishape) {
            TrishapePathRenderer::Def def;
            def.material = Symbol(c.material);
            renderer = load<TrishapePathRenderer>(node, def);
        } else {
            TriangleFanPathRenderer::Def def;
            def.material = Symbol(c.material);
            renderer = load<TriangleFanPathRenderer>(node, def);
        }
        ASSERT_NE(nullptr, renderer);
        EXPECT_EQ(Symbol(c.kept), renderer->material());
    }
}

TEST_F(PathRendererTest, OutlineIsAStripWhileOpenAndALoopOnceClosed) {
    Node* node = make("outline");
    Path* path = addPath(node, pathSquare, false);
    load<OutlinePathRenderer>(node, OutlinePathRenderer::Def());
    frame();
    auto draws = drawn();
    ASSERT_EQ(1u, draws.size());
    // Mode 3 is a line strip, which leaves the last point unjoined; the closed path below gives 2,
    // a line loop.
    EXPECT_EQ(3u, draws[0].mode);
    ASSERT_EQ(4u, draws[0].count);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(pathSquare[i], draws[0].xy(i));
        // Component 2 is the depth, and it is the same for all four vertices.
        EXPECT_FLOAT_EQ(Layer::depth(21, 8.0f), draws[0].at(i, 2));
    }
    endFrame();

    // The flag is changed on the live path without reloading the renderer, so the mode has to be
    // chosen anew for each frame. The count stays at 4 because a loop joins the last point to the
    // first without an extra vertex.
    path->closed = true;
    frame();
    draws = drawn();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(2u, draws[0].mode);
    EXPECT_EQ(4u, draws[0].count);
}

TEST_F(PathRendererTest, LinesDrawEachSegmentAsFourDashesAndTheClosingLineWhole) {
    Node* node = make("lines");
    const V2fArray triangle = {V2f(0.0f, 0.0f), V2f(8.0f, 0.0f), V2f(0.0f, 4.0f)};
    Path* path = addPath(node, triangle);
    load<LinesPathRenderer>(node, LinesPathRenderer::Def());
    frame();
    auto draws = drawn();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(1u, draws[0].mode);
    // Two open segments of four dashes with two vertices each make 16, and the closing line adds
    // 2.
    ASSERT_EQ(18u, draws[0].count);
    // The segment is 8 long, so each dash covers 2. Inner points appear twice because every line
    // in this mode has its own pair of vertices.
    const V2f firstSegment[8] = {V2f(0, 0), V2f(2, 0), V2f(2, 0), V2f(4, 0), V2f(4, 0), V2f(6, 0), V2f(6, 0), V2f(8, 0)};
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(firstSegment[i], draws[0].xy(i)) << i;
    // The closing line follows the dashes at indices 16 and 17, running from the last point to the
    // first in one piece.
    EXPECT_EQ(triangle[2], draws[0].xy(16));
    EXPECT_EQ(triangle[0], draws[0].xy(17));
    endFrame();

    // One point of a closed path: a single line of no length.
    path->points = {V2f(3.0f, 1.0f)};
    frame();
    draws = drawn();
    ASSERT_EQ(1u, draws.size());
    // One point has no open segment, so only the closing pair is left, with both ends on that
    // point.
    ASSERT_EQ(2u, draws[0].count);
    EXPECT_EQ(V2f(3.0f, 1.0f), draws[0].xy(0));
    EXPECT_EQ(V2f(3.0f, 1.0f), draws[0].xy(1));
}

TEST_F(PathRendererTest, TrianglesTakeWholeTriplesAndTheFanEveryPoint) {
    // Seven is not a multiple of three: the triangles use two triples and drop the last point,
    // giving 6 vertices, while the fan uses all 7. Each point has its own x, so a wrong order
    // would show.
    V2fArray seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(V2f(static_cast<f32>(i), static_cast<f32>(i % 2)));
    Node* triangles = make("triangles");
    addPath(triangles, seven);
    load<TrianglePathRenderer>(triangles, TrianglePathRenderer::Def());
    Node* fan = make("fan");
    addPath(fan, seven);
    load<TriangleFanPathRenderer>(fan, TriangleFanPathRenderer::Def());
    frame();
    const auto draws = drawn();
    ASSERT_EQ(2u, draws.size());
    // Counts are stored by primitive mode so that the test does not depend on which of the two
    // draws is queued first. The assertion in the loop keeps the index inside the array.
    u32 counts[7] = {};
    for (const auto& d : draws) {
        ASSERT_LT(d.mode, 7u);
        counts[d.mode] = d.count;
        for (u32 i = 0; i < d.count; ++i)
            EXPECT_EQ(seven[i], d.xy(i));
    }
    EXPECT_EQ(6u, counts[PathRenderer::triangles]);
    EXPECT_EQ(7u, counts[PathRenderer::triangleFan]);
}

TEST_F(PathRendererTest, TrishapeBandsItsTrianglesToTheOriginWithAColourMaterial) {
    Node* node = make("trishape");
    addPath(node, pathSquare);
    TrishapePathRenderer::Def def;
    def.material = Symbol("prVColour");
    def.blendColor = color4f(0.6f, 0.3f, 0.9f, 1.0f);
    load<TrishapePathRenderer>(node, def);
    frame();
    const auto draws = drawn();
    ASSERT_EQ(1u, draws.size());
    const auto& d = draws[0];
    EXPECT_EQ(4u, d.mode);
    ASSERT_EQ(7u, d.stride);
    // Four sides of the closed square with three vertices each. The stride of 7 is three position
    // floats followed by four for the colour.
    ASSERT_EQ(12u, d.count);
    // The brightness falls as 1, 1/2, 1/3 and starts over, so the fourth triangle is at full
    // brightness again.
    const f32 brightness[4] = {1.0f, 0.5f, 1.0f / 3.0f, 1.0f};
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(pathSquare[k], d.xy(3 * k));
        // The remainder closes the path: for k = 3 the second corner is point 0.
        EXPECT_EQ(pathSquare[(k + 1) % 4], d.xy(3 * k + 1));
        EXPECT_EQ(V2f(0.0f, 0.0f), d.xy(3 * k + 2));
        for (u32 v = 0; v < 3; ++v) {
            // For k = 1 the red is 0.6 x 0.5 = 0.3, and for k = 2 it is 0.6 / 3 = 0.2. Alpha is
            // not dimmed and stays at 1.
            EXPECT_FLOAT_EQ(0.6f * brightness[k], d.at(3 * k + v, 3));
            EXPECT_FLOAT_EQ(0.3f * brightness[k], d.at(3 * k + v, 4));
            EXPECT_FLOAT_EQ(0.9f * brightness[k], d.at(3 * k + v, 5));
            EXPECT_FLOAT_EQ(1.0f, d.at(3 * k + v, 6));
        }
    }
}

TEST_F(PathRendererTest, OnlyOutlineAndLinesDrawOutsideEveryCamera) {
    struct Case {
        const char* name;
        bool drawn;
    } cases[] = {{"OutlinePathRenderer", true},
                 {"LinesPathRenderer", true},
                 {"TrianglePathRenderer", false},
                 {"TriangleFanPathRenderer", false},
                 {"TrishapePathRenderer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = make("faraway");
        node->setPosition(V2f(1000.0f, 1000.0f));
        addPath(node, pathSquare);
        auto* renderer = static_cast<PathRenderer*>(node->addComponentByName(Symbol(c.name), nullptr));
        ASSERT_NE(nullptr, renderer);
        // The component is made by name, so its Def type is not known here; its own default Def is
        // applied instead.
        renderer->readDef(renderer->defaultDef(), true);
        renderer->setInitStage(2);
        frame();
        EXPECT_EQ(c.drawn ? 1u : 0u, queued(*camera));
        // The node goes and the queues are emptied before the next case, so each count covers one
        // renderer only.
        Node::destroy(node, false);
        endFrame();
    }
}

TEST_F(PathRendererTest, InvisibleRenderersAndTooFewPointsDrawNothing) {
    // The invisible cases have a full square and the visible ones too few points, so each case has
    // a single reason to draw nothing. The limit differs by kind: a closed path of one point still
    // gives the lines renderer a draw, so its case here has none.
    struct Case {
        const char* name;
        V2fArray points;
        bool visible;
    } cases[] = {
        {"OutlinePathRenderer", pathSquare, false},
        {"LinesPathRenderer", pathSquare, false},
        {"LinesPathRenderer", {}, true},
        {"TrianglePathRenderer", {V2f(0, 0), V2f(1, 0)}, true},
        {"TriangleFanPathRenderer", {V2f(0, 0), V2f(1, 0)}, true},
        {"TrishapePathRenderer", {V2f(0, 0)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = make("few");
        // For the empty list addPath also removes the default triangle, without which the lines
        // renderer would have something to draw.
        addPath(node, c.points);
        auto* renderer = static_cast<PathRenderer*>(node->addComponentByName(Symbol(c.name), nullptr));
        ASSERT_NE(nullptr, renderer);
        renderer->readDef(renderer->defaultDef(), true);
        renderer->setInitStage(2);
        renderer->setVisible(c.visible);
        frame();
        EXPECT_EQ(0u, queued(*camera));
        Node::destroy(node, false);
        endFrame();
    }
}

TEST_F(PathRendererTest, TheFansFlatFlagIsKeptAndSaved) {
    Node* node = make("flatFan");
    addPath(node, pathSquare);
    TriangleFanPathRenderer::Def def;
    // The default is true, as checked below, so a flag that was ignored on loading or lost on
    // saving would show up as true.
    def.flat = false;
    auto* fan = load<TriangleFanPathRenderer>(node, def);
    EXPECT_FALSE(fan->flat);
    std::unique_ptr<Component::Def> written(fan->createDef());
    EXPECT_FALSE(static_cast<TriangleFanPathRenderer::Def*>(written.get())->flat);
    const PropertyBase* property = fan->findProperty("flat");
    ASSERT_NE(nullptr, property);
    EXPECT_TRUE(static_cast<const TriangleFanPathRenderer::Def*>(fan->defaultDef())->flat);
    // The fan is drawn the same either way.
    frame();
    const auto draws = drawn();
    ASSERT_EQ(1u, draws.size());
    // One vertex for each corner of the square, even with the flag off.
    EXPECT_EQ(4u, draws[0].count);
}
