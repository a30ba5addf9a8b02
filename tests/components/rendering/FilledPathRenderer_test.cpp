// Filled paths: their convex pieces drawn as fans, rebuilt on depth and
// path changes, and baked into triangle soups while a level loads.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/PathRenderTestSupport.h"
#include "components/rendering/Show.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/SceneState.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Checks how filled paths turn into fans, queued draws or baked triangles. fill() adds the path
// before it loads and starts the renderer, and the baking tests switch render-to-soup on before
// that, because a fill bakes while it starts. Baked triangles are then looked up through
// globalSoup() or on the node that anchors the soup, while frame() followed by drawn() or queued()
// shows what is still drawn. The two shared outlines are a convex quad, which stays one piece, and
// an L, which has to be split.
const V2fArray quad = {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f), V2f(5.0f, 3.0f), V2f(-1.0f, 3.0f)};
// The corner at (2, 2) points inwards, so no single convex piece can cover this outline.
const V2fArray ell = {V2f(0.0f, 0.0f), V2f(6.0f, 0.0f), V2f(6.0f, 2.0f),
                      V2f(2.0f, 2.0f), V2f(2.0f, 6.0f), V2f(0.0f, 6.0f)};

class FilledPathRendererTest : public PathRenderFixture {
protected:
    // A node with a path and a fill, started as a level starts it.
    FilledPathRenderer* fill(Node* node, const V2fArray& points, const FilledPathRenderer::Def& def = {}) {
        addPath(node, points);
        auto* renderer = load<FilledPathRenderer>(node, def);
        // A failed load is handed back as null for the caller to assert on, without being started.
        if (renderer)
            start(renderer);
        return renderer;
    }
    static Node* child(const char* name, Node* parent) { return make(name, parent); }
    // A null node gives null, so the result of globalSoup() can be passed straight in even when no
    // soup was made.
    static TriangleSoupRenderer* soupOn(Node* node) {
        return node ? node->getComponent<TriangleSoupRenderer>() : nullptr;
    }
    // Lowest and highest x and y of the soup's vertices.
    static V4f extent(const TriangleSoupRenderer& soup) {
        // The box starts inside out, so the first vertex replaces all four bounds. A soup without
        // vertices returns it unchanged.
        V4f box(1e30f, 1e30f, -1e30f, -1e30f);
        const auto& v = soup.vertices();
        // Only the first two floats of a vertex are read, and the step jumps over the rest of it.
        for (std::size_t i = 0; i + 1 < v.size(); i += TriangleSoupRenderer::floatsPerVertex)
            box = V4f(std::min(box.x, v[i]), std::min(box.y, v[i + 1]), std::max(box.z, v[i]), std::max(box.w, v[i + 1]));
        return box;
    }
    // Builds the name from the layer, soupNode_21 for layer 21, and finds null as long as nothing
    // has baked into that layer.
    static Node* globalSoup(int layer) {
        return Node::find(Symbol(("soupNode_" + std::to_string(layer)).c_str()));
    }
};

} // namespace

TEST_F(FilledPathRendererTest, AConvexQuadrilateralIsOneFanOfFourVertices) {
    Node* node = make("quad");
    FilledPathRenderer* renderer = fill(node, quad);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(1, renderer->polygonCount());
    EXPECT_EQ(Symbol("defaultMaterial"), renderer->material());
    frame();
    const auto draws = drawn();
    ASSERT_EQ(1u, draws.size());
    // Mode 6 is GL's triangle fan. The stride counts floats, so 3 is a bare position, with the
    // depth at index 2 of each vertex.
    EXPECT_EQ(6u, draws[0].mode);
    ASSERT_EQ(3u, draws[0].stride);
    ASSERT_EQ(4u, draws[0].count);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Layer::depth(21, 8.0f), draws[0].at(i, 2));
    EXPECT_FALSE(renderer->baked()) << "render-to-soup is off";
}

TEST_F(FilledPathRendererTest, AnLShapeIsSeveralFans) {
    FilledPathRenderer* renderer = fill(make("ell"), ell);
    // How many pieces the L gives is left to the decomposition. The test asks for at least two and
    // then for one draw per piece.
    ASSERT_GE(renderer->polygonCount(), 2);
    frame();
    const auto draws = drawn();
    ASSERT_EQ(static_cast<std::size_t>(renderer->polygonCount()), draws.size());
    for (const auto& d : draws) {
        EXPECT_EQ(6u, d.mode);
        EXPECT_GE(d.count, 3u);
    }
}

TEST_F(FilledPathRendererTest, ALayerZChangeGivesTheNewDepthTheNextFrame) {
    FilledPathRenderer* renderer = fill(make("deep"), quad);
    frame();
    ASSERT_EQ(1u, drawn().size());
    EXPECT_FLOAT_EQ(Layer::depth(21, 8.0f), drawn()[0].at(0, 2));
    endFrame();
    renderer->setLayerZ(3.0f);
    frame();
    ASSERT_EQ(1u, drawn().size());
    EXPECT_FLOAT_EQ(Layer::depth(21, 3.0f), drawn()[0].at(0, 2));
}

TEST_F(FilledPathRendererTest, ATwoPointPathStaysInvisibleWhenItGetsMorePoints) {
    Node* node = make("thin");
    Path* path = addPath(node, {V2f(0.0f, 0.0f), V2f(3.0f, 0.0f)});
    auto* renderer = load<FilledPathRenderer>(node, FilledPathRenderer::Def());
    start(renderer);
    EXPECT_EQ(0, renderer->polygonCount());
    EXPECT_FALSE(renderer->visible());

    // The points are replaced directly on the path, so the test sends the event itself to have the
    // renderer decompose them.
    path->points = quad;
    EventManager::instance().send(node, "pathChanged", nullptr);
    EXPECT_EQ(1, renderer->polygonCount()) << "decomposed again";
    // The start with two points switched visibility off, and a path change does not switch it
    // back. One piece is ready here, yet nothing is queued until setVisible(true).
    EXPECT_FALSE(renderer->visible()) << "visible must be set anew";
    frame();
    EXPECT_EQ(0u, queued(*camera));
    renderer->setVisible(true);
    frame();
    EXPECT_EQ(1u, queued(*camera));
}

TEST_F(FilledPathRendererTest, FillsWithoutAPathOrEnoughPointsAreInvisible) {
    // Neither node has a path. Both fills make themselves invisible as they start, so no empty
    // draw reaches the camera's queue.
    auto* unbound = load<FilledPathRenderer>(make("bare"), FilledPathRenderer::Def());
    start(unbound);
    EXPECT_FALSE(unbound->visible());
    auto* multi = load<FilledMultiPathRenderer>(make("bareMulti"), FilledMultiPathRenderer::Def());
    start(multi);
    EXPECT_EQ(0, multi->polygonCount());
    EXPECT_FALSE(multi->visible());
    frame();
    EXPECT_EQ(0u, queued(*camera));
}

TEST_F(FilledPathRendererTest, AMultiPathFillDrawsThePiecesOfEveryPath) {
    Node* node = make("three");
    addPath(node, quad);
    addPath(node, ell);
    addPath(node, {V2f(10.0f, 0.0f), V2f(12.0f, 0.0f), V2f(11.0f, 2.0f)});
    auto* renderer = load<FilledMultiPathRenderer>(node, FilledMultiPathRenderer::Def());
    start(renderer);
    ASSERT_GE(renderer->polygonCount(), 4) << "one for the quad, two or more for the L, one triangle";
    frame();
    const auto draws = drawn();
    EXPECT_EQ(static_cast<std::size_t>(renderer->polygonCount()), draws.size());
    // The L may yield triangles of its own, so the vertex count alone proves nothing. The quad
    // ends at x = 5 and the L at x = 6, so a triangle starting at x = 10 or beyond can only be the
    // third path's.
    bool sawTriangle = false;
    for (const auto& d : draws)
        sawTriangle |= d.count == 3 && d.xy(0).x >= 10.0f;
    EXPECT_TRUE(sawTriangle) << "the third path's piece";
}

// A material set later with another vertex format must not make the
// render manager read the three-float arrays with its stride.
TEST_F(FilledPathRendererTest, FillsHandOverNothingWhenTheMaterialFormatChanged) {
    FilledPathRenderer* single = fill(make("single"), quad);
    Node* multiNode = make("multi");
    addPath(multiNode, quad);
    auto* multi = load<FilledMultiPathRenderer>(multiNode, FilledMultiPathRenderer::Def());
    start(multi);
    single->setMaterial(Symbol("rtColoured"));
    multi->setMaterial(Symbol("rtColoured"));
    ::testing::internal::CaptureStdout();
    frame();
    // The second frame meets the same mismatch and must not log it again, which the line count
    // below relies on.
    frame();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queued(*camera));
    // The batch is checked as well as the queue: a refused fill must not leave vertices behind in
    // it.
    EXPECT_EQ(0u, RenderManager::instance().findBatch(single->drawEntry.sortKey)->vertices.size());
    std::size_t lines = 0;
    // Each search resumes one character after the last hit, so every occurrence is counted once.
    for (std::size_t at = log.find("nothing is drawn"); at != std::string::npos; at = log.find("nothing is drawn", at + 1))
        ++lines;
    EXPECT_EQ(2u, lines) << "one line per renderer: " << log;

    // Back to a position-only material: drawn again.
    single->setMaterial(Symbol("flat"));
    // Only the single fill got a fitting material back. The multi-path fill still has the other
    // format, so one draw is expected, not two.
    frame();
    EXPECT_EQ(1u, queued(*camera));
}

// ---- Baking --------------------------------------------------------------------------

TEST_F(FilledPathRendererTest, AStaticFillBakesIntoItsLayersSoupAndSwitchesItsNodeOff) {
    // This has to come before fill(), since the fill decides while it starts whether it bakes.
    RenderManager::instance().setRenderToSoup(true);
    Node* node = make("rock");
    node->setPosition(V2f(10.0f, 5.0f));
    FilledPathRenderer* renderer = fill(node, quad);
    ASSERT_TRUE(renderer->baked());
    Node* soupNode = globalSoup(21);
    ASSERT_NE(nullptr, soupNode);
    EXPECT_EQ(soupNode, renderer->soupNode());
    EXPECT_EQ(21, soupNode->layer());
    TriangleSoupRenderer* soup = soupOn(soupNode);
    ASSERT_NE(nullptr, soup);
    EXPECT_TRUE(soup->noSave());
    // A fan of n vertices holds n - 2 triangles: the quad's four give two, written out as 2 * 3 =
    // 6 vertices.
    ASSERT_EQ(6u, soup->vertexCount()) << "the quad's fan as two triangles";
    // The quad spans x from -1 to 5 and y from 0 to 3. Moved by the node's position (10, 5) it
    // spans 9 to 15 and 5 to 8.
    EXPECT_EQ(V4f(9.0f, 5.0f, 15.0f, 8.0f), extent(*soup)) << "in the soup node's space";
    EXPECT_FLOAT_EQ(Layer::depth(21, 8.0f), soup->vertices()[2]);
    EXPECT_FALSE(node->active()) << "a node of only a path and a fill goes off whole";
    EXPECT_FALSE(renderer->active());

    // Switched on again, it still draws nothing: its triangles are the soup's.
    node->setActive(true);
    // Baking switched off both the node and the renderer, so both are put back before the frame.
    // Otherwise the empty queue would only show that they were off.
    renderer->setActive(true);
    frame();
    EXPECT_EQ(0u, queued(*camera));
}

TEST_F(FilledPathRendererTest, ANodeWithMoreThanThePathAndTheFillKeepsRunning) {
    RenderManager::instance().setRenderToSoup(true);
    Node* crowded = make("crowded");
    // One node carries a further component, the other has a child. Switching the whole node off
    // would take these along, so baking stops only the fill.
    load<OutlinePathRenderer>(crowded, OutlinePathRenderer::Def());
    FilledPathRenderer* third = fill(crowded, quad);
    Node* parent = make("parent");
    child("kid", parent);
    FilledPathRenderer* withChild = fill(parent, quad);
    for (FilledPathRenderer* renderer : {third, withChild}) {
        ASSERT_TRUE(renderer->baked());
        EXPECT_TRUE(renderer->getNode()->active());
        EXPECT_FALSE(renderer->active());
    }
    // Each quad adds six vertices, so 12 shows that the second bake appended to the first instead
    // of replacing it.
    EXPECT_EQ(12u, soupOn(globalSoup(21))->vertexCount()) << "both in the one soup of layer 21";
}

TEST_F(FilledPathRendererTest, ScreenLayersBlendedNodesAndRunningLevelsDoNotBake) {
    RenderManager::instance().setRenderToSoup(true);
    Node* ui = make("ui", nullptr, 49);
    FilledPathRenderer* onUi = fill(ui, quad);
    Node* faded = make("faded");
    FilledPathRenderer::Def translucent;
    // Half alpha needs blending, which keeps this fill out of the soup although its layer is the
    // one the other tests bake into.
    translucent.blendColor = color4f(1.0f, 1.0f, 1.0f, 0.5f);
    FilledPathRenderer* blended = fill(faded, quad, translucent);
    // The state changes only after the first two fills have started, so each of the three is kept
    // from baking by a reason of its own.
    SceneState::setLoadState(SceneState::Running);
    FilledPathRenderer* spawned = fill(make("spawned"), quad);
    for (FilledPathRenderer* renderer : {onUi, blended, spawned}) {
        SCOPED_TRACE(renderer->getNode()->name().c_str());
        EXPECT_FALSE(renderer->baked());
        EXPECT_TRUE(renderer->active());
        EXPECT_TRUE(renderer->getNode()->active());
    }
    // No soup node may exist at all, not even an empty one, so the check is on the node and not on
    // a vertex count.
    EXPECT_EQ(nullptr, globalSoup(21));
    EXPECT_EQ(nullptr, globalSoup(49));
    frame();
    EXPECT_EQ(3u, queued(*camera)) << "each draws itself";
}

TEST_F(FilledPathRendererTest, AFillOfAnInactiveNodeStaysOutOfTheSoup) {
    RenderManager::instance().setRenderToSoup(true);
    Node* hidden = make("hidden");
    // The node has to be off before the fill starts, because that is when baking is decided.
    hidden->setActive(false);
    FilledPathRenderer* renderer = fill(hidden, quad);
    EXPECT_FALSE(renderer->baked());
    EXPECT_EQ(nullptr, globalSoup(21));
    frame();
    EXPECT_EQ(0u, queued(*camera));
    hidden->setActive(true);
    // The same two calls on a baked fill draw nothing. This one kept its own pieces, so it is
    // queued once.
    renderer->setActive(true);
    frame();
    EXPECT_EQ(1u, queued(*camera)) << "switched on, it draws itself";
}

TEST_F(FilledPathRendererTest, RenderToSoupOffDrawsEveryFillItself) {
    Node* node = make("plain");
    // Render-to-soup is not touched in this test, which relies on the fixture leaving it off.
    FilledPathRenderer* renderer = fill(node, quad);
    EXPECT_FALSE(renderer->baked());
    EXPECT_EQ(nullptr, globalSoup(21));
    EXPECT_TRUE(node->active());
}

TEST_F(FilledPathRendererTest, FillsShareTheLayersSoupUnlessAMovingNodeAnchorsThem) {
    RenderManager::instance().setRenderToSoup(true);
    Node* ground = make("ground");
    // The ground is a plain static node, so it does not anchor a soup: both children bake into the
    // global one of layer 21.
    FilledPathRenderer* a = fill(child("a", ground), quad);
    FilledPathRenderer* b = fill(child("b", ground), ell);
    Node* lift = make("lift");
    // The node is marked dynamic before the plank's fill starts, since the anchor is chosen during
    // the bake.
    lift->setDynamic(true);
    // This offset must not appear in the soup, whose vertices are in the lift's space. Only the
    // plank's (1, 2) is added, so x runs from -1 + 1 = 0 to 5 + 1 = 6 and y from 2 to 5.
    lift->setPosition(V2f(100.0f, 0.0f));
    Node* plank = child("plank", lift);
    plank->setPosition(V2f(1.0f, 2.0f));
    FilledPathRenderer* c = fill(plank, quad);
    Node* shared = globalSoup(21);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, a->soupNode());
    EXPECT_EQ(shared, b->soupNode());
    EXPECT_EQ(lift, c->soupNode()) << "the soup moves with the dynamic node";
    TriangleSoupRenderer* liftSoup = soupOn(lift);
    ASSERT_NE(nullptr, liftSoup);
    EXPECT_NE(soupOn(shared), liftSoup);
    // The plank's points in the lift's space: moved by the plank's position.
    EXPECT_EQ(V4f(0.0f, 2.0f, 6.0f, 5.0f), extent(*liftSoup));

    // A fill on the dynamic node itself: the soup is on its own node, and
    // only the renderer goes off.
    Node* boat = make("boat");
    boat->setDynamic(true);
    FilledPathRenderer* own = fill(boat, quad);
    EXPECT_EQ(boat, own->soupNode());
    // The soup sits on the boat itself, so switching the node off would switch the baked triangles
    // off too.
    EXPECT_FALSE(own->active());
    EXPECT_TRUE(boat->active());
}

TEST_F(FilledPathRendererTest, StartingTwiceBakesOnce) {
    RenderManager::instance().setRenderToSoup(true);
    Node* node = make("twice");
    // The extra component keeps the node active after the bake, so an inactive node cannot be what
    // prevents a second one.
    load<OutlinePathRenderer>(node, OutlinePathRenderer::Def());
    FilledPathRenderer* renderer = fill(node, quad);
    // Runs the start stage by hand once more. A second bake would append the quad again and give
    // 12 vertices instead of 6.
    renderer->setInitStage(4);
    EXPECT_EQ(6u, soupOn(globalSoup(21))->vertexCount());
}

// A Show's node anchors the soup its group's static fills bake into; the
// soup announces itself once configured, and from then on the Show's hide
// and show switch the baked fills with the rest of the group.
TEST_F(FilledPathRendererTest, FillsBakedUnderAShowAreHiddenWithItsGroup) {
    RenderManager::instance().setRenderToSoup(true);
    Node* sign = make("sign");
    // The Show is on the node before the fill starts, so the fill finds it when it looks for an
    // anchor.
    Show* show = load<Show>(sign, Show::Def());
    ASSERT_NE(nullptr, show);
    FilledPathRenderer* board = fill(child("board", sign), quad);
    start(show);
    ASSERT_TRUE(board->baked());
    EXPECT_EQ(sign, board->soupNode()) << "the Show's node is the nearest moving anchor";
    TriangleSoupRenderer* soup = soupOn(sign);
    ASSERT_NE(nullptr, soup);

    // The soup has to be configured before hide(), because only then does it announce itself to
    // the Show.
    RenderManager::instance().configureSoups();
    ASSERT_NE(TriangleSoupRenderer::notUploaded, soup->faceId);
    show->hide();
    // The board's renderer went off when it baked, so the soup's own flag is what shows that
    // hide() reached the baked triangles.
    EXPECT_FALSE(soup->visible());
    frame();
    EXPECT_EQ(0u, queued(*camera));
    show->show();
    EXPECT_TRUE(soup->visible());
    frame();
    EXPECT_EQ(1u, queued(*camera)) << "the whole group as the soup's one draw";
}
