// Gradient sprites: the material "gradient", the renderer as its own draw
// hook, the three uniforms uploaded inside the draw, and the pass chosen
// from the bottom colour.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "components/rendering/GradientRenderer.h"
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/Property.h"
#include "resources/Material.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;

namespace {

class GradientRendererTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        gradientShader("txGradientShader", {"scale", "blendcolorTop", "blendcolorBottom"});
        material("gradient", "txGradientShader");
    }

    // A textured shader with the uniforms given. The recording layer answers
    // a uniform's location with its place in the list, for every program,
    // so the list stays in force while renderers look them up.
    void gradientShader(const char* name, std::initializer_list<const char*> uniforms) {
        gl.activeAttributes = {"a_position", "a_texcoord"};
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor"};
        gl.activeUniforms.insert(gl.activeUniforms.end(), uniforms.begin(), uniforms.end());
        Shader::Definition definition;
        ShaderManager::instance().create(FixedSymbol(name), definition);
        gl.activeAttributes.clear();
    }
    static i32 location(const std::vector<std::string>& uniforms, const char* name) {
        for (std::size_t i = 0; i < uniforms.size(); ++i)
            if (uniforms[i] == name)
                return static_cast<i32>(i);
        return -1;
    }

    GradientRenderer* sky(const GradientRenderer::Def& def, const char* name = "sky") {
        return load<GradientRenderer>(make(name), def);
    }
    static GradientRenderer::Def skyDef() {
        GradientRenderer::Def def;
        def.texture = Symbol("rtStrip4");
        def.scale = 0.25f;
        def.blendcolorTop = color4f(0.1f, 0.2f, 0.3f, 1.0f);
        def.blendcolorBottom = color4f(0.6f, 0.7f, 0.8f, 1.0f);
        return def;
    }
    // Phase 2048 and the camera's queue drawn, recorded from the start.
    void drawFrame() {
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        gl.clear();
        camera->renderer->render(camera.get(), 0, 54, 3);
        camera->renderer->clear();
        RenderManager::instance().resetBatches();
    }
    // The index of the first recorded call of the function whose first
    // argument is `first` (any first argument for NaN); -1 when none.
    long find(const char* function, double first = std::nan("")) const {
        for (std::size_t i = 0; i < gl.calls.size(); ++i) {
            const Call& c = gl.calls[i];
            if (c.function == function && (std::isnan(first) || (!c.args.empty() && c.args[0] == first)))
                return static_cast<long>(i);
        }
        return -1;
    }
};

} // namespace

TEST_F(GradientRendererTest, StageOneTakesTheMaterialTheHookAndTheUniforms) {
    GradientRenderer::Def def = skyDef();
    def.material = Symbol("rtGlyphs");
    GradientRenderer* gradient = sky(def);
    EXPECT_EQ(Symbol("gradient"), gradient->material());
    EXPECT_EQ(gradient, gradient->drawEntry.owner);
    EXPECT_EQ(location(gl.activeUniforms, "scale"), gradient->scaleLocation());
    EXPECT_EQ(location(gl.activeUniforms, "blendcolorTop"), gradient->topLocation());
    EXPECT_EQ(location(gl.activeUniforms, "blendcolorBottom"), gradient->bottomLocation());
    EXPECT_GE(gradient->scaleLocation(), 0);
}

// The values go up between binding the entry's program and its draw call,
// and a changed top colour is uploaded at the very next draw.
TEST_F(GradientRendererTest, DrawUploadsTheValuesBetweenProgramAndDrawCall) {
    GradientRenderer* gradient = sky(skyDef());
    const i32 scaleAt = gradient->scaleLocation(), topAt = gradient->topLocation(), bottomAt = gradient->bottomLocation();
    drawFrame();
    const long program = find("glUseProgram");
    const long scale = find("glUniform1f", scaleAt);
    const long top = find("glUniform4f", topAt);
    const long bottom = find("glUniform4f", bottomAt);
    const long draw = find("glDrawArrays");
    ASSERT_GE(program, 0);
    ASSERT_GE(draw, 0);
    EXPECT_LT(program, scale);
    EXPECT_LT(scale, top);
    EXPECT_LT(top, bottom);
    EXPECT_LT(bottom, draw);
    EXPECT_EQ(Call("glUniform1f", {double(scaleAt), 0.25f}), gl.calls[static_cast<std::size_t>(scale)]);
    EXPECT_EQ(Call("glUniform4f", {double(topAt), 0.1f, 0.2f, 0.3f, 1.0f}), gl.calls[static_cast<std::size_t>(top)]);
    EXPECT_EQ(Call("glUniform4f", {double(bottomAt), 0.6f, 0.7f, 0.8f, 1.0f}),
              gl.calls[static_cast<std::size_t>(bottom)]);

    gradient->findProperty("blendcolorTop")->fromText(gradient, "0.5 0.25 0 1");
    gradient->findProperty("scale")->fromText(gradient, "2");
    drawFrame();
    EXPECT_EQ(Call("glUniform4f", {double(topAt), 0.5f, 0.25f, 0.0f, 1.0f}),
              gl.calls[static_cast<std::size_t>(find("glUniform4f", topAt))]);
    EXPECT_EQ(Call("glUniform1f", {double(scaleAt), 2.0f}), gl.calls[static_cast<std::size_t>(find("glUniform1f", scaleAt))]);
}

// The bottom colour's alpha alone picks the pass: the top colour's does
// not, and the sprite base's transparent flag is overruled.
TEST_F(GradientRendererTest, BottomAlphaChoosesThePass) {
    struct Case {
        f32 bottomAlpha, topAlpha;
        u32 drawClass;
    } cases[] = {{0.5f, 1.0f, 1u}, {1.0f, 1.0f, 2u}, {1.0f, 0.0f, 2u}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "pass" + std::to_string(n++);
        GradientRenderer::Def def = skyDef();
        def.blendcolorBottom.a = c.bottomAlpha;
        def.blendcolorTop.a = c.topAlpha;
        GradientRenderer* gradient = sky(def, name.c_str());
        EXPECT_TRUE(gradient->transparent()) << "the sprite base marks it at set-up";
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        const QueuedDraw* draw = onlyDraw(*camera);
        ASSERT_NE(nullptr, draw);
        EXPECT_EQ(1.0f, draw->colour.a);
        EXPECT_EQ(c.drawClass, Renderer2D::drawClass(*draw));
        camera->renderer->clear();
        RenderManager::instance().resetBatches();
        gradient->getNode()->removeComponent(gradient, true);
    }
}

// A shader without "blendcolorTop": its location stays -1 and nothing is
// sent there; the other two still are.
TEST_F(GradientRendererTest, UniformTheShaderLacksIsNotUploaded) {
    MaterialManager::instance().unload(FixedSymbol("gradient"));
    gradientShader("txTwoUniforms", {"scale", "blendcolorBottom"});
    material("gradient", "txTwoUniforms");
    GradientRenderer* gradient = sky(skyDef());
    EXPECT_EQ(-1, gradient->topLocation());
    drawFrame();
    EXPECT_EQ(-1, find("glUniform4f", -1.0));
    EXPECT_GE(find("glUniform4f", gradient->bottomLocation()), 0);
    EXPECT_GE(find("glUniform1f", gradient->scaleLocation()), 0);
    EXPECT_GE(find("glDrawArrays"), 0);
}

TEST_F(GradientRendererTest, DefinitionRoundTrip) {
    GradientRenderer* gradient = sky(skyDef());
    gradient->blendcolorBottom = color4f(0.0f, 0.0f, 1.0f, 0.5f);
    std::unique_ptr<Component::Def> written(gradient->createDef());
    const auto& d = *static_cast<GradientRenderer::Def*>(written.get());
    EXPECT_EQ(0.25f, d.scale);
    EXPECT_EQ(color4f(0.1f, 0.2f, 0.3f, 1.0f), d.blendcolorTop);
    EXPECT_EQ(color4f(0.0f, 0.0f, 1.0f, 0.5f), d.blendcolorBottom);
    EXPECT_EQ(Symbol("gradient"), d.material);
}
