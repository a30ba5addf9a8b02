// The wind streams and the fluid drawn for real with the project's own
// shaders (under Xvfb): the programs link, the targets are complete, and
// the state they keep on the card changes from frame to frame.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "components/fluid/ForceGrid.h"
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
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;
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

    // A grid over the whole view, blowing to +x at 4 units a second.
    static void windToTheRight() {
        Node* node = Node::create("forceGrid", Symbol());
        node->setLayer(Layer::main);
        node->refreshFullName(false);
        auto* grid = static_cast<ForceGrid*>(node->addComponent(static_cast<u16>(ForceGrid::s_componentType.id), nullptr));
        grid->columns = 10;
        grid->rows = 6;
        grid->cellSize = 3.0f;
        grid->cells.assign(60, ForceGrid::Cell());
        for (ForceGrid::Cell& cell : grid->cells)
            cell.staticForce = V2f(4.0f, 0.0f);
        grid->Spatial2d::setSize(V2f(30.0f, 18.0f));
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

TEST_F(WindFluidGL, TheFluidsQuantityIsThereNearTheSplatAndMoves) {
    run([this](Problems& problems) {
        Node* node = Node::create("glFluid", Symbol());
        node->setLayer(Layer::main);
        GpuFluidSimulation::Def def;
        def.solverFboDim = V2i(32, 32);
        def.linkedTextures = Symbol("glFluid");
        auto* fluid = load<GpuFluidSimulation>(node, def);
        frame();
        const std::vector<f32> first = readTarget(*fluid->target(0), GL_RED, 1);
        frame();
        const std::vector<f32> second = readTarget(*fluid->target(0), GL_RED, 1);
        // The splat starts at (1.0, 0.5) of the field: the right edge's middle.
        f32 nearSplat = 0.0f;
        for (int y = 12; y < 20; ++y)
            for (int x = 26; x < 32; ++x)
                nearSplat = std::max(nearSplat, second[std::size_t(y) * 32 + x]);
        problems.check(nearSplat > 0.0f, "no quantity near the splat");
        problems.check(first != second, "the quantity did not change between two frames");
    });
}

TEST_F(WindFluidGL, StreamsStartOnTheirSeedsAndRibbonsLightTheWind) {
    run([this](Problems& problems) {
        windToTheRight();
        Node* node = Node::create("glStreams", Symbol());
        node->setLayer(Layer::main);
        SceneState::setLoadState(SceneState::Loading);
        GpuWindStreamsConfigurator::Def config;
        config.windRange = V2f(0.0f, 4.0f);
        config.streamWidth = 0.6f;
        load<GpuWindStreamsConfigurator>(node, config);
        GpuWindStreamsSimulation::Def def;
        def.fboDimension = V2i(8, 8);
        def.instanceCount = 0;
        def.linkedTextures = Symbol("glStreams");
        def.redistributionWindRange = V2f(1.0f, 5.0f);
        auto* sim = load<GpuWindStreamsSimulation>(node, def);
        GpuWindStreamsDraw::Def ribbon;
        ribbon.linkedTextures = Symbol("glStreams");
        ribbon.blendColor = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        load<GpuWindStreamsDraw>(node, ribbon);
        SceneState::setLoadState(SceneState::Running);
        std::vector<std::vector<f32>> states;
        Pixels last;
        for (int i = 0; i < 6; ++i) {
            last = frame();
            states.push_back(readTarget(*sim->stateTarget(sim->targetIndex()), GL_RGBA, 4));
        }
        // Without a running engine clock the frame time is 0: the first pass
        // moves every stream from its start state onto its seed inside the
        // grid, and there they stay.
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
    });
}

} // namespace
