// The wind streams: where the seeds go, the ping-pong passes of the
// simulation and what the two drawings queue and bind, against the
// recording GL layer.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include "components/particlesystems/GpuEffectTestSupport.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/GpuWindStreamsDraw.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "graphics/DebugDraw.h"
#include "support/EngineFrameClock.h"
#include "support/UnusableValues.h"
#include "utils/Random.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

// A grid of the given forces (row-major, bottom row first) with no node
// position, cell size 6.
struct StreamGrid {
    u32 columns, rows;
    std::vector<V2f> forces;
    void fill(ForceGrid& grid) const {
        grid.columns = columns;
        grid.rows = rows;
        grid.cellSize = 6.0f;
        grid.cells.assign(std::size_t(columns) * rows, ForceGrid::Cell());
        for (std::size_t i = 0; i < forces.size() && i < grid.cells.size(); ++i)
            grid.cells[i].staticForce = forces[i];
        grid.Spatial2d::setSize(V2f(6.0f * columns, 6.0f * rows));
    }
};

// Which candidate (its centre before jitter) each seed came from: jitter
// stays within (cellSize - 0.1) / 2 of the candidate.
std::vector<V2f> seedsAsPoints(const std::vector<f32>& seeds) {
    std::vector<V2f> out;
    for (std::size_t i = 0; i + 1 < seeds.size(); i += 2)
        out.emplace_back(seeds[i], seeds[i + 1]);
    return out;
}
bool near(V2f seed, V2f candidate) {
    const f32 half = (6.0f - 0.1f) / 2.0f + 1e-4f;
    return std::fabs(seed.x - candidate.x) <= half && std::fabs(seed.y - candidate.y) <= half;
}
u32 servedBy(const std::vector<V2f>& seeds, V2f candidate) {
    u32 n = 0;
    for (V2f s : seeds)
        n += near(s, candidate) ? 1u : 0u;
    return n;
}
// The candidate point of cell (c, r) without preview on a grid of the
// given size.
V2f cellPoint(const StreamGrid& g, f32 c, f32 r) { return V2f(6.0f * c - 3.0f * g.columns, 6.0f * r - 3.0f * g.rows); }

class WindStreamSeedsTest : public ::testing::Test {
protected:
    void SetUp() override { setRandomSeed(7); }
    void TearDown() override { setRandomSeed(1); }
};

TEST_F(WindStreamSeedsTest, DefaultsOnALargeGridEndWithOneSeedByEachOfTheStrongest) {
    // 200 cells, 64 streams: every share rounds to 0, and still every seed
    // is placed, one by each of the 64 strongest cells.
    StreamGrid g{20, 10, {}};
    for (u32 i = 0; i < 200; ++i)
        g.forces.push_back(V2f(0.0f, 0.01f * static_cast<f32>(i)));
    ForceGrid grid;
    g.fill(grid);
    const std::vector<V2f> seeds = seedsAsPoints(distributeWindStreamSeeds(grid, 64, V2f(0.0f, 5.0f), 0.0f, V2f(0.5f, 1.5f)));
    ASSERT_EQ(64u, seeds.size());
    for (u32 i = 0; i < 200; ++i) {
        const V2f at = cellPoint(g, static_cast<f32>(i % 20), static_cast<f32>(i / 20));
        EXPECT_EQ(i >= 136 ? 1u : 0u, servedBy(seeds, at)) << "cell " << i;
    }
}

TEST_F(WindStreamSeedsTest, SharesPreviewAndRanges) {
    struct Case {
        const char* what;
        StreamGrid grid;
        u32 streams;
        V2f range;
        f32 preview;
        V2f influence;
        // (candidate point, seeds expected there)
        std::vector<std::pair<V2f, u32>> expected;
    };
    const StreamGrid even{2, 2, {V2f(3, 0), V2f(3, 0), V2f(3, 0), V2f(3, 0)}};
    const StreamGrid twoFast{3, 1, {V2f(2, 0), V2f(2, 0), V2f(0.5f, 0)}};
    const StreamGrid leaving{3, 1, {V2f(0, 0), V2f(0, 0), V2f(-4, 0)}};
    const StreamGrid rows{1, 3, {V2f(0, 0), V2f(0, 4), V2f(0, 0)}};
    const StreamGrid calm{2, 1, {V2f(0, 0), V2f(0, 0)}};
    const StreamGrid mixed{3, 1, {V2f(1, 0), V2f(2, 0), V2f(3, 0)}};
    const Case cases[] = {
        // One speed everywhere: round(8 / 4 * 1.5) = 3 each from the last
        // cell backwards until 8 are placed: 3, 3, 2, 0.
        {"one speed", even, 8, V2f(0, 5), 0.0f, V2f(0.5f, 1.5f),
         {{cellPoint(even, 1, 1), 3}, {cellPoint(even, 0, 1), 3}, {cellPoint(even, 1, 0), 2}, {cellPoint(even, 0, 0), 0}}},
        // Equal speeds: the later cell first. 3 streams, H = 2 (the slow
        // cell is below the range): quota round(1.5 * 1.5) = 2.
        {"equal speeds", twoFast, 3, V2f(1, 5), 0.0f, V2f(0.5f, 1.5f),
         {{cellPoint(twoFast, 1, 0), 2}, {cellPoint(twoFast, 0, 0), 1}, {cellPoint(twoFast, 2, 0), 0}}},
        // The preview point of cell 2 (wind to -x, 12 units = 2 cells
        // upstream) is column 4, off the grid: own cell.
        {"preview off the grid", leaving, 2, V2f(1, 5), 12.0f, V2f(1, 1),
         {{cellPoint(leaving, 2, 0), 2}}},
        // Only in rows: wind +y in row 1 previewed 12 units upstream is row
        // -1: own cell. Previewed 6 units it is row 0.
        {"preview off in rows", rows, 1, V2f(1, 5), 12.0f, V2f(1, 1), {{cellPoint(rows, 0, 1), 1}}},
        {"preview inside", rows, 1, V2f(1, 5), 6.0f, V2f(1, 1), {{cellPoint(rows, 0, 0), 1}}},
        // range.x 0 admits windless cells at their own place.
        {"windless cells", calm, 4, V2f(0, 5), 5.0f, V2f(1, 1), {{cellPoint(calm, 0, 0), 2}, {cellPoint(calm, 1, 0), 2}}},
        // A negative share: the first candidate with one takes every
        // remaining seed. N / H = 2, so lo = -6 and hi = 2: the strongest
        // gets 2, the middle one's share is -2 and it takes the other 4.
        {"negative influence", mixed, 6, V2f(0, 5), 0.0f, V2f(-3, 1),
         {{cellPoint(mixed, 2, 0), 2}, {cellPoint(mixed, 1, 0), 4}, {cellPoint(mixed, 0, 0), 0}}},
    };
    for (const Case& c : cases) {
        ForceGrid grid;
        c.grid.fill(grid);
        const std::vector<V2f> seeds =
            seedsAsPoints(distributeWindStreamSeeds(grid, c.streams, c.range, c.preview, c.influence));
        ASSERT_EQ(c.streams, seeds.size()) << c.what;
        for (const auto& [at, n] : c.expected)
            EXPECT_EQ(n, servedBy(seeds, at)) << c.what << " at (" << at.x << ", " << at.y << ")";
    }
}

TEST_F(WindStreamSeedsTest, NoQualifyingCellGivesZerosAndJitterDrawsXBeforeY) {
    const StreamGrid calm{2, 1, {V2f(0, 0), V2f(0.5f, 0)}};
    ForceGrid grid;
    calm.fill(grid);
    EXPECT_EQ(std::vector<f32>(8, 0.0f), distributeWindStreamSeeds(grid, 4, V2f(1, 5), 5.0f, V2f(0.5f, 1.5f)));

    const StreamGrid one{1, 1, {V2f(2, 0)}};
    ForceGrid single;
    one.fill(single);
    setRandomSeed(11);
    const f32 jx = randomFloat(5.9f), jy = randomFloat(5.9f);
    setRandomSeed(11);
    const std::vector<f32> seeds = distributeWindStreamSeeds(single, 1, V2f(1, 5), 0.0f, V2f(1, 1));
    ASSERT_EQ(2u, seeds.size());
    EXPECT_FLOAT_EQ(-3.0f + jx - 5.9f * 0.5f, seeds[0]);
    EXPECT_FLOAT_EQ(-3.0f + jy - 5.9f * 0.5f, seeds[1]);
}

// ---- the components ----------------------------------------------------------

class GpuWindStreamsTest : public GpuEffectFixture {
protected:
    void SetUp() override {
        GpuEffectFixture::SetUp();
        for (const char* u : {"u_stateTextureDim", "u_controlPointCount", "u_velocityFactor", "u_stretchFactor",
                              "u_dt", "u_windRange", "u_streamWidth", "u_fadeFactor", "u_particleScale", "s_tex2",
                              "s_tex3"})
            gl.activeUniforms.push_back(u);
        streamShader("psWindStreamsSimulationShader");
        streamShader("psWindStreamsDrawShader");
        streamShader("psWindStreamsParticleDrawShader");
        // The shared fixture gives this material a plain particle shader.
        MaterialManager::instance().unload(FixedSymbol("psWindStreamsSimulationMaterial"));
        material("psWindStreamsSimulationMaterial", "psWindStreamsSimulationShader");
        material("psWindStreamsDrawMaterial", "psWindStreamsDrawShader");
        material("psWindStreamsParticleDrawMaterial", "psWindStreamsParticleDrawShader");
        TUL::Tulvar::instance().setDebugStageActive(false);
    }
    void TearDown() override {
        TUL::Tulvar::instance().setDebugStageActive(false);
        TUL::TextureManager::instance().unload(FixedSymbol("redistributeTexture"));
        GpuEffectFixture::TearDown();
    }
    void streamShader(const char* name) {
        gl.activeAttributes = {"a_position"};
        Shader::Definition definition;
        auto declare = [&](const char* uniform, const char* kind) {
            definition.declarations[FixedSymbol(uniform)] = FixedSymbol(kind);
        };
        for (const char* v2 : {"u_noiseTextureDim", "u_forceGridOffset", "u_forceGridTextureDim", "u_stateTextureDim",
                               "u_windRange", "u_lifetimeRange"})
            declare(v2, "V2f");
        for (const char* f : {"u_forceGridCellsize", "u_forceGridT", "u_dt", "u_controlPointCount", "u_velocityFactor",
                              "u_stretchFactor", "u_streamWidth", "u_fadeFactor", "u_particleScale", "u_spawnTime"})
            declare(f, "f32");
        for (const char* i : {"s_tex1", "s_tex2", "s_tex3"})
            declare(i, "i32");
        ShaderManager::instance().create(FixedSymbol(name), definition);
        gl.activeAttributes.clear();
    }

    struct Streams {
        GpuWindStreamsConfigurator* config = nullptr;
        GpuWindStreamsSimulation* sim = nullptr;
        GpuWindStreamsDraw* ribbon = nullptr;
        GpuWindStreamsParticleDraw* particle = nullptr;
    };
    // A node with a configurator, a simulation and both drawings, all
    // through their stages as a level loads them.
    Streams streams(const char* name, const char* base, V2i dim = V2i(8, 8), u32 controlPoints = 20,
                    bool withConfigurator = true) {
        Streams s;
        Node* node = make(name);
        if (withConfigurator) {
            GpuWindStreamsConfigurator::Def c;
            c.controlPointCount = controlPoints;
            s.config = load<GpuWindStreamsConfigurator>(node, c);
        }
        GpuWindStreamsSimulation::Def d;
        d.fboDimension = dim;
        d.linkedTextures = Symbol(base);
        d.size = V2f(2.0f, 2.0f);
        s.sim = load<GpuWindStreamsSimulation>(node, d);
        GpuWindStreamsDraw::Def r;
        r.linkedTextures = Symbol(base);
        s.ribbon = load<GpuWindStreamsDraw>(node, r);
        GpuWindStreamsParticleDraw::Def p;
        p.linkedTextures = Symbol(base);
        s.particle = load<GpuWindStreamsParticleDraw>(node, p);
        for (Component* c : std::initializer_list<Component*>{s.sim, s.ribbon, s.particle})
            if (c)
                start(c);
        return s;
    }
    // The value of the last call of the function at the uniform's location.
    std::vector<double> lastUniform(const char* function, const char* uniform) const {
        const Calls calls = callsAt(function, location(uniform));
        return calls.empty() ? std::vector<double>() : calls.back().args;
    }
    // The textures bound on each unit and the frame buffer just before
    // each draw (the frame buffer under the key -1).
    std::vector<std::map<int, double>> stateAtDraws() const {
        std::vector<std::map<int, double>> out;
        std::map<int, double> bound;
        int unit = 0;
        for (const Call& c : gl.calls) {
            if (c.function == "glActiveTexture")
                unit = static_cast<int>(c.args[0]) - GL_TEXTURE0;
            else if (c.function == "glBindTexture")
                bound[unit] = c.args[1];
            else if (c.function == "glBindFramebuffer")
                bound[-1] = c.args[1];
            else if (c.function == "glDrawArraysInstancedARB" || c.function == "glDrawArrays")
                out.push_back(bound);
        }
        return out;
    }
};

TEST_F(GpuWindStreamsTest, StateTexturesStartFarAwayAndTheSeedTextureHasOneTexelPerStream) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    gl.floatUploads.clear();
    const Streams s = streams("streams", "wind");
    ASSERT_TRUE(s.sim && s.ribbon && s.particle);
    EXPECT_EQ(FixedSymbol("wind_0"), s.sim->stateTextureName(0));
    EXPECT_EQ(FixedSymbol("wind_1"), s.sim->stateTextureName(1));
    // Two start uploads of 64 texels of four floats, every texel alike.
    ASSERT_EQ(2u, gl.floatSubUploads.size());
    for (const std::vector<f32>& upload : gl.floatSubUploads) {
        ASSERT_EQ(256u, upload.size());
        for (std::size_t i = 0; i < upload.size(); i += 4)
            ASSERT_EQ((std::vector<f32>{-100000.0f, -100000.0f, 0.1f, 0.1f}),
                      std::vector<f32>(upload.begin() + i, upload.begin() + i + 4));
    }
    for (u32 i = 0; i < 2; ++i) {
        const Texture* t = TextureManager::instance().find(s.sim->stateTextureName(i));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(8, t->width());
        EXPECT_EQ(8, t->height());
    }
    // The seed texture: the grid texture's upload, then 64 texels of two.
    ASSERT_EQ(2u, gl.floatUploads.size());
    EXPECT_EQ(128u, gl.floatUploads[1].size());
    EXPECT_EQ(128u, s.sim->seedPositions().size());
    EXPECT_EQ(64u, s.ribbon->instanceCount());
    EXPECT_EQ(64u, s.particle->instanceCount());
}

// The sizes from a level that allocate: a side past the bound is reported
// once and the default taken before anything is made (100000 a side asked
// for 160 GB and aborted; above 46340 a side x * y overflowed an int), and
// so is a control-point count past its bound ("-1" is 4294967295).
TEST_F(GpuWindStreamsTest, SizesItCantUseAreReportedAndTheDefaultsTaken) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    struct Row {
        V2i dim;
        u32 controlPoints;
        const char* reported;
        V2i dimKept;
        u32 controlPointsKept;
    };
    const i32 side = GpuWindStreamsSimulation::maxFboSide;
    const u32 points = GpuWindStreamsConfigurator::maxControlPoints;
    const Row rows[] = {
        {V2i(0, 0), 0, "", V2i(0, 0), 0},
        {V2i(side, 2), points, "", V2i(side, 2), points},
        {V2i(100000, 100000), 20, "fboDimension", V2i(8, 8), 20},
        {V2i(46341, 46341), 20, "fboDimension", V2i(8, 8), 20},
        {V2i(-1, 8), 20, "fboDimension", V2i(8, 8), 20},
        {V2i(side + 1, 1), 20, "fboDimension", V2i(8, 8), 20},
        {V2i(8, 8), 4294967295u, "controlPointCount", V2i(8, 8), 20},
        {V2i(8, 8), points + 1, "controlPointCount", V2i(8, 8), 20},
    };
    u32 n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.dim.x) + " " + std::to_string(row.dim.y) + " " +
                     std::to_string(row.controlPoints));
        const std::string name = "streams" + std::to_string(n++);
        Streams s;
        const std::vector<std::string> lines =
            errorLinesOf([&] { s = streams(name.c_str(), name.c_str(), row.dim, row.controlPoints); });
        ASSERT_TRUE(s.sim && s.config);
        EXPECT_TRUE(reportedOnce(lines, *row.reported == 'f' ? "GpuWindStreamsSimulation"
                                        : *row.reported    ? "GpuWindStreamsConfigurator"
                                                           : "",
                                 s.sim->getNode()->fullName().c_str(), row.reported));
        EXPECT_EQ(row.dimKept, s.sim->fboDimension());
        EXPECT_EQ(row.controlPointsKept, s.config->controlPointCount);
        EXPECT_EQ(static_cast<u32>(row.dimKept.x * row.dimKept.y), s.ribbon->instanceCount());
        const Texture* state = TextureManager::instance().find(s.sim->stateTextureName(0));
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(row.dimKept.x, state->width());
        EXPECT_EQ(row.dimKept.y, state->height());
        Node::destroy(s.sim->getNode(), false);
    }
}

TEST_F(GpuWindStreamsTest, PassesPingPongBindTheirUnitsAndGiveTheBindingBack) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("streams", "wind");
    ASSERT_TRUE(s.sim);
    const u32 tex0 = TextureManager::instance().find(FixedSymbol("wind_0"))->glName();
    const u32 tex1 = TextureManager::instance().find(FixedSymbol("wind_1"))->glName();
    const u32 grid = TextureManager::instance().find(FixedSymbol("forceGridTexture"))->glName();
    const u32 seeds = s.sim->redistributeTextureId();
    s.ribbon->setVisible(false);
    s.particle->setVisible(false);
    const u32 expectedRead[] = {tex1, tex0, tex1};
    const RenderTarget* expectedWrite[] = {s.sim->stateTarget(0), s.sim->stateTarget(1), s.sim->stateTarget(0)};
    for (int frame = 0; frame < 3; ++frame) {
        drawFrame();
        const auto draws = stateAtDraws();
        ASSERT_EQ(1u, draws.size()) << frame;
        EXPECT_EQ(expectedRead[frame], draws[0].at(2)) << frame;
        EXPECT_EQ(grid, draws[0].at(1)) << frame;
        EXPECT_EQ(seeds, draws[0].at(3)) << frame;
        // The pass drew into the target it writes, with its instances.
        EXPECT_EQ(expectedWrite[frame]->frameBuffer(), draws[0].at(-1)) << frame;
        const Calls drawn = gl.callsOf("glDrawArraysInstancedARB");
        ASSERT_EQ(1u, drawn.size());
        EXPECT_EQ(100.0, drawn[0].args[3]);
        EXPECT_EQ(frame % 2 == 0 ? 1 : 0, s.sim->sourceIndex());
    }
    // A target bound before a pass is bound again after it, with its
    // rectangle.
    RenderTarget outer(V2i(16, 16), 1, "outerTarget", false, RenderTarget::formatRGBA8);
    outer.bind({0, 0, 16, 12});
    s.sim->preRender();
    EXPECT_EQ(s.sim->stateTarget(s.sim->targetIndex()), RenderTarget::current());
    s.sim->postRender(0);
    EXPECT_EQ(&outer, RenderTarget::current());
    EXPECT_EQ((RenderTarget::Rect{0, 0, 16, 12}), RenderTarget::currentRect());
    outer.unbind();
    // With nothing bound before, the pass ends on the window.
    s.sim->preRender();
    s.sim->postRender(0);
    EXPECT_EQ(nullptr, RenderTarget::current());
}

TEST_F(GpuWindStreamsTest, WithoutInstancingThePassIsSkippedAndTheStatesStay) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("streams", "wind");
    ASSERT_TRUE(s.sim);
    gl.instancedDrawing = false;
    s.ribbon->setVisible(false);
    s.particle->setVisible(false);
    drawFrame();
    EXPECT_EQ(0u, gl.count("glDrawArraysInstancedARB"));
    EXPECT_EQ(0u, gl.count("glDrawArrays"));
    gl.instancedDrawing = true;
}

TEST_F(GpuWindStreamsTest, ThePassDrawsItsQuadAfterTheNodesDepthChanged) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("streams", "wind");
    ASSERT_TRUE(s.sim);
    s.ribbon->setVisible(false);
    s.particle->setVisible(false);
    // The particle base stores its emitter triangle again on a depth
    // change; the pass must still cover the whole target.
    s.sim->setLayerZ(3.0f);
    drawFrame();
    const Calls drawn = gl.callsOf("glDrawArraysInstancedARB");
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(GL_TRIANGLE_STRIP, drawn[0].args[0]);
    EXPECT_EQ(4.0, drawn[0].args[2]);
}

TEST_F(GpuWindStreamsTest, RibbonAndParticleShapes) {
    struct Case {
        i32 points;
        std::vector<V2f> expected;  // empty: only the count is checked
        std::size_t count;
    };
    const Case cases[] = {
        {20, {}, 41},
        {1, {V2f(0.0f, -0.5f), V2f(0.0f, 0.5f), V2f(1.0f, 0.0f)}, 3},
        {2, {V2f(0.0f, -0.5f), V2f(0.0f, 0.5f), V2f(0.5f, -0.5f), V2f(0.5f, 0.5f), V2f(1.0f, 0.0f)}, 5},
        {0, {V2f(0.0f, 0.0f)}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<V3f> ribbon = WindStreamsDrawing::shape(WindStreamsDrawing::Kind::Ribbon, c.points, 0.25f);
        ASSERT_EQ(c.count, ribbon.size()) << c.points;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(c.expected[i].x, ribbon[i].x, 1e-6f) << c.points << " vertex " << i;
            EXPECT_NEAR(c.expected[i].y, ribbon[i].y, 1e-6f) << c.points << " vertex " << i;
            EXPECT_EQ(0.25f, ribbon[i].z);
        }
        EXPECT_NEAR(c.points > 0 ? 1.0f : 0.0f, ribbon.back().x, 1e-5f);
    }
    const std::vector<V3f> particle = WindStreamsDrawing::shape(WindStreamsDrawing::Kind::Particle, 20, 0.0f);
    ASSERT_EQ(3u, particle.size());
    EXPECT_EQ(V3f(1.0f, 0.0f, 0.0f), particle[0]);
    EXPECT_NEAR(0.8660254f, particle[1].y, 1e-7f);
    EXPECT_NEAR(-0.5f, particle[2].x, 1e-7f);
}

TEST_F(GpuWindStreamsTest, DrawingsQueueTheirShapeOnlyInViewAndVisibleAndZeroPointsDrawNothing) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("streams", "wind", V2i(8, 8), 20);
    ASSERT_TRUE(s.sim && s.ribbon && s.particle);
    drawFrame();
    // The pass and both drawings, each with one instance per stream.
    Calls drawn = gl.callsOf("glDrawArraysInstancedARB");
    ASSERT_EQ(3u, drawn.size());
    std::multiset<double> counts, instances;
    for (const Call& c : drawn) {
        counts.insert(c.args[2]);
        instances.insert(c.args[3]);
    }
    EXPECT_EQ((std::multiset<double>{3.0, 4.0, 41.0}), counts);
    EXPECT_EQ((std::multiset<double>{64.0, 64.0, 100.0}), instances);
    EXPECT_EQ(41u, s.ribbon->vertices().size());

    struct Case {
        const char* what;
        bool visible;
        V2f at;
    };
    const Case cases[] = {{"invisible", false, V2f(0.0f, 0.0f)}, {"off camera", true, V2f(5000.0f, 0.0f)}};
    for (const Case& c : cases) {
        const u8 before = s.sim->sourceIndex();
        s.ribbon->setVisible(c.visible);
        s.particle->setVisible(c.visible);
        s.ribbon->getNode()->setPosition(c.at);
        drawFrame();
        drawn = gl.callsOf("glDrawArraysInstancedARB");
        ASSERT_EQ(1u, drawn.size()) << c.what;
        EXPECT_EQ(4.0, drawn[0].args[2]) << c.what << ": only the simulation's pass";
        EXPECT_NE(before, s.sim->sourceIndex()) << c.what << ": the simulation ran on";
    }

    const Streams none = streams("noPoints", "calm", V2i(2, 2), 0);
    ASSERT_TRUE(none.ribbon);
    none.ribbon->queueDraw(2048);
    EXPECT_EQ(1u, none.ribbon->vertices().size());
    s.ribbon->getNode()->setPosition(V2f(0.0f, 0.0f));
}

TEST_F(GpuWindStreamsTest, DrawingsBindTheStateThePassReadAndTheConfiguratorsValuesGoOutNextFrame) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("streams", "wind");
    ASSERT_TRUE(s.sim && s.config);
    const u32 tex[2] = {TextureManager::instance().find(FixedSymbol("wind_0"))->glName(),
                        TextureManager::instance().find(FixedSymbol("wind_1"))->glName()};
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame();
        // After the frame's pass the drawings bind the state that pass read.
        for (WindStreamsDrawing* drawing : std::initializer_list<WindStreamsDrawing*>{s.ribbon, s.particle}) {
            gl.clear();
            drawing->preRender();
            const auto bound = stateAtDraws();
            ASSERT_TRUE(bound.empty());
            EXPECT_EQ(tex[s.sim->sourceIndex()], boundTextures()[2]) << frame;
            const Calls dims = callsAt("glUniform2f", location("u_stateTextureDim"));
            ASSERT_EQ(1u, dims.size());
            EXPECT_EQ(8.0, dims[0].args[1]);
            drawing->postRender(0);
        }
    }
    s.config->velocityFactor = 3.5f;
    s.config->stretchFactor = 0.75f;
    s.config->windRange = V2f(2.0f, 4.0f);
    s.config->streamWidth = 0.3f;
    s.config->particleScale = 0.6f;
    s.config->fadeFactor = 0.9f;
    s.config->controlPointCount = 7;
    drawFrame();
    // Three consumers send the velocity factor, two the stretch factor and
    // the count (as a float), two the range and the fade factor.
    // The value in force at each draw that sent one after its material's
    // copy (the component's own upload comes last).
    auto valuesOf = [&](const char* uniform) {
        std::multiset<double> out;
        for (const Call& c : inForceAtDraws("glUniform1f", location(uniform)))
            if (c.function != "none" && c.args[1] != 0.0)
                out.insert(c.args[1]);
        return out;
    };
    EXPECT_EQ((std::multiset<double>{3.5, 3.5, 3.5}), valuesOf("u_velocityFactor"));
    EXPECT_EQ((std::multiset<double>{0.75, 0.75}), valuesOf("u_stretchFactor"));
    EXPECT_EQ((std::multiset<double>{7.0, 7.0}), valuesOf("u_controlPointCount"));
    EXPECT_EQ((std::multiset<double>{double(0.3f)}), valuesOf("u_streamWidth"));
    EXPECT_EQ((std::multiset<double>{double(0.6f)}), valuesOf("u_particleScale"));
    EXPECT_EQ((std::multiset<double>{double(0.9f), double(0.9f)}), valuesOf("u_fadeFactor"));
    int rangesSent = 0;
    for (const Call& c : inForceAtDraws("glUniform2f", location("u_windRange")))
        rangesSent += c.function != "none" && c.args[1] == 2.0 && c.args[2] == 4.0 ? 1 : 0;
    EXPECT_EQ(2, rangesSent);
    // The ribbon keeps the shape it was built with.
    EXPECT_EQ(41u, s.ribbon->vertices().size());
}

// The pass and both drawings step by the engine's scaled frame time: the
// streams stand still while the game is paused, slow down with it, and a
// long frame moves them no further than the engine's frame cap.
TEST_F(GpuWindStreamsTest, ThePassAndTheDrawingsStepByTheEnginesScaledFrameTime) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("streams", "wind");
    ASSERT_TRUE(s.sim && s.ribbon && s.particle);
    struct Case {
        const char* what;
        f64 frame;
        f32 timeScale;
        bool paused;
        f32 dt;
    };
    const Case cases[] = {{"a plain frame", 0.04, 1.0f, false, 0.04f},
                          {"half speed", 0.04, 0.5f, false, 0.02f},
                          {"paused", 0.04, 1.0f, true, 0.0f},
                          {"a long frame", 0.3, 1.0f, false, 0.05f}};
    for (const Case& c : cases) {
        EngineFrameClock clock;
        clock.engine.setTimeScale(c.timeScale);
        clock.engine.setPaused(c.paused);
        clock.frame(c.frame);
        drawFrame();
        // One pass and the two drawings, each after its own upload.
        const Calls sent = callsAt("glUniform1f", location("u_dt"));
        const Calls inForce = inForceAtDraws("glUniform1f", location("u_dt"));
        ASSERT_EQ(3u, inForce.size()) << c.what;
        EXPECT_LE(3u, sent.size()) << c.what;
        for (const Call& at : inForce) {
            ASSERT_NE("none", at.function) << c.what;
            EXPECT_NEAR(c.dt, at.args[1], 1e-6) << c.what;
        }
    }
}

TEST_F(GpuWindStreamsTest, ASecondSimulationComputesNoSeedsAndTwoBasesKeepTheirOwnTargets) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams first = streams("first", "windA");
    const Streams second = streams("second", "windB");
    ASSERT_TRUE(first.sim && second.sim);
    EXPECT_FALSE(first.sim->seedPositions().empty());
    EXPECT_TRUE(second.sim->seedPositions().empty());
    EXPECT_EQ(first.sim->redistributeTextureId(), second.sim->redistributeTextureId());
    EXPECT_NE(first.sim->stateTarget(0)->frameBuffer(), second.sim->stateTarget(0)->frameBuffer());
    EXPECT_EQ(FixedSymbol("windB_1"), second.sim->stateTextureName(1));
}

TEST_F(GpuWindStreamsTest, SettingLinkedTexturesAgainDeletesTheEarlierTargets) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("streams", "wind");
    ASSERT_TRUE(s.sim);
    const u32 old0 = s.sim->stateTarget(0)->frameBuffer(), old1 = s.sim->stateTarget(1)->frameBuffer();
    gl.clear();
    s.sim->setLinkedTextures(Symbol("wind2"));
    std::set<double> deleted;
    for (const Call& c : gl.callsOf("glDeleteFramebuffers"))
        for (std::size_t i = 1; i < c.args.size(); ++i)
            deleted.insert(c.args[i]);
    EXPECT_TRUE(deleted.count(old0) && deleted.count(old1)) << "the earlier frame buffers stay alive";
    EXPECT_FALSE(TextureManager::instance().find(FixedSymbol("wind_0"))->isPersistent());
    EXPECT_EQ(FixedSymbol("wind2_0"), s.sim->stateTextureName(0));
}

TEST_F(GpuWindStreamsTest, WithoutAConfiguratorTheDefaultsGoOut) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams s = streams("bare", "bare", V2i(2, 2), 20, false);
    ASSERT_TRUE(s.sim);
    EXPECT_EQ(nullptr, s.sim->configurator());
    drawFrame();
    // The pass and the ribbon send the default count; the particle sends
    // none of its own.
    int defaults = 0;
    for (const Call& c : inForceAtDraws("glUniform1f", location("u_controlPointCount")))
        defaults += c.function != "none" && c.args[1] == 20.0 ? 1 : 0;
    EXPECT_GE(defaults, 2);
    EXPECT_EQ(41u, s.ribbon->vertices().size());
}

} // namespace

namespace {

// The debug draws (layer 52) queued for the fixture's camera.
TUL::u32 overlayDraws(const TUL::Camera2D& cam) {
    TUL::u32 n = 0;
    for (const auto& [key, bucket] : cam.renderer->buckets())
        for (std::size_t i = 0; i < bucket.fill; ++i)
            n += TUL::Renderer2D::keyField(bucket.draws[i].sortKey, TUL::Renderer2D::LayerField) == 52 ? 1u : 0u;
    return n;
}

TEST_F(GpuWindStreamsTest, SeedCirclesOnlyWithBothSwitchesAndOnlyByTheSimulationThatHasSeeds) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(0.0f, 0.0f));
    const Streams first = streams("first", "windA", V2i(4, 4));
    const Streams second = streams("second", "windB", V2i(4, 4));
    ASSERT_TRUE(first.sim && second.sim);
    struct Case {
        bool debugRender, stageActive;
        GpuWindStreamsSimulation* sim;
        TUL::u32 circles;
    };
    const Case cases[] = {{true, true, first.sim, 16},
                          {true, false, first.sim, 0},
                          {false, true, first.sim, 0},
                          {true, true, second.sim, 0}};
    for (const Case& c : cases) {
        first.sim->debugRender = second.sim->debugRender = false;
        c.sim->debugRender = c.debugRender;
        Tulvar::instance().setDebugStageActive(c.stageActive);
        drawFrame();  // empties the queues of the frame before
        RenderManager::instance().endFrame();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        EXPECT_EQ(c.circles, overlayDraws(*camera))
            << c.debugRender << " " << c.stageActive << " " << (c.sim == first.sim ? "first" : "second");
    }
}

} // namespace
