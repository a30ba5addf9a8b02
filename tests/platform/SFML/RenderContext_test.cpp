/*
 * Checks the window placement rules and the settings of RenderContext without opening a window.
 * Placement is tested as a function of desktop size, saved size and the full-screen flag. The
 * settings are driven through the setters and then through the reflected properties, with a
 * desktop size given to the constructor so that the numbers don't depend on the machine. The last
 * test points DISPLAY at a server that can't be reached and expects createWindow to report the
 * failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/SFML/RenderContext.h"

namespace {

using namespace TUL;
using Style = WindowPlacement::Style;

TEST(WindowPlacement, PlacesWindowsOnTheDesktop) {
    struct Case {
        const char* what;
        V2u desktop, saved;
        bool fullscreen;
        Style style;
        V2i position;
    };
    // Decorated windows are centred in x, and y is half of what the placement height leaves, less
    // 30, never below 0. For 1280x720 on 1920x1080, x is (1920 - 1280) / 2 = 320 and y is (1080 -
    // 720) / 2 - 30 = 150. In the "wider only" row 1600 x 9 / 16 = 900, so y is (1024 - 900) / 2 -
    // 30 = 32, while x stops at 0.
    const Case cases[] = {
        // A fitted default: 1920 x 9 / 16 = 1080 leaves no room for a title bar.
        {"fitted default", {1920, 1080}, {1920, 1040}, false, Style::Borderless, {0, 0}},
        {"small window", {1920, 1080}, {1280, 720}, false, Style::Decorated, {320, 150}},
        // The placement height (1280 x 9 / 16 = 720) decides, not the height.
        {"4:3 window", {1920, 1080}, {1280, 1024}, false, Style::Decorated, {320, 150}},
        {"just room for a title bar", {1920, 1080}, {1848, 1000}, false, Style::Decorated, {36, 0}},
        // Larger than the desktop: nothing wraps, the window sits at the corner.
        {"oversized", {1920, 1080}, {2560, 1440}, false, Style::Borderless, {0, 0}},
        {"wider only", {1280, 1024}, {1600, 800}, false, Style::Decorated, {0, 32}},
        {"full screen", {1920, 1080}, {1280, 720}, true, Style::Fullscreen, {0, 0}},
    };
    for (const Case& c : cases) {
        const WindowPlacement p = computeWindowPlacement(c.desktop, c.saved, c.fullscreen);
        EXPECT_EQ(p.style, c.style) << c.what;
        EXPECT_EQ(p.position, c.position) << c.what;
        EXPECT_EQ(p.size, c.fullscreen ? c.desktop : c.saved) << c.what;
    }
}

TEST(RenderContextSettings, DefaultSizesAreFittedToTheDesktopButSizesFromTheFileAreNot) {
    RenderContext context(V2u(1920, 1080));
    EXPECT_EQ(context.savedWindowSize(), V2u(0, 0));
    EXPECT_TRUE(context.fullscreen());
    EXPECT_TRUE(context.verticalSync());

    // A default size is cut to the desktop's width and to its height less 40: 1080 becomes 1040,
    // while the 500 below is low enough to stay.
    context.setWindowSize(V2u(1920, 1080));
    EXPECT_EQ(context.savedWindowSize(), V2u(1920, 1040));
    context.setWindowSize(V2u(3000, 500));
    EXPECT_EQ(context.savedWindowSize(), V2u(1920, 500));

    context.setWindowSizeFromFileQuery([] { return true; });
    context.setWindowSize(V2u(2560, 1440));
    EXPECT_EQ(context.savedWindowSize(), V2u(2560, 1440));

    // Without a window the setters only store.
    context.setFullscreen(false);
    context.useVerticalSync(false);
    EXPECT_FALSE(context.fullscreen());
    EXPECT_FALSE(context.verticalSync());
    EXPECT_FALSE(context.isWindowOpen());
    EXPECT_EQ(context.windowSize(), V2u(0, 0));
}

TEST(RenderContextSettings, AreReflectedPropertiesThatGoThroughTheSetters) {
    RenderContext context(V2u(1280, 1024));
    PropertyManager& properties = PropertyManager::instance();
    // The lookup goes by type name and property name, and the asserts below stop the test before a
    // null result is used.
    const PropertyBase* size = properties.findProperty("RenderContext", "windowSize");
    const PropertyBase* fullscreen = properties.findProperty("RenderContext", "fullscreen");
    const PropertyBase* vsync = properties.findProperty("RenderContext", "verticalSync");
    ASSERT_NE(size, nullptr);
    ASSERT_NE(fullscreen, nullptr);
    ASSERT_NE(vsync, nullptr);
    EXPECT_TRUE(size->serialisable);
    EXPECT_EQ(size->hint, " ");

    // Binding applies the default through the setter: fitted to the desktop.
    size->resetToDefault(&context);
    // 1024 - 40 = 984, the same fitting as for a direct setWindowSize call.
    EXPECT_EQ(context.savedWindowSize(), V2u(1280, 984));
    EXPECT_TRUE(size->setValue(&context, V2u(800, 600)));
    V2u read;
    ASSERT_TRUE(size->getValue(&context, read));
    EXPECT_EQ(read, V2u(800, 600));

    EXPECT_TRUE(fullscreen->setValue(&context, false));
    EXPECT_FALSE(context.fullscreen());
    EXPECT_TRUE(vsync->setValue(&context, false));
    EXPECT_FALSE(context.verticalSync());
    EXPECT_FALSE(fullscreen->isDefault(&context));
}

} // namespace

namespace {

TEST(RenderContextWithoutDisplay, ReportsInsteadOfEndingTheProcess) {
    // The window library would end the process on a display it can't open.
    const char* old = std::getenv("DISPLAY");
    // Copied because the setenv call below may invalidate the text getenv returned; afterwards the
    // old pointer only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("DISPLAY", ":54321", 1);
    {
        TUL::RenderContext context;
        context.setFullscreen(false);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(context.createWindow());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Cannot open the X display"), std::string::npos) << err;
        EXPECT_FALSE(context.isWindowOpen());
        EXPECT_EQ(context.windowSize(), TUL::V2u(0, 0));
    }
    if (old) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

} // namespace
