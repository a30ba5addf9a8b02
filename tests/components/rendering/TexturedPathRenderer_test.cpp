// Textured paths: convex pieces of the node's Path drawn as fans, the
// texture mapped in the node's space, lazy rebuilds and the path bound by
// handle.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "components/motion/NurbsPath.h"
#include "components/motion/Path.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/rendering/TexturedPathRenderer.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/Property.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

using UV = std::pair<f32, f32>;

class TexturedPathRendererTest : public RenderFixture {
protected:
    static V2fArray square(f32 half) {
        return {V2f(-half, -half), V2f(half, -half), V2f(half, half), V2f(-half, half)};
    }
    static V2fArray lShape() {
        return {V2f(0.0f, 0.0f), V2f(6.0f, 0.0f), V2f(6.0f, 2.0f), V2f(2.0f, 2.0f), V2f(2.0f, 6.0f), V2f(0.0f, 6.0f)};
    }
    template <class P = Path> static P* addPath(Node* node, const V2fArray& points) {
        typename P::Def def;
        def.points = points;
        return load<P>(node, def);
    }
    // A node with a path and a renderer of the Def, both set up.
    TexturedPathRenderer* ground(const char* name, const V2fArray& points, const TexturedPathRenderer::Def& def) {
        Node* node = make(name);
        addPath(node, points);
        return load<TexturedPathRenderer>(node, def);
    }
    static TexturedPathRenderer::Def scaled(V2f scale, V2f offset = V2f(0.0f, 0.0f), bool relative = false) {
        TexturedPathRenderer::Def def;
        def.texture = Symbol("rtStrip4");
        def.scale = scale;
        def.offset = offset;
        def.relativeScale = relative;
        return def;
    }
    void frame() {
        Node::processPendingChanges();
        camera->renderer->clear();
        RenderManager::instance().resetBatches();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    }
    // Texture coordinates by point, over every fan.
    static std::map<std::pair<f32, f32>, UV> mapping(const TexturedPathRenderer& r) {
        std::map<std::pair<f32, f32>, UV> out;
        for (const std::vector<f32>& fan : r.fans())
            for (std::size_t i = 0; i + 5 <= fan.size(); i += 5)
                out[{fan[i], fan[i + 1]}] = {fan[i + 3], fan[i + 4]};
        return out;
    }
};

} // namespace

// The texture's centre sits on the node's origin, one repeat covers
// `scale` units (or `scale` times the path's size) and v runs against y.
TEST_F(TexturedPathRendererTest, TextureIsMappedInTheNodesSpace) {
    struct Case {
        const char* what;
        TexturedPathRenderer::Def def;
        UV at22, atMinus22;
    } cases[] = {
        {"scale 2", scaled(V2f(2.0f, 2.0f)), {1.5f, -0.5f}, {-0.5f, 1.5f}},
        {"scale 4", scaled(V2f(4.0f, 4.0f)), {1.0f, 0.0f}, {0.0f, 1.0f}},
        {"relative 1 on size 4", scaled(V2f(1.0f, 1.0f), V2f(0.0f, 0.0f), true), {1.0f, 0.0f}, {0.0f, 1.0f}},
        {"offset (1, 0)", scaled(V2f(2.0f, 2.0f), V2f(1.0f, 0.0f)), {2.5f, -0.5f}, {0.5f, 1.5f}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TexturedPathRenderer* r = ground(("square" + std::to_string(n++)).c_str(), square(2.0f), c.def);
        frame();
        auto uv = mapping(*r);
        ASSERT_EQ(4u, uv.size());
        EXPECT_FLOAT_EQ(c.at22.first, (uv[{2.0f, 2.0f}].first));
        EXPECT_FLOAT_EQ(c.at22.second, (uv[{2.0f, 2.0f}].second));
        EXPECT_FLOAT_EQ(c.atMinus22.first, (uv[{-2.0f, -2.0f}].first));
        EXPECT_FLOAT_EQ(c.atMinus22.second, (uv[{-2.0f, -2.0f}].second));
        EXPECT_FLOAT_EQ(Layer::depthOf(r), r->fans()[0][2]);
    }
}

// A repeat size of 0 has nothing to count: the axis takes the texture's
// centre line, and nothing infinite or undefined reaches the batch.
TEST_F(TexturedPathRendererTest, ZeroRepeatSizeGivesFiniteCoordinates) {
    for (const V2f scale : {V2f(0.0f, 2.0f), V2f(2.0f, 0.0f), V2f(0.0f, 0.0f)}) {
        SCOPED_TRACE(scale.x);
        TexturedPathRenderer* r = ground("flat", square(2.0f), scaled(scale, V2f(0.25f, 0.0f)));
        frame();
        const VertexBatch* batch = RenderManager::instance().findBatch(r->drawEntry.sortKey);
        ASSERT_EQ(20u, batch->vertices.size());
        for (std::size_t i = 0; i < batch->vertices.size(); ++i)
            EXPECT_TRUE(std::isfinite(batch->vertices.data()[i])) << i;
        for (const auto& [point, uv] : mapping(*r)) {
            if (scale.x == 0.0f) {
                EXPECT_EQ(0.75f, uv.first);
            }
            if (scale.y == 0.0f) {
                EXPECT_EQ(0.5f, uv.second);
            }
        }
        r->getNode()->removeComponent(r, true);
        Node::destroyAll();
    }
}

// Each convex piece is one fan draw of the same draw record.
TEST_F(TexturedPathRendererTest, ConcaveOutlineGivesOneFanDrawPerPiece) {
    TexturedPathRenderer* r = ground("ell", lShape(), scaled(V2f(1.0f, 1.0f)));
    ASSERT_GE(r->pieces().size(), 2u);
    frame();
    std::size_t draws = 0;
    for (const auto& [key, bucket] : camera->renderer->buckets())
        for (std::size_t i = 0; i < bucket.fill; ++i) {
            EXPECT_EQ(r->drawEntry.sortKey, bucket.draws[i].sortKey);
            EXPECT_EQ(6u, Renderer2D::keyField(bucket.draws[i].sortKey, Renderer2D::PrimitiveField));
            ++draws;
        }
    EXPECT_EQ(r->pieces().size(), draws);
    std::size_t floats = 0;
    for (const ConvexDecomposition::Polygon& piece : r->pieces())
        floats += 5u * static_cast<std::size_t>(piece.count);
    EXPECT_EQ(floats, RenderManager::instance().findBatch(r->drawEntry.sortKey)->vertices.size());
}

// "pathChanged" decomposes at once; the fans follow at the next update in
// which a camera sees the node, not before.
TEST_F(TexturedPathRendererTest, MovedPointRebuildsOnlyOnceSeen) {
    TexturedPathRenderer* r = ground("pond", square(2.0f), scaled(V2f(2.0f, 2.0f)));
    Path* path = r->path();
    ASSERT_NE(nullptr, path);
    frame();
    EXPECT_FALSE(r->dirty());

    r->getNode()->setPosition(V2f(500.0f, 0.0f));
    path->points[2] = V2f(3.0f, 3.0f);
    path->updateBounds();
    EventManager::instance().send(r->getNode(), "pathChanged", nullptr);
    EXPECT_TRUE(r->dirty());
    frame();
    EXPECT_EQ(0u, queued(*camera));
    EXPECT_TRUE(r->dirty()) << "not rebuilt while no camera sees it";
    EXPECT_EQ(0u, mapping(*r).count({3.0f, 3.0f}));

    r->getNode()->setPosition(V2f(0.0f, 0.0f));
    frame();
    EXPECT_FALSE(r->dirty());
    EXPECT_EQ(1u, mapping(*r).count({3.0f, 3.0f}));
    EXPECT_GE(queued(*camera), 1u);

    // A depth change decomposes again too.
    r->setLayerZ(2.0f);
    EXPECT_TRUE(r->dirty());
}

// A path that loses its last piece hides the renderer for good: pieces
// coming back do not show it again, setting visible does.
TEST_F(TexturedPathRendererTest, PathWithoutPiecesHidesTheRendererUntilShown) {
    TexturedPathRenderer* r = ground("shrinking", square(2.0f), scaled(V2f(1.0f, 1.0f)));
    Path* path = r->path();
    path->points.resize(2);
    EventManager::instance().send(r->getNode(), "pathChanged", nullptr);
    EXPECT_TRUE(r->pieces().empty());
    EXPECT_FALSE(r->visible());
    frame();
    EXPECT_EQ(0u, queued(*camera));

    path->points = square(2.0f);
    EventManager::instance().send(r->getNode(), "pathChanged", nullptr);
    EXPECT_EQ(1u, r->pieces().size());
    frame();
    EXPECT_EQ(0u, queued(*camera));
    r->setVisible(true);
    frame();
    EXPECT_EQ(1u, queued(*camera));
}

// Only a component of exactly the type Path is filled; without one, or
// with one that went away, nothing is drawn.
TEST_F(TexturedPathRendererTest, NodesWithoutAFillablePathDrawNothing) {
    Node* bare = make("bare");
    TexturedPathRenderer* none = load<TexturedPathRenderer>(bare, scaled(V2f(1.0f, 1.0f)));
    EXPECT_EQ(nullptr, none->path());

    Node* curve = make("curve");
    addPath<NurbsPath>(curve, square(2.0f));
    TexturedPathRenderer* nurbs = load<TexturedPathRenderer>(curve, scaled(V2f(1.0f, 1.0f)));
    EXPECT_EQ(nullptr, nurbs->path());

    TexturedPathRenderer* twoPoints = ground("line", {V2f(0.0f, 0.0f), V2f(1.0f, 1.0f)}, scaled(V2f(1.0f, 1.0f)));
    EXPECT_TRUE(twoPoints->pieces().empty());
    EXPECT_FALSE(twoPoints->visible());

    TexturedPathRenderer* orphan = ground("orphan", square(2.0f), scaled(V2f(1.0f, 1.0f)));
    frame();
    ASSERT_EQ(1u, queued(*camera));
    Node* node = orphan->getNode();
    node->removeComponent(orphan->path(), true);
    EXPECT_EQ(nullptr, orphan->path());
    frame();
    EXPECT_EQ(0u, queued(*camera));
}

// A material set after set-up whose vertices are not x, y, z, u, v (or the
// default one an unknown name falls back to): nothing is handed over, and
// one line says so.
TEST_F(TexturedPathRendererTest, OtherVertexFormatIsNotSubmitted) {
    struct Case {
        const char* material;
        const char* line;
    } cases[] = {{"rtColoured", "material 'rtColoured' takes 9 floats per vertex, the renderer builds 5"},
                 {"rtNoSuch", "material 'defaultMaterial' takes 3 floats per vertex, the renderer builds 5"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        TexturedPathRenderer* r = ground(("late" + std::to_string(n++)).c_str(), lShape(), scaled(V2f(1.0f, 1.0f)));
        r->setMaterial(Symbol(c.material));
        ::testing::internal::CaptureStdout();
        frame();
        frame();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, queued(*camera));
        for (const auto& [key, batch] : RenderManager::instance().batches())
            EXPECT_TRUE(batch->vertices.empty());
        EXPECT_NE(std::string::npos, log.find(c.line)) << log;
        EXPECT_EQ(log.find("nothing is drawn"), log.rfind("nothing is drawn")) << log;
        r->getNode()->removeComponent(r, true);
    }
}

TEST_F(TexturedPathRendererTest, PropertiesAndDefinition) {
    TexturedPathRenderer* r = ground("props", square(2.0f), scaled(V2f(1.0f, 1.0f)));
    frame();
    EXPECT_FALSE(r->dirty());
    r->findProperty("offset")->fromText(r, "0.5 0.25");
    EXPECT_TRUE(r->dirty());
    r->findProperty("scale")->fromText(r, "3 5");
    r->findProperty("relativeScale")->fromText(r, "true");
    std::unique_ptr<Component::Def> written(r->createDef());
    const auto& d = *static_cast<TexturedPathRenderer::Def*>(written.get());
    EXPECT_EQ(V2f(3.0f, 5.0f), d.scale);
    EXPECT_EQ(V2f(0.5f, 0.25f), d.offset);
    EXPECT_TRUE(d.relativeScale);
    EXPECT_EQ(Symbol("textured"), d.material);
    // Released, the renderer listens to its node no more.
    Node* node = r->getNode();
    node->removeComponent(r, true);
    EXPECT_EQ(0u, EventManager::instance().getNodeEvent(node, "pathChanged")->listenerCount());
}
