// GPU particles on a path: the path uniforms of a dynamic draw, and the
// particles stored once into the layer's soup while a level loads: their
// places, their pull to the centre, their colour, what is switched off
// afterwards and when an effect draws dynamically instead.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "components/motion/Path.h"
#include "components/particlesystems/GpuEffectTestSupport.h"
#include "components/particlesystems/GpuParticleSystemOnPath.h"
#include "components/rendering/TriangleSoupRenderer.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

// Fixture for effects that take their places from a Path on the same node. A test puts the path on
// the node first and starts the effect second, because storing happens during the start and needs
// the points by then. Noise pixels have to be set before that as well.
class GpuParticleSystemOnPathTest : public GpuEffectFixture {
protected:
    // Writes the fields directly and then refreshes the bounds, which would otherwise still
    // describe the path without these points.
    Path* addPath(Node* node, std::vector<V2f> points, bool closed) {
        auto* path = static_cast<Path*>(node->addComponent(static_cast<u16>(Path::s_componentType.id), nullptr));
        path->points = std::move(points);
        path->closed = closed;
        path->updateBounds();
        return path;
    }
    // The effect on a node that carries the path: Def, stages 2 to 4 while
    // the level loads.
    GpuParticleSystemOnPath* effect(Node* node, const GpuParticleSystemOnPath::Def& def) {
        auto* system = load<GpuParticleSystemOnPath>(node, def);
        if (system)
            start(system);
        return system;
    }
    // A particle as a single point: the emitter triangle shrunk to nothing,
    // so every stored vertex is the particle's place.
    static GpuParticleSystemOnPath::Def points(u32 count) {
        GpuParticleSystemOnPath::Def def;
        def.instanceCount = count;
        def.scaleRange = V2f(0.0f, 0.0f);
        return def;
    }
    static std::vector<V2f> placesIn(const TriangleSoupRenderer& soup) {
        std::vector<V2f> out;
        const std::vector<f32>& v = soup.vertices();
        for (std::size_t i = 0; i + 6 < v.size() + 1; i += TriangleSoupRenderer::floatsPerVertex * 3)
            out.emplace_back(v[i], v[i + 1]);
        return out;
    }
    // The size check stops this helper before an index could run past the shorter list. It leaves
    // only the helper, so the calling test goes on with its next row.
    static void expectPlaces(const std::vector<V2f>& expected, const std::vector<V2f>& got, const char* what) {
        ASSERT_EQ(expected.size(), got.size()) << what;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(expected[i].x, got[i].x, 1e-5f) << what << " particle " << i;
            EXPECT_NEAR(expected[i].y, got[i].y, 1e-5f) << what << " particle " << i;
        }
    }
};

TEST_F(GpuParticleSystemOnPathTest, StoredParticlesLieAlongTheirSegments) {
    // Every texel is the same, so the noise can't tell particles apart and their places depend on
    // index and path alone.
    noiseWithPixels(8, 8, {128, 128, 128, 255});
    struct Case {
        const char* name;
        std::vector<V2f> path;
        bool closed;
        u32 count;
        std::vector<V2f> places;
    };
    const std::vector<V2f> square = {V2f(0.0f, 0.0f), V2f(3.0f, 0.0f), V2f(3.0f, 3.0f), V2f(0.0f, 3.0f)};
    // On the open path particle i sits at t = i / 4, so the second is at a quarter of (4, 8),
    // which is (1, 2). On the square, particle 1 is a third up the side from (3, 0), giving (3,
    // 1), and particle 2 is two thirds along from (3, 3), giving (1, 3). A lone particle has no i
    // / (count - 1) and belongs at the first point.
    const Case cases[] = {
        {"open2", {V2f(0.0f, 0.0f), V2f(4.0f, 8.0f)}, false, 5,
         {V2f(0.0f, 0.0f), V2f(1.0f, 2.0f), V2f(2.0f, 4.0f), V2f(3.0f, 6.0f), V2f(4.0f, 8.0f)}},
        // Particle i on segment i at t = i / 3: the last one at the end of
        // the closing segment, back at the first point.
        {"closed4", square, true, 4, {V2f(0.0f, 0.0f), V2f(3.0f, 1.0f), V2f(1.0f, 3.0f), V2f(0.0f, 0.0f)}},
        {"single", square, true, 1, {V2f(0.0f, 0.0f)}},
    };
    for (const Case& c : cases) {
        Node* node = make(c.name);
        // Away from the origin, so that the node's own transform takes part in the stored places.
        node->setPosition(V2f(10.0f, 20.0f));
        addPath(node, c.path, c.closed);
        GpuParticleSystemOnPath* system = effect(node, points(c.count));
        ASSERT_NE(nullptr, system);
        // Has to stop the test here, since the soup node is used right below and belongs to a
        // stored effect.
        ASSERT_TRUE(system->baked()) << c.name;
        auto* soup = static_cast<TriangleSoupRenderer*>(
            ComponentManager::findComponent(TriangleSoupRenderer::s_componentType.id, system->bakedSoupNode()->components()));
        ASSERT_NE(nullptr, soup);
        // Stored in the soup node's space, moved by the effect's node.
        std::vector<V2f> expected;
        for (const V2f& p : c.places)
            expected.push_back(system->bakedSoupNode()->worldToLocal(node->localToWorld(p)));
        // Earlier rows stay in the layer's soup, in front of the new vertices, so this effect's
        // part is found by counting back from the end. After 5 and 4 particles, which take 15 and
        // 12 vertices, the single one starts at vertex 27.
        const std::size_t before = soup->vertexCount() - 3 * c.count;
        std::vector<V2f> got;
        // The three vertices of a particle coincide here, so the first one of each triangle is
        // enough.
        for (std::size_t i = before; i < soup->vertexCount(); i += 3) {
            const f32* v = &soup->vertices()[i * TriangleSoupRenderer::floatsPerVertex];
            got.emplace_back(v[0], v[1]);
        }
        expectPlaces(expected, got, c.name);
    }
}

// A single particle lies on the path's first corner, (-2, -2), before the pull, so its stored
// place shows the pull alone.
TEST_F(GpuParticleSystemOnPathTest, AlphaPullsToTheCentreAndColourVariationScalesByTheGrey) {
    struct Case {
        unsigned char grey, alpha;
        f32 colorVariation;
        f32 reach;        // of the way out from the centre
        f32 colourScale;  // of red, green and blue
    };
    // Alpha divided by 256 is the part of the way kept: 0 puts the particle on the centre, and 255
    // leaves it at 255 / 256 of the way to the corner. Grey 128 with full variation gives 128 /
    // 256 = 0.5; with variation 0 the grey has no effect and the colour stays whole.
    const Case cases[] = {{128, 0, 0.0f, 0.0f, 1.0f}, {128, 255, 1.0f, 255.0f / 256.0f, 0.5f}};
    int n = 0;
    for (const Case& c : cases) {
        // Replaced before the effect is made, because the pixels are read while it is being
        // stored.
        noiseWithPixels(4, 4, {c.grey, c.grey, c.grey, c.alpha});
        Node* node = make(("area" + std::to_string(n++)).c_str());
        addPath(node, {V2f(-2.0f, -2.0f), V2f(2.0f, -2.0f), V2f(2.0f, 2.0f), V2f(-2.0f, 2.0f)}, true);
        GpuParticleSystemOnPath::Def def = points(1);
        def.spawnInArea = true;
        def.colorVariation = c.colorVariation;
        // Opaque: a see-through colour makes the node blendable, which is
        // drawn, not stored.
        def.blendColor = color4f(0.8f, 0.6f, 0.4f, 1.0f);
        GpuParticleSystemOnPath* system = effect(node, def);
        ASSERT_TRUE(system && system->baked());
        auto* soup = static_cast<TriangleSoupRenderer*>(
            ComponentManager::findComponent(TriangleSoupRenderer::s_componentType.id, system->bakedSoupNode()->components()));
        // The newest particle owns the last three vertices, whatever the row before has stored.
        const f32* v = &soup->vertices()[(soup->vertexCount() - 3) * TriangleSoupRenderer::floatsPerVertex];
        const V2f centre = system->path()->center();
        // The pull works in the path's own space; the node's transform comes after it.
        const V2f expected = system->bakedSoupNode()->worldToLocal(
            node->localToWorld(centre + (V2f(-2.0f, -2.0f) - centre) * c.reach));
        EXPECT_NEAR(expected.x, v[0], 1e-5f);
        EXPECT_NEAR(expected.y, v[1], 1e-5f);
        // Floats 3 to 6 of a vertex are its colour. The second row halves (0.8, 0.6, 0.4) to (0.4,
        // 0.3, 0.2).
        EXPECT_NEAR(0.8f * c.colourScale, v[3], 1e-6f);
        EXPECT_NEAR(0.6f * c.colourScale, v[4], 1e-6f);
        EXPECT_NEAR(0.4f * c.colourScale, v[5], 1e-6f);
        // The variation scales red, green and blue and leaves the alpha as it was.
        EXPECT_EQ(1.0f, v[6]);
    }
}

// The whole node goes off when it has three components and no child. A fourth component or a child
// may still be needed, so there only the effect is switched off.
TEST_F(GpuParticleSystemOnPathTest, AfterStoringTheNodeOrOnlyTheComponentGoesOff) {
    noiseWithPixels(4, 4, {10, 20, 30, 40});
    struct Case {
        const char* name;
        int extraComponents;
        bool child;
        bool nodeOff;
    };
    // The path and the effect make two components, and the extras bring the count to three or
    // four. The last row has three as well, but its child keeps the node on.
    for (const Case& c : {Case{"three", 1, false, true}, Case{"four", 2, false, false}, Case{"parent", 1, true, false}}) {
        Node* node = make(c.name);
        addPath(node, {V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)}, false);
        // More paths serve merely to raise the number of components.
        for (int i = 0; i < c.extraComponents; ++i)
            node->addComponent(static_cast<u16>(Path::s_componentType.id), nullptr);
        // The child must exist before the start, since that is when the effect decides what to
        // switch off.
        if (c.child)
            make((std::string(c.name) + "Child").c_str(), node);
        GpuParticleSystemOnPath* system = effect(node, points(3));
        ASSERT_TRUE(system->baked()) << c.name;
        EXPECT_FALSE(system->isActive()) << c.name;
        EXPECT_EQ(!c.nodeOff, node->isActive()) << c.name;
    }
}

TEST_F(GpuParticleSystemOnPathTest, DynamicUnlessStoredAndStoringAddsThreeVerticesAParticle) {
    noiseWithPixels(4, 4, {10, 20, 30, 40});
    struct Case {
        const char* name;
        bool baked;
    };
    // Builds the same seven-particle effect each time and lets the caller alter the node or the
    // Def just before loading, so each variant differs from the stored one in a single point.
    auto setUp = [&](const char* name, auto&& change) {
        Node* node = make(name);
        addPath(node, {V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)}, false);
        GpuParticleSystemOnPath::Def def = points(7);
        change(node, def);
        return effect(node, def);
    };
    // Made first, to have a soup whose vertex count the dynamic variants must leave alone.
    GpuParticleSystemOnPath* stored = setUp("stored", [](Node*, GpuParticleSystemOnPath::Def&) {});
    auto* soup = static_cast<TriangleSoupRenderer*>(
        ComponentManager::findComponent(TriangleSoupRenderer::s_componentType.id, stored->bakedSoupNode()->components()));
    const u32 soupVertices = soup->vertexCount();
    EXPECT_EQ(3u * 7u, soupVertices);
    GpuParticleSystemOnPath* screen = setUp("screen", [](Node* n, GpuParticleSystemOnPath::Def&) { n->setLayer(40); });
    // Half transparent, so it counts as blendable.
    GpuParticleSystemOnPath* blended =
        setUp("blended", [](Node*, GpuParticleSystemOnPath::Def& d) { d.blendColor = color4f(1.0f, 1.0f, 1.0f, 0.5f); });
    GpuParticleSystemOnPath* off = setUp("off", [](Node*, GpuParticleSystemOnPath::Def& d) { d.staticParticles = false; });
    // Changed only now: the three effects before it were made during loading, so each is dynamic
    // for its own reason, while this last one is dynamic because it comes too late.
    SceneState::setLoadState(SceneState::Running);
    GpuParticleSystemOnPath* late = setUp("late", [](Node*, GpuParticleSystemOnPath::Def&) {});
    for (GpuParticleSystemOnPath* dynamic : {screen, blended, off, late}) {
        EXPECT_FALSE(dynamic->baked()) << dynamic->getNode()->fullName().c_str();
        EXPECT_TRUE(dynamic->isActive()) << dynamic->getNode()->fullName().c_str();
    }
    // None of the four dynamic effects has added a vertex.
    EXPECT_EQ(soupVertices, soup->vertexCount());
    // A dynamic draw sends the path's points with it.
    gl.clear();
    off->preRender();
    // The count says two points, and their coordinates follow as x, y pairs in one flat array.
    EXPECT_EQ((Calls{Call("glUniform2fv", {double(location("u_pathPoints")), 2, 0.0f, 0.0f, 1.0f, 0.0f})}),
              callsAt("glUniform2fv", location("u_pathPoints")));
    EXPECT_EQ((Calls{Call("glUniform1i", {double(location("u_numPathPoints")), 2})}),
              callsAt("glUniform1i", location("u_numPathPoints")));
    EXPECT_EQ((Calls{Call("glUniform1i", {double(location("u_closed")), 0})}), callsAt("glUniform1i", location("u_closed")));
}

TEST_F(GpuParticleSystemOnPathTest, NoiseWithoutPixelsInMemoryDrawsDynamicallyAndRowsWrap) {
    // The plain "noise" of the fixture keeps no pixels.
    Node* node = make("nopixels");
    addPath(node, {V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)}, false);
    ::testing::internal::CaptureStderr();
    // Storing is tried during the start, so the message about the noise appears inside this call
    // and has to be captured around it.
    GpuParticleSystemOnPath* system = effect(node, points(4));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(system->baked());
    // Nothing was stored, so nothing may be switched off, or the particles would vanish
    // altogether.
    EXPECT_TRUE(node->isActive() && system->isActive());
    EXPECT_NE(std::string::npos, said.find("noise")) << said;

    // 4 x 2 texels and 8 particles: the last ones round to row 2, which the
    // texture doesn't have; they read row 0 instead of past the pixels.
    noiseWithPixels(4, 2, {64, 64, 64, 255});
    Node* wrapped = make("wrapped");
    addPath(wrapped, {V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)}, false);
    GpuParticleSystemOnPath* full = effect(wrapped, points(8));
    ASSERT_TRUE(full->baked());
    auto* soup = static_cast<TriangleSoupRenderer*>(
        ComponentManager::findComponent(TriangleSoupRenderer::s_componentType.id, full->bakedSoupNode()->components()));
    // All 8 particles are stored with 3 vertices each, the wrapped ones included. The effect
    // before it has added none.
    EXPECT_EQ(24u, soup->vertexCount());
}

} // namespace
