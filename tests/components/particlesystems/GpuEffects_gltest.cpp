// The GPU effects drawn for real with the game's own shaders: a window
// with a GL context (run under Xvfb), the engine's render manager, and the
// pixels read back. Each test draws in a child process under the
// sanitizers (support/DrawnTest.h).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "components/fluid/ForceGrid.h"
#include "components/fluid/ForceGridTexture.h"
#include "components/motion/Path.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "components/particlesystems/GpuLightningPath.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "components/particlesystems/GpuParticleSystemOnPath.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "graphics/RenderManager.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"
#include "support/EmulatedCpu.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;

using Declarations = std::vector<std::pair<const char*, const char*>>;

// Twenty uniforms, each with its kind, that all four stateless programs declare. The programs
// differ in their vertex shader and in the few uniforms added to this list.
Declarations statelessUniforms() {
    return {{"time", "f32"}, {"u_noiseTextureDim", "V2f"}, {"u_angularVelocityRangeRad", "V2f"}, {"u_duration", "f32"},
            {"u_emissionRate", "f32"}, {"u_excentricityRange", "V2f"}, {"u_force", "V2f"}, {"u_lifetimeRange", "V2f"},
            {"u_mass", "f32"}, {"u_scaleRange", "V2f"}, {"u_targetScaleRange", "V2f"}, {"u_spawnPosRange", "V4f"},
            {"u_spawnTime", "f32"}, {"u_velocityRange", "V4f"}, {"u_particlesInSystem", "f32"},
            {"u_angularRangeRad", "V2f"}, {"u_centrifugal", "bool"}, {"u_colorVariation", "f32"},
            {"u_fadeOut", "bool"}, {"u_reverse", "bool"}};
}

// Takes base by value, so the caller's list stays as it was and calls can nest:
// statelessUniforms() has 20 entries, adding the 4 of wind gives 24, and u_forceGridT makes 25 for
// psStatelessExtShader.
Declarations with(Declarations base, const Declarations& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The window: 256 x 144 pixels showing 25.6 x 14.4 world units around the
// origin, ten pixels to a unit.
class GpuEffectsGL : public KestraneTest::DrawnTest {
protected:
    // Builds the scene in the order its parts depend on each other: programs first, then the
    // materials that name them, then the textures and the camera. Where a source, a material or
    // the noise texture is missing, it records a problem and returns false at once.
    bool openScene(Problems& problems) override {
        // The force grid uniforms that the Ext and FG programs have in common. Each adds one of
        // its own below: u_forceGridT for Ext, u_forceFactor for FG.
        const Declarations wind = {{"u_forceGridTextureDim", "V2f"}, {"u_forceGridCellsize", "f32"},
                                   {"u_forceGridOffset", "V2f"}, {"s_tex1", "i32"}};
        struct Program {
            const char* name;
            const char* vertex;
            const char* fragment;
            Declarations uniforms;
        };
        // The four stateless programs share one fragment shader, so an edit to psStateless.frag
        // reaches all of them. An entry here has to list the uniforms its vertex and fragment
        // shader need between them.
        const Program programs[] = {
            {"psStatelessShader", "psStateless.vert", "psStateless.frag", statelessUniforms()},
            {"psStatelessExtShader", "psStatelessExt.vert", "psStateless.frag",
             with(with(statelessUniforms(), wind), {{"u_forceGridT", "f32"}})},
            {"psStatelessFGShader", "psStatelessFG.vert", "psStateless.frag",
             with(with(statelessUniforms(), wind), {{"u_forceFactor", "f32"}})},
            {"psStatelessPathShader", "psStatelessPath.vert", "psStateless.frag",
             with(statelessUniforms(), {{"u_pathPoints", "V2fArray"}, {"u_numPathPoints", "i32"}, {"u_closed", "bool"},
                                        {"u_spawnInArea", "bool"}, {"u_pathCenter", "V2f"}})},
            {"lightningLinesShader", "lightningLines.vert", "lightningLines.frag",
             {{"time", "f32"}, {"u_noiseTextureDim", "V2f"}, {"u_mainDir", "V4f"}, {"u_subdivisions", "i32"},
              {"u_instanceCount", "f32"}}},
            {"vertexColorShader", "vcolor.vert", "vcolor.frag", {}},
        };
        const std::string folder = KestraneTest::sourceDir() + "/data/global/shaders/";
        for (const Program& p : programs) {
            const std::string vertex = KestraneTest::readAll(folder + p.vertex);
            const std::string fragment = KestraneTest::readAll(folder + p.fragment);
            // An empty text counts as a missing file, so a wrong source folder is reported by
            // program name here and not later as a compile error.
            if (vertex.empty() || fragment.empty()) {
                problems.check(false, std::string("the sources of ") + p.name + " are missing");
                return false;
            }
            shader(p.name, vertex.c_str(), fragment.c_str(), p.uniforms);
        }
        // Several materials lead to one program: an overlay material uses the same shader as its
        // plain partner, and flatVColored and defaultMaterial both use vertexColorShader. Every
        // shader named here must have been built by the loop above.
        for (const auto& [name, shaderName] : std::vector<std::pair<const char*, const char*>>{
                 {"psStateless", "psStatelessShader"}, {"psStatelessOverlay", "psStatelessShader"},
                 {"psStatelessExt", "psStatelessExtShader"}, {"psStatelessExtOverlay", "psStatelessExtShader"},
                 {"psStatelessFG", "psStatelessFGShader"}, {"psStatelessPath", "psStatelessPathShader"},
                 {"psStatelessPathOverlay", "psStatelessPathShader"}, {"lightningLinesMaterial", "lightningLinesShader"},
                 {"flatVColored", "vertexColorShader"}, {"defaultMaterial", "vertexColorShader"}}) {
            if (!material(name, shaderName)) {
                problems.check(false, std::string("no material ") + name);
                return false;
            }
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        texture("defaultTexture", 4, 4, KestraneTest::image(4, 4, [](i32, i32) { return KestraneTest::Rgb{255, 255, 255}; }));
        Texture::Definition noise;
        noise.path = FixedSymbol(KestraneTest::sourceDir() + "/data/global/textures/noise.png");
        // Keeps the texels readable in memory as well as in the GL texture.
        noise.keepBitmapData = true;
        if (!TextureManager::instance().create(FixedSymbol("noise"), noise)) {
            problems.check(false, "no noise texture");
            return false;
        }
        addCamera();
        return true;
    }

    // Adds up red, green and blue (0 to 765) and leaves alpha out. A grey of 20, 20, 20 gives 60
    // and counts as dark; 21, 20, 20 gives 61 and is lit. The threshold lets a faint background
    // pass as unlit.
    static bool lit(const Pixels& pixels, i32 x, i32 y) {
        const u8* p = pixels.at(x, y);
        return p[0] + p[1] + p[2] > 60;
    }
    // Lit pixels inside and outside a world rectangle (left, bottom, right, top).
    static std::pair<int, int> litInAndOut(const Pixels& pixels, const V4f& box) {
        int in = 0, out = 0;
        for (i32 y = 0; y < pixels.height; ++y)
            for (i32 x = 0; x < pixels.width; ++x) {
                if (!lit(pixels, x, y))
                    continue;
                // The centre of the pixel in world units: ten pixels to a unit, with the origin in
                // the middle of the window. Column 0 is at 0.05 - 12.8 = -12.75 and column 255 at
                // 12.75; row 0 is at -7.15, so rows count upwards from the bottom. A change of
                // window or camera size must change these numbers too.
                const f32 wx = (static_cast<f32>(x) + 0.5f) / 10.0f - 12.8f;
                const f32 wy = (static_cast<f32>(y) + 0.5f) / 10.0f - 7.2f;
                const bool inside = wx >= box.x && wx <= box.z && wy >= box.y && wy <= box.w;
                // The conditional yields the variable itself, not a copy, so the increment lands
                // in one of the two counters. A pixel centre exactly on the edge of the box counts
                // as inside.
                ++(inside ? in : out);
            }
        return {in, out};
    }
};

TEST_F(GpuEffectsGL, TheEffectShadersLinkUnderTheDriver) {
    run([](Problems& problems) {
        for (const char* name : {"psStatelessShader", "psStatelessExtShader", "psStatelessFGShader",
                                 "psStatelessPathShader", "lightningLinesShader"}) {
            // A shader can be registered and still have no program, so both are checked. The
            // driver is asked for the link status only when there is a program to ask about, which
            // keeps one failure from being reported twice.
            const Shader* shader = ShaderManager::instance().find(FixedSymbol(name));
            problems.check(shader && shader->program() != 0, std::string(name) + " has no program");
            if (shader && shader->program() != 0)
                problems.check(GL::backend().getProgramiv(shader->program(), GL_LINK_STATUS) == GL_TRUE,
                               std::string(name) + " did not link");
        }
    });
}

// Particles that neither move nor feel a force stay where they were born:
// in the spawn rectangle of 8 x 4 units around the node.
TEST_F(GpuEffectsGL, StillParticlesLightOnlyTheirSpawnArea) {
    run([this](Problems& problems) {
        Node* node = Node::create("glStateless", Symbol());
        node->setLayer(Layer::main);
        node->setPosition(V2f(2.0f, 1.0f));
        GpuParticleSystem::Def def;
        // With the node at (2, 1) the spawn rectangle covers x from -2 to 6 and y from -1 to 3,
        // well inside the window. Nothing is cut off at a border, and a particle that strays would
        // still be seen.
        def.size = V2f(8.0f, 4.0f);
        def.instanceCount = 400;
        // At 1000 particles a second, all 400 are born within 0.4 seconds, and a lifetime of 1000
        // seconds keeps them from dying during the test. The count of lit pixels therefore doesn't
        // depend on the moment the frame is drawn.
        def.emissionRate = 1000.0f;
        def.lifetimeRange = V2f(1000.0f, 1000.0f);
        def.force = V2f(0.0f, 0.0f);
        def.scaleRange = V2f(0.4f, 0.4f);
        def.blendColor = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        // Set before the load: here the effect has to draw itself, whereas the soup test below
        // loads in the Loading state to have its particles stored.
        SceneState::setLoadState(SceneState::Running);
        auto* system = load<GpuParticleSystem>(node, def);
        // Born ten seconds ago: every particle is alive.
        system->spawnTime = -10.0f;
        const Pixels pixels = frame();
        // The box is 0.3 units wider than the spawn rectangle on each side. A square with sides of
        // 0.4 reaches at most 0.283 from its centre however it is turned, so a particle born right
        // on the edge still fits.
        const auto [in, out] = litInAndOut(pixels, V4f(2.0f - 4.3f, 1.0f - 2.3f, 2.0f + 4.3f, 1.0f + 2.3f));
        // The box holds 86 x 46 = 3956 pixels, so the bound asks for about a twentieth of them. It
        // proves that particles are drawn without depending on where the noise puts them.
        problems.check(in > 200, "too few lit pixels in the spawn area: " + std::to_string(in));
        problems.check(out == 0, "lit pixels outside the spawn area: " + std::to_string(out));
    });
}

TEST_F(GpuEffectsGL, LightningLightsThePixelsAlongTheLineToItsTarget) {
#if defined(__i386__)
    // The bolt's vertex shader reads the noise texture at coordinates that
    // vary per vertex. Under the emulator's default processor model the
    // driver's 32-bit AVX2 code for that fetch reads far outside the
    // texture and the program dies (support/EmulatedCpu.h); with AVX2 off
    // the emulated processor, the test runs and passes.
    if (KestraneTest::emulatedAthlonWithAvx2())
        GTEST_SKIP() << "the emulated processor (AuthenticAMD family 6 with AVX2) makes the 32-bit GL driver's vertex "
                        "texture fetches crash; run with QEMU_CPU=max,-avx2 to draw it";
#endif
    run([this](Problems& problems) {
        Node* target = Node::create("glRod", Symbol());
        target->setLayer(Layer::main);
        target->setPosition(V2f(8.0f, 0.0f));
        // The bolt looks its target up by name, so the target has to exist and have its full name
        // before the bolt is loaded.
        target->refreshFullName(false);
        Node* node = Node::create("glBolt", Symbol());
        node->setLayer(Layer::main);
        node->setPosition(V2f(-8.0f, 0.0f));
        GpuLightningPath::Def def;
        def.target = Symbol("glRod");
        def.instanceCount = 40;
        def.subdivisions = 60;
        def.blendColor = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        auto* lightning = load<GpuLightningPath>(node, def);
        problems.check(lightning->targetNode() == target, "the target was not found");
        const Pixels pixels = frame();
        // Most columns between the two nodes hold lit pixels near the line.
        int columns = 0;
        // Columns 60 to 195 have their centres at world x -6.75 to 6.75, a little inside the nodes
        // at -8 and 8, so the ends of the bolt don't matter. Rows 52 to 91 are the band from y
        // -1.95 to 1.95.
        for (i32 x = 60; x < 196; ++x) {
            bool any = false;
            for (i32 y = 52; y < 92; ++y)
                any = any || lit(pixels, x, y);
            columns += any ? 1 : 0;
        }
        // At least 121 of the 136 columns must be lit. Up to 15 may be dark, which leaves room for
        // thin or faint places in the bolt.
        problems.check(columns > 120, "the line is lit in " + std::to_string(columns) + " of 136 columns");
        // This box is looser than the band above: half a unit past each node and 4 units up and
        // down. The bolt may swing out that far, but not a single pixel may be lit beyond it.
        const auto [in, out] = litInAndOut(pixels, V4f(-8.5f, -4.0f, 8.5f, 4.0f));
        problems.check(in > 0 && out == 0, "lit pixels far from the line: " + std::to_string(out));
    });
}

// Stored while the level loads, the particles are drawn by the layer's
// soup; the effect itself is switched off.
TEST_F(GpuEffectsGL, AStoredPathEffectShowsThroughTheSoup) {
    run([this](Problems& problems) {
        // Both the switch and the Loading state must be set before the effect is loaded, because
        // the particles are stored during the load and the checks right after it expect that.
        RenderManager::instance().setRenderToSoup(true);
        SceneState::setLoadState(SceneState::Loading);
        Node* node = Node::create("glPathFx", Symbol());
        node->setLayer(Layer::main);
        auto* path = static_cast<Path*>(node->addComponent(static_cast<u16>(Path::s_componentType.id), nullptr));
        path->points = {V2f(-6.0f, 0.0f), V2f(6.0f, 0.0f)};
        path->closed = false;
        // The points were written straight into the component, so its bounds are brought up to
        // date by hand. All this comes before the effect is loaded on the same node, which reads
        // the path while storing its particles.
        path->updateBounds();
        GpuParticleSystemOnPath::Def def;
        def.instanceCount = 60;
        def.scaleRange = V2f(0.6f, 0.6f);
        def.blendColor = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        auto* system = load<GpuParticleSystemOnPath>(node, def);
        problems.check(system->baked(), "the particles were not stored");
        problems.check(!system->isActive(), "the effect still runs");
        // Loading is over before the frame is drawn, and the soups are configured only once the
        // particles are in them.
        SceneState::setLoadState(SceneState::Running);
        RenderManager::instance().configureSoups();
        const Pixels pixels = frame();
        // The path lies on y = 0 from x -6 to 6. A square with sides of 0.6 reaches at most 0.425
        // from its centre, so a margin of 0.6 holds every particle sitting on the line. The box
        // has 132 x 12 = 1584 pixels, of which more than 300 must be lit.
        const auto [in, out] = litInAndOut(pixels, V4f(-6.6f, -0.6f, 6.6f, 0.6f));
        problems.check(in > 300, "too few lit pixels along the path: " + std::to_string(in));
        problems.check(out == 0, "lit pixels away from the path: " + std::to_string(out));
    });
}

// A shader that copies texel for texel what unit 1 holds into a float
// target: the copy reads back as the cells' static forces.
TEST_F(GpuEffectsGL, TheGridTextureHoldsTheCellsStaticForces) {
    run([this](Problems& problems) {
        Node* node = Node::create("forceGrid", Symbol());
        node->refreshFullName(false);
        auto* grid = static_cast<ForceGrid*>(node->addComponent(static_cast<u16>(ForceGrid::s_componentType.id), nullptr));
        // Unequal counts, so that a texture with rows and columns exchanged would not pass.
        const u32 columns = 4, rows = 2;
        grid->columns = columns;
        grid->rows = rows;
        grid->cells.assign(columns * rows, ForceGrid::Cell());
        // Each cell gets its own pair of values, for example (3.5, -4.5) for column 3 of row 1.
        // Halves and quarters are exact in a float, which allows the comparison at the end to use
        // ==.
        for (u32 r = 0; r < rows; ++r)
            for (u32 c = 0; c < columns; ++c)
                grid->cells[r * columns + c].staticForce = V2f(static_cast<f32>(c) + 0.5f, -2.25f * static_cast<f32>(r + 1));
        ForceGridTexture gridTexture;
        problems.check(gridTexture.acquire("copy test"), "no grid texture");

        // gl_FragCoord lies at pixel centres, so dividing by the grid's size hits texel centres:
        // the first of four columns samples at 0.5 / 4 = 0.125, the middle of texel 0. Filtering
        // between neighbours therefore can't alter the values.
        shader("gpuGridCopy",
               "#version 120\nattribute vec3 a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n",
               "uniform sampler2D s_tex1;\nuniform vec2 u_dim;\n"
               "void main() { gl_FragColor = vec4(texture2D(s_tex1, gl_FragCoord.xy / u_dim).xy, 0.0, 1.0); }\n");
        const Shader* copy = ShaderManager::instance().find(FixedSymbol("gpuGridCopy"));
        if (!copy || copy->program() == 0)
            return problems.check(false, "the copy shader did not build");
        // The target has the grid's size and float channels, since the forces are negative or
        // above 1 and a normalised format would clamp them.
        RenderTarget target(V2i(columns, rows), 1, "gpuGridCopyTarget", false, RenderTarget::formatRGBA32F);
        target.bind(RenderTarget::Rect{0, 0, static_cast<i32>(columns), static_cast<i32>(rows)});
        // No cell holds -7, so a texel the quad failed to cover can't be taken for a copied force.
        RenderTarget::clear(color4f(-7.0f, -7.0f, 0.0f, 0.0f));
        GL::disableBlending();
        GL::disableDepthTest();
        GL::useProgram(copy->program());
        GL::setUniform(GL::getUniformLocation(copy->program(), "s_tex1"), static_cast<i32>(1));
        GL::setUniform(GL::getUniformLocation(copy->program(), "u_dim"), static_cast<f32>(columns), static_cast<f32>(rows));
        // Two triangles that fill clip space from -1 to 1: 6 vertices of 3 floats, the 18 floats
        // uploaded below.
        const f32 quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        GL::VertexBuffer buffer;
        buffer.init(GL_STREAM_DRAW);
        buffer.bind();
        buffer.upload(18, 3, quad);
        GL::enableVertexAttribArray(GL::positionAttribute);
        buffer.setAttribute(3, 3, 0, GL::positionAttribute);
        buffer.drawArrays(GL_TRIANGLES, 0, 6);
        // A second marker, different from the clear colour: -99 in a message means nothing was
        // read back, -7 that nothing was drawn.
        std::vector<f32> read(columns * rows * 4, -99.0f);
        // Has to run while the target is still bound; after unbind it would read another
        // framebuffer.
        GL::readPixels(0, 0, static_cast<i32>(columns), static_cast<i32>(rows), GL_RGBA, GL_FLOAT, read.data());
        GL::disableVertexAttribArray(GL::positionAttribute);
        buffer.release();
        GL::useProgram(0);
        target.unbind();
        for (u32 r = 0; r < rows; ++r)
            for (u32 c = 0; c < columns; ++c) {
                const V2f expected = grid->cells[r * columns + c].staticForce;
                // The rows come back from the bottom up with four floats to a texel, so cell (2,
                // 1) starts at (1 * 4 + 2) * 4 = 24. Row 0 of the grid is thus expected at the
                // texture's lowest v.
                const f32* texel = &read[(r * columns + c) * 4];
                problems.check(texel[0] == expected.x && texel[1] == expected.y,
                               "cell " + std::to_string(c) + "," + std::to_string(r) + " reads " +
                                   std::to_string(texel[0]) + " " + std::to_string(texel[1]));
            }
    });
}

} // namespace
