// Merged draws drawn for real (run under Xvfb): a scene that mixes what
// joins and what doesn't (sprites of two textures in runs, rotated, scaled
// and see-through ones overlapping each other, a gradient that hooks its
// draw, strips, separate triangles and lines of one flat colour on nearer
// and farther layers) gives the same picture, pixel for pixel, with the
// queue merging its draws and with one draw call per draw; the draw calls
// are counted on the way to the driver, so the merged frame is known to
// have joined draws.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/rendering/GradientRenderer.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"
// The benchmarks' pass-through backend that counts draw calls.
#include "../bench/CountingBackend.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;
using KestraneTest::Rgb;

// The gradient renderer's uniforms, its colour from the sign of the
// vertex's own y.
constexpr const char* mergeGradientVertex = "#version 120\n"
                                            "attribute vec3 a_position;\n"
                                            "attribute vec2 a_texcoord;\n"
                                            "uniform mat4 u_mvpMtx;\n"
                                            "varying vec2 v_texcoord;\n"
                                            "varying float v_lower;\n"
                                            "void main() {\n"
                                            "    v_texcoord = a_texcoord;\n"
                                            "    v_lower = a_position.y > 0.0 ? 0.0 : 1.0;\n"
                                            "    gl_Position = u_mvpMtx * vec4(a_position, 1.0);\n"
                                            "}\n";
constexpr const char* mergeGradientFragment =
    "uniform sampler2D u_texture;\n"
    "uniform vec4 u_blendcolor;\n"
    "uniform float scale;\n"
    "uniform vec4 blendcolorTop;\n"
    "uniform vec4 blendcolorBottom;\n"
    "varying vec2 v_texcoord;\n"
    "varying float v_lower;\n"
    "void main() {\n"
    "    vec4 g = mix(blendcolorTop, blendcolorBottom, clamp(v_lower * scale, 0.0, 1.0));\n"
    "    gl_FragColor = texture2D(u_texture, v_texcoord) * g * u_blendcolor;\n"
    "}\n";

class DrawMergingGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        shader("mgTextured", KestraneTest::texturedVertex, KestraneTest::texturedFragment);
        shader("mgFlat", KestraneTest::flatVertex, KestraneTest::flatFragment);
        shader("mgGradient", mergeGradientVertex, mergeGradientFragment);
        for (const char* name : {"defaultMaterial", "textured"})
            problems.check(material(name, "mgTextured") != nullptr, name);
        problems.check(material("mgFlatMaterial", "mgFlat") != nullptr, "flat material");
        problems.check(material("gradient", "mgGradient") != nullptr, "gradient material");
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        const std::vector<u8> strip = KestraneTest::image(64, 16, [](i32 x, i32 y) {
            const Rgb frames[4] = {{230, 40, 40}, {40, 200, 60}, {50, 70, 240}, {240, 220, 30}};
            const Rgb c = frames[x / 16];
            return (x + y) % 5 == 0 ? Rgb{255, 255, 255} : c;
        });
        const std::vector<u8> checker =
            KestraneTest::image(8, 8, [](i32 x, i32 y) { return (x + y) % 2 ? Rgb{20, 20, 20} : Rgb{200, 120, 250}; });
        problems.check(texture("defaultTexture", 8, 8, checker) != nullptr, "default texture");
        problems.check(texture("mgStrip", 64, 16, 4, strip) != nullptr, "strip texture");
        problems.check(texture("mgChecker", 8, 8, checker) != nullptr, "checker texture");
        addCamera();
        // Room for the scene's hundred nodes.
        Node::initPool(128);
        return problems.text.empty();
    }

    // The scene's nodes and components; the draws queued without a
    // component are queued again before each frame (queueLoose).
    void buildScene() {
        SpriteRenderer::Def def;
        for (i32 i = 0; i < 96; ++i) {
            Node* node = Node::create(nullptr, Symbol());
            node->setLayer(i % 7 == 0 ? Layer::Value(25) : Layer::main);
            node->setPosition(V2f(-11.0f + static_cast<f32>(i % 16) * 1.4f, -6.0f + static_cast<f32>(i / 16) * 1.9f));
            node->setRotation(0.13f * static_cast<f32>(i % 5));
            node->setScale(V2f(1.0f + 0.4f * static_cast<f32>(i % 3), 1.3f));
            // Runs of the strip, then of the checker.
            def.texture = Symbol((i / 6) % 2 ? "mgChecker" : "mgStrip");
            def.frame = static_cast<u32>(i % 4);
            def.size = V2f(1.9f, 1.6f);
            def.blendColor = i % 11 == 0 ? color4f(1.0f, 0.8f, 0.6f, 0.55f) : color4f(1.0f, 1.0f, 1.0f, 1.0f);
            load<SpriteRenderer>(node, def);
        }
        for (i32 i = 0; i < 3; ++i) {
            Node* node = Node::create(nullptr, Symbol());
            node->setLayer(Layer::main);
            node->setPosition(V2f(-6.0f + 6.0f * static_cast<f32>(i), 0.5f));
            GradientRenderer::Def gradient;
            gradient.texture = Symbol("mgStrip");
            gradient.size = V2f(3.0f, 4.0f);
            gradient.blendcolorTop = color4f(1.0f, 0.2f, 0.2f, 1.0f);
            gradient.blendcolorBottom = color4f(0.1f, 0.3f, 1.0f, 0.8f);
            load<GradientRenderer>(node, gradient);
        }
    }
    static void queueLoose() {
        const Material* flat = MaterialManager::instance().find(FixedSymbol("mgFlatMaterial"));
        // Opaque strips on a nearer and a farther layer, and see-through ones.
        for (i32 i = 0; i < 6; ++i) {
            const f32 x = -12.0f + 4.2f * static_cast<f32>(i);
            KestraneTest::queueQuad(flat, i % 2 ? 30u : 15u, V4f(x, -7.0f, x + 2.5f, 6.5f),
                                    color4f(0.3f, 0.9f - 0.1f * static_cast<f32>(i), 0.4f, i % 3 ? 1.0f : 0.6f));
        }
        // Two strips of one colour one after the other: drawn as one strip
        // they would be joined by two more triangles.
        for (i32 i = 0; i < 2; ++i) {
            const f32 x = -3.0f + 4.0f * static_cast<f32>(i), y = -6.8f + 3.0f * static_cast<f32>(i);
            KestraneTest::queueQuad(flat, 35u, V4f(x, y, x + 2.0f, y + 1.0f), color4f(0.95f, 0.5f, 0.1f, 1.0f));
        }
        // Separate triangles and lines in runs of one colour.
        for (i32 i = 0; i < 12; ++i) {
            RenderQueueEntry entry;
            entry.colour = i < 6 ? color4f(0.9f, 0.9f, 0.2f, 1.0f) : color4f(0.2f, 0.9f, 0.9f, 0.7f);
            Renderer2D::setKeyMaterial(entry.sortKey, flat);
            Renderer2D::setKeyField(entry.sortKey, Renderer2D::LayerField, Layer::main);
            const u32 mode = i % 4 == 3 ? GL_LINES : GL_TRIANGLES;
            Renderer2D::setKeyField(entry.sortKey, Renderer2D::PrimitiveField, mode);
            const f32 z = Layer::depth(Layer::main, 4.0f);
            const f32 x = -11.5f + 1.9f * static_cast<f32>(i), y = -2.0f + 0.3f * static_cast<f32>(i % 5);
            const f32 triangle[] = {x, y, z, x + 2.2f, y + 0.4f, z, x + 0.6f, y + 3.1f, z};
            const f32 lines[] = {x, y, z, x + 2.0f, y + 3.0f, z, x + 2.0f, y, z, x, y + 3.0f, z};
            if (mode == GL_LINES)
                RenderManager::instance().addVertices(RenderManager::allCameras, entry, lines, 4);
            else
                RenderManager::instance().addVertices(RenderManager::allCameras, entry, triangle, 3);
        }
    }
    // The frame's picture; its draw calls into drawCalls.
    Pixels picture(bool merged, unsigned long long& drawCalls) {
        camera->renderer->mergeDraws = merged;
        queueLoose();
        KestraneBench::CountingBackend counting;
        Pixels pixels = frame();
        drawCalls = counting.drawCalls;
        return pixels;
    }
};

// Both ways twice, in both orders, so a picture left over from the frame
// before can't pass for the new one.
TEST_F(DrawMergingGL, MergedDrawsGiveTheSamePictureAsSingleOnes) {
    run([this](Problems& problems) {
        buildScene();
        unsigned long long singleCalls = 0, mergedCalls = 0, singleCallsAgain = 0, mergedCallsAgain = 0;
        const Pixels single = picture(false, singleCalls);
        const Pixels merged = picture(true, mergedCalls);
        const Pixels singleAgain = picture(false, singleCallsAgain);
        const Pixels mergedAgain = picture(true, mergedCallsAgain);
        // Each of the 96 sprites, 3 gradients, 8 strips and 12 loose
        // draws is a call of its own unmerged; merged, runs of sprites and
        // of loose triangles and lines go out as one call each (which runs
        // join is the recorded tests' matter).
        problems.check(singleCalls >= 119 && singleCalls == singleCallsAgain,
                       "unmerged frames made " + std::to_string(singleCalls) + " and " +
                           std::to_string(singleCallsAgain) + " draw calls, expected at least 119");
        problems.check(mergedCalls > 0 && mergedCalls < singleCalls && mergedCalls == mergedCallsAgain,
                       "merged frames made " + std::to_string(mergedCalls) + " and " +
                           std::to_string(mergedCallsAgain) + " draw calls against " +
                           std::to_string(singleCalls) + " unmerged: draws were not joined");
        i32 lit = 0;
        for (std::size_t i = 0; i < single.rgba.size(); i += 4)
            lit += single.rgba[i] + single.rgba[i + 1] + single.rgba[i + 2] > 0 ? 1 : 0;
        problems.check(lit > single.width * single.height / 2,
                       "most of the window stays black: the scene is not drawn");
        auto firstDifference = [](const Pixels& a, const Pixels& b) {
            for (std::size_t i = 0; i < a.rgba.size(); ++i)
                if (a.rgba[i] != b.rgba[i])
                    return std::to_string(i / 4 % static_cast<std::size_t>(a.width)) + ", " +
                           std::to_string(i / 4 / static_cast<std::size_t>(a.width));
            return std::string();
        };
        problems.check(single.rgba == merged.rgba,
                       "merged picture differs at pixel " + firstDifference(single, merged));
        problems.check(singleAgain.rgba == single.rgba, "second single picture differs at pixel " +
                                                            firstDifference(single, singleAgain));
        problems.check(mergedAgain.rgba == merged.rgba, "second merged picture differs at pixel " +
                                                            firstDifference(merged, mergedAgain));
    });
}

} // namespace
