// Real windows and GL contexts: run under Xvfb (Mesa's llvmpipe).
#include <gtest/gtest.h>
#include "resources/TextureManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include <SFML/Window.hpp>
#include "platform/InputSignal.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/InputManager.h"
#include "platform/SFML/RenderContext.h"
#include "platform/System.h"

namespace {

using namespace TUL;

// Asks the window to close the way a window manager does (defined at the
// end of the file, apart from the X headers' macros).
void sendCloseRequest(unsigned long window);

// Records the window's resize reports while it lives.
struct ResizeLog {
    std::vector<V2u> sizes;
    ResizeLog() { InputSignals::onWindowResized.connect(this, [this](u32 w, u32 h) { sizes.emplace_back(w, h); }); }
    ~ResizeLog() { InputSignals::onWindowResized.disconnect(this); }
};

// Clears the bound frame buffer to a colour and reads the given rectangle
// back; true when every pixel has that colour (within rounding).
::testing::AssertionResult clearsTo(const color4f& colour, i32 width, i32 height) {
    RenderTarget::clear(colour);
    std::vector<u8> pixels(static_cast<std::size_t>(width * height * 4), 0);
    GL::readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int expected = static_cast<int>(colour[static_cast<int>(i % 4)] * 255.0f + 0.5f);
        if (std::abs(pixels[i] - expected) > 1) {
            return ::testing::AssertionFailure() << "byte " << i << " is " << int(pixels[i]) << ", not " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

class RenderContextGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        context.setWindowSizeFromFileQuery([] { return true; });
        context.setFullscreen(false);
        context.setWindowSize(V2u(640, 480));
    }
    // The render targets' colour textures belong to the texture manager,
    // which the engine empties at shutdown.
    void TearDown() override { TextureManager::instance().clear(); }
    RenderContext context;
};

TEST_F(RenderContextGL, OpensAWindowWithAContextAndDrawsIntoARenderTarget) {
    ResizeLog resized;
    ASSERT_TRUE(context.createWindow());
    EXPECT_TRUE(context.isWindowOpen());
    EXPECT_TRUE(context.hasFocus());
    EXPECT_EQ(context.windowSize(), V2u(640, 480));
    ASSERT_FALSE(resized.sizes.empty());
    EXPECT_EQ(resized.sizes.back(), V2u(640, 480));

    const System::GraphicsInfo& info = System::graphicsInfo();
    std::printf("GL context: %s / %s / %s\n", info.versionText.c_str(), info.renderer.c_str(), info.vendor.c_str());
    EXPECT_GE(info.version, 2.0f) << info.versionText;
    EXPECT_FALSE(info.renderer.empty());
    EXPECT_FALSE(info.vendor.empty());
    EXPECT_FALSE(info.extensions.empty());

    RenderTarget target(V2i(64, 32), 1, "gltest_target", true, RenderTarget::formatRGBA8);
    target.bind(RenderTarget::Rect{0, 0, 64, 32});
    EXPECT_TRUE(clearsTo(color4f(0.25f, 0.5f, 0.75f, 1.0f), 64, 32));

    // A half-size target draws into its own, smaller texture.
    RenderTarget half(V2i(64, 32), 2, "gltest_half", false, RenderTarget::formatRGBA8);
    half.bind(RenderTarget::Rect{0, 0, 64, 32});
    EXPECT_TRUE(clearsTo(color4f(1.0f, 0.0f, 0.0f, 1.0f), 32, 16));

    // The first target still holds its colour.
    target.bind(RenderTarget::Rect{0, 0, 64, 32});
    std::vector<u8> pixel(4, 0);
    GL::readPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_NEAR(pixel[2], 191, 1);

    RenderTarget::bindScreen(RenderTarget::Rect{0, 0, 640, 480});
    EXPECT_TRUE(clearsTo(color4f(0.0f, 1.0f, 0.0f, 1.0f), 640, 480));
    context.display();
    context.closeWindow();
    EXPECT_FALSE(context.isWindowOpen());
    EXPECT_EQ(context.windowSize(), V2u(0, 0));
}

TEST_F(RenderContextGL, SettingChangesRecreateTheWindow) {
    ASSERT_TRUE(context.createWindow());
    ResizeLog resized;

    // Setting a value it already has changes nothing.
    const sf::WindowHandle before = context.window()->getSystemHandle();
    context.setFullscreen(false);
    context.setWindowSize(V2u(640, 480));
    EXPECT_EQ(context.window()->getSystemHandle(), before);
    EXPECT_TRUE(resized.sizes.empty());

    context.setWindowSize(V2u(800, 600));
    ASSERT_TRUE(context.isWindowOpen());
    EXPECT_NE(context.window()->getSystemHandle(), before);
    EXPECT_EQ(context.windowSize(), V2u(800, 600));
    ASSERT_EQ(resized.sizes.size(), 1u);
    EXPECT_EQ(resized.sizes[0], V2u(800, 600));
    // The new window has a working context.
    RenderTarget::bindScreen(RenderTarget::Rect{0, 0, 800, 600});
    EXPECT_TRUE(clearsTo(color4f(0.0f, 0.0f, 1.0f, 1.0f), 800, 600));
    RenderTarget target(V2i(16, 16), 1, "gltest_recreated", false, RenderTarget::formatRGBA8);
    target.bind(RenderTarget::Rect{0, 0, 16, 16});
    EXPECT_TRUE(clearsTo(color4f(1.0f, 1.0f, 0.0f, 1.0f), 16, 16));

    // Full screen takes the desktop's size; the saved size stays for the
    // next windowed creation.
    context.setFullscreen(true);
    ASSERT_TRUE(context.isWindowOpen());
    EXPECT_EQ(context.windowSize(), context.desktopSize());
    EXPECT_EQ(context.savedWindowSize(), V2u(800, 600));
    EXPECT_EQ(resized.sizes.back(), context.desktopSize());
    context.setFullscreen(false);
    EXPECT_EQ(context.windowSize(), V2u(800, 600));

    // Vertical sync applies to the open window without re-creating it.
    const sf::WindowHandle windowed = context.window()->getSystemHandle();
    context.useVerticalSync(false);
    EXPECT_EQ(context.window()->getSystemHandle(), windowed);
}

TEST_F(RenderContextGL, CloseRequestFiresTheWindowClosedSignal) {
    ASSERT_TRUE(context.createWindow());
    WindowEventPump pump(context, InputManager::instance());
    int closed = 0;
    InputSignals::onWindowClosed.connect(&closed, [&] { ++closed; });
    sendCloseRequest(static_cast<unsigned long>(context.window()->getSystemHandle()));
    // The message comes through the X server: wait for it, with a limit
    // that only a broken pump reaches.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (closed == 0 && std::chrono::steady_clock::now() < deadline) {
        pump.pump();
        if (closed == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    InputSignals::onWindowClosed.disconnect(&closed);
    EXPECT_EQ(closed, 1);
    // The window stays open: closing is the engine's decision.
    EXPECT_TRUE(context.isWindowOpen());
}

} // namespace

#include <X11/Xlib.h>
#include "support/WindowClose.h"

namespace {

void sendCloseRequest(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    KestraneTest::sendCloseRequest(display, window);
    XCloseDisplay(display);
}

} // namespace
