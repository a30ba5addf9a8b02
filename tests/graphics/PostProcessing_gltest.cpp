// Post-processing drawn for real: a window with a GL context (run under
// Xvfb), cameras drawing into render targets, the pictures shown through
// the fixture materials, and probe pixels read back. Each test draws in a
// child process under the sanitizers (support/DrawnTest.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/PostProcessingTestSupport.h"
#include "graphics/RenderManager.h"
#include "graphics/UserBrightnessConfig.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "support/DrawnTest.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;
using KestraneTest::Problems;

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

const color4f frameRed(1.0f, 0.0f, 0.0f, 1.0f);
const color4f frameCyan(0.0f, 1.0f, 1.0f, 1.0f);
const color4f frameBlue(0.0f, 0.0f, 1.0f, 1.0f);
const color4f frameYellow(1.0f, 1.0f, 0.0f, 1.0f);

class PostProcessingGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        ConfigurationManager::instance().shutdown();
        TaskManager::instance().clear();
        UserBrightnessConfig::instance().init();

        // The quads' flat colours, the sprites' textured fallback, then
        // the post-processing fixtures.
        const std::string shaders = KestraneTest::fixturesDir() + "/shaders/";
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
        quad = material("defaultMaterial", "glFlatShader");
        material("textured", "ppPassShader");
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

    // As a level's unload takes them down, before its nodes go.
    void closeScene() override {
        UserBrightnessConfig::instance().clearMaterial();
        TemplateManager::instance().clear();
        ConfigurationManager::instance().shutdown();
        TaskManager::instance().clear();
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

    static void postProcess(bool on, std::initializer_list<const char*> materials, u32 path) {
        std::vector<FixedSymbol> names;
        for (const char* name : materials)
            names.emplace_back(name);
        RenderManager& rm = RenderManager::instance();
        rm.setPostProcessingMaterials(names);
        rm.setPostProcessingPath(path);
        rm.setPostProcessing(on);
    }

    // One frame as the engine runs it, with a world quad in the lower left
    // and a UI quad in the upper right; then the colours at their centres.
    struct Seen {
        color4f world, ui;
    };
    Seen frame(const color4f& worldColour = frameRed, const color4f& uiColour = frameBlue) {
        RenderManager& rm = RenderManager::instance();
        quietly([&] { rm.update(); });
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        KestraneTest::queueQuad(quad, Layer::main, V4f(-10.0f, -6.0f, -4.0f, -2.0f), worldColour);
        // UI pixels from the viewport's centre.
        KestraneTest::queueQuad(quad, 51, V4f(40.0f, 20.0f, 100.0f, 60.0f), uiColour);
        KestraneTest::drawScreen(width, height);
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        const V2f world = camera->worldToScreen(V2f(-7.0f, -4.0f));
        return {KestraneTest::pixelAt(static_cast<i32>(world.x), static_cast<i32>(world.y)),
                KestraneTest::pixelAt(width / 2 + 70, height / 2 + 40)};
    }
    static void expect(Problems& problems, const char* what, const color4f& expected, const color4f& seen) {
        problems.check(near(expected, seen), std::string(what) + ": " + describe(seen) + " is not " +
                                                 describe(expected));
    }

    Material* quad = nullptr;
};

} // namespace

// Path 0 grades the world and draws the UI over the graded picture; path 1
// (with a material for it) grades the UI too; post-processing off draws
// both as they are.
TEST_F(PostProcessingGL, PathDecidesWhetherTheUiIsGraded) {
    run([this](Problems& problems) {
        postProcess(true, {"invert"}, 0);
        Seen seen = frame();
        expect(problems, "path 0 world", frameCyan, seen.world);
        expect(problems, "path 0 UI", frameBlue, seen.ui);

        postProcess(true, {"pp_pass", "invert"}, 1);
        seen = frame();
        expect(problems, "path 1 world", frameCyan, seen.world);
        expect(problems, "path 1 UI", frameYellow, seen.ui);

        postProcess(false, {"pp_pass", "invert"}, 1);
        seen = frame();
        expect(problems, "off world", frameRed, seen.world);
        expect(problems, "off UI", frameBlue, seen.ui);
    });
}

// Post-processing on without a material list, and again after a second
// level load that sets nothing anew: the world is drawn, not black.
TEST_F(PostProcessingGL, WorldIsDrawnWithoutMaterialsAndAfterTheNextLoad) {
    run([this](Problems& problems) {
        postProcess(true, {}, 0);
        Seen seen = frame();
        expect(problems, "no materials", frameRed, seen.world);
        loadLevel();
        seen = frame();
        expect(problems, "no materials, next level", frameRed, seen.world);

        postProcess(true, {"invert"}, 0);
        seen = frame();
        expect(problems, "invert", frameCyan, seen.world);
        loadLevel();
        seen = frame();
        expect(problems, "invert, next level", frameCyan, seen.world);
        expect(problems, "invert, next level UI", frameBlue, seen.ui);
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
        expect(problems, "neutral UI", frameBlue, seen.ui);

        UserBrightnessConfig::instance().setExposure(0.5f);
        seen = frame(grey);
        expect(problems, "half exposure", color4f(0.25f, 0.125f, 0.375f, 1.0f), seen.world);
        UserBrightnessConfig::instance().setExposure(1.0f);
    });
}
