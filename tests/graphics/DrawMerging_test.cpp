// Which consecutive draws of a camera's queue go out as one draw call, seen
// through the recording GL layer: only draws between which nothing would be
// sent or switched, whose ranges follow one another in their batch, in a
// mode whose primitives stand alone, and whose owners don't hook the draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "components/rendering/RenderClone.h"
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"
#include "support/QueuedDraws.h"
#include "utils/MathUtils.h"

using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace KestraneTest {

// A renderer that hooks its draws and notes, at each hook, how many draw
// calls had been made.
class MergeHookProbe : public RenderBase2D {
    TUL_COMPONENT(MergeHookProbe, RenderBase2D)
public:
    MergeHookProbe() : RenderBase2D(&s_componentType) {}
    void preRender() override { before.push_back(drawCalls ? drawCalls() : 0); }
    void postRender(u64 /*sortKey*/) override { after.push_back(drawCalls ? drawCalls() : 0); }
    bool hooksDraw() const override { return true; }

    std::function<std::size_t()> drawCalls;
    std::vector<std::size_t> before, after;
};

TUL_REGISTER_COMPONENT(MergeHookProbe, UpdatePhase::None)
void MergeHookProbe::registerProperties() {}

} // namespace KestraneTest

namespace {

using KestraneTest::MergeHookProbe;

class DrawMergingTest : public KestraneTest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "u_id"};
        shader("dmIdShader", {"a_position"});
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor"};
        shader("dmPlainShader", {"a_position"});
        gl.activeUniforms.clear();
        material("dmId", "dmIdShader");
        material("dmPlain", "dmPlainShader");
        material("dmOther", "dmPlainShader");
    }

    // Empty batches and an empty queue.
    void fresh() {
        RenderManager::instance().resetBatches();
        camera->renderer->clear();
    }
    // An opaque entry on layer 21 with the material, drawing triangles.
    static RenderQueueEntry entry(const char* materialName = "dmPlain") {
        RenderQueueEntry e;
        Renderer2D::setKeyMaterial(e.sortKey, MaterialManager::instance().find(FixedSymbol(materialName)));
        Renderer2D::setKeyField(e.sortKey, Renderer2D::LayerField, 21);
        Renderer2D::setKeyField(e.sortKey, Renderer2D::PrimitiveField, GL_TRIANGLES);
        return e;
    }
    // The entry's vertices (three floats each, all 0) added for the mask.
    static void add(RenderQueueEntry e, u32 vertices = 3, u32 mask = RenderManager::allCameras) {
        const std::vector<f32> floats(std::size_t(vertices) * 3, 0.0f);
        RenderManager::instance().addVertices(mask, e, floats.data(), vertices);
    }
    static void addIndexed(RenderQueueEntry e, u32 indices) {
        const std::vector<f32> floats(std::size_t(indices) * 3, 0.0f);
        std::vector<u16> order(indices);
        for (u32 i = 0; i < indices; ++i)
            order[i] = static_cast<u16>(i);
        RenderManager::instance().addIndexedVertices(RenderManager::allCameras, e, floats.data(), indices,
                                                     order.data(), indices);
    }
    // Every pass of the fixture camera's queue over the world layers; the
    // draw calls made.
    Calls drawCalls() {
        gl.clear();
        camera->renderer->render(camera.get(), 0, 38, 3);
        Calls draws;
        for (const Call& call : gl.calls)
            if (call.function.rfind("glDraw", 0) == 0 && call.function != "glDrawBuffer")
                draws.push_back(call);
        return draws;
    }
    static Call arrays(u32 mode, i32 first, i32 count) { return {"glDrawArrays", {f64(mode), f64(first), f64(count)}}; }
};

// Two draws of three vertices, one after the other in the batch: one call
// when they differ in nothing that is sent or switched between draws; two
// when the second differs in any of those.
TEST_F(DrawMergingTest, TwoNeighboursJoinOnlyWhenNothingChangesBetweenThem) {
    const Calls joined{arrays(GL_TRIANGLES, 0, 6)};
    const Calls apart{arrays(GL_TRIANGLES, 0, 3), arrays(GL_TRIANGLES, 3, 3)};
    struct Case {
        const char* what;
        std::function<void(RenderQueueEntry&)> change;
        Calls expected;
    } cases[] = {
        {"the same draw", [](RenderQueueEntry&) {}, joined},
        {"another texture", [](RenderQueueEntry& e) { Renderer2D::setKeyTexture(e.sortKey, 7); }, apart},
        {"another colour", [](RenderQueueEntry& e) { e.colour.g = 0.5f; }, apart},
        {"another transform", [](RenderQueueEntry& e) { e.transform = MathUtils::m23(1, 0, 0, 1, 2, 0); }, apart},
        {"the same transform written anew",
         [](RenderQueueEntry& e) { e.transform = MathUtils::m23(1, 0, 0, 1, 0, 0); }, joined},
        {"another primitive mode",
         [](RenderQueueEntry& e) { Renderer2D::setKeyField(e.sortKey, Renderer2D::PrimitiveField, GL_POINTS); },
         {arrays(GL_TRIANGLES, 0, 3), arrays(GL_POINTS, 3, 3)}},
        {"another material (another bucket)",
         [](RenderQueueEntry& e) {
             Renderer2D::setKeyMaterial(e.sortKey, MaterialManager::instance().find(FixedSymbol("dmOther")));
         },
         apart},
        {"another batch",
         [](RenderQueueEntry& e) { Renderer2D::setKeyField(e.sortKey, Renderer2D::SeparateBatchField, 1); },
         {arrays(GL_TRIANGLES, 0, 3), arrays(GL_TRIANGLES, 0, 3)}},
        {"the transparent bit (another bucket, the blended pass)",
         [](RenderQueueEntry& e) { Renderer2D::setKeyField(e.sortKey, Renderer2D::TransparentField, 1); }, apart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        RenderQueueEntry second = entry();
        c.change(second);
        add(entry());
        add(second);
        EXPECT_EQ(c.expected, drawCalls());
    }
}

// Many draws in a row make one call; with merging off, one call each.
TEST_F(DrawMergingTest, ARunOfDrawsIsOneCallUnlessMergingIsOff) {
    for (int i = 0; i < 5; ++i)
        add(entry());
    EXPECT_EQ(Calls{arrays(GL_TRIANGLES, 0, 15)}, drawCalls());
    camera->renderer->clear();
    for (int i = 0; i < 5; ++i)
        add(entry());
    camera->renderer->mergeDraws = false;
    Calls each;
    for (int i = 0; i < 5; ++i)
        each.push_back(arrays(GL_TRIANGLES, 15 + 3 * i, 3));
    EXPECT_EQ(each, drawCalls());
}

// Draws handed over already moved into the world (sprites do) are queued
// as one record while they follow one another; whatever the draw-time join
// would refuse starts a record of its own. Here three such draws, the
// middle one changed.
TEST_F(DrawMergingTest, WorldDrawsInARowAreQueuedAsOneRecord) {
    Node* node = make("hooked");
    auto* probe = static_cast<MergeHookProbe*>(
        node->addComponent(static_cast<u16>(MergeHookProbe::s_componentType.id), nullptr));
    ASSERT_NE(nullptr, probe);
    auto addWorld = [](RenderQueueEntry e, u32 vertices, u32 mask) {
        f32* room = nullptr;
        RenderManager::instance().reserveWorldVertices(mask, e, room, vertices);
        std::fill(room, room + std::size_t(vertices) * 3, 0.0f);
    };
    auto records = [this] {
        std::vector<u32> counts;
        for (const auto& [key, bucket] : camera->renderer->buckets())
            for (std::size_t i = 0; i < bucket.fill; ++i)
                counts.push_back(bucket.draws[i].drawCount);
        return counts;
    };
    using Counts = std::vector<u32>;
    struct Case {
        const char* what;
        std::function<void(RenderQueueEntry&)> change;
        u32 vertices;
        u32 mask;
        Counts expected;
    } cases[] = {
        {"nothing", [](RenderQueueEntry&) {}, 3, RenderManager::allCameras, {3}},
        {"colour", [](RenderQueueEntry& e) { e.colour.g = 0.5f; }, 3, RenderManager::allCameras, {1, 1, 1}},
        {"texture", [](RenderQueueEntry& e) { Renderer2D::setKeyField(e.sortKey, Renderer2D::TextureField, 3); }, 3,
         RenderManager::allCameras, {1, 1, 1}},
        {"instanced", [](RenderQueueEntry& e) { e.instanceCount = 2; }, 3, RenderManager::allCameras, {1, 1, 1}},
        {"hooked owner", [probe](RenderQueueEntry& e) { e.owner = probe; }, 3, RenderManager::allCameras, {1, 1, 1}},
        {"part of a triangle", [](RenderQueueEntry&) {}, 4, RenderManager::allCameras, {1, 1, 1}},
        {"not for this camera", [](RenderQueueEntry&) {}, 3, 0u, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        RenderQueueEntry middle = entry();
        c.change(middle);
        addWorld(entry(), 3, RenderManager::allCameras);
        addWorld(middle, c.vertices, c.mask);
        addWorld(entry(), 3, RenderManager::allCameras);
        EXPECT_EQ(c.expected, records());
        // Queued as one record or not, the picture is the same draws.
        EXPECT_EQ(3u - (c.mask == 0 ? 1u : 0u), KestraneTest::queuedDrawCount(*camera));
    }

    // Strips share vertices across a range, and a program that reads u_id
    // sets it per owner: neither is ever queued joined.
    for (const char* material : {"dmPlain", "dmId"}) {
        SCOPED_TRACE(material);
        fresh();
        for (int i = 0; i < 3; ++i) {
            RenderQueueEntry e = entry(material);
            if (std::string(material) == "dmPlain")
                Renderer2D::setKeyField(e.sortKey, Renderer2D::PrimitiveField, GL_TRIANGLE_STRIP);
            addWorld(e, 3, RenderManager::allCameras);
        }
        EXPECT_EQ((Counts{1, 1, 1}), records());
    }

    // With merging off nothing is joined at all; a record joined while it
    // was on still goes out as one call per draw.
    fresh();
    camera->renderer->mergeDraws = false;
    for (int i = 0; i < 3; ++i)
        addWorld(entry(), 3, RenderManager::allCameras);
    EXPECT_EQ((Counts{1, 1, 1}), records());
    fresh();
    camera->renderer->mergeDraws = true;
    for (int i = 0; i < 3; ++i)
        addWorld(entry(), 3, RenderManager::allCameras);
    EXPECT_EQ((Counts{3}), records());
    EXPECT_EQ(Calls{arrays(GL_TRIANGLES, 0, 9)}, drawCalls());
    camera->renderer->mergeDraws = false;
    EXPECT_EQ((Calls{arrays(GL_TRIANGLES, 0, 3), arrays(GL_TRIANGLES, 3, 3), arrays(GL_TRIANGLES, 6, 3)}), drawCalls());
}

// A world draw that follows one of the same kind grows the records that one
// joined without walking the cameras again; whatever happens between the
// two that the entries don't show must still count as the walk would see
// it. Each case queues a draw, does something, then queues the same draw
// again, and reads the fixture camera's records of that kind (and a second
// camera's draws).
TEST_F(DrawMergingTest, WhatHappensBetweenTwoWorldDrawsDecidesAsTheCameraWalkWould) {
    auto addWorld = [](RenderQueueEntry e) {
        f32* room = nullptr;
        RenderManager::instance().reserveWorldVertices(RenderManager::allCameras, e, room, 3);
        std::fill(room, room + 9, 0.0f);
    };
    const u64 kind = entry().sortKey;
    auto recordsOfKind = [this, kind] {
        std::vector<u32> counts;
        for (const auto& [key, bucket] : camera->renderer->buckets())
            for (std::size_t i = 0; i < bucket.fill; ++i)
                if (bucket.draws[i].sortKey == kind)
                    counts.push_back(bucket.draws[i].drawCount);
        return counts;
    };
    Camera2D second("dmSecondCamera");
    second.index = 4;
    std::vector<Camera2D*>& cameras = RenderManager::instance().cameraList();
    using Counts = std::vector<u32>;
    struct Case {
        const char* what;
        std::function<void()> between;
        Counts expected;
        u32 secondCameraDraws;
    } cases[] = {
        {"nothing", [] {}, {2}, 0},
        // Another batch and bucket: the camera's last record is no longer
        // the one the first draw joined.
        {"an indexed draw of another vertex format",
         [] {
             RenderQueueEntry other = entry();
             Renderer2D::setKeyField(other.sortKey, Renderer2D::TexcoordField, 1);
             const std::vector<f32> floats(15, 0.0f);
             const u16 order[3] = {0, 1, 2};
             RenderManager::instance().addIndexedVertices(RenderManager::allCameras, other, floats.data(), 3, order,
                                                          3);
         },
         {1, 1},
         0},
        {"a draw of the same kind handed over whole",
         [] { RenderManager::instance().submitEntry(RenderManager::allCameras, entry()); },
         {1, 1, 1},
         0},
        {"a draw of the same kind in its own space", [] { add(entry()); }, {1, 1, 1}, 0},
        {"the layer hidden", [this] { camera->hideLayers({FixedSymbol("main")}); }, {1}, 0},
        {"every layer hidden through the field", [this] { camera->hiddenLayers = ~u64(0); }, {1}, 0},
        {"a camera listed", [&] { cameras.push_back(&second); }, {2}, 1},
        {"the camera swapped for another in its place", [&] { cameras.front() = &second; }, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        second.renderer->clear();
        addWorld(entry());
        c.between();
        addWorld(entry());
        EXPECT_EQ(c.expected, recordsOfKind());
        EXPECT_EQ(c.secondCameraDraws, KestraneTest::queuedDrawCount(second));
        camera->hiddenLayers = 0;
        cameras.assign(1, camera.get());
    }
    // Listed from the start, the second camera takes both draws as one
    // record, as the first does; a next draw seen by the first camera alone
    // still joins there and stays out of the second.
    fresh();
    second.renderer->clear();
    cameras.push_back(&second);
    addWorld(entry());
    addWorld(entry());
    EXPECT_EQ(2u, KestraneTest::queuedDrawCount(second));
    EXPECT_EQ(1u, second.renderer->buckets().begin()->second.fill);
    RenderQueueEntry mine = entry();
    f32* room = nullptr;
    RenderManager::instance().reserveWorldVertices(1u << 3, mine, room, 3);
    EXPECT_EQ((Counts{3}), recordsOfKind());
    EXPECT_EQ(2u, KestraneTest::queuedDrawCount(second));
    std::erase(cameras, &second);
}

// Ranges must follow one another: a draw in between that this camera
// doesn't draw leaves a gap. A draw of the other pass in between changes
// nothing when it has no vertices, so its neighbours still join.
TEST_F(DrawMergingTest, OnlyRangesThatFollowOneAnotherJoin) {
    add(entry());
    add(entry(), 3, 0); // reaches no camera
    add(entry());
    EXPECT_EQ((Calls{arrays(GL_TRIANGLES, 0, 3), arrays(GL_TRIANGLES, 6, 3)}), drawCalls());

    fresh();
    RenderQueueEntry blended = entry();
    blended.colour.a = 0.5f;
    add(entry());
    add(blended, 0);
    add(entry());
    gl.clear();
    camera->renderer->render(camera.get(), 0, 38, 2);
    EXPECT_EQ((Calls{arrays(GL_TRIANGLES, 0, 6)}), gl.callsOf("glDrawArrays")) << "the opaque pass";
}

// Strips, fans and loops share vertices across their range, so two of them
// can't be drawn as one; lines and triangles join only when the run holds
// whole primitives.
TEST_F(DrawMergingTest, OnlyWholeStandAlonePrimitivesJoin) {
    struct Case {
        u32 mode;
        u32 firstVertices;
        bool joined;
    } cases[] = {
        {GL_TRIANGLE_STRIP, 4, false}, {GL_TRIANGLE_FAN, 4, false}, {GL_LINE_STRIP, 4, false},
        {GL_LINE_LOOP, 4, false},      {GL_LINES, 4, true},         {GL_LINES, 3, false},
        {GL_TRIANGLES, 4, false},      {GL_POINTS, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " after " + std::to_string(c.firstVertices));
        fresh();
        RenderQueueEntry e = entry();
        Renderer2D::setKeyField(e.sortKey, Renderer2D::PrimitiveField, c.mode);
        add(e, c.firstVertices);
        add(e, 4);
        const i32 first = static_cast<i32>(c.firstVertices);
        const Calls expected = c.joined ? Calls{arrays(c.mode, 0, first + 4)}
                                        : Calls{arrays(c.mode, 0, first), arrays(c.mode, first, 4)};
        EXPECT_EQ(expected, drawCalls());
    }
}

// Indexed draws join over their index ranges; an indexed draw and an
// array draw, or instanced draws, never do.
TEST_F(DrawMergingTest, IndexedDrawsJoinOverTheirIndicesAndInstancedOnesStayApart) {
    addIndexed(entry(), 3);
    addIndexed(entry(), 6);
    EXPECT_EQ((Calls{{"glDrawElements", {GL_TRIANGLES, 9, GL_UNSIGNED_SHORT, 1}}}), drawCalls());
    // The joined indices are the two draws' own, offset to the batch.
    const VertexBatch* batch = RenderManager::instance().findBatch(entry().sortKey);
    EXPECT_EQ(3, batch->indices.data()[3]);

    fresh();
    addIndexed(entry(), 3);
    add(entry());
    EXPECT_EQ(2u, drawCalls().size()) << "indexed, then arrays";

    fresh();
    RenderQueueEntry instanced = entry();
    instanced.instanceCount = 4;
    add(instanced);
    add(instanced);
    EXPECT_EQ((Calls{{"glDrawArraysInstancedARB", {GL_TRIANGLES, 0, 3, 4}},
                     {"glDrawArraysInstancedARB", {GL_TRIANGLES, 3, 3, 4}}}),
              drawCalls());
}

// A hooked owner's draw goes out alone, between its own hooks, and ends the
// run before it; draws of owners that don't hook join, unless the program
// reads u_id and their ids differ.
TEST_F(DrawMergingTest, HookedOwnersDrawAloneAndOwnerIdsMatterWhereTheProgramReadsThem) {
    Node* node = make("hooked");
    auto* probe = static_cast<MergeHookProbe*>(
        node->addComponent(static_cast<u16>(MergeHookProbe::s_componentType.id), nullptr));
    ASSERT_NE(nullptr, probe);
    probe->drawCalls = [this] { return gl.count("glDrawArrays"); };
    RenderQueueEntry hooked = entry();
    hooked.owner = probe;
    add(entry());
    add(hooked);
    add(entry());
    add(entry());
    EXPECT_EQ((Calls{arrays(GL_TRIANGLES, 0, 3), arrays(GL_TRIANGLES, 3, 3), arrays(GL_TRIANGLES, 6, 6)}),
              drawCalls());
    EXPECT_EQ(std::vector<std::size_t>{1}, probe->before) << "the run before it went out first";
    EXPECT_EQ(std::vector<std::size_t>{2}, probe->after) << "its own draw between its hooks";

    // Two owners without hooks (sprites): their ids reach u_id.
    SpriteRenderer* a = load<SpriteRenderer>(make("a"), SpriteRenderer::Def());
    SpriteRenderer* b = load<SpriteRenderer>(make("b"), SpriteRenderer::Def());
    struct Case {
        const char* material;
        SpriteRenderer* second;
        std::size_t calls;
    } cases[] = {{"dmId", b, 2}, {"dmId", a, 1}, {"dmPlain", b, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.material) + (c.second == a ? ", one owner" : ", two owners"));
        fresh();
        RenderQueueEntry first = entry(c.material), second = entry(c.material);
        first.owner = a;
        second.owner = c.second;
        add(first);
        add(second);
        EXPECT_EQ(c.calls, drawCalls().size());
    }
    // A draw without an owner keeps the id in force, so it joins an owner's.
    fresh();
    RenderQueueEntry owned = entry("dmId");
    owned.owner = a;
    add(owned);
    add(entry("dmId"));
    EXPECT_EQ(1u, drawCalls().size());
}

// Sprites of one texture hand over their triangles moved by their nodes, so
// a row of them is one draw call; a sprite a clone shows keeps its own
// space, and the clone draws it where the clone's node is.
TEST_F(DrawMergingTest, SpritesOfOneTextureGoOutAsOneCall) {
    SpriteRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    std::vector<SpriteRenderer*> sprites;
    for (int i = 0; i < 3; ++i) {
        Node* node = make(("sprite" + std::to_string(i)).c_str());
        node->setPosition(V2f(static_cast<f32>(i), 2.0f));
        def.frame = static_cast<u32>(i);
        sprites.push_back(load<SpriteRenderer>(node, def));
    }
    Node::processPendingChanges();
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    EXPECT_EQ(Calls{arrays(GL_TRIANGLES, 0, 18)}, drawCalls());
}

// A sprite a render clone shows keeps its vertices in its own space, and
// the clone draws them under its own transform. A clone that starts after
// its source drew in the world this frame takes its own transform over the
// source's.
TEST_F(DrawMergingTest, ACloneSourceKeepsItsOwnSpace) {
    SpriteRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    Node* source = make("source");
    source->refreshFullName(false);
    source->setPosition(V2f(4.0f, 1.0f));
    SpriteRenderer* sprite = load<SpriteRenderer>(source, def);
    start(sprite);
    auto cloneOn = [](const char* name, V2f position) {
        Node* node = make(name);
        node->refreshFullName(false);
        node->setPosition(position);
        RenderClone::Def d;
        d.original = Symbol("source");
        start(load<RenderClone>(node, d));
    };
    auto translations = [this] {
        std::vector<V2f> out;
        for (const QueuedDraw& draw : KestraneTest::eachQueuedDraw(*camera))
            out.push_back(MathUtils::m23Translation(draw.transform));
        return out;
    };
    const VertexBatch* batch = RenderManager::instance().findBatch(sprite->drawEntry.sortKey);

    // The source draws in the world; a clone starts after that, in the frame.
    Node::processPendingChanges();
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation));
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    EXPECT_EQ(sprite->vertices()[0] + 4.0f, batch->vertices.data()[0]) << "the corner in the world";
    cloneOn("late", V2f(-3.0f, 0.0f));
    Node::processPendingChanges();
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRenderLate));
    EXPECT_EQ((std::vector<V2f>{V2f(0.0f, 0.0f), V2f(-7.0f, -1.0f)}), translations());
    EXPECT_TRUE(sprite->keepsLocalVertices());

    // From the next frame on the source hands over its own space.
    fresh();
    Node::processPendingChanges();
    for (u32 phase : {UpdatePhase::FrameAnimation, UpdatePhase::FrameRender, UpdatePhase::FrameRenderLate})
        ComponentManager::update(static_cast<i32>(phase));
    ASSERT_EQ(30u, batch->vertices.size());
    EXPECT_EQ(sprite->vertices()[0], batch->vertices.data()[0]) << "the corner in the sprite's own space";
    EXPECT_EQ((std::vector<V2f>{V2f(4.0f, 1.0f), V2f(-3.0f, 0.0f)}), translations());
}

} // namespace
