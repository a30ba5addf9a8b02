// The GPU fluid: its six targets, the order, targets, units and values of
// its solver passes, and the drawing that reads a simulation's textures,
// against the recording GL layer.
#include <gtest/gtest.h>
#include "support/UnusableValues.h"
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include "components/fluid/GpuFluidDraw.h"
#include "components/fluid/GpuFluidSimulation.h"
#include "components/particlesystems/GpuEffectTestSupport.h"
#include "core/Tulvar.h"
#include "support/EngineFrameClock.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

class GpuFluidTest : public GpuEffectFixture {
protected:
    void SetUp() override {
        GpuEffectFixture::SetUp();
        for (const char* u : GpuFluidSimulation::uniformNames)
            gl.activeUniforms.push_back(u);
        for (const char* u : {"u_stateTextureDim", "u_dt", "s_tex2"})
            gl.activeUniforms.push_back(u);
        gl.activeAttributes = {"a_position"};
        Shader::Definition fluid;
        for (const char* s : {"u_field_tex", "u_smokeDensity_tex", "u_obstacle_tex", "u_phi_n_hat_tex",
                              "u_phi_n1_hat_tex", "u_vorticity_tex", "u_initialValue_tex", "u_base_tex",
                              "u_callFunction", "u_forceMode"})
            fluid.declarations[FixedSymbol(s)] = FixedSymbol("i32");
        for (const char* f : {"u_velocityToQuantityTcScale", "u_vortConfinementScale", "u_dt", "u_oldValScale"})
            fluid.declarations[FixedSymbol(f)] = FixedSymbol("f32");
        for (const char* v : {"u_texSize", "u_fieldTexStep", "u_smokeTexStep"})
            fluid.declarations[FixedSymbol(v)] = FixedSymbol("V2f");
        fluid.declarations[FixedSymbol("u_posAndRadius")] = FixedSymbol("V3f");
        fluid.declarations[FixedSymbol("u_val")] = FixedSymbol("V4f");
        ShaderManager::instance().create(FixedSymbol("fluidSimulationMaterial"), fluid);
        Shader::Definition draw;
        for (const char* v : {"u_forceGridOffset", "u_stateTextureDim", "u_noiseTextureDim", "u_forceGridTextureDim"})
            draw.declarations[FixedSymbol(v)] = FixedSymbol("V2f");
        for (const char* f : {"u_forceGridT", "u_dt", "u_forceGridCellsize"})
            draw.declarations[FixedSymbol(f)] = FixedSymbol("f32");
        for (const char* i : {"s_tex1", "s_tex2"})
            draw.declarations[FixedSymbol(i)] = FixedSymbol("i32");
        ShaderManager::instance().create(FixedSymbol("psFluidDrawShader"), draw);
        gl.activeAttributes.clear();
        material("fluidSimulationMaterial", "fluidSimulationMaterial");
        material("psFluidDrawMaterial", "psFluidDrawShader");
        texture("logoQuennelworks", 32, 32, 1);
        grid = forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(2.0f, 1.0f));
    }

    GpuFluidSimulation* fluid(const char* name, const char* base, V2i dim = V2i(64, 64), i32 scale = 1) {
        GpuFluidSimulation::Def d;
        d.solverFboDim = dim;
        d.quantityFboDimScale = scale;
        d.linkedTextures = Symbol(base);
        auto* sim = load<GpuFluidSimulation>(make(name), d);
        if (sim)
            start(sim);
        return sim;
    }

    struct Pass {
        double code;
        int target;  // index of the target drawn into, -1 none of them
        std::map<int, double> units;
    };
    // Every quad the solver drew in the recording: the function code in
    // force, the target index whose frame buffer was bound, and the
    // textures on the units.
    std::vector<Pass> passes(const GpuFluidSimulation& sim) const {
        std::vector<Pass> out;
        double code = -1.0, fbo = 0.0;
        int unit = 0;
        std::map<int, double> bound;
        const i32 codeAt = sim.uniformLocation(GpuFluidSimulation::CallFunction);
        for (const Call& c : gl.calls) {
            if (c.function == "glUniform1i" && c.args[0] == codeAt)
                code = c.args[1];
            else if (c.function == "glBindFramebuffer")
                fbo = c.args[1];
            else if (c.function == "glActiveTexture")
                unit = static_cast<int>(c.args[0]) - GL_TEXTURE0;
            else if (c.function == "glBindTexture")
                bound[unit] = c.args[1];
            else if (c.function == "glDrawArrays" && fbo != 0.0) {
                int target = -1;
                for (u32 i = 0; i < 6; ++i)
                    if (sim.target(i) && sim.target(i)->frameBuffer() == fbo)
                        target = static_cast<int>(i);
                out.push_back({code, target, bound});
            }
        }
        return out;
    }
    double tex(const GpuFluidSimulation& sim, u32 index) const { return sim.target(index)->texture(); }

    ForceGrid* grid = nullptr;
};

TEST_F(GpuFluidTest, TargetSizesNamesAndFormats) {
    struct Case {
        const char* base;
        V2i dim;
        i32 scale;
        V2i quantity;
        const char* firstName;
    };
    const Case cases[] = {{"fluid", V2i(64, 64), 2, V2i(128, 128), "fluid_0"},
                          {"", V2i(16, 8), 1, V2i(16, 8), "_0"}};
    int n = 0;
    for (const Case& c : cases) {
        GpuFluidSimulation* sim = fluid(("fluid" + std::to_string(n++)).c_str(), c.base, c.dim, c.scale);
        ASSERT_TRUE(sim);
        EXPECT_EQ(FixedSymbol(c.firstName), sim->targetName(0));
        for (u32 i = 0; i < 6; ++i) {
            const V2i expected = i < 3 ? c.quantity : c.dim;
            EXPECT_EQ(expected, sim->targetSize(i)) << c.base << " " << i;
            ASSERT_NE(nullptr, sim->target(i));
            EXPECT_EQ(expected, sim->target(i)->size());
            EXPECT_EQ(FixedSymbol(LinkedTextures::textureName(Symbol(c.base), i).c_str()), sim->targetName(i));
        }
    }
}

// Sizes from a level that make the targets: a side or a scale past its
// bound is reported once and the default taken before a target is made
// (46341 a side overflowed an int; a scale of 1000 times the solver asked
// for terabytes).
TEST_F(GpuFluidTest, SizesItCantUseAreReportedAndTheDefaultsTaken) {
    struct Row {
        V2i dim;
        i32 scale;
        const char* reported;
        V2i quantity;
    };
    const i32 side = GpuFluidSimulation::maxSolverSide;
    const Row rows[] = {
        {V2i(side, 8), GpuFluidSimulation::maxQuantityScale, "", V2i(side * GpuFluidSimulation::maxQuantityScale, 32)},
        {V2i(46341, 46341), 1, "solverFboDim", V2i(64, 64)},
        {V2i(-1, 8), 2, "solverFboDim", V2i(128, 128)},
        {V2i(16, 8), 1000, "quantityFboDimScale", V2i(16, 8)},
        {V2i(16, 8), -1, "quantityFboDimScale", V2i(16, 8)},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.dim.x) + " " + std::to_string(row.scale));
        GpuFluidSimulation* sim = nullptr;
        const std::string name = "fluid" + std::to_string(n++);
        const std::vector<std::string> lines =
            KestraneTest::errorLinesOf([&] { sim = fluid(name.c_str(), name.c_str(), row.dim, row.scale); });
        ASSERT_TRUE(sim);
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, *row.reported ? "GpuFluidSimulation" : "",
                                               sim->getNode()->fullName().c_str(), row.reported));
        EXPECT_EQ(row.quantity, sim->targetSize(0));
        ASSERT_NE(nullptr, sim->target(0));
        EXPECT_EQ(row.quantity, sim->target(0)->size());
    }
}

TEST_F(GpuFluidTest, SolverSizeAloneChangesNoTargetAndNewLinkedTexturesReplaceTheOldSet) {
    GpuFluidSimulation* sim = fluid("fluid", "fluid");
    ASSERT_TRUE(sim);
    drawFrame();
    EXPECT_FALSE(sim->firstFrame());
    sim->setSolverFboDim(V2i(32, 32));
    EXPECT_EQ(V2i(64, 64), sim->target(3)->size());
    EXPECT_EQ(V2i(64, 64), sim->quantitySize());
    std::set<double> old;
    for (u32 i = 0; i < 6; ++i)
        old.insert(sim->target(i)->frameBuffer());
    gl.clear();
    sim->setLinkedTextures(Symbol("fluidB"));
    std::set<double> deleted;
    for (const Call& c : gl.callsOf("glDeleteFramebuffers"))
        for (std::size_t i = 1; i < c.args.size(); ++i)
            deleted.insert(c.args[i]);
    EXPECT_EQ(old, deleted) << "the earlier frame buffers are deleted";
    EXPECT_EQ(V2i(32, 32), sim->target(3)->size());
    EXPECT_TRUE(sim->firstFrame());
    drawFrame();
    const std::vector<Pass> frame = passes(*sim);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(0.0, frame[0].code) << "the logo is drawn again";
}

TEST_F(GpuFluidTest, FirstFrameRunsTheLogoThenTheSixPassesAndVelocityAlternates) {
    GpuFluidSimulation* sim = fluid("fluid", "fluid");
    ASSERT_TRUE(sim);
    drawFrame();
    const double logo = TextureManager::instance().find(FixedSymbol("logoQuennelworks"))->glName();
    std::vector<Pass> frame = passes(*sim);
    ASSERT_EQ(8u, frame.size());
    // code, target, and the units that matter: {unit, target index or -1 for the logo}
    struct Expect {
        double code;
        int target;
        std::vector<std::pair<int, int>> units;
    };
    const Expect first[] = {
        {0, 0, {{0, -1}}},  {0, 1, {{0, -1}}},         {10, 4, {{1, 3}}},         {10, 1, {{1, 0}}},
        {50, 5, {{4, 2}, {0, 4}}}, {60, 3, {{4, 2}, {1, 5}, {0, 4}}},
        // V and V2 trade: V is now target 4, V2 target 3.
        {20, 4, {{4, 2}, {1, 1}, {0, 3}}}, {30, 0, {{4, 2}, {1, 1}, {0, 4}}}};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(first[i].code, frame[i].code) << i;
        EXPECT_EQ(first[i].target, frame[i].target) << i;
        for (const auto& [unit, index] : first[i].units)
            EXPECT_EQ(index < 0 ? logo : tex(*sim, static_cast<u32>(index)), frame[i].units[unit]) << i << " unit " << unit;
    }
    EXPECT_EQ(4, sim->bufferIndex(GpuFluidSimulation::V));
    drawFrame();
    frame = passes(*sim);
    ASSERT_EQ(6u, frame.size());
    EXPECT_EQ(10.0, frame[0].code);
    EXPECT_EQ(3, frame[0].target) << "forces go to the other velocity target now";
    EXPECT_EQ(3, sim->bufferIndex(GpuFluidSimulation::V));
    EXPECT_EQ(0, frame[5].target);
}

TEST_F(GpuFluidTest, SplatFollowsTheRunningTimeAndUnsetUniformsKeepTheirValues) {
    GpuFluidSimulation* sim = fluid("fluid", "fluid", V2i(64, 64), 2);
    ASSERT_TRUE(sim);
    // Running time 0, whatever the machine's clock reads.
    EngineFrameClock clock;
    clock.frame(0.0);
    ASSERT_EQ(0.0, clock.engine.timeSinceStart());
    // The passes alone, without the material's own copies that the
    // renderer sends around them.
    gl.clear();
    sim->preRender();
    sim->postRender(0);
    auto sent = [&](const char* function, u32 uniform) { return callsAt(function, sim->uniformLocation(uniform)); };
    // Both splat draws: at t = 0 the centre is the right edge's middle and
    // the velocity points up.
    const Calls splats = sent("glUniform3f", GpuFluidSimulation::PosAndRadius);
    ASSERT_EQ(2u, splats.size());
    for (const Call& splat : splats)
        EXPECT_EQ((std::vector<double>{splat.args[0], 1.0, 0.5, 10.0}), splat.args);
    const Calls vals = sent("glUniform4f", GpuFluidSimulation::Val);
    ASSERT_EQ(2u, vals.size());
    EXPECT_EQ(0.0, vals[0].args[1]);
    EXPECT_EQ(double(2.9f), vals[0].args[2]);
    EXPECT_NEAR(1.45, vals[1].args[1], 1e-6);
    const Calls scales = sent("glUniform1f", GpuFluidSimulation::VelocityToQuantityTcScale);
    ASSERT_EQ(2u, scales.size());
    EXPECT_EQ(2.0, scales[0].args[1]);
    EXPECT_EQ(2.0, scales[1].args[1]);
    // The advection passes set no texel steps: the last ones sent (by the
    // confinement pass: 1 / size(V), 1 / size(O)) stay.
    const Calls steps = callsAt("glUniform2f", sim->uniformLocation(GpuFluidSimulation::SmokeTexStep));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(1.0 / 128.0, steps.back().args[1]);
    const Calls dts = sent("glUniform1f", GpuFluidSimulation::Dt);
    ASSERT_EQ(3u, dts.size());
    EXPECT_NEAR(0.15, dts[0].args[1], 1e-6);
    EXPECT_NEAR(0.45, dts.back().args[1], 1e-6);
}

// The splat turns once around the middle every 8 pi seconds of running
// time, which leaves a frozen interval out once: half a second, ten frozen
// seconds, then the clock on to 2 pi of running time puts the splat a
// quarter turn on, at the top edge's middle, blowing to -x.
TEST_F(GpuFluidTest, TheSplatTurnsWithTheRunningTimeWithoutTheFrozenIntervals) {
    GpuFluidSimulation* sim = fluid("fluid", "fluid");
    ASSERT_TRUE(sim);
    EngineFrameClock clock;
    clock.frame(0.5);
    clock.engine.setFrozen(true);
    for (int i = 0; i < 10; ++i)
        clock.frame(1.0);
    clock.engine.setFrozen(false);
    const f64 quarterTurn = 2.0 * std::acos(-1.0);
    clock.frame(quarterTurn - 0.5);
    ASSERT_NEAR(quarterTurn, clock.engine.timeSinceStart(), 1e-9);
    gl.clear();
    sim->preRender();
    sim->postRender(0);
    const Calls splats = callsAt("glUniform3f", sim->uniformLocation(GpuFluidSimulation::PosAndRadius));
    ASSERT_EQ(2u, splats.size());
    EXPECT_NEAR(0.5, splats[0].args[1], 1e-6);
    EXPECT_NEAR(1.0, splats[0].args[2], 1e-6);
    const Calls vals = callsAt("glUniform4f", sim->uniformLocation(GpuFluidSimulation::Val));
    ASSERT_EQ(2u, vals.size());
    EXPECT_NEAR(-2.9, vals[0].args[1], 1e-5);
    EXPECT_NEAR(0.0, vals[0].args[2], 1e-5);
}

TEST_F(GpuFluidTest, PostRenderGivesBackTheMainViewport) {
    GpuFluidSimulation* sim = fluid("fluid", "fluid");
    ASSERT_TRUE(sim);
    drawFrame();
    const RenderTarget::Rect main = GpuFluidSimulation::mainViewport();
    const Calls viewports = gl.callsOf("glViewport");
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ((std::vector<double>{double(main.x), double(main.y), double(main.width), double(main.height)}),
              viewports.back().args);
    EXPECT_EQ(nullptr, RenderTarget::current());
    // A camera that post-processes draws into its own target: after the
    // solver's steps that target is bound again, with its rectangle.
    RenderTarget picture(V2i(16, 16), 1, "fluidTestPicture", false, RenderTarget::formatRGBA8);
    picture.bind({0, 0, 16, 12});
    sim->preRender();
    sim->postRender(0);
    EXPECT_EQ(&picture, RenderTarget::current());
    EXPECT_EQ((RenderTarget::Rect{0, 0, 16, 12}), RenderTarget::currentRect());
    picture.unbind();
}

TEST_F(GpuFluidTest, FluidDrawAlternatesItsIndexQueuesItsStripAndSendsForceGridT) {
    GpuFluidSimulation* sim = fluid("fluid", "fluid");
    ASSERT_TRUE(sim);
    GpuFluidDraw::Def d;
    d.linkedTextures = Symbol("fluid");
    d.forceGridT = 0.25f;
    auto* draw = load<GpuFluidDraw>(make("fluidDraw"), d);
    ASSERT_TRUE(draw);
    start(draw);
    EXPECT_EQ(FixedSymbol("psFluidDrawMaterial"), FixedSymbol(draw->material().c_str()));
    // The frames below run the solver and the test draws the drawing by
    // hand: it stays out of the frames' queues until the end.
    draw->setVisible(false);
    const double tex0 = tex(*sim, 0), tex1 = tex(*sim, 1);
    const double gridTexture = TextureManager::instance().find(FixedSymbol("forceGridTexture"))->glName();
    const double expected[] = {tex0, tex1, tex0};
    for (double want : expected) {
        // The solver's passes leave its own textures on unit 1.
        drawFrame();
        gl.clear();
        draw->preRender();
        std::map<int, double> bound = boundTextures();
        EXPECT_EQ(want, bound[2]);
        EXPECT_EQ(gridTexture, bound[1]) << "the grid texture is on unit 1 again";
        const Calls t = callsAt("glUniform1f", draw->uniformLocation(GpuFluidDraw::ForceGridT));
        ASSERT_EQ(1u, t.size());
        EXPECT_EQ(0.25, t[0].args[1]);
        draw->postRender(0);
    }
    // "u_dt" is the engine's scaled frame time: half a 0.04 s frame at half
    // speed, nothing while paused.
    EngineFrameClock clock;
    clock.engine.setTimeScale(0.5f);
    for (const auto& [paused, dt] : {std::pair<bool, double>{false, 0.02}, std::pair<bool, double>{true, 0.0}}) {
        clock.engine.setPaused(paused);
        clock.frame(0.04);
        gl.clear();
        draw->preRender();
        const Calls sent = callsAt("glUniform1f", draw->uniformLocation(GpuFluidDraw::Dt));
        ASSERT_EQ(1u, sent.size()) << paused;
        EXPECT_NEAR(dt, sent[0].args[1], 1e-7) << paused;
        draw->postRender(0);
    }
    draw->setVisible(true);
    const u32 before = queued(*camera);
    draw->queueDraw(2048);
    EXPECT_EQ(4u, draw->vertices().size()) << "the strip over the grid";
    EXPECT_EQ(before + 1, queued(*camera));
}

// The drawing has a shape to draw the state on: its own rectangle around
// its node, or with no size the whole force grid (which the simulation's
// state covers, so the shader reads the state where the strip lies); a new
// size builds the strip again. An invisible drawing, or one outside the
// view, queues nothing.
TEST_F(GpuFluidTest, FluidDrawCoversItsRectangleOrTheWholeGridWithAStrip) {
    GpuFluidSimulation* sim = fluid("fluid", "fluid");
    ASSERT_TRUE(sim);
    struct Case {
        const char* what;
        V2f size, at;
        V2f lowerLeft, upperRight;
        // A parent the drawing's node sits under, when named: the grid is
        // then reached through the world, not the node's own position.
        const char* parent = nullptr;
        V2f parentAt{0.0f, 0.0f}, parentScale{1.0f, 1.0f};
    };
    // The grid is 24 x 18 around (2, 1).
    const Case cases[] = {{"its own size", V2f(10.0f, 6.0f), V2f(3.0f, 2.0f), V2f(-5.0f, -3.0f), V2f(5.0f, 3.0f)},
                          {"the grid", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), V2f(-10.0f, -8.0f), V2f(14.0f, 10.0f)},
                          {"the grid, moved", V2f(0.0f, 0.0f), V2f(4.0f, -1.0f), V2f(-14.0f, -7.0f), V2f(10.0f, 11.0f)},
                          {"the grid, under a moved parent", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), V2f(-14.0f, -7.0f),
                           V2f(10.0f, 11.0f), "moved parent", V2f(4.0f, -1.0f)},
                          {"the grid, under a moved and scaled parent", V2f(0.0f, 0.0f), V2f(1.0f, 0.0f),
                           V2f(-7.0f, -3.5f), V2f(5.0f, 5.5f), "scaled parent", V2f(2.0f, -1.0f), V2f(2.0f, 2.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpuFluidDraw::Def d;
        d.linkedTextures = Symbol("fluid");
        d.size = c.size;
        Node* parent = nullptr;
        if (c.parent) {
            parent = make(c.parent);
            ASSERT_TRUE(parent);
            parent->setPosition(c.parentAt);
            parent->setScale(c.parentScale);
        }
        Node* node = make(c.what, parent);
        node->setPosition(c.at);
        auto* draw = load<GpuFluidDraw>(node, d);
        ASSERT_TRUE(draw);
        EXPECT_TRUE(draw->vertices().empty()) << "built at the first draw";
        start(draw);
        const u32 before = queued(*camera);
        draw->queueDraw(2048);
        const f32 z = Layer::depthOf(draw);
        const std::vector<V3f> strip = {V3f(c.lowerLeft.x, c.lowerLeft.y, z), V3f(c.lowerLeft.x, c.upperRight.y, z),
                                        V3f(c.upperRight.x, c.lowerLeft.y, z), V3f(c.upperRight.x, c.upperRight.y, z)};
        EXPECT_EQ(strip, draw->vertices());
        EXPECT_EQ(before + 1, queued(*camera));
    }

    GpuFluidDraw::Def d;
    d.linkedTextures = Symbol("fluid");
    d.size = V2f(4.0f, 4.0f);
    auto* draw = load<GpuFluidDraw>(make("resized"), d);
    ASSERT_TRUE(draw);
    start(draw);
    draw->queueDraw(2048);
    ASSERT_EQ(4u, draw->vertices().size());
    draw->setSize(V2f(8.0f, 2.0f));
    draw->queueDraw(2048);
    ASSERT_EQ(4u, draw->vertices().size());
    EXPECT_EQ(V3f(-4.0f, -1.0f, Layer::depthOf(draw)), draw->vertices()[0]) << "a new size, a new strip";

    for (const auto& [what, visible, at] : {std::tuple<const char*, bool, V2f>{"invisible", false, V2f(0.0f, 0.0f)},
                                            std::tuple<const char*, bool, V2f>{"off camera", true, V2f(5000.0f, 0.0f)}}) {
        const u32 before = queued(*camera);
        draw->setVisible(visible);
        draw->getNode()->setPosition(at);
        draw->queueDraw(2048);
        EXPECT_EQ(before, queued(*camera)) << what;
    }
}

} // namespace
