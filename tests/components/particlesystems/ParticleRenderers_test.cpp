// The particle renderers against the recording GL layer: the vertices they
// write into the render manager's batches for particles the tests place.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "components/motion/Path.h"
#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleTestSupport.h"
#include "components/rendering/DrawTestSupport.h"
#include "core/Layer.h"

namespace KestraneTest {
namespace {

using namespace TUL;

class ParticleRendererTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // Made before any renderer is loaded, so the material name can be resolved. The vertices
        // the tests read with it have nine floats: x, y, z, u, v, then red, green, blue and alpha.
        material("particles", "rtColourShader");
        setRandomSeed(99u);
        node = make("smoke");
    }
    // A system of `quota` particles from a burst that spawns no more, with
    // `keepOrder` for the spawn-order chain.
    ParticleSystem* burst(i32 quota, bool keepOrder = false) {
        ParticleSystem::Def def = particleDef();
        def.burst = true;
        def.enabled = false;
        def.keepOrder = keepOrder;
        def.lifetime = 100.0f;
        // Rate times lifetime comes to quota - 0.5, and the burst rounds that up: for 2 particles,
        // 1.5 becomes 2. The half keeps the product away from a whole number, where float rounding
        // could change the count by one.
        def.emissionRate = (static_cast<f32>(quota) - 0.5f) / def.lifetime;
        ParticleSystem* made = addParticleComponent<ParticleSystem>(node, def);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_EQ(quota, made->particleCount());
        return made;
    }
    template <class C> C* renderer(const typename C::Def& def = typename C::Def()) {
        C* made = load<C>(node, def);
        start(made);
        return made;
    }
    // The floats of the only draw; empty (and a failure) when there is not
    // exactly one.
    std::vector<f32> onlyVertices() {
        const std::vector<QueuedDraw> all = draws();
        EXPECT_EQ(1u, all.size());
        // Callers assert the size of the result before they index it, so the empty vector ends the
        // test there instead of being read.
        return all.size() == 1 ? vertices(all[0]) : std::vector<f32>();
    }

    // Adds a component without a Def, for types such as Path whose fields the test fills in
    // itself. The cast relies on the id being that of C.
    template <class C> static C* attach(Node* on) {
        return static_cast<C*>(on->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
    }

    Node* node = nullptr;
};

TEST_F(ParticleRendererTest, QuadsAreSixVerticesOfTheParticlesFrameScaleAndColour) {
    ParticleSystem* system = burst(2);
    ParticleRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    auto* quads = renderer<ParticleRenderer>(def);
    ASSERT_EQ(FixedSymbol("particles"), FixedSymbol(quads->material().c_str()));
    EXPECT_EQ(4u, quads->frameCount);
    Particle* p = system->particles();
    p[0].position = V2f(3.0f, 4.0f);
    p[0].scale = V2f(2.0f, 1.0f);
    p[0].frame = 2.7f;
    p[0].color = color4f(0.1f, 0.2f, 0.3f, 0.4f);
    // Rotate is still off for the first draw, so this angle must not show in the upright corners
    // checked below. It takes effect only in the second part of the test.
    p[0].rotation = 45.0f;
    p[1].position = V2f(-1.0f, 0.0f);
    p[1].scale = V2f(1.0f, 1.0f);
    p[1].frame = 0.0f;
    frame();
    const std::vector<QueuedDraw> all = draws();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(4u, Renderer2D::keyField(all[0].sortKey, Renderer2D::PrimitiveField));
    EXPECT_EQ(1u, Renderer2D::keyField(all[0].sortKey, Renderer2D::TransparentField));
    // World-space particles: drawn without the node's transform.
    EXPECT_FALSE(quads->useNodeTransform());
    const std::vector<f32> v = vertices(all[0]);
    ASSERT_EQ(12u * 9u, v.size());
    // All corners share the depth of the renderer's layer; a particle has no depth of its own.
    const f32 z = Layer::depthOf(quads);
    // Frame 2 of four in a row: u from 0.5 to 0.75.
    const f32 expected[6][5] = {{2.0f, 3.5f, 0.5f, 1.0f},  {2.0f, 4.5f, 0.5f, 0.0f},  {4.0f, 4.5f, 0.75f, 0.0f},
                                {4.0f, 4.5f, 0.75f, 0.0f}, {4.0f, 3.5f, 0.75f, 1.0f}, {2.0f, 3.5f, 0.5f, 1.0f}};
    // The quad is centred on the particle: (3, 4) with half of scale (2, 1) spans x 2 to 4 and y
    // 3.5 to 4.5. The two triangles repeat two corners, the third and the first, and v runs from 1
    // at the bottom to 0 at the top.
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const f32* vertex = v.data() + 9 * k;
        EXPECT_FLOAT_EQ(expected[k][0], vertex[0]);
        EXPECT_FLOAT_EQ(expected[k][1], vertex[1]);
        EXPECT_FLOAT_EQ(z, vertex[2]);
        EXPECT_FLOAT_EQ(expected[k][2], vertex[3]);
        EXPECT_FLOAT_EQ(expected[k][3], vertex[4]);
        EXPECT_FLOAT_EQ(0.1f, vertex[5]);
        EXPECT_FLOAT_EQ(0.2f, vertex[6]);
        EXPECT_FLOAT_EQ(0.3f, vertex[7]);
        EXPECT_FLOAT_EQ(0.4f, vertex[8]);
    }
    // The second particle's first corner, frame 0.
    EXPECT_FLOAT_EQ(-1.5f, v[54]);
    // A particle takes 6 * 9 = 54 floats, so the second one starts at 54. Its y is 0 - 0.5, and
    // its u sits three floats further on.
    EXPECT_FLOAT_EQ(-0.5f, v[55]);
    EXPECT_FLOAT_EQ(0.0f, v[57]);

    // Turned by the particle's rotation with rotate on.
    quads->rotate = true;
    frame();
    const std::vector<f32> turned = onlyVertices();
    ASSERT_EQ(12u * 9u, turned.size());
    const f32 c = std::cos(45.0f * 0.017453292f), s = std::sin(45.0f * 0.017453292f);
    // The corner's offset (-1, -0.5) is turned about the particle's centre, counterclockwise for a
    // positive angle. At 45 degrees the corner lands near (2.646, 2.939).
    EXPECT_NEAR(3.0f + (-1.0f * c + 0.5f * s), turned[0], 1e-5f);
    EXPECT_NEAR(4.0f + (-1.0f * s - 0.5f * c), turned[1], 1e-5f);
}

TEST_F(ParticleRendererTest, FramesOutsideTheTableTakeItsNearestRow) {
    ParticleSystem* system = burst(3);
    ParticleRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    auto* quads = renderer<ParticleRenderer>(def);
    // Fractions are cut off and the result is held within the table, 0 to 3. NaN and infinity need
    // their own rows because converting them, or any float out of range, straight to an integer is
    // undefined in C++.
    struct Row {
        f32 frame;
        u32 row;
    } rows[] = {{0.0f, 0}, {2.7f, 2}, {3.99f, 3}, {4.0f, 3}, {250.0f, 3}, {-2.0f, 0}, {-0.5f, 0},
                {std::numeric_limits<f32>::quiet_NaN(), 0}, {std::numeric_limits<f32>::infinity(), 3}};
    for (const Row& row : rows)
        EXPECT_EQ(row.row, quads->frameRow(row.frame)) << row.frame;

    // Drawn: a frame past the table reads the last frame's coordinates.
    Particle* p = system->particles();
    for (i32 i = 0; i < 3; ++i)
        p[i].scale = V2f(1.0f, 1.0f);
    p[0].frame = 9.0f;
    p[1].frame = -3.0f;
    p[2].frame = 1.0f;
    frame();
    const std::vector<f32> v = onlyVertices();
    ASSERT_EQ(18u * 9u, v.size());
    // Index 3 is the u of a particle's first vertex, and 54 floats separate the particles. Frame 9
    // is held at 3 and gives 0.75, -3 gives 0, and 1 gives 0.25.
    EXPECT_FLOAT_EQ(0.75f, v[3]);
    EXPECT_FLOAT_EQ(0.0f, v[54 + 3]);
    EXPECT_FLOAT_EQ(0.25f, v[108 + 3]);

    // A texture without frames: its whole rectangle, whatever the frame.
    texture("ptNoFrames", 8, 8, 0);
    quads->setTexture(Symbol("ptNoFrames"));
    // Zero frames is a valid state with an empty range of rows, so the drawing must not look up a
    // row for it.
    EXPECT_EQ(0u, quads->frameCount);
    frame();
    const std::vector<f32> whole = onlyVertices();
    ASSERT_EQ(18u * 9u, whole.size());
    for (int vertex = 0; vertex < 18; ++vertex) {
        const f32 u = whole[static_cast<std::size_t>(9 * vertex + 3)];
        EXPECT_TRUE(u == 0.0f || u == 1.0f) << u;
    }
    // The loop above would also pass if every u were 0. The third vertex lies on the right edge
    // and has to be 1.
    EXPECT_FLOAT_EQ(1.0f, whole[9 * 2 + 3]);
}

TEST_F(ParticleRendererTest, ANewTextureReplacesTheFrameTable) {
    ParticleSystem* system = burst(1);
    ParticleRenderer::Def def;
    def.texture = Symbol("rtStrip4");
    auto* quads = renderer<ParticleRenderer>(def);
    // A row holds 12 floats, u and v for each of the six vertices. After the change to eight
    // frames there must be 96 floats; a table that was added to would have 144.
    EXPECT_EQ(4u * 12u, quads->frameUVs.size());
    quads->setTexture(Symbol("rtStrip8"));
    EXPECT_EQ(8u, quads->frameCount);
    EXPECT_EQ(8u * 12u, quads->frameUVs.size());
    EXPECT_EQ(Symbol("rtStrip8"), quads->textureName());
    system->particles()[0].frame = 5.0f;
    system->particles()[0].scale = V2f(1.0f, 1.0f);
    frame();
    const std::vector<f32> v = onlyVertices();
    ASSERT_EQ(6u * 9u, v.size());
    // Frame 5 of 8 runs from u 0.625 on the left edge to 0.75 on the right, so the new table is
    // used for drawing and not only counted.
    EXPECT_FLOAT_EQ(5.0f / 8.0f, v[3]);
    EXPECT_FLOAT_EQ(6.0f / 8.0f, v[9 * 2 + 3]);
    // An unknown name: the default texture, one frame.
    quads->setTexture(Symbol("ptNoSuchTexture"));
    // The renderer reports the texture it really uses, not the name it was asked for.
    EXPECT_EQ(Symbol("defaultTexture"), quads->textureName());
    EXPECT_EQ(1u, quads->frameCount);
}

TEST_F(ParticleRendererTest, NothingIsReservedForAnInvisibleRendererNoParticlesOrNoSystem) {
    ParticleSystem* system = burst(4);
    auto* quads = renderer<ParticleRenderer>();
    // A frame that does draw comes first, so the empty lists that follow can be put down to the
    // one thing changed before each.
    frame();
    EXPECT_EQ(1u, draws().size());
    quads->setVisible(false);
    frame();
    EXPECT_TRUE(draws().empty());
    quads->setVisible(true);
    system->resetEmission();
    frame();
    EXPECT_TRUE(draws().empty());

    // No system of that name on the node: unbound, and nothing drawn.
    ParticleRenderer::Def named;
    named.system = Symbol("ptNoSuchSystem");
    Node* other = make("other");
    // The renderer() helper works on the fixture's own node, so this one is loaded and started by
    // hand. The first renderer's system was emptied above, so an empty list covers both renderers.
    auto* lonely = load<ParticleRenderer>(other, named);
    start(lonely);
    EXPECT_EQ(nullptr, lonely->boundSystem());
    frame();
    EXPECT_TRUE(draws().empty());

    // A system that goes leaves its renderer drawing nothing.
    node->removeComponent(system, true);
    EXPECT_EQ(nullptr, quads->boundSystem());
    frame();
    EXPECT_TRUE(draws().empty());
}

TEST_F(ParticleRendererTest, TheRendererTakesTheSizeOfTheSystemItDraws) {
    ParticleSystem::Def first = particleDef();
    first.size = V2f(3.0f, 2.0f);
    addParticleComponent<ParticleSystem>(node, first);
    ParticleSystem::Def second = particleDef();
    second.name = Symbol("ptSecond");
    second.size = V2f(7.0f, 5.0f);
    ParticleSystem* named = addParticleComponent<ParticleSystem>(node, second);
    // With no system named, the renderer binds the first one on the node and takes 3 x 2 from it.
    auto* quads = renderer<ParticleRenderer>();
    EXPECT_EQ(V2f(3.0f, 2.0f), quads->size());
    // Changing the name rebinds at once and brings the new system's size along; no frame is needed
    // in between.
    quads->setSystem(Symbol("ptSecond"));
    EXPECT_EQ(named, quads->boundSystem());
    EXPECT_EQ(V2f(7.0f, 5.0f), quads->size());
}

TEST_F(ParticleRendererTest, RibbonRunsThroughTheChainAndNeedsThreeParticles) {
    for (i32 count : {1, 2}) {
        SCOPED_TRACE(count);
        ParticleSystem* system = burst(count, true);
        auto* ribbon = renderer<RibbonParticleRenderer>();
        frame();
        EXPECT_TRUE(draws().empty());
        // Both go before the next round. A system left behind would be the first on the node, and
        // the next ribbon would bind to it instead of the new one.
        node->removeComponent(ribbon, true);
        node->removeComponent(system, true);
    }
    ParticleSystem* system = burst(3, true);
    auto* ribbon = renderer<RibbonParticleRenderer>();
    EXPECT_TRUE(system->keepOrder);
    Particle* p = system->particles();
    // The spacing is uneven on purpose of the check: u below follows the place in the chain, 0 and
    // then 1/3, not the distance travelled.
    const V2f at[3] = {V2f(0.0f, 0.0f), V2f(0.0f, 2.0f), V2f(0.0f, 5.0f)};
    for (i32 i = 0; i < 3; ++i) {
        p[i].position = at[i];
        p[i].scale = V2f(2.0f, 4.0f);
        p[i].color = color4f(1.0f, 0.5f, 0.25f, 1.0f);
    }
    frame();
    const std::vector<QueuedDraw> all = draws();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(5u, Renderer2D::keyField(all[0].sortKey, Renderer2D::PrimitiveField));
    EXPECT_FALSE(ribbon->useNodeTransform());
    const std::vector<f32> v = vertices(all[0]);
    // Each segment writes one pair of vertices at its starting particle, so three particles give
    // two pairs. The last particle only supplies a direction. Two particles would give a single
    // pair, which covers no area.
    ASSERT_EQ(4u * 9u, v.size());
    // Across the direction of travel (up), as wide as scale.y.
    const f32 expected[4][4] = {
        {2.0f, 0.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 2.0f, 1.0f / 3.0f, 0.0f}, {-2.0f, 2.0f, 1.0f / 3.0f, 1.0f}};
    // Travelling up, the pair lies to the right and then to the left of the particle, at half of
    // scale.y: 4 / 2 = 2. The first vertex has v 0 and the second has v 1.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(expected[k][0], v[9 * k]);
        EXPECT_FLOAT_EQ(expected[k][1], v[9 * k + 1]);
        EXPECT_FLOAT_EQ(expected[k][2], v[9 * k + 3]);
        EXPECT_FLOAT_EQ(expected[k][3], v[9 * k + 4]);
        EXPECT_FLOAT_EQ(0.5f, v[9 * k + 6]);
    }
}

TEST_F(ParticleRendererTest, RibbonSegmentsOfCoincidentParticlesBorrowADirection) {
    ParticleSystem* system = burst(3, true);
    renderer<RibbonParticleRenderer>();
    // The half width comes from the scale along the direction of travel. With scale (2, 4), a
    // segment to the right is offset by 2 / 2 = 1 in y, and one going up by 4 / 2 = 2 in x, so (2,
    // 2) becomes (4, 2).
    struct Row {
        const char* what;
        V2f at[3];
        // x and y of the first vertex of each of the two segments.
        f32 first[2][2];
    } rows[] = {
        // The next particle farther away gives the direction (right).
        {"the next one farther", {V2f(0, 0), V2f(0, 0), V2f(3, 0)}, {{0.0f, -1.0f}, {0.0f, -1.0f}}},
        // At the end of the chain the last segment's direction carries on.
        {"the last segment's", {V2f(0, 0), V2f(1, 0), V2f(1, 0)}, {{0.0f, -1.0f}, {1.0f, -1.0f}}},
        // Nothing to go by: up.
        {"none at all", {V2f(2, 2), V2f(2, 2), V2f(2, 2)}, {{4.0f, 2.0f}, {4.0f, 2.0f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (i32 i = 0; i < 3; ++i) {
            system->particles()[i].position = row.at[i];
            system->particles()[i].scale = V2f(2.0f, 4.0f);
        }
        frame();
        const std::vector<f32> v = onlyVertices();
        ASSERT_EQ(4u * 9u, v.size());
        for (int segment = 0; segment < 2; ++segment) {
            // A segment is two vertices of nine floats, so the next one starts 18 floats on.
            EXPECT_FLOAT_EQ(row.first[segment][0], v[static_cast<std::size_t>(18 * segment)]);
            EXPECT_FLOAT_EQ(row.first[segment][1], v[static_cast<std::size_t>(18 * segment + 1)]);
        }
        // Scaling a segment of length zero to unit length would divide by zero, and the NaN would
        // spread into the vertices.
        for (f32 f : v)
            EXPECT_TRUE(std::isfinite(f));
    }
}

// A burst at the system's stage 2 comes before the ribbon's stage 4 asks
// for the spawn order: those particles are in no chain. The ribbon draws
// the chain only (nothing until it holds three), and quads fall back to
// slot order so that every particle is drawn.
TEST_F(ParticleRendererTest, ParticlesOutsideTheChainAreLeftOutOfTheRibbon) {
    ParticleSystem::Def def = particleDef();
    def.emissionRate = 4.0f;
    def.burst = true;
    ParticleSystem* system = addParticleComponent<ParticleSystem>(node, def);
    ASSERT_EQ(5, system->particleCount());
    // A head of -1 means an empty chain: the five particles exist, but none was linked when it
    // spawned.
    EXPECT_EQ(-1, system->head());
    renderer<RibbonParticleRenderer>();
    ParticleRenderer::Def quadDef;
    quadDef.material = Symbol("particles");
    auto* quads = renderer<ParticleRenderer>(quadDef);
    // Asking for the order links later spawns only. The particles already there stay outside the
    // chain, as the missing ribbon below shows.
    ASSERT_TRUE(system->keepOrder);
    Particle* p = system->particles();
    for (i32 i = 0; i < 5; ++i) {
        p[i].position = V2f(static_cast<f32>(i), 0.0f);
        p[i].scale = V2f(1.0f, 1.0f);
    }
    frame();
    // Only the quads: the ribbon has no chain.
    std::vector<QueuedDraw> all = draws();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(30u * 9u, vertices(all[0]).size());

    // Three die; the three that come next join the chain.
    p[0].lifetime = p[1].lifetime = p[2].lifetime = 0.0f;
    // The first three expire at once, while 1000 keeps the other two alive through all the steps.
    // The system then holds three chained and two unchained particles.
    p[3].lifetime = p[4].lifetime = 1000.0f;
    particleSteps(system, 100);
    ASSERT_EQ(5, system->particleCount());
    frame();
    all = draws();
    ASSERT_EQ(2u, all.size());
    std::size_t ribbonFloats = 0, quadFloats = 0;
    for (const QueuedDraw& draw : all) {
        // The draws are told apart by their primitive, so the check does not depend on which
        // renderer's batch comes first.
        if (Renderer2D::keyField(draw.sortKey, Renderer2D::PrimitiveField) == 5)
            ribbonFloats = vertices(draw).size();
        else
            quadFloats = vertices(draw).size();
    }
    // Three chained particles give two pairs, four vertices. The quads still cover all five
    // particles, 5 * 6 = 30, although the chain now holds some of them.
    EXPECT_EQ(4u * 9u, ribbonFloats);
    EXPECT_EQ(30u * 9u, quadFloats);
    (void)quads;
}

TEST_F(ParticleRendererTest, TrianglesFilledOrOutlinedFromTheShapesPath) {
    ParticleSystem* system = burst(2);
    auto* path = attach<Path>(node);
    // Only the first three points become corners; the fourth is there to show that extra points
    // are ignored.
    path->points = {V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), V2f(0.0f, 1.0f), V2f(5.0f, 5.0f)};
    TriangleParticleRenderer::Def def;
    // Not registered: the renderer's own node carries the shape.
    def.shapeNode = Symbol("ptNowhere.shape");
    auto* triangles = renderer<TriangleParticleRenderer>(def);
    EXPECT_EQ(V2f(1.0f, 0.0f), triangles->corners[1]);
    EXPECT_EQ(FixedSymbol("flatVColored"), FixedSymbol(triangles->material().c_str()));
    EXPECT_TRUE(triangles->transparent());
    Particle* p = system->particles();
    p[0].position = V2f(10.0f, 20.0f);
    p[0].scale = V2f(2.0f, 3.0f);
    p[0].color = color4f(0.5f, 0.25f, 1.0f, 0.75f);
    p[1].position = V2f(0.0f, 0.0f);
    p[1].scale = V2f(1.0f, 1.0f);
    frame();
    std::vector<QueuedDraw> all = draws();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(4u, Renderer2D::keyField(all[0].sortKey, Renderer2D::PrimitiveField));
    std::vector<f32> v = vertices(all[0]);
    // A vertex of this material has seven floats, x, y, z and the colour, with no texture
    // coordinates: two particles of three vertices make 42.
    ASSERT_EQ(6u * 7u, v.size());
    // A corner is multiplied by the scale and then moved to the particle: (1, 0) * (2, 3) + (10,
    // 20) = (12, 20). The shape keeps its own origin and is not centred as the quads are.
    const V2f filled[3] = {V2f(10.0f, 20.0f), V2f(12.0f, 20.0f), V2f(10.0f, 23.0f)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(filled[k].x, v[static_cast<std::size_t>(7 * k)]);
        EXPECT_FLOAT_EQ(filled[k].y, v[static_cast<std::size_t>(7 * k + 1)]);
    }
    EXPECT_FLOAT_EQ(0.25f, v[4]);
    EXPECT_FLOAT_EQ(0.75f, v[6]);

    triangles->setOutline(true);
    frame();
    all = draws();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(1u, Renderer2D::keyField(all[0].sortKey, Renderer2D::PrimitiveField));
    v = vertices(all[0]);
    ASSERT_EQ(12u * 7u, v.size());
    // An outline is three separate lines, each with both of its ends, and the last one returns to
    // the first corner. That makes six vertices a particle, twelve in all.
    const int lines[6] = {0, 1, 1, 2, 2, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(filled[lines[k]].x, v[static_cast<std::size_t>(7 * k)]);
        EXPECT_FLOAT_EQ(filled[lines[k]].y, v[static_cast<std::size_t>(7 * k + 1)]);
    }

    // A shape of two points leaves the corners as they were.
    Node* other = make("ptTwoPoints");
    other->refreshFullName(false);
    // If the node could not be found, the renderer would use the path on its own node, whose
    // second corner is also (1, 0), and the next check would pass without testing the short path.
    ASSERT_EQ(other, Node::find(other->fullName()));
    auto* short_ = attach<Path>(other);
    short_->points = {V2f(7.0f, 7.0f), V2f(8.0f, 8.0f)};
    triangles->setShapeNode(other->fullName());
    EXPECT_EQ(V2f(1.0f, 0.0f), triangles->corners[1]);
    short_->points.push_back(V2f(9.0f, 0.0f));
    // The corners are copied when the shape is set, so a point added later counts only after
    // another call, and a call with the same name must read the path again.
    triangles->setShapeNode(other->fullName());
    EXPECT_EQ(V2f(8.0f, 8.0f), triangles->corners[1]);
}

TEST_F(ParticleRendererTest, TriangleCornersStartAtTheOriginWithoutAShape) {
    burst(1);
    auto* triangles = renderer<TriangleParticleRenderer>();
    for (const V2f& corner : triangles->corners)
        EXPECT_EQ(V2f(0.0f, 0.0f), corner);
    // With all corners at the origin the triangle has no area, yet it is still written as one
    // draw, and its vertices have to be finite.
    frame();
    for (f32 f : onlyVertices())
        EXPECT_TRUE(std::isfinite(f));
}

} // namespace
} // namespace KestraneTest
