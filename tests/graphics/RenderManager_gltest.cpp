// The render manager drawing quads through a camera on a real context
// (Xvfb with Mesa), read back at probe pixels.
#include <gtest/gtest.h>
#include "support/DrawnTest.h"
#include "support/GlWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/FMod/SoundManager.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/SFML/RenderContext.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/TestPaths.h"

using namespace TUL;

namespace {

constexpr u32 windowWidth = 320, windowHeight = 180;
const std::string shaderFolder = KestraneTest::fixturesDir() + "/shaders/";

const color4f quadRed(1.0f, 0.0f, 0.0f, 1.0f);
const color4f quadGreen(0.0f, 1.0f, 0.0f, 1.0f);
const color4f quadBlue(0.0f, 0.0f, 1.0f, 1.0f);
const color4f quadBlack(0.0f, 0.0f, 0.0f, 1.0f);

class RenderManagerGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        savedStyle = ::testing::GTEST_FLAG(death_test_style);
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    }
    void TearDown() override { ::testing::GTEST_FLAG(death_test_style) = savedStyle; }

    // Runs the body with the window and the engine open. Under
    // AddressSanitizer it runs in a child process that ends with _Exit, as
    // the other drawing tests do: a process whose software driver threads
    // are still running at exit can crash the leak checker's stop-the-world
    // tracer. The child checks for leaks itself once the window is closed.
    // Its failures are printed by the test framework and fail its exit code.
    template <class Body> void run(Body body) {
#if defined(KESTRANE_TEST_ASAN)
        KestraneTest::inLeakCheckedChild([&] {
            open();
            if (!::testing::Test::HasFatalFailure())
                body();
            close();
            EXPECT_FALSE(KestraneTest::childLeaked()) << "memory leaked (the leak report is above)";
            std::fflush(stdout);
            KestraneTest::removeOwnTempDirs();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        });
#else
        open();
        if (!::testing::Test::HasFatalFailure())
            body();
        close();
#endif
    }

    void open() {
        Layer::registerModule();
        ConfigurationManager::instance().shutdown();
        SoundManager::instance().clear();
        EventManager::instance().clear();
        TaskManager::instance().clear();
        Renderer2D::resetSlots();
        RenderManager::instance().reset();
        Camera2D::setWindowSizeSource([] { return V2u(windowWidth, windowHeight); });
        ASSERT_TRUE(window().isWindowOpen());

        // Position only; the colour is the draw's blend colour.
        Shader::Definition shader;
        shader.vertexProgram = FixedSymbol(shaderFolder + "flat.vsh");
        shader.fragmentProgram = FixedSymbol(shaderFolder + "flat.fsh");
        ASSERT_NE(nullptr, ShaderManager::instance().create(FixedSymbol("glQuadShader"), shader));
        Material::Def def;
        def.shader = FixedSymbol("glQuadShader");
        material = MaterialManager::instance().create(FixedSymbol("glQuad"), def);
        ASSERT_NE(nullptr, material);

        camera = new Camera2D("camera1");
        ::testing::internal::CaptureStdout();
        camera->init();
        ::testing::internal::GetCapturedStdout();
        camera->used = true;
        camera->index = 0;
        RenderManager::instance().registerCamera(camera);
        RenderManager::instance().cameraList().push_back(camera);
    }
    void close() {
        ::testing::internal::CaptureStdout();
        RenderManager::instance().reset();
        ::testing::internal::GetCapturedStdout();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Renderer2D::resetSlots();
        Camera2D::setWindowSizeSource(nullptr);
        TaskManager::instance().clear();
        EventManager::instance().clear();
        SoundManager::instance().clear();
        SoundManager::instance().init();
        ConfigurationManager::instance().shutdown();
        Layer::registerModule();
    }

    // A quad (left, bottom, right, top) on the layer for every camera.
    void quad(u32 layer, const V4f& rect, const color4f& colour) const {
        KestraneTest::queueQuad(material, layer, rect, colour);
    }
    // One picture: the screen cleared, then the render manager's drawing.
    static void drawFrame() {
        KestraneTest::drawScreen(static_cast<i32>(windowWidth), static_cast<i32>(windowHeight));
    }
    // The colour where a world point of a layer without parallax is seen.
    color4f seenAt(const V2f& world) const {
        const V2f pixel = camera->worldToScreen(world);
        return KestraneTest::pixelAt(static_cast<i32>(std::floor(pixel.x)), static_cast<i32>(std::floor(pixel.y)));
    }
    static ::testing::AssertionResult near(const color4f& expected, const color4f& actual) {
        for (int i = 0; i < 3; ++i)
            if (std::fabs(expected[i] - actual[i]) > 2.0f / 255.0f + 1e-6f)
                return ::testing::AssertionFailure()
                       << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") is not (" << expected.r
                       << ", " << expected.g << ", " << expected.b << ")";
        return ::testing::AssertionSuccess();
    }
    // The first pixel column of the row whose colour has the channel above
    // one half, or -1.
    static i32 firstColumnWith(i32 row, int channel) {
        std::vector<u8> pixels(windowWidth * 4, 0);
        GL::readPixels(0, row, static_cast<i32>(windowWidth), 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (u32 x = 0; x < windowWidth; ++x)
            if (pixels[x * 4 + static_cast<u32>(channel)] > 128)
                return static_cast<i32>(x);
        return -1;
    }

    // One window for the whole process, never closed: Mesa's software
    // driver leaves a few blocks behind when a context that has drawn is
    // destroyed and the driver unloaded, and those blocks can't be told
    // apart from ours in the leak report. Every GL object a test makes is
    // deleted in its tear-down all the same.
    static RenderContext& window() {
        static RenderContext* shared = [] {
            auto* context = new RenderContext();
            KestraneTest::openTestWindow(*context, V2u(windowWidth, windowHeight));
            return context;
        }();
        return *shared;
    }

    Material* material = nullptr;
    // Owned by the render manager.
    Camera2D* camera = nullptr;
    std::string savedStyle;
};

// Opaque quads: the one on layer 21 covers the one on layer 20 whichever
// was submitted first; the lower one shows where it is alone.
TEST_F(RenderManagerGL, AnOpaqueQuadOnAHigherLayerCoversOneBelowWhateverTheOrder) {
    run([&] {
        for (bool higherFirst : {false, true}) {
            SCOPED_TRACE(higherFirst);
            if (higherFirst)
                quad(21, V4f(-20, -20, 20, 20), quadGreen);
            quad(20, V4f(-40, -20, 20, 20), quadRed);
            if (!higherFirst)
                quad(21, V4f(-20, -20, 20, 20), quadGreen);
            drawFrame();
            EXPECT_TRUE(near(quadGreen, seenAt(V2f(0, 0))));
            EXPECT_TRUE(near(quadRed, seenAt(V2f(-30, 0))));
            EXPECT_TRUE(near(quadBlack, seenAt(V2f(50, 0))));
        }
    });
}

// A quad of alpha 0.5 blends over what lies under it and over the
// background.
TEST_F(RenderManagerGL, AHalfTransparentQuadBlends) {
    run([&] {
        quad(21, V4f(-20, -20, 20, 20), quadGreen);
        quad(22, V4f(-40, -10, 10, 10), color4f(1.0f, 0.0f, 0.0f, 0.5f));
        drawFrame();
        EXPECT_TRUE(near(color4f(0.5f, 0.5f, 0.0f, 1.0f), seenAt(V2f(0, 0))));
        EXPECT_TRUE(near(color4f(0.5f, 0.0f, 0.0f, 1.0f), seenAt(V2f(-30, 0))));
        EXPECT_TRUE(near(quadGreen, seenAt(V2f(15, 15))));
    });
}

// A hidden layer is drawn by no pass; the editor's layer draws on top of
// everything.
TEST_F(RenderManagerGL, AHiddenLayerIsAbsentAndTheEditorLayerIsOnTop) {
    run([&] {
        Layer::visible[22] = false;
        quad(52, V4f(-40, -10, -20, 10), quadBlue);
        quad(22, V4f(-20, -20, 20, 20), quadRed);
        quad(22, V4f(-20, -20, 20, 20), color4f(1.0f, 0.0f, 0.0f, 0.5f));
        quad(21, V4f(-50, -20, -30, 20), quadGreen);
        quad(38, V4f(-50, -20, -30, 20), quadRed);
        drawFrame();
        EXPECT_TRUE(near(quadBlack, seenAt(V2f(0, 0))));
        EXPECT_TRUE(near(quadBlue, seenAt(V2f(-35, 0))));
        EXPECT_TRUE(near(quadRed, seenAt(V2f(-45, 0))));
    });
}

// Moving the camera moves a quad on a parallax layer of factor f across
// the screen (1 - f) times as far as one on "main".
TEST_F(RenderManagerGL, AParallaxLayerMovesByOneMinusItsFactor) {
    run([&] {
        const u32 layer = 5;
        const f32 f = Layer::parallaxOf(layer);
        ASSERT_GT(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        // Both left edges seen at x 10 with the camera at the origin: the
        // parallax layer's points are seen at q (1 - f) + camera f.
        const f32 scale = 1.0f - f;
        auto draw = [&] {
            quad(Layer::main, V4f(10, 20, 40, 40), quadRed);
            quad(layer, V4f(10 / scale, -40 / scale, 40 / scale, -20 / scale), quadBlue);
            drawFrame();
        };
        const i32 mainRow = static_cast<i32>(camera->worldToScreen(V2f(0, 30)).y);
        const i32 parallaxRow = static_cast<i32>(camera->worldToScreen(V2f(0, -30)).y);
        draw();
        const i32 mainBefore = firstColumnWith(mainRow, 0);
        const i32 parallaxBefore = firstColumnWith(parallaxRow, 2);
        ASSERT_GE(mainBefore, 0);
        ASSERT_GE(parallaxBefore, 0);
        EXPECT_NEAR(mainBefore, parallaxBefore, 1);

        camera->setPosition(V2f(-40.0f, 0.0f));
        draw();
        const i32 mainAfter = firstColumnWith(mainRow, 0);
        const i32 parallaxAfter = firstColumnWith(parallaxRow, 2);
        ASSERT_GE(mainAfter, 0);
        ASSERT_GE(parallaxAfter, 0);
        const f32 mainMove = static_cast<f32>(mainAfter - mainBefore);
        const f32 parallaxMove = static_cast<f32>(parallaxAfter - parallaxBefore);
        EXPECT_GT(mainMove, 20.0f);
        EXPECT_NEAR(scale * mainMove, parallaxMove, 1.5f) << "factor " << f;
    });
}

} // namespace
