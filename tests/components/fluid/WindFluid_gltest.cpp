// The wind streams and the fluid drawn for real with the project's own
// shaders (under Xvfb): the programs link, the targets are complete, and
// the state they keep on the card moves from frame to frame as the
// engine's clock and the grid's wind say.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "components/fluid/ForceGrid.h"
#include "components/fluid/GpuFluidDraw.h"
#include "components/fluid/GpuFluidSimulation.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/GpuWindStreamsDraw.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"
#include "support/EngineFrameClock.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;
using KestraneTest::EngineFrameClock;
using KestraneTest::Pixels;
using KestraneTest::Problems;
using Declarations = std::vector<std::pair<const char*, const char*>>;

class WindFluidGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        const Declarations grid = {{"u_forceGridTextureDim", "V2f"}, {"u_forceGridCellsize", "f32"},
                                   {"u_forceGridOffset", "V2f"}, {"u_forceGridT", "f32"}, {"u_dt", "f32"},
                                   {"u_stateTextureDim", "V2f"}, {"u_noiseTextureDim", "V2f"}, {"s_tex1", "i32"},
                                   {"s_tex2", "i32"}};
        auto with = [](Declarations base, const Declarations& more) {
            base.insert(base.end(), more.begin(), more.end());
            return base;
        };
        struct Program {
            const char* name;
            const char* vertex;
            const char* fragment;
            Declarations uniforms;
        };
        const Program programs[] = {
            {"psWindStreamsSimulationShader", "windStreamsSimulation.vert", "windStreamsSimulation.frag",
             with(grid, {{"s_tex3", "i32"}, {"u_controlPointCount", "f32"}, {"u_velocityFactor", "f32"},
                         {"u_stretchFactor", "f32"}, {"u_lifetimeRange", "V2f"}, {"time", "f32"}})},
            {"psWindStreamsDrawShader", "windStreamsDraw.vert", "psStateless.frag",
             with(grid, {{"u_controlPointCount", "f32"}, {"u_velocityFactor", "f32"}, {"u_stretchFactor", "f32"},
                         {"u_windRange", "V2f"}, {"u_streamWidth", "f32"}, {"u_fadeFactor", "f32"}})},
            {"psWindStreamsParticleDrawShader", "windStreamsParticleDraw.vert", "psStateless.frag",
             with(grid, {{"u_velocityFactor", "f32"}, {"u_windRange", "V2f"}, {"u_fadeFactor", "f32"},
                         {"u_particleScale", "f32"}})},
            {"fluidSimulationMaterial", "fluidSimulation.vert", "fluidSimulation.frag",
             {{"u_field_tex", "i32"}, {"u_smokeDensity_tex", "i32"}, {"u_obstacle_tex", "i32"},
              {"u_vorticity_tex", "i32"}, {"u_initialValue_tex", "i32"}, {"u_base_tex", "i32"},
              {"u_callFunction", "i32"}, {"u_velocityToQuantityTcScale", "f32"}, {"u_vortConfinementScale", "f32"},
              {"u_dt", "f32"}, {"u_posAndRadius", "V3f"}, {"u_oldValScale", "f32"}, {"u_val", "V4f"},
              {"u_forceMode", "i32"}, {"u_texSize", "V2f"}, {"u_fieldTexStep", "V2f"}, {"u_smokeTexStep", "V2f"}}},
            {"psFluidDrawShader", "fluidDraw.vert", "fluidDraw.frag", grid},
        };
        const std::string folder = KestraneTest::sourceDir() + "/data/global/shaders/";
        for (const Program& p : programs) {
            const std::string vertex = KestraneTest::readAll(folder + p.vertex);
            const std::string fragment = KestraneTest::readAll(folder + p.fragment);
            if (vertex.empty() || fragment.empty()) {
                problems.check(false, std::string("the sources of ") + p.name + " are missing");
                return false;
            }
            shader(p.name, vertex.c_str(), fragment.c_str(), p.uniforms);
        }
        for (const auto& [name, shaderName] : std::vector<std::pair<const char*, const char*>>{
                 {"psWindStreamsSimulationMaterial", "psWindStreamsSimulationShader"},
                 {"psWindStreamsDrawMaterial", "psWindStreamsDrawShader"},
                 {"psWindStreamsParticleDrawMaterial", "psWindStreamsParticleDrawShader"},
                 {"fluidSimulationMaterial", "fluidSimulationMaterial"},
                 {"psFluidDrawMaterial", "psFluidDrawShader"}}) {
            if (!material(name, shaderName)) {
                problems.check(false, std::string("no material ") + name);
                return false;
            }
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        texture("defaultTexture", 4, 4, KestraneTest::image(4, 4, [](i32, i32) { return KestraneTest::Rgb{255, 255, 255}; }));
        for (const char* name : {"noise", "logoQuennelworks"}) {
            Texture::Definition definition;
            definition.path = FixedSymbol(KestraneTest::sourceDir() + "/data/global/textures/" + name + ".png");
            if (!TextureManager::instance().create(FixedSymbol(name), definition)) {
                problems.check(false, std::string("no texture ") + name);
                return false;
            }
        }
        addCamera();
        return true;
    }

    // A grid of 10 x 6 cells of 3 units at the origin (30 x 18 units, the
    // whole view), each cell with the static force the function gives its
    // row.
    static void windGrid(V2f (*rowForce)(u32 row)) {
        Node* node = Node::create("forceGrid", Symbol());
        node->setLayer(Layer::main);
        node->refreshFullName(false);
        auto* grid = static_cast<ForceGrid*>(node->addComponent(static_cast<u16>(ForceGrid::s_componentType.id), nullptr));
        grid->columns = 10;
        grid->rows = 6;
        grid->cellSize = 3.0f;
        grid->cells.assign(60, ForceGrid::Cell());
        for (u32 i = 0; i < 60; ++i)
            grid->cells[i].staticForce = rowForce(i / 10);
        grid->Spatial2d::setSize(V2f(30.0f, 18.0f));
    }
    // Blowing to +x at 4 units a second everywhere.
    static void windToTheRight() {
        windGrid([](u32) { return V2f(4.0f, 0.0f); });
    }

    // A configurator, a simulation of 8 x 8 streams and, when asked, a
    // ribbon drawing on one node, loaded as a level loads them.
    static GpuWindStreamsSimulation* streams(f32 velocityFactor, bool withRibbon) {
        Node* node = Node::create("glStreams", Symbol());
        node->setLayer(Layer::main);
        SceneState::setLoadState(SceneState::Loading);
        GpuWindStreamsConfigurator::Def config;
        config.windRange = V2f(0.0f, 4.0f);
        config.streamWidth = 0.6f;
        config.velocityFactor = velocityFactor;
        load<GpuWindStreamsConfigurator>(node, config);
        GpuWindStreamsSimulation::Def def;
        def.fboDimension = V2i(8, 8);
        def.instanceCount = 0;
        def.linkedTextures = Symbol("glStreams");
        def.redistributionWindRange = V2f(1.0f, 5.0f);
        auto* sim = load<GpuWindStreamsSimulation>(node, def);
        if (withRibbon) {
            GpuWindStreamsDraw::Def ribbon;
            ribbon.linkedTextures = Symbol("glStreams");
            ribbon.blendColor = color4f(1.0f, 1.0f, 1.0f, 1.0f);
            load<GpuWindStreamsDraw>(node, ribbon);
        }
        SceneState::setLoadState(SceneState::Running);
        return sim;
    }

    // The float texels of a target, read from its frame buffer.
    static std::vector<f32> readTarget(RenderTarget& target, GLenum format, int channels) {
        const V2i size = target.size();
        std::vector<f32> texels(std::size_t(size.x) * size.y * channels);
        target.bind({0, 0, size.x, size.y});
        GL::readPixels(0, 0, size.x, size.y, format, GL_FLOAT, texels.data());
        target.unbind();
        return texels;
    }
};

TEST_F(WindFluidGL, TheProgramsLinkAndTheFluidTargetsAreComplete) {
    run([](Problems& problems) {
        for (const char* name : {"psWindStreamsSimulationShader", "psWindStreamsDrawShader",
                                 "psWindStreamsParticleDrawShader", "fluidSimulationMaterial", "psFluidDrawShader"}) {
            const Shader* shader = ShaderManager::instance().find(FixedSymbol(name));
            problems.check(shader && shader->program() != 0, std::string(name) + " has no program");
            if (shader && shader->program() != 0)
                problems.check(GL::backend().getProgramiv(shader->program(), GL_LINK_STATUS) == GL_TRUE,
                               std::string(name) + " did not link");
        }
        Node* node = Node::create("glFluid", Symbol());
        node->setLayer(Layer::main);
        GpuFluidSimulation::Def def;
        def.solverFboDim = V2i(32, 32);
        def.linkedTextures = Symbol("glFluid");
        auto* fluid = load<GpuFluidSimulation>(node, def);
        for (u32 i = 0; i < 6; ++i) {
            RenderTarget* target = fluid->target(i);
            problems.check(target != nullptr, "no target " + std::to_string(i));
            if (!target)
                continue;
            target->bind({0, 0, 1, 1});
            problems.check(GL::backend().checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE,
                           "target " + std::to_string(i) + " is not complete");
            target->unbind();
        }
    });
}

// The splat of the first frame, at running time 0 whatever the machine's
// clock reads, sits at the right edge's middle of the field and blows up;
// a quarter turn later (2 pi seconds) it sits at the top edge's middle and
// blows to -x, and the quantity is there too.
TEST_F(WindFluidGL, TheSplatPutsQuantityAndVelocityWhereTheRunningTimeSays) {
    run([this](Problems& problems) {
        Node* node = Node::create("glFluid", Symbol());
        node->setLayer(Layer::main);
        GpuFluidSimulation::Def def;
        def.solverFboDim = V2i(32, 32);
        def.linkedTextures = Symbol("glFluid");
        auto* fluid = load<GpuFluidSimulation>(node, def);
        EngineFrameClock clock;
        clock.frame(0.0);
        frame();
        auto velocity = [&] { return readTarget(*fluid->target(fluid->bufferIndex(GpuFluidSimulation::V)), GL_RGB, 3); };
        auto at = [](const std::vector<f32>& field, int channels, int x, int y) {
            return field.data() + (std::size_t(y) * 32 + x) * channels;
        };
        const std::vector<f32> firstQuantity = readTarget(*fluid->target(0), GL_RED, 1);
        const std::vector<f32> firstVelocity = velocity();
        // The fastest texel of the field.
        int fastest = 0;
        for (int i = 1; i < 32 * 32; ++i)
            if (std::hypot(firstVelocity[3 * i], firstVelocity[3 * i + 1]) >
                std::hypot(firstVelocity[3 * fastest], firstVelocity[3 * fastest + 1]))
                fastest = i;
        const f32* peak = firstVelocity.data() + 3 * fastest;
        problems.check(fastest % 32 >= 28 && fastest / 32 >= 13 && fastest / 32 <= 18,
                       "the fastest velocity at t = 0 is at (" + std::to_string(fastest % 32) + ", " +
                           std::to_string(fastest / 32) + "), not by the right edge's middle");
        problems.check(peak[1] > 2.0f && std::fabs(peak[0]) < 0.3f,
                       "the splat at t = 0 blows (" + std::to_string(peak[0]) + ", " + std::to_string(peak[1]) +
                           "), not up at 2.9");
        f32 nearSplat = 0.0f;
        for (int y = 12; y < 20; ++y)
            for (int x = 26; x < 32; ++x)
                nearSplat = std::max(nearSplat, *at(firstQuantity, 1, x, y));
        problems.check(nearSplat > 0.0f, "no quantity near the splat");
        const f32 topBefore = at(firstVelocity, 3, 16, 31)[0];
        problems.check(std::fabs(topBefore) < 0.1f, "the top edge moves before the splat gets there: " +
                                                        std::to_string(topBefore));

        clock.frame(2.0 * std::acos(-1.0));
        frame();
        const std::vector<f32> secondVelocity = velocity();
        const std::vector<f32> secondQuantity = readTarget(*fluid->target(0), GL_RED, 1);
        for (int x : {15, 16}) {
            const f32* v = at(secondVelocity, 3, x, 31);
            problems.check(v[0] < -2.0f && std::fabs(v[1]) < 0.5f,
                           "a quarter turn on, the top edge's middle (" + std::to_string(x) + ", 31) blows (" +
                               std::to_string(v[0]) + ", " + std::to_string(v[1]) + "), not to -x");
        }
        problems.check(*at(secondQuantity, 1, 16, 31) > *at(firstQuantity, 1, 16, 31) + 0.5f,
                       "no quantity added at the top edge's middle");
        problems.check(firstQuantity != secondQuantity, "the quantity did not change between two frames");
    });
}

TEST_F(WindFluidGL, StreamsStartOnTheirSeedsAndRibbonsLightTheWind) {
    run([this](Problems& problems) {
        windToTheRight();
        auto* sim = streams(1.2f, true);
        // Frames of no time: the first pass moves every stream from its
        // start state onto its seed inside the grid, and there they stay.
        EngineFrameClock clock;
        std::vector<std::vector<f32>> states;
        Pixels last;
        for (int i = 0; i < 6; ++i) {
            clock.frame(0.0);
            last = frame();
            states.push_back(readTarget(*sim->stateTarget(sim->targetIndex()), GL_RGBA, 4));
        }
        int seeded = 0;
        for (std::size_t i = 0; i < states[0].size(); i += 4)
            seeded += states[0][i] > -20.0f && states[0][i] < 20.0f && states[0][i + 1] > -12.0f &&
                              states[0][i + 1] < 12.0f
                          ? 1
                          : 0;
        std::string sample;
        for (std::size_t i = 0; i < 64; ++i)
            if (states[0][4 * i] > -90000.0f)
                sample += " " + std::to_string(i);
        problems.check(seeded == 64, "streams on their seeds after the first pass: " + std::to_string(seeded) + sample);
        int litPixels = 0;
        for (i32 y = 0; y < last.height; ++y)
            for (i32 x = 0; x < last.width; ++x) {
                const u8* p = last.at(x, y);
                litPixels += p[0] + p[1] + p[2] > 60 ? 1 : 0;
            }
        problems.check(litPixels > 0, "no ribbon lit a pixel");
        problems.check(states[5] == states[0], "streams moved in frames of no time");
    });
}

// Frames of 0.04 s on the engine's clock over a grid whose lower three rows
// blow to +x and upper three to -x: each pass moves a stream by its cell's
// wind times the velocity factor times the frame time, its age grows by
// the frame time, and a stream past its lifetime starts again on its seed.
TEST_F(WindFluidGL, StreamsDriftWithTheirCellsWindAgeAndRestartOnTheirSeeds) {
    run([this](Problems& problems) {
        windGrid([](u32 row) { return row < 3 ? V2f(4.0f, 0.0f) : V2f(-4.0f, 0.0f); });
        constexpr f32 velocityFactor = 1.5f, dt = 0.04f;
        constexpr f32 step = 4.0f * velocityFactor * dt;
        constexpr f32 near = 1e-4f;
        auto* sim = streams(velocityFactor, false);
        const std::vector<f32>& seeds = sim->seedPositions();
        if (seeds.size() != 128)
            return problems.check(false, "no seeds: " + std::to_string(seeds.size()));
        EngineFrameClock clock;
        std::vector<f32> previous;
        std::vector<int> restarts(64, 0);
        int rightward = 0, leftward = 0;
        std::string faults;
        auto fault = [&](int frameNo, std::size_t i, const std::string& what, const f32* was, const f32* is) {
            if (faults.size() < 2000)
                faults += "frame " + std::to_string(frameNo) + " stream " + std::to_string(i) + ": " + what + " (" +
                          (was ? std::to_string(was[0]) + ", " + std::to_string(was[1]) + ", " + std::to_string(was[2]) +
                                     ", " + std::to_string(was[3])
                               : std::string("start")) +
                          ") -> (" + std::to_string(is[0]) + ", " + std::to_string(is[1]) + ", " +
                          std::to_string(is[2]) + ", " + std::to_string(is[3]) + ")\n";
        };
        // 30 frames are 1.2 s, longer than any lifetime the shader gives.
        for (int f = 0; f < 30; ++f) {
            clock.frame(dt);
            frame();
            const std::vector<f32> state = readTarget(*sim->stateTarget(sim->targetIndex()), GL_RGBA, 4);
            for (std::size_t i = 0; i < 64; ++i) {
                const f32* is = &state[4 * i];
                const f32* was = previous.empty() ? nullptr : &previous[4 * i];
                const f32 sx = seeds[2 * i], sy = seeds[2 * i + 1];
                if (!was || was[2] > was[3]) {
                    // Started (or started again) on its seed and moved one
                    // step: every wind here is along x.
                    if (is[1] != sy || std::fabs(is[0] - sx) > step + near)
                        fault(f, i, "not started on its seed (" + std::to_string(sx) + ", " + std::to_string(sy) + ")",
                              was, is);
                    // The first start spreads the ages; a restart begins at 0.
                    const bool ageOk = was ? std::fabs(is[2] - dt) <= near : is[2] >= dt - near && is[2] <= is[3] + dt + near;
                    if (!ageOk || !(is[3] > 0.0f))
                        fault(f, i, "wrong start age or lifetime", was, is);
                    if (was)
                        ++restarts[i];
                    continue;
                }
                if (is[1] != was[1] || std::fabs(is[0] - was[0]) > step + near)
                    fault(f, i, "moved off the wind", was, is);
                if (std::fabs(is[2] - (was[2] + dt)) > near || is[3] != was[3])
                    fault(f, i, "the age did not grow by the frame time", was, is);
                // Well inside one band (cell centre coordinates, away from
                // the other band and the grid's edges) the step is that
                // band's wind alone.
                const f32 u = (was[0] + 15.0f) / 3.0f, v = (was[1] + 9.0f) / 3.0f;
                if (u < 0.05f || u > 8.95f)
                    continue;
                if (v > 0.05f && v < 1.95f) {
                    ++rightward;
                    if (std::fabs(is[0] - was[0] - step) > near)
                        fault(f, i, "not blown to +x by its cell", was, is);
                } else if (v > 3.05f && v < 4.95f) {
                    ++leftward;
                    if (std::fabs(is[0] - was[0] + step) > near)
                        fault(f, i, "not blown to -x by its cell", was, is);
                }
            }
            if (!previous.empty() && state == previous)
                faults += "frame " + std::to_string(f) + ": the state did not change\n";
            previous = state;
        }
        problems.check(faults.empty(), faults);
        const int neverRestarted = static_cast<int>(std::count(restarts.begin(), restarts.end(), 0));
        problems.check(neverRestarted == 0, std::to_string(neverRestarted) + " streams never started again");
        // Enough steps were checked in each band for the check to mean something.
        problems.check(rightward >= 50 && leftward >= 50, "steps checked in the bands: " + std::to_string(rightward) +
                                                            " to +x, " + std::to_string(leftward) + " to -x");
    });
}

// A haze drawn over the whole grid, its quantity full everywhere, seen by a
// camera whose view reaches past the grid's top and sides: the haze thins
// out toward each edge of the grid, so the sky beyond meets no straight
// line where it stops. Near the edge it is faint, a few cells in it is
// whole, and from row to row it brightens without a step.
TEST_F(WindFluidGL, TheHazeThinsOutTowardTheEdgesOfItsGrid) {
    run([this](Problems& problems) {
        // 10 x 6 cells of 2 units (20 x 12 units) in the 25.6 x 14.4 view.
        windGrid([](u32) { return V2f(0.0f, 0.0f); });
        if (Node* gridNode = Node::find(Symbol("forceGrid"))) {
            auto* grid = gridNode->getComponent<ForceGrid>();
            grid->cellSize = 2.0f;
            grid->Spatial2d::setSize(V2f(20.0f, 12.0f));
        }
        Node* simNode = Node::create("glHazeSim", Symbol());
        simNode->setLayer(Layer::main);
        GpuFluidSimulation::Def def;
        def.solverFboDim = V2i(32, 32);
        def.linkedTextures = Symbol("glHaze");
        auto* fluid = load<GpuFluidSimulation>(simNode, def);
        Node* drawNode = Node::create("glHaze", Symbol());
        drawNode->setLayer(Layer::main);
        GpuFluidDraw::Def draw;
        draw.linkedTextures = Symbol("glHaze");
        draw.blendColor = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        load<GpuFluidDraw>(drawNode, draw);
        // The solver stands still: what is drawn is the quantity as set here.
        simNode->setActive(false);
        for (u32 i : {u32(GpuFluidSimulation::Q), u32(GpuFluidSimulation::Q2)}) {
            RenderTarget* target = fluid->target(i);
            if (!target)
                return problems.check(false, "no quantity target " + std::to_string(i));
            const V2i size = target->size();
            target->bind({0, 0, size.x, size.y});
            RenderTarget::clear(color4f(1.0f, 1.0f, 1.0f, 1.0f));
            target->unbind();
        }
        EngineFrameClock clock;
        clock.frame(0.0);
        frame();
        clock.frame(0.0);
        const Pixels shot = frame();
        auto grey = [&](f32 x, f32 y) {
            const u8* p = shot.atWorld(x, y);
            return p ? int(p[0]) : -1;
        };
        // Whole in the middle (the noise dims it to no less than 0.7).
        const int middle = grey(0.0f, 0.0f);
        problems.check(middle >= 160, "the haze's middle is " + std::to_string(middle) + ", not whole");
        // Toward the top edge (y = 6) and the east edge (x = 10), along the
        // middle of the other axis.
        struct Edge {
            const char* name;
            V2f inward; // from the edge toward the middle, a unit long
            V2f edge;
        } edges[] = {{"top", V2f(0.0f, -1.0f), V2f(0.0f, 6.0f)}, {"east", V2f(-1.0f, 0.0f), V2f(10.0f, 0.0f)}};
        for (const Edge& e : edges) {
            const V2f justIn = e.edge + e.inward * 0.15f;
            const int nearEdge = grey(justIn.x, justIn.y);
            problems.check(nearEdge >= 0 && nearEdge * 4 <= middle,
                           std::string("just inside the ") + e.name + " edge the haze is " +
                               std::to_string(nearEdge) + " of the middle's " + std::to_string(middle) +
                               ": it ends at a hard line");
            // Pixel by pixel inward over three cells: no jump of more than
            // a fifth of the whole haze.
            int previous = grey(e.edge.x + e.inward.x * 0.05f, e.edge.y + e.inward.y * 0.05f);
            int worst = 0;
            for (f32 d = 0.15f; d < 6.0f; d += 0.1f) {
                const V2f at = e.edge + e.inward * d;
                const int here = grey(at.x, at.y);
                worst = std::max(worst, std::abs(here - previous));
                previous = here;
            }
            problems.check(worst * 5 <= middle, std::string("toward the ") + e.name + " edge the haze jumps by " +
                                                    std::to_string(worst) + " from one pixel to the next");
        }
    });
}

} // namespace
