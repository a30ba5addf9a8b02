// The progress circle: its notches' triangles as they reach the render
// manager's batch, the frame each notch takes, when nothing is drawn, the
// material it keeps, and the countdown display driving it.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "components/logic/CountdownProgress.h"
#include "components/logic/Timer.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/ui/ProgressCircle.h"
#include "componentsystem/UpdatePhase.h"
#include "resources/Texture.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

struct CircleVertex {
    f32 x, y, z, u, v;
};

class ProgressCircleTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        texture("pcTwoFrames", 32, 16, 2);
    }

    ProgressCircle* circle(u32 notches, u32 active, const char* textureName = "pcTwoFrames",
                           V2f at = V2f(0.0f, 0.0f)) {
        Node* node = make("circle");
        node->setPosition(at);
        ProgressCircle::Def def;
        def.texture = Symbol(textureName);
        def.size = V2f(1.0f, 1.0f);
        def.notches = notches;
        def.activeNotches = active;
        return load<ProgressCircle>(node, def);
    }
    // One frame's drawing of every circle: the node pass, then phase 2048.
    static void drawFrame() {
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    }
    // The vertices the circle's batch holds after this frame.
    static std::vector<CircleVertex> drawn(const ProgressCircle& c) {
        std::vector<CircleVertex> out;
        const VertexBatch* batch = RenderManager::instance().findBatch(c.drawEntry.sortKey);
        if (!batch) return out;
        const f32* p = batch->vertices.data();
        for (std::size_t i = 0; i + 5 <= batch->vertices.size(); i += 5)
            out.push_back({p[i], p[i + 1], p[i + 2], p[i + 3], p[i + 4]});
        return out;
    }
    // What the last frame queued is gone, as at the start of a frame.
    void clearFrame() {
        camera->renderer->clear();
        RenderManager::instance().resetBatches();
    }
    void nextCase() {
        Node::destroyAll();
        clearFrame();
    }
    // The frame a notch's texture coordinates come from on the two-frame
    // texture (frame f spans u from f/2 to (f+1)/2), -1 when they fit
    // neither.
    static int frameOf(const CircleVertex* notch) {
        for (int f = 0; f < 2; ++f) {
            const f32 left = 0.5f * static_cast<f32>(f);
            const f32 right = left + 0.5f;
            // The corners c3, c2, c1, c1, c2, c0 of a grid frame.
            const f32 u[6] = {right, right, left, left, right, left};
            const f32 v[6] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
            bool all = true;
            for (int k = 0; k < 6; ++k)
                all = all && std::fabs(notch[k].u - u[k]) < 1e-6f && std::fabs(notch[k].v - v[k]) < 1e-6f;
            if (all) return f;
        }
        return -1;
    }
};

// Four notches of radius 1, one active: each stands on its chord and is
// drawn as two triangles P0, P0 + N, P1 and P1, P0 + N, P1 + N.
TEST_F(ProgressCircleTest, FourNotchesStandOnTheirChordsClockwiseFromTheTop) {
    ProgressCircle* c = circle(4, 1);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(static_cast<u32>(GL_TRIANGLES), Renderer2D::keyField(c->drawEntry.sortKey, Renderer2D::PrimitiveField));
    drawFrame();
    ASSERT_EQ(1u, queued(*camera));
    const std::vector<CircleVertex> vertices = drawn(*c);
    ASSERT_EQ(24u, vertices.size());
    const f32 h = std::sqrt(2.0f) / 2.0f;
    const f32 s = std::sqrt(2.0f);
    struct Notch {
        V2f p0, p1, n;
        int frame;
    } notches[] = {{V2f(-h, h), V2f(h, h), V2f(0.0f, s), 0},
                   {V2f(h, h), V2f(h, -h), V2f(s, 0.0f), 1},
                   {V2f(h, -h), V2f(-h, -h), V2f(0.0f, -s), 1},
                   {V2f(-h, -h), V2f(-h, h), V2f(-s, 0.0f), 1}};
    const f32 z = Layer::depth(21, 8.0f);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("notch " + std::to_string(i));
        const Notch& n = notches[i];
        const V2f out0(n.p0.x + n.n.x, n.p0.y + n.n.y);
        const V2f out1(n.p1.x + n.n.x, n.p1.y + n.n.y);
        const V2f expected[6] = {n.p0, out0, n.p1, n.p1, out0, out1};
        const CircleVertex* notch = &vertices[i * 6];
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(expected[k].x, notch[k].x, 1e-5f);
            EXPECT_NEAR(expected[k].y, notch[k].y, 1e-5f);
            EXPECT_FLOAT_EQ(z, notch[k].z);
        }
        EXPECT_EQ(n.frame, frameOf(notch));
    }
    // Drawn in the node's space: the node's transform goes with the draw.
    const QueuedDraw* draw = onlyDraw(*camera);
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(c->drawEntry.transform, draw->transform);
}

TEST_F(ProgressCircleTest, TwoNotchesAreSquaresAboveAndBelowAndOneHasNoArea) {
    ProgressCircle* two = circle(2, 0);
    two->setSize(V2f(2.0f, 2.0f));
    drawFrame();
    std::vector<CircleVertex> v = drawn(*two);
    ASSERT_EQ(12u, v.size());
    // Notch 0 on the chord (-2, 0) to (2, 0), up to y = 4; notch 1 below.
    const V2f upper[6] = {{-2, 0}, {-2, 4}, {2, 0}, {2, 0}, {-2, 4}, {2, 4}};
    const V2f lower[6] = {{2, 0}, {2, -4}, {-2, 0}, {-2, 0}, {2, -4}, {-2, -4}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(upper[k].x, v[static_cast<std::size_t>(k)].x, 1e-5f);
        EXPECT_NEAR(upper[k].y, v[static_cast<std::size_t>(k)].y, 1e-5f);
        EXPECT_NEAR(lower[k].x, v[static_cast<std::size_t>(k) + 6].x, 1e-5f);
        EXPECT_NEAR(lower[k].y, v[static_cast<std::size_t>(k) + 6].y, 1e-5f);
    }
    nextCase();
    ProgressCircle* one = circle(1, 0);
    drawFrame();
    v = drawn(*one);
    ASSERT_EQ(6u, v.size());
    for (const CircleVertex& corner : v) {
        EXPECT_NEAR(0.0f, corner.x, 1e-5f);
        EXPECT_NEAR(-1.0f, corner.y, 1e-5f);
    }
}

TEST_F(ProgressCircleTest, TheActiveCountPicksFrameZeroForTheFirstNotches) {
    struct Row {
        u32 notches, active;
        std::vector<int> frames;
    } rows[] = {{4, 0, {1, 1, 1, 1}}, {4, 3, {0, 0, 0, 1}}, {4, 4, {0, 0, 0, 0}}, {3, 9, {0, 0, 0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.notches) + " notches, " + std::to_string(row.active) + " active");
        ProgressCircle* c = circle(row.notches, row.active);
        drawFrame();
        const std::vector<CircleVertex> v = drawn(*c);
        ASSERT_EQ(row.notches * 6u, v.size());
        std::vector<int> frames;
        for (std::size_t i = 0; i < row.notches; ++i) frames.push_back(frameOf(&v[i * 6]));
        EXPECT_EQ(row.frames, frames);
        nextCase();
    }
    // A change of the count shows at the next frame.
    ProgressCircle* c = circle(2, 0);
    drawFrame();
    c->activeNotches = 1;
    clearFrame();
    drawFrame();
    const std::vector<CircleVertex> v = drawn(*c);
    ASSERT_EQ(12u, v.size());
    EXPECT_EQ(0, frameOf(&v[0]));
    EXPECT_EQ(1, frameOf(&v[6]));
}

TEST_F(ProgressCircleTest, NothingIsReservedWithoutTextureNotchesOrACameraSeeingIt) {
    struct Row {
        const char* what;
        u32 notches;
        V2f at;
        bool textured;
        bool visible;
    } rows[] = {{"no texture", 4, V2f(0, 0), false, true},
                {"no notches", 0, V2f(0, 0), true, true},
                {"outside every view", 4, V2f(500.0f, 0.0f), true, true},
                {"invisible", 4, V2f(0, 0), true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProgressCircle* c = circle(row.notches, 1, "pcTwoFrames", row.at);
        if (!row.textured) c->applyTexture(nullptr);
        c->setVisible(row.visible);
        drawFrame();
        EXPECT_EQ(0u, queued(*camera));
        EXPECT_TRUE(drawn(*c).empty());
        nextCase();
    }
    // An inactive circle is not updated at all.
    ProgressCircle* c = circle(4, 1);
    c->applyActive(false);
    drawFrame();
    EXPECT_EQ(0u, queued(*camera));
}

TEST_F(ProgressCircleTest, OnlyAMaterialOfPositionsAndTextureCoordinatesIsKept) {
    material("pcCustom", "rtTexShader");
    struct Row {
        const char* given;
        const char* kept;
    } rows[] = {{"pcCustom", "pcCustom"}, {"defaultMaterial", "textured"}, {"rtColoured", "textured"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        Node* node = make("mat");
        ProgressCircle::Def def;
        def.material = Symbol(row.given);
        ProgressCircle* c = load<ProgressCircle>(node, def);
        EXPECT_EQ(Symbol(row.kept), c->material());
        EXPECT_EQ(5u, Renderer2D::vertexStride(c->drawEntry.sortKey));
        nextCase();
    }
    // One set later with colours as well is not written into: the room
    // would be sized for nine floats a vertex.
    ProgressCircle* late = circle(4, 1);
    late->setMaterial(Symbol("rtColoured"));
    ::testing::internal::CaptureStdout();
    drawFrame();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queued(*camera));
}

// A texture of one frame has no frame 1: the inactive notches fall back to
// frame 0, as a sprite does, instead of reading past the frame table; a
// texture without frames is drawn whole.
TEST_F(ProgressCircleTest, FramesPastTheTextureFallBackToFrameZeroOrTheWholeTexture) {
    texture("pcOneFrame", 16, 16, 1);
    ProgressCircle* c = circle(3, 1, "pcOneFrame");
    drawFrame();
    std::vector<CircleVertex> v = drawn(*c);
    ASSERT_EQ(18u, v.size());
    const TextureImage::FrameRect& only = TextureManager::instance().find(FixedSymbol("pcOneFrame"))->frameRect(0);
    const int corners[6] = {3, 2, 1, 1, 2, 0};
    for (std::size_t i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(only.u(corners[i % 6]), v[i].u);
        EXPECT_EQ(only.v(corners[i % 6]), v[i].v);
    }
    nextCase();
    texture("pcNoFrames", 8, 8, 0);
    c = circle(2, 1, "pcNoFrames");
    drawFrame();
    v = drawn(*c);
    ASSERT_EQ(12u, v.size());
    const TextureImage::FrameRect whole = TextureImage::makeFrameRect(0.0f, 0.0f, 1.0f, 1.0f);
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(whole.u(corners[i % 6]), v[i].u);
        EXPECT_EQ(whole.v(corners[i % 6]), v[i].v);
    }
}

TEST_F(ProgressCircleTest, TheDefinitionCarriesTheSpriteFieldsThenTheCounts) {
    Node* node = make("defs");
    ProgressCircle::Def def;
    def.texture = Symbol("pcTwoFrames");
    def.size = V2f(3.0f, 1.0f);
    def.layerZ = 4.0f;
    def.notches = 7;
    def.activeNotches = 2;
    ProgressCircle* c = load<ProgressCircle>(node, def);
    Component::Def* written = c->createDef();
    const auto* back = static_cast<const ProgressCircle::Def*>(written);
    EXPECT_EQ(Symbol("pcTwoFrames"), back->texture);
    EXPECT_EQ(V2f(3.0f, 1.0f), back->size);
    EXPECT_EQ(4.0f, back->layerZ);
    EXPECT_EQ(7u, back->notches);
    EXPECT_EQ(2u, back->activeNotches);
    delete written;
    const auto* defaults = static_cast<const ProgressCircle::Def*>(c->defaultDef());
    EXPECT_EQ(10u, defaults->notches);
    EXPECT_EQ(0u, defaults->activeNotches);
    EXPECT_EQ(Symbol("defaultTexture"), defaults->texture);
    EXPECT_EQ(SpriteRendererBase::s_componentType.id, ProgressCircle::s_componentType.parentId);
}

// The countdown display writes the counts through the circle's properties;
// the circle then draws them.
TEST_F(ProgressCircleTest, TheCountdownDisplayDrivesTheDrawnCircle) {
    ProgressCircle* c = circle(3, 3);
    Node* node = c->getNode();
    Timer::Def timerDef;
    timerDef.duration = 60.0f;
    load<Timer>(node, timerDef);
    auto* display = load<CountdownProgress>(node, CountdownProgress::Def());
    display->update(UpdatePhase::FrameRender);
    EXPECT_EQ(12u, c->notches);
    EXPECT_EQ(0u, c->activeNotches);
    drawFrame();
    const std::vector<CircleVertex> v = drawn(*c);
    ASSERT_EQ(72u, v.size());
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(1, frameOf(&v[i * 6])) << i;
}

} // namespace
