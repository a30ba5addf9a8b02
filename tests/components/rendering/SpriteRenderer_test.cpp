// Sprites: their set-up, frames, texture coordinates, depth and submission.
#include <array>
#include <gtest/gtest.h>
#include <vector>
#include "components/rendering/RenderTestSupport.h"
#include "core/properties/Property.h"
#include "componentsystem/UpdatePhase.h"
#include "resources/Material.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

using SpriteRendererTest = RenderFixture;

// One vertex of a sprite's quad, its fields in the order the five floats of a vertex are stored.
struct QuadCorner {
    f32 x, y, z, u, v;
};
// Corner j (0 to 3) starts at float 5 * j, so corner 3 begins at float 15. The corners run bottom
// left, top left, bottom right, top right. The result is a copy, so a corner read earlier can be
// compared with one read after a change.
QuadCorner spriteCorner(const SpriteRenderer& sprite, int j) {
    const std::array<f32, 20> quad = sprite.vertices();
    const f32* p = quad.data() + 5 * j;
    return {p[0], p[1], p[2], p[3], p[4]};
}
// u of the left and right edge of frame `frame` of a row of `frames`.
f32 leftU(u32 frame, u32 frames) { return static_cast<f32>(frame) / static_cast<f32>(frames); }
// With leftU this gives the span of one frame: frame 2 of 4 runs from 0.5 to 0.75. The frame count
// must not be zero.
f32 rightU(u32 frame, u32 frames) { return static_cast<f32>(frame + 1) / static_cast<f32>(frames); }

} // namespace

TEST_F(SpriteRendererTest, DefaultDefinitionEndsItsSetUpWithTheBuiltInDefaults) {
    Node* node = make("plain");
    SpriteRenderer* sprite = load<SpriteRenderer>(node, SpriteRenderer::Def());
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(V2f(1.0f, 1.0f), sprite->size());
    EXPECT_EQ(Symbol("defaultTexture"), sprite->texture());
    EXPECT_EQ(0u, sprite->frame());
    EXPECT_EQ(Symbol("textured"), sprite->material()) << "the default material draws no texture";
    EXPECT_TRUE(sprite->transparent());
    EXPECT_EQ(static_cast<u32>(GL_TRIANGLES),
              Renderer2D::keyField(sprite->drawEntry.sortKey, Renderer2D::PrimitiveField));
    // Three floats of position and two of texture coordinates. The stride is read back from the
    // sort key, so the key has to match the format the sprite builds.
    EXPECT_EQ(5u, Renderer2D::vertexStride(sprite->drawEntry.sortKey));
    const u32 glName = TextureManager::instance().find(FixedSymbol("defaultTexture"))->glName();
    // The key holds the slot derived from the texture's GL name, so the expected value goes
    // through textureSlot as well.
    EXPECT_EQ(Renderer2D::textureSlot(glName), Renderer2D::keyField(sprite->drawEntry.sortKey, Renderer2D::TextureField));
    // The quad: centred, strip order, the layer's depth, the whole frame.
    const f32 z = Layer::depth(21, 8.0f);
    // v runs against y: the bottom corners have v 1 and the top corners v 0.
    const QuadCorner expected[4] = {{-0.5f, -0.5f, z, 0.0f, 1.0f},
                                {-0.5f, 0.5f, z, 0.0f, 0.0f},
                                {0.5f, -0.5f, z, 1.0f, 1.0f},
                                {0.5f, 0.5f, z, 1.0f, 0.0f}};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const QuadCorner c = spriteCorner(*sprite, j);
        EXPECT_FLOAT_EQ(expected[j].x, c.x);
        EXPECT_FLOAT_EQ(expected[j].y, c.y);
        EXPECT_FLOAT_EQ(expected[j].z, c.z);
        EXPECT_FLOAT_EQ(expected[j].u, c.u);
        EXPECT_FLOAT_EQ(expected[j].v, c.v);
    }
}

// The second and third cases bracket the limit: a width of 0.0001 is replaced, 0.001 is kept. The
// size is judged as a whole, since the third case keeps its zero height instead of getting 1 for
// it.
TEST_F(SpriteRendererTest, NearlyZeroSizesBecomeUnitSize) {
    struct Case {
        V2f given, kept;
    } cases[] = {
        {V2f(0.0f, 0.0f), V2f(1.0f, 1.0f)},
        {V2f(0.0001f, 0.0f), V2f(1.0f, 1.0f)},
        {V2f(0.001f, 0.0f), V2f(0.001f, 0.0f)},
        {V2f(3.0f, 2.0f), V2f(3.0f, 2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.x);
        SpriteRenderer::Def def;
        def.size = c.given;
        SpriteRenderer* sprite = load<SpriteRenderer>(make("sized"), def);
        EXPECT_EQ(c.kept, sprite->size());
        // Corner 3 is top right and corner 0 bottom left, so together they show half the width and
        // half the height: 1.5 and -1 for a size of 3 by 2.
        EXPECT_FLOAT_EQ(c.kept.x / 2.0f, spriteCorner(*sprite, 3).x) << "the quad follows the size";
        EXPECT_FLOAT_EQ(-c.kept.y / 2.0f, spriteCorner(*sprite, 0).y);
    }
}

TEST_F(SpriteRendererTest, FramesFallBackToZeroAndKeepAcrossTextures) {
    SpriteRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    def.frame = 2;
    SpriteRenderer* sprite = load<SpriteRenderer>(make("strip"), def);
    EXPECT_EQ(2u, sprite->frame());
    EXPECT_FLOAT_EQ(leftU(2, 4), spriteCorner(*sprite, 0).u);
    EXPECT_FLOAT_EQ(rightU(2, 4), spriteCorner(*sprite, 3).u);

    // Frame 7 is neither clamped to the last frame nor wrapped, both of which would give 3 here;
    // it falls back to 0.
    sprite->setFrame(7);
    EXPECT_EQ(0u, sprite->frame()) << "past the 4 frames";
    EXPECT_FLOAT_EQ(leftU(0, 4), spriteCorner(*sprite, 1).u);
    EXPECT_FLOAT_EQ(rightU(0, 4), spriteCorner(*sprite, 2).u);

    // Frame 3 is valid in both strips, so the number survives the change while its left edge moves
    // from 3/4 to 3/8.
    sprite->setFrame(3);
    sprite->setTexture(Symbol("rtStrip8"));
    EXPECT_EQ(3u, sprite->frame()) << "the new texture has frame 3";
    EXPECT_FLOAT_EQ(leftU(3, 8), spriteCorner(*sprite, 0).u);
    // Frame 6 has to be set while the strip of 8 is in use. Going back to 4 frames then resets it
    // to 0; wrapping would have left 2.
    sprite->setFrame(6);
    sprite->setTexture(Symbol("rtStrip4"));
    EXPECT_EQ(0u, sprite->frame()) << "the new texture lacks frame 6";
    EXPECT_FLOAT_EQ(rightU(0, 4), spriteCorner(*sprite, 3).u);

    // An unknown name gives the default texture.
    sprite->setTexture(Symbol("rtNoSuchTexture"));
    EXPECT_EQ(Symbol("defaultTexture"), sprite->texture());
}

// A texture with no frames at all (a grid of no cells) is drawn whole
// rather than sending frame 0 round for ever.
TEST_F(SpriteRendererTest, TextureWithoutFramesIsDrawnWhole) {
    texture("rtNoFrames", 8, 8, 0);
    // The rest of the test means something only if the texture really has no frames, hence the
    // hard stop here.
    ASSERT_EQ(0u, TextureManager::instance().find(FixedSymbol("rtNoFrames"))->frameCount());
    SpriteRenderer::Def def;
    def.texture = Symbol("rtNoFrames");
    def.frame = 1;
    SpriteRenderer* sprite = load<SpriteRenderer>(make("blank"), def);
    EXPECT_EQ(0u, sprite->frame());
    // frame() reports 0 here just as it does for a real first frame; frameEntry() is what tells
    // the two apart.
    EXPECT_EQ(SpriteRendererBase::wholeTexture, sprite->frameEntry());
    EXPECT_FLOAT_EQ(0.0f, spriteCorner(*sprite, 1).u);
    EXPECT_FLOAT_EQ(1.0f, spriteCorner(*sprite, 0).v);
    EXPECT_FLOAT_EQ(1.0f, spriteCorner(*sprite, 3).u);
    EXPECT_FLOAT_EQ(0.0f, spriteCorner(*sprite, 3).v);
}

TEST_F(SpriteRendererTest, TextureScaleMultipliesOnlyTheTextureCoordinates) {
    SpriteRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    def.frame = 1;
    def.size = V2f(4.0f, 2.0f);
    SpriteRenderer* sprite = load<SpriteRenderer>(make("tiled"), def);
    std::vector<QuadCorner> before;
    for (int j = 0; j < 4; ++j)
        before.push_back(spriteCorner(*sprite, j));
    // Frame 1 of 4 spans u 0.25 to 0.5, which becomes 0.5 to 1. The scale multiplies the
    // coordinate itself, measured from the texture's origin and not from the frame's left edge.
    sprite->setTextureScale(V2f(2.0f, 1.0f));
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const QuadCorner c = spriteCorner(*sprite, j);
        EXPECT_FLOAT_EQ(2.0f * before[static_cast<std::size_t>(j)].u, c.u);
        EXPECT_FLOAT_EQ(before[static_cast<std::size_t>(j)].v, c.v);
        // Positions are compared exactly, because the scale must leave them untouched and not
        // merely close.
        EXPECT_EQ(before[static_cast<std::size_t>(j)].x, c.x);
        EXPECT_EQ(before[static_cast<std::size_t>(j)].y, c.y);
        EXPECT_EQ(before[static_cast<std::size_t>(j)].z, c.z);
    }
    // Reading the Def gives the same.
    SpriteRenderer::Def scaled = def;
    scaled.textureScale = V2f(2.0f, 1.0f);
    SpriteRenderer* other = load<SpriteRenderer>(make("tiled2"), scaled);
    EXPECT_FLOAT_EQ(spriteCorner(*sprite, 2).u, spriteCorner(*other, 2).u);
}

TEST_F(SpriteRendererTest, DepthChangesRewriteTheQuadsDepth) {
    Node* parent = make("parent");
    Node* node = make("leaf", parent);
    SpriteRenderer* sprite = load<SpriteRenderer>(node, SpriteRenderer::Def());
    // Depth depends on both the layer and the z within it. This changes the sprite's own part; the
    // parent's setLayer below changes the part the leaf inherits, and the z of 3 must survive
    // that.
    sprite->setLayerZ(3.0f);
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(Layer::depth(21, 3.0f), spriteCorner(*sprite, j).z) << j;
    parent->setLayer(30);
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(Layer::depth(30, 3.0f), spriteCorner(*sprite, j).z) << "the inherited layer, " << j;
    // After release the sprite no longer listens.
    const f32 z = spriteCorner(*sprite, 0).z;
    node->removeComponent(sprite, true);
    parent->setLayer(10);
    // The event belongs to the node, which outlives the sprite, so a connection left behind would
    // still be called on the next depth change.
    EXPECT_EQ(0u, EventManager::instance().getNodeEvent(node, "depthChanged")->listenerCount());
    EXPECT_EQ(z, spriteCorner(*sprite, 0).z);
}

// Phase 2048 submits the quad to the cameras that see it, once per frame.
TEST_F(SpriteRendererTest, SubmissionFollowsTheCameraMask) {
    Node* inside = make("inside");
    inside->setPosition(V2f(5.0f, 5.0f));
    SpriteRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    def.frame = 2;
    SpriteRenderer* seen = load<SpriteRenderer>(inside, def);
    Node* outside = make("outside");
    outside->setPosition(V2f(500.0f, 0.0f));
    SpriteRenderer* hidden = load<SpriteRenderer>(outside, def);
    Node::processPendingChanges();

    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    // Both sprites are updated, but the one at x = 500 is outside the camera's view, so a single
    // draw is queued.
    ASSERT_EQ(1u, queued(*camera));
    const QueuedDraw* draw = onlyDraw(*camera);
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(nullptr, draw->owner) << "a sprite has no draw hooks";
    EXPECT_EQ(seen->drawEntry.sortKey, draw->sortKey);
    // The quad's two triangles (corners 0 1 2, 2 1 3) already moved by the
    // node, drawn with the identity.
    EXPECT_EQ(MathUtils::m23Identity(), draw->transform);
    // The entry keeps the node's transform while the queued draw carries the identity. Passing on
    // the node's transform as well would move the vertices twice.
    EXPECT_EQ(V2f(5.0f, 5.0f), MathUtils::m23Translation(seen->drawEntry.transform));
    const VertexBatch* batch = RenderManager::instance().findBatch(seen->drawEntry.sortKey);
    // Six vertices of five floats each: the four corners are written out as two separate
    // triangles.
    ASSERT_EQ(30u, batch->vertices.size());
    // The second triangle starts 2 1 and not 1 2, so that both triangles wind the same way.
    const u32 corners[6] = {0, 1, 2, 2, 1, 3};
    const std::array<f32, 20> quad = seen->vertices();
    for (u32 v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        const f32* expected = quad.data() + 5 * corners[v];
        const f32* written = batch->vertices.data() + 5 * v;
        // The node is only translated, so x and y each gain 5, while depth and texture coordinates
        // are copied unchanged.
        EXPECT_EQ(expected[0] + 5.0f, written[0]);
        EXPECT_EQ(expected[1] + 5.0f, written[1]);
        for (u32 k = 2; k < 5; ++k)
            EXPECT_EQ(expected[k], written[k]) << k;
    }

    // Off screen, invisible or inactive: nothing; without needsCamera the
    // far sprite is drawn too.
    camera->renderer->clear();
    // The batches are emptied along with the camera's queue, so that vertices of the first frame
    // cannot count towards the 30 expected below.
    RenderManager::instance().resetBatches();
    seen->setVisible(false);
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    EXPECT_EQ(0u, queued(*camera));
    // Visibility is restored first, so being inactive is the only thing that keeps this sprite out
    // of the next frame.
    seen->setVisible(true);
    seen->setActive(false);
    hidden->needsCamera = false;
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    ASSERT_EQ(1u, queued(*camera));
    const VertexBatch* far = RenderManager::instance().findBatch(hidden->drawEntry.sortKey);
    ASSERT_EQ(30u, far->vertices.size());
    // The first corner of a unit quad is at -0.5, so the value written is 499.5.
    EXPECT_EQ(hidden->vertices()[0] + 500.0f, far->vertices.data()[0]) << "the far sprite's first corner";
}

// A material that can't draw a textured quad is replaced by "textured" when
// the Def is applied; one set later stays, and the sprite then draws
// nothing rather than handing out vertices of the wrong format.
TEST_F(SpriteRendererTest, MaterialsWithoutTextureCoordinatesAreReplacedAtSetUp) {
    // rtGlyphs is kept although it is not "textured", so the choice goes by what a material can
    // draw and not by its name. An unknown material is replaced too.
    struct Case {
        const char* material;
        const char* kept;
    } cases[] = {
        {"rtColoured", "textured"}, {"defaultMaterial", "textured"}, {"rtGlyphs", "rtGlyphs"}, {"rtNoSuch", "textured"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        SpriteRenderer::Def def;
        def.material = Symbol(c.material);
        SpriteRenderer* sprite = load<SpriteRenderer>(make("mat"), def);
        EXPECT_EQ(Symbol(c.kept), sprite->material());
    }
    SpriteRenderer* sprite = load<SpriteRenderer>(make("late"), SpriteRenderer::Def());
    sprite->setMaterial(Symbol("rtColoured"));
    EXPECT_EQ(Symbol("rtColoured"), sprite->material());
    // Running stage 2 again must not bring "textured" back over the material set by hand.
    sprite->setInitStage(2);
    EXPECT_EQ(Symbol("rtColoured"), sprite->material()) << "only stage 1 checks the material";
    camera->renderer->clear();
    ::testing::internal::CaptureStdout();
    // Two updates in a row, so that a message printed every frame would show up twice in the log.
    sprite->update(UpdatePhase::FrameRender);
    sprite->update(UpdatePhase::FrameRender);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queued(*camera));
    // One line per renderer and material, not one a frame.
    EXPECT_NE(std::string::npos, log.find("material 'rtColoured' takes 9 floats per vertex, the renderer builds 5"))
        << log;
    // The first and the last match coincide only if the phrase does not occur a second time.
    EXPECT_EQ(log.find("nothing is drawn"), log.rfind("nothing is drawn")) << log;

    // The pool hands the slot to a new sprite, which says it again.
    Node* node = sprite->getNode();
    // The slot index is noted before the removal, to be compared with that of the next sprite.
    const u16 slot = sprite->handle().index();
    node->removeComponent(sprite, true);
    SpriteRenderer* reused = load<SpriteRenderer>(make("reused"), SpriteRenderer::Def());
    // Without the same slot the check below would prove nothing: a slot never used before has no
    // earlier message to forget.
    ASSERT_EQ(slot, reused->handle().index());
    reused->setMaterial(Symbol("rtColoured"));
    ::testing::internal::CaptureStdout();
    reused->update(UpdatePhase::FrameRender);
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("'reused': material 'rtColoured'"));
}

TEST_F(SpriteRendererTest, AutoSizeNeedsTheEditorCamera) {
    SpriteRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    SpriteRenderer* sprite = load<SpriteRenderer>(make("auto"), def);
    // Gives the sprite a Def of its own, into which autoSize also writes the new size, as checked
    // below.
    sprite->setOwnDef(new SpriteRenderer::Def(def));
    sprite->autoSize();
    EXPECT_EQ(V2f(1.0f, 1.0f), sprite->size()) << "no editor camera";

    auto* editor = new Camera2D(Camera2D::editorCameraName);
    // 192 units across 1920 design pixels make 0.1 unit per pixel, so a 16 pixel frame becomes 1.6
    // units.
    editor->size = V2f(192.0f, 108.0f);
    editor->designResolution = V2f(1920.0f, 1080.0f);
    quietly([editor] { RenderManager::instance().registerCamera(editor); });
    sprite->autoSize();
    // A frame of the 64 x 16 strip is 16 x 16 pixels; a design pixel is a
    // tenth of a unit.
    EXPECT_FLOAT_EQ(1.6f, sprite->size().x);
    EXPECT_FLOAT_EQ(1.6f, sprite->size().y);
    EXPECT_EQ(sprite->size(), static_cast<SpriteRenderer::Def*>(sprite->ownDef())->size);
    // Half of 1.6: the quad is rebuilt along with the size.
    EXPECT_FLOAT_EQ(0.8f, spriteCorner(*sprite, 3).x);
}

TEST_F(SpriteRendererTest, PropertiesReachTheSprite) {
    SpriteRenderer* sprite = load<SpriteRenderer>(make("props"), SpriteRenderer::Def());
    // The texture goes first, because a frame is checked against the current texture: frame 5
    // exists in the strip of 8 but would fall back to 0 on the default texture.
    sprite->findProperty("texture")->fromText(sprite, "rtStrip8");
    sprite->findProperty("frame")->fromText(sprite, "5");
    sprite->findProperty("textureScale")->fromText(sprite, "1 3");
    EXPECT_EQ(Symbol("rtStrip8"), sprite->texture());
    EXPECT_EQ(5u, sprite->frame());
    // Corner 0 is at the bottom, where v is 1, so the second number of "1 3" makes it 3.
    EXPECT_FLOAT_EQ(3.0f, spriteCorner(*sprite, 0).v);
    // The sprite was loaded from a default Def, so the values below can only come from its current
    // state. The unique_ptr frees the new Def.
    std::unique_ptr<Component::Def> written(sprite->createDef());
    const auto& d = *static_cast<SpriteRenderer::Def*>(written.get());
    EXPECT_EQ(Symbol("rtStrip8"), d.texture);
    EXPECT_EQ(5u, d.frame);
    EXPECT_EQ(V2f(1.0f, 3.0f), d.textureScale);
}
