// Post-processing drawn for real: a window with a GL context (run under
// Xvfb), cameras drawing into render targets, the pictures shown through
// the fixture materials, and probe pixels read back.
//
// Each test draws in a child process that reports what it found, as the
// render-component drawing tests do: Mesa's software driver keeps blocks
// of the code it generates until after the leak report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"
#include "core/ConfigurationManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/PostProcessingTestSupport.h"
#include "graphics/UserBrightnessConfig.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/SFML/RenderContext.h"
#include "support/GlWindow.h"

namespace {

using namespace TUL;

constexpr i32 width = 256;
constexpr i32 height = 144;

struct Problems {
    std::string text;
    void check(bool ok, const std::string& what) {
        if (!ok)
            text += what + "\n";
    }
};

std::string describe(const color4f& c) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", static_cast<double>(c.r), static_cast<double>(c.g),
                  static_cast<double>(c.b));
    return text;
}

bool near(const color4f& expected, const color4f& actual) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(expected[i] - actual[i]) > 3.0f / 255.0f)
            return false;
    return true;
}

const color4f red(1.0f, 0.0f, 0.0f, 1.0f);
const color4f cyan(0.0f, 1.0f, 1.0f, 1.0f);
const color4f blue(0.0f, 0.0f, 1.0f, 1.0f);
const color4f yellow(1.0f, 1.0f, 0.0f, 1.0f);

class PostProcessingGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        savedStyle = ::testing::GTEST_FLAG(death_test_style);
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    }
    void TearDown() override { ::testing::GTEST_FLAG(death_test_style) = savedStyle; }

    void run(const std::function<void(Problems&)>& body) {
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EXIT(inChild(body), ::testing::ExitedWithCode(0), "");
#else
        Problems problems;
        if (open(problems))
            body(problems);
        close();
        EXPECT_EQ("", problems.text);
#endif
    }

    [[noreturn]] void inChild(const std::function<void(Problems&)>& body) {
        Problems problems;
        if (open(problems))
            body(problems);
        close();
        std::fputs(problems.text.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(problems.text.empty() ? 0 : 1);
    }

    bool open(Problems& problems) {
        if (!KestraneTest::openTestWindow(context, V2u(width, height))) {
            problems.check(false, "no window");
            return false;
        }
        KestraneTest::startRenderEngine();
        ConfigurationManager::instance().shutdown();
        TaskManager::instance().clear();
        UserBrightnessConfig::instance().init();
        Camera2D::setWindowSizeSource([] { return V2u(width, height); });

        // The quads' flat colours, the sprites' textured fallback, then
        // the post-processing fixtures.
        const std::string shaders = std::string(KESTRANE_FIXTURES_DIR) + "/shaders/";
        Shader::Definition flat;
        flat.vertexProgram = FixedSymbol(shaders + "flat.vsh");
        flat.fragmentProgram = FixedSymbol(shaders + "flat.fsh");
        quietly([&] { ShaderManager::instance().create(FixedSymbol("glFlatShader"), flat); });
        bool loaded = false;
        quietly([&] { loaded = KestraneTest::loadPostProcessingMaterials() && KestraneTest::loadSpriteTemplate(); });
        if (!loaded) {
            problems.check(false, "no post-processing fixtures");
            return false;
        }
        Material::Def def;
        def.shader = FixedSymbol("glFlatShader");
        quad = MaterialManager::instance().create(FixedSymbol("defaultMaterial"), def);
        def.shader = FixedSymbol("ppPassShader");
        MaterialManager::instance().create(FixedSymbol("textured"), def);
        if (!quad || !quad->shader()) {
            problems.check(false, "no quad material");
            return false;
        }
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue("used", "camera1", Symbol(), true, false), "true");
        config.setValueText(config.addValue("size", "camera1", Symbol(), true, false), "25.6 14.4");
        loadLevel();
        return true;
    }

    void close() {
        UserBrightnessConfig::instance().clearMaterial();
        Node::destroyAll();
        EventManager::instance().clear();
        quietly([] { RenderManager::instance().reset(); });
        TemplateManager::instance().clear();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Renderer2D::resetSlots();
        ConfigurationManager::instance().shutdown();
        TaskManager::instance().clear();
        Camera2D::setWindowSizeSource(nullptr);
        context.closeWindow();
    }

    // What a level load does to the scene and the cameras: the old nodes
    // go, the cameras are made anew from the configuration.
    void loadLevel() {
        SceneState::setLoadState(SceneState::Unloading);
        Node::destroyAll();
        SceneState::setLoadState(SceneState::Loading);
        quietly([] { RenderManager::instance().setupCameras(); });
        SceneState::setLoadState(SceneState::Running);
        camera = RenderManager::instance().gameCamera();
    }

    template <class F> static void quietly(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        ::testing::internal::GetCapturedStdout();
    }

    static void postProcess(bool on, std::initializer_list<const char*> materials, u32 path) {
        std::vector<FixedSymbol> names;
        for (const char* name : materials)
            names.emplace_back(name);
        RenderManager& rm = RenderManager::instance();
        rm.setPostProcessingMaterials(names);
        rm.setPostProcessingPath(path);
        rm.setPostProcessing(on);
    }

    void addQuad(u32 layer, const V4f& rect, const color4f& colour) const {
        RenderQueueEntry entry;
        entry.colour = colour;
        Renderer2D::setKeyMaterial(entry.sortKey, quad);
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::LayerField, layer);
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::PrimitiveField, GL_TRIANGLE_STRIP);
        const f32 z = Layer::depth(layer, 0.0f);
        const f32 vertices[] = {rect.x, rect.y, z, rect.x, rect.w, z, rect.z, rect.y, z, rect.z, rect.w, z};
        RenderManager::instance().addVertices(RenderManager::allCameras, entry, vertices, 4);
    }

    // One frame as the engine runs it, with a world quad in the lower left
    // and a UI quad in the upper right; then the colours at their centres.
    struct Seen {
        color4f world, ui;
    };
    Seen frame(const color4f& worldColour = red, const color4f& uiColour = blue) {
        RenderManager& rm = RenderManager::instance();
        quietly([&] { rm.update(); });
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        addQuad(Layer::main, V4f(-10.0f, -6.0f, -4.0f, -2.0f), worldColour);
        // UI pixels from the viewport's centre.
        addQuad(51, V4f(40.0f, 20.0f, 100.0f, 60.0f), uiColour);
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        RenderTarget::clear(color4f(0.0f, 0.0f, 0.0f, 1.0f));
        rm.render();
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        const V2f world = camera->worldToScreen(V2f(-7.0f, -4.0f));
        return {pixelAt(static_cast<i32>(world.x), static_cast<i32>(world.y)),
                pixelAt(width / 2 + 70, height / 2 + 40)};
    }
    static color4f pixelAt(i32 x, i32 y) {
        u8 rgba[4] = {0, 0, 0, 0};
        GL::readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return color4f(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    }
    static void expect(Problems& problems, const char* what, const color4f& expected, const color4f& seen) {
        problems.check(near(expected, seen), std::string(what) + ": " + describe(seen) + " is not " +
                                                 describe(expected));
    }

    RenderContext context;
    Material* quad = nullptr;
    Camera2D* camera = nullptr;
    std::string savedStyle;
};

} // namespace

// Path 0 grades the world and draws the UI over the graded picture; path 1
// (with a material for it) grades the UI too; post-processing off draws
// both as they are.
TEST_F(PostProcessingGL, PathDecidesWhetherTheUiIsGraded) {
    run([this](Problems& problems) {
        postProcess(true, {"invert"}, 0);
        Seen seen = frame();
        expect(problems, "path 0 world", cyan, seen.world);
        expect(problems, "path 0 UI", blue, seen.ui);

        postProcess(true, {"pp_pass", "invert"}, 1);
        seen = frame();
        expect(problems, "path 1 world", cyan, seen.world);
        expect(problems, "path 1 UI", yellow, seen.ui);

        postProcess(false, {"pp_pass", "invert"}, 1);
        seen = frame();
        expect(problems, "off world", red, seen.world);
        expect(problems, "off UI", blue, seen.ui);
    });
}

// Post-processing on without a material list, and again after a second
// level load that sets nothing anew: the world is drawn, not black.
TEST_F(PostProcessingGL, WorldIsDrawnWithoutMaterialsAndAfterTheNextLoad) {
    run([this](Problems& problems) {
        postProcess(true, {}, 0);
        Seen seen = frame();
        expect(problems, "no materials", red, seen.world);
        loadLevel();
        seen = frame();
        expect(problems, "no materials, next level", red, seen.world);

        postProcess(true, {"invert"}, 0);
        seen = frame();
        expect(problems, "invert", cyan, seen.world);
        loadLevel();
        seen = frame();
        expect(problems, "invert, next level", cyan, seen.world);
        expect(problems, "invert, next level UI", blue, seen.ui);
    });
}

// The neutral colour grade leaves the picture as it is; the player's
// exposure reaches it through the same material.
TEST_F(PostProcessingGL, NeutralColourGradeLeavesThePicture) {
    run([this](Problems& problems) {
        const color4f grey(0.5f, 0.25f, 0.75f, 1.0f);
        postProcess(true, {"pp_colorandlight"}, 0);
        Seen seen = frame(grey);
        expect(problems, "neutral world", grey, seen.world);
        expect(problems, "neutral UI", blue, seen.ui);

        UserBrightnessConfig::instance().setExposure(0.5f);
        seen = frame(grey);
        expect(problems, "half exposure", color4f(0.25f, 0.125f, 0.375f, 1.0f), seen.world);
        UserBrightnessConfig::instance().setExposure(1.0f);
    });
}
