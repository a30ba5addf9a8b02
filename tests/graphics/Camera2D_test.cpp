/*
 * Checks how a 2D camera turns size, viewport, zoom, rotation and position into bounds,
 * projections and coordinate conversions, and how it deals with settings, sound, tasks and events.
 * The fixture supplies the window size and the clock through callbacks, so results depend on
 * neither a real screen nor real time. Settings must be written before make(), which constructs a
 * camera and runs its init; advanceTo() then sets the clock and runs one task pass. The services
 * are singletons shared with other tests, so they are reset both before and after each test.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/properties/EnumDescriptor.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "platform/FMod/SoundManager.h"
#include "utils/MathConstants.h"

using namespace TUL;

namespace {

::testing::AssertionResult cameraNear(const V2f& actual, const V2f& expected, f32 tolerance = 1e-3f) {
    // Each axis is checked on its own and the tolerance itself still counts as near. A NaN makes
    // its comparison false and so fails the check.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x
                                         << ", " << expected.y << ")";
}

class Camera2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        Layer::registerModule();
        ConfigurationManager::instance().shutdown();
        SoundManager::instance().clear();
        EventManager::instance().clear();
        TaskManager& tasks = TaskManager::instance();
        // The clock is replaced before the task pass below, so that pass already reads the
        // fixture's time. Both callbacks capture this fixture and must be taken back in TearDown.
        tasks.setTimeSource([this] { return now; });
        tasks.clear();
        tasks.update();
        Camera2D::setWindowSizeSource([this] { return window; });
    }
    void TearDown() override {
        // Cameras go first: a camera's end reaches into the settings, sound, events and tasks,
        // which have to be there still.
        cameras.clear();
        Camera2D::setWindowSizeSource(nullptr);
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // The clock is released only after the last task pass, and before the fixture it refers to
        // is gone.
        tasks.setTimeSource(nullptr);
        EventManager::instance().clear();
        SoundManager::instance().clear();
        // Later tests get an initialised sound manager back, not merely an emptied one.
        SoundManager::instance().init();
        ConfigurationManager::instance().shutdown();
        Layer::registerModule();
    }

    // A camera as the render manager makes it: constructed, then init; what
    // init prints is kept in `printed`.
    Camera2D& make(const char* name) {
        // The vector may move its pointers when it grows, but not the cameras themselves, so a
        // returned reference holds until cameras.clear().
        cameras.push_back(std::make_unique<Camera2D>(name));
        ::testing::internal::CaptureStdout();
        cameras.back()->init();
        // Overwritten by each call, so it holds the output of the latest camera only.
        printed = ::testing::internal::GetCapturedStdout();
        return *cameras.back();
    }
    // Adds the entry and gives it its value as text, the form in which a settings file would hold
    // it. The section is the camera's name, or "rendering" for what all cameras share.
    static void setting(const char* section, const char* key, const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue(key, section, Symbol(), true, false), text);
    }
    // Takes an absolute time, not a step. Tasks that fell due since the last call run in this one
    // pass.
    void advanceTo(f64 time) {
        now = time;
        TaskManager::instance().update();
    }

    f64 now = 0.0;
    V2u window{1920, 1080};
    std::string printed;
    std::vector<std::unique_ptr<Camera2D>> cameras;
};

} // namespace

TEST_F(Camera2DTest, InitialisedOnAFullHdWindowShowsTheDefaultSizeAtAnEighthUnitPerPixel) {
    Camera2D& camera = make("camera1");
    EXPECT_EQ(camera.viewportRect, glm::ivec4(0, 0, 1920, 1080));
    EXPECT_FLOAT_EQ(camera.aspectRatio, 16.0f / 9.0f);
    // The width of 240 is the default; the height follows from the aspect: 240 * 9 / 16 = 135. One
    // pixel then covers 240 / 1920 = 0.125 units.
    EXPECT_EQ(camera.size, V2f(240.0f, 135.0f));
    EXPECT_EQ(camera.halfExtents, V2f(120.0f, 67.5f));
    EXPECT_EQ(camera.unitsPerPixel, V2f(0.125f, 0.125f));
    EXPECT_EQ(camera.pixelSize(), V2f(0.125f, 0.125f));
    EXPECT_EQ(camera.viewportPixelSize, V2f(1920.0f, 1080.0f));
    EXPECT_EQ(camera.viewBounds, V4f(-120.0f, -67.5f, 120.0f, 67.5f));
    EXPECT_FLOAT_EQ(camera.halfDiagonal, std::sqrt(120.0f * 120.0f + 67.5f * 67.5f));
    EXPECT_NE(printed.find("camera camera1: _viewport= 0 0 1920 1080\n"), std::string::npos) << printed;
    // No "designResolution" anywhere: the default window size stands in, so
    // the design projection has finite values.
    EXPECT_EQ(camera.designResolution, V2f(1920.0f, 1080.0f));
    // The far corner of the design area lands on the corner (1, 1) of clip space.
    EXPECT_EQ(camera.designProjection * V4f(1920.0f, 1080.0f, 0.0f, 1.0f), V4f(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(camera.zoomRange, V2f(0.0f, 0.0f));
}

TEST_F(Camera2DTest, ViewportsScaleByTheResolutionTruncatingTheOriginAndRoundingTheSize) {
    Camera2D& camera = make("camera1");
    // The last row shows the rounding: 101 * 0.5 = 50.5 becomes 50 as the origin and 51 as the
    // size, and 25.5 becomes 25 and 26. Origin and size still add up to 101 and 51, so the
    // viewport reaches the window's edge without a gap.
    const struct {
        V2u resolution;
        V4f viewport;
        glm::ivec4 rect;
    } table[] = {
        {{1920, 1080}, {0.0f, 0.0f, 0.5f, 1.0f}, {0, 0, 960, 1080}},
        {{1920, 1080}, {0.5f, 0.25f, 0.5f, 0.5f}, {960, 270, 960, 540}},
        {{101, 51}, {0.5f, 0.5f, 0.5f, 0.5f}, {50, 25, 51, 26}},
    };
    for (const auto& row : table) {
        camera.setResolution(row.resolution);
        ::testing::internal::CaptureStdout();
        // Only this call is captured, so the line found below comes from setting the viewport and
        // not from the change of resolution.
        camera.setViewport(row.viewport);
        const std::string line = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(camera.viewportRect, row.rect);
        char expected[96];
        std::snprintf(expected, sizeof expected, "camera camera1: _viewport= %d %d %d %d\n", row.rect.x, row.rect.y,
                      row.rect.z, row.rect.w);
        EXPECT_NE(line.find(expected), std::string::npos) << line;
        EXPECT_FLOAT_EQ(camera.aspectRatio, f32(row.rect.z) / f32(row.rect.w));
        EXPECT_FLOAT_EQ(camera.size.y, camera.size.x / camera.aspectRatio) << "height fitted to the width";
    }

    camera.setResolution(V2u(1920, 1080));
    camera.setViewport(V4f(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(camera.aspectRatio, 8.0f / 9.0f);
    EXPECT_FLOAT_EQ(camera.size.y, camera.size.x * 9.0f / 8.0f);
    // A new resolution re-applies the viewport in use.
    camera.setResolution(V2u(1280, 720));
    // Half of the new width, 1280 * 0.5 = 640: the viewport is kept as fractions and worked out
    // again.
    EXPECT_EQ(camera.viewportRect, glm::ivec4(0, 0, 640, 720));
}

TEST_F(Camera2DTest, FitModesChangeTheSideTheyName) {
    Camera2D& camera = make("camera1");
    const f32 a = 16.0f / 9.0f;
    // Mode 0 fits the width to the height, 1 and 2 the height to the width, and 4 and 7 leave
    // both. Mode 3 takes the smaller change: at 16:9 the height would move by 35 and the width by
    // about 62, so the height gives way; at 8:9 it is 170 against about 151, so the width does.
    const struct {
        V4f viewport;
        i32 mode;
        V2f from;
        V2f to;
    } table[] = {
        {{0, 0, 1, 1}, 0, {240, 100}, {a * 100.0f, 100}},
        {{0, 0, 1, 1}, 1, {240, 100}, {240, 135}},
        {{0, 0, 1, 1}, 2, {240, 100}, {240, 135}},
        // Wide view: the height moves less than the width would.
        {{0, 0, 1, 1}, 3, {240, 100}, {240, 135}},
        // Tall view (8/9): now the width moves less.
        {{0, 0, 0.5f, 1}, 3, {240, 100}, {100.0f * 8.0f / 9.0f, 100}},
        {{0, 0, 1, 1}, 4, {240, 100}, {240, 100}},
        {{0, 0, 1, 1}, 7, {240, 100}, {240, 100}},
    };
    for (const auto& row : table) {
        camera.setViewport(row.viewport);
        // The size is written after the viewport, because setting a viewport fits the height by
        // itself and would spoil the starting value.
        camera.size = row.from;
        camera.updateProjection(row.mode);
        EXPECT_TRUE(cameraNear(camera.size, row.to)) << "mode " << row.mode;
        EXPECT_TRUE(cameraNear(camera.halfExtents, camera.size * 0.5f)) << "mode " << row.mode;
    }
    // A zoom shows less of the world; only an immediate one is in use.
    camera.setViewport(V4f(0, 0, 1, 1));
    // A height of 0 is filled in from the aspect, here 135.
    camera.setSize(V2f(240.0f, 0.0f));
    // Without the immediate flag only targetZoom changes and the extents stay. With it, zoom 2
    // halves them: 120 to 60 and 67.5 to 33.75.
    camera.setZoom(false, 2.0f);
    EXPECT_EQ(camera.halfExtents, V2f(120.0f, 67.5f));
    EXPECT_FLOAT_EQ(camera.targetZoom, 2.0f);
    camera.setZoom(true, 2.0f);
    EXPECT_EQ(camera.halfExtents, V2f(60.0f, 33.75f));
    EXPECT_EQ(camera.pixelSize(), V2f(0.0625f, 0.0625f));
    EXPECT_EQ(camera.unitsPerPixel, V2f(0.125f, 0.125f)) << "at zoom 1, whatever the zoom in use";
}

TEST_F(Camera2DTest, ARotatedViewSwapsTheExtentsOfItsBoundsAndTurnsTheScreen) {
    Camera2D& camera = make("camera1");
    camera.setPosition(V2f(10.0f, 20.0f));
    camera.setBaseRotation(Math::halfPi);
    // After a quarter turn the half width 120 lies along y and the half height 67.5 along x; the
    // bounds are the upright box around the turned view.
    const V4f b = camera.viewBounds;
    EXPECT_TRUE(cameraNear(V2f(b.x, b.y), V2f(10.0f - 67.5f, 20.0f - 120.0f)));
    EXPECT_TRUE(cameraNear(V2f(b.z, b.w), V2f(10.0f + 67.5f, 20.0f + 120.0f)));
    // The view turns against the camera: a point above the centre shows to
    // its right.
    EXPECT_TRUE(cameraNear(camera.worldToScreen(V2f(10.0f, 30.0f)), V2f(960.0f + 80.0f, 540.0f)));
    EXPECT_TRUE(cameraNear(camera.screenToWorld(V2f(1040.0f, 540.0f)), V2f(10.0f, 30.0f)));
    // Visibility ignores the rotation.
    V2f point(10.0f + 119.0f, 20.0f);
    // 119 is within the unrotated half width of 120 but well outside the turned bounds, which end
    // at 67.5. The point is a named variable because the call may change it.
    EXPECT_TRUE(camera.isPointVisible(point, 21));
}

TEST_F(Camera2DTest, ScreenAndUiConversionsMeetAtTheViewportCentre) {
    Camera2D& camera = make("camera1");
    // The right half of the window spans the pixels 960 to 1920, so its centre is at 1440 and one
    // pixel covers 240 / 960 = 0.25 units.
    camera.setViewport(V4f(0.5f, 0.0f, 0.5f, 1.0f));
    camera.setPosition(V2f(30.0f, -40.0f));
    EXPECT_TRUE(cameraNear(camera.worldToScreen(camera.position), V2f(1440.0f, 540.0f)));
    EXPECT_TRUE(cameraNear(camera.screenToWorld(V2f(1440.0f, 540.0f)), camera.position));
    // The right edge of the view is the right edge of the viewport.
    const V2f edge = camera.position + V2f(camera.halfExtents.x, 0.0f);
    EXPECT_TRUE(cameraNear(camera.worldToScreen(edge), V2f(1920.0f, 540.0f)));
    EXPECT_TRUE(cameraNear(camera.screenToWorld(V2f(1920.0f, 540.0f)), edge));
    // The viewport's border counts as inside; one pixel further left doesn't.
    EXPECT_TRUE(camera.containsScreenPoint(V2f(960.0f, 0.0f)));
    EXPECT_TRUE(camera.containsScreenPoint(V2f(1920.0f, 1080.0f)));
    EXPECT_FALSE(camera.containsScreenPoint(V2f(959.0f, 540.0f)));

    EXPECT_TRUE(cameraNear(camera.worldToUi(camera.position), V2f(0.0f, 0.0f)));
    // UI units are pixels from the viewport's centre: 120 / 0.25 = 480.
    EXPECT_TRUE(cameraNear(camera.worldToUi(edge), V2f(480.0f, 0.0f)));
    camera.pixelExactOffset = V2f(0.5f, 0.5f);
    // Writing the offset field alone isn't enough; the projections have to be rebuilt. Mode 4 does
    // that without touching the size.
    camera.updateProjection(4);
    EXPECT_TRUE(cameraNear(camera.worldToUi(camera.position), V2f(-0.5f, -0.5f)));
    EXPECT_TRUE(cameraNear(camera.uiToWorld(V2f(-0.5f, -0.5f)), camera.position));
    EXPECT_TRUE(cameraNear(camera.uiToWorld(camera.worldToUi(edge)), edge));
    EXPECT_EQ(camera.uiProjection * V4f(-0.5f, -0.5f, 0.0f, 1.0f), V4f(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(Camera2DTest, DesignAndLayerConversionsRoundTripOnEveryKindOfLayer) {
    Camera2D& camera = make("camera1");
    camera.setPosition(V2f(100.0f, 50.0f));
    // Design (1440, 270) is three quarters across and a quarter up.
    const V2f design(1440.0f, 270.0f);
    // (0.75 - 0.5) * 240 = 60 and (0.25 - 0.5) * 135 = -33.75.
    const V2f world = camera.position + V2f(60.0f, -33.75f);
    EXPECT_TRUE(cameraNear(camera.designToWorld(design), world));
    EXPECT_TRUE(cameraNear(camera.worldToDesign(world), design));
    // Read from the layer table, so the expectation follows the registered factor. The way back
    // needs a factor other than 1: at 1 every point would fall on the camera's position and
    // couldn't be recovered.
    const f32 f = Layer::parallaxFactor[5];
    const struct {
        u32 layer;
        V2f inLayer;
    } table[] = {
        {21, world},                                                // world layer
        {5, world * (1.0f - f) + camera.position * f},              // parallax layer
        {47, design},                                               // design layer
        {50, V2f(480.0f, -270.0f)},                                 // screen space, from the viewport centre
    };
    for (const auto& row : table) {
        EXPECT_TRUE(cameraNear(camera.designToLayer(design, row.layer), row.inLayer)) << "layer " << row.layer;
        EXPECT_TRUE(cameraNear(camera.layerToDesign(row.inLayer, row.layer), design)) << "layer " << row.layer;
        // Both corners and an uneven point go there and back. The tolerance is wider because the
        // rounding of two conversions adds up.
        for (const V2f& d : {V2f(0.0f, 0.0f), V2f(1920.0f, 1080.0f), V2f(333.0f, 901.0f)})
            EXPECT_TRUE(cameraNear(camera.layerToDesign(camera.designToLayer(d, row.layer), row.layer), d, 0.01f))
                << "layer " << row.layer;
    }
    EXPECT_TRUE(cameraNear(camera.designPixelSize(), V2f(0.125f, 0.125f)));
    EXPECT_TRUE(cameraNear(camera.designScale(), V2f(1.0f, 1.0f)));
}

TEST_F(Camera2DTest, ParallaxFollowsTheCameraByTheLayersFactor) {
    Camera2D& camera = make("camera1");
    camera.setPosition(V2f(10.0f, 20.0f));
    // The table is static and outlives the camera, so these two factors stay in force after the
    // test's own objects are gone.
    Layer::parallaxFactor[12] = 1.0f;
    Layer::parallaxFactor[13] = 0.5f;
    for (const V2f& p : {V2f(0.0f, 0.0f), V2f(-300.0f, 7.0f), V2f(1e4f, -1e4f)}) {
        EXPECT_EQ(camera.applyParallax(p, 12), camera.position) << "factor 1 moves with the camera";
        EXPECT_EQ(camera.applyParallax(p, 21), p);
        EXPECT_EQ(camera.removeParallax(p, 21), p);
        EXPECT_TRUE(cameraNear(camera.removeParallax(camera.applyParallax(p, 13), 13), p));
    }
    // Halfway between the point and the camera: (30 + 10) / 2 = 20 and (0 + 20) / 2 = 10.
    EXPECT_EQ(camera.applyParallax(V2f(30.0f, 0.0f), 13), V2f(20.0f, 10.0f));

    // Visibility shifts the caller's point only for factors other than 0 and 1.
    const struct {
        u32 layer;
        V2f point;
        V2f seen;
        bool visible;
    } table[] = {
        {21, {200.0f, 20.0f}, {200.0f, 20.0f}, false},
        {12, {200.0f, 20.0f}, {200.0f, 20.0f}, false},
        {13, {200.0f, 20.0f}, {105.0f, 20.0f}, true},
        {21, {130.0f, 87.5f}, {130.0f, 87.5f}, true},  // edges count
    };
    for (const auto& row : table) {
        // A copy, since isPointVisible writes the shifted point back into its argument.
        V2f point = row.point;
        EXPECT_EQ(camera.isPointVisible(point, row.layer), row.visible) << "layer " << row.layer;
        EXPECT_EQ(point, row.seen) << "layer " << row.layer;
    }
}

TEST_F(Camera2DTest, LayerListsHideAndShowByName) {
    // The layer names have to be registered before lists of names can be turned into layer
    // numbers.
    Layer::registerEnumeration();
    Camera2D& camera = make("camera1");
    for (u32 layer = 0; layer < 55; ++layer) EXPECT_TRUE(camera.drawsLayer(layer));

    // An empty list means that nothing is drawn, not that there is no restriction.
    camera.drawOnlyLayers({});
    for (u32 layer = 0; layer < 55; ++layer) EXPECT_FALSE(camera.drawsLayer(layer)) << layer;

    camera.drawOnlyLayers({"main", "UI"});
    for (u32 layer = 0; layer < 55; ++layer) EXPECT_EQ(camera.drawsLayer(layer), layer == 21 || layer == 49) << layer;

    camera.hiddenLayers = 0;
    camera.hideLayers({"no such layer", "front"});
    // The unknown name ends up as layer 0, next to "front" at 38. The 1 is widened first, since a
    // shift by 38 doesn't fit a 32-bit integer.
    EXPECT_EQ(camera.hiddenLayers, (u64(1) << 0) | (u64(1) << 38));
}

TEST_F(Camera2DTest, SettingsOfTheCamerasSectionReachItThroughItsProperties) {
    setting("camera2", "size", "320 180");
    setting("camera2", "listenerID", "2");
    setting("camera2", "secondary", "true");
    setting("camera2", "pixelExactOffset", "0.5 0.25");
    setting("camera2", "worldFrame", "-10 -20 30 40");
    setting("camera2", "zoomRange", "1.5 3");
    setting("rendering", "designResolution", "1280 720");
    // Every setting is in place by now, because init is what reads them.
    Camera2D& camera = make("camera2");
    EXPECT_EQ(camera.size, V2f(320.0f, 180.0f));
    EXPECT_EQ(camera.listenerID, 2);
    EXPECT_TRUE(camera.secondary);
    EXPECT_EQ(camera.pixelExactOffset, V2f(0.5f, 0.25f));
    EXPECT_EQ(camera.worldFrame, V4f(-10.0f, -20.0f, 30.0f, 40.0f));
    EXPECT_EQ(camera.zoomRange, V2f(1.5f, 3.0f));
    EXPECT_EQ(camera.designResolution, V2f(1280.0f, 720.0f));
    EXPECT_EQ(camera.designProjection * V4f(1280.0f, 720.0f, 0.0f, 1.0f), V4f(1.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(SoundManager::instance().isListener(&camera));
    EXPECT_EQ(SoundManager::instance().mixer().listenerPosition(2), V3f(0.0f, 0.0f, 10.0f));

    // The bound entries read the camera's live values.
    camera.setSize(V2f(400.0f, 0.0f));
    ConfigurationManager& config = ConfigurationManager::instance();
    // Only the width was given; the text shows the fitted height 400 * 9 / 16 = 225, so it comes
    // from the camera and not from the stored "320 180".
    EXPECT_EQ(config.getValueText(config.findValue("size", "camera2")), "400.0 225.0");
}

TEST_F(Camera2DTest, ACameraWithoutAListenerSettingIsListenerZero) {
    Camera2D& camera = make("camera1");
    EXPECT_EQ(camera.listenerID, 0);
    SoundManager& sound = SoundManager::instance();
    EXPECT_TRUE(sound.isListener(&camera));

    // Only used cameras move their listener.
    camera.setPosition(V2f(4.0f, 5.0f));
    sound.update();
    // The camera has moved but isn't in use, so its listener is still where init put it, 10 units
    // in front of the origin.
    EXPECT_EQ(sound.mixer().listenerPosition(0), V3f(0.0f, 0.0f, 10.0f));
    camera.used = true;
    sound.update();
    EXPECT_EQ(sound.mixer().listenerPosition(0), V3f(4.0f, 5.0f, 10.0f));

    // -1 takes the camera out of the listeners.
    camera.setListenerID(-1);
    EXPECT_FALSE(sound.isListener(&camera));
    camera.setListenerID(-1);  // no listener any more: nothing happens
    EXPECT_FALSE(sound.isListener(&camera));
    EXPECT_EQ(camera.listenerID, -1);
}

TEST_F(Camera2DTest, ADesignResolutionWithoutAreaFallsBackToTheDefaultWindowSize) {
    // No area at all, no height, a negative width and text without numbers. Each would leave the
    // design conversions without a usable divisor.
    for (const char* text : {"0 0", "1280 0", "-5 720", "garbage"}) {
        setting("rendering", "designResolution", text);
        Camera2D& camera = make("camera1");
        EXPECT_EQ(camera.designResolution, V2f(1920.0f, 1080.0f)) << text;
        EXPECT_NE(printed.find("designResolution"), std::string::npos) << text << ": " << printed;
        EXPECT_TRUE(std::isfinite(camera.designToWorld(V2f(10.0f, 10.0f)).x)) << text;
        // The camera goes before the next text is set, so each round builds a new one that reads
        // the setting afresh.
        cameras.clear();
    }
}

TEST_F(Camera2DTest, AShakeEndsThroughItsTaskAndASecondOneMovesTheEnd) {
    Camera2D& camera = make("camera1");
    camera.shake(2.0f, 0.5f);
    advanceTo(0.25);
    // The strength doesn't fade during the shake; it holds until the task sets it to 0.
    EXPECT_FLOAT_EQ(camera.shakeStrength, 2.0f);
    advanceTo(0.5);
    EXPECT_FLOAT_EQ(camera.shakeStrength, 0.0f);
    EXPECT_FALSE(TaskManager::instance().isScheduled(camera.shakeTask));
    EXPECT_TRUE(TaskManager::instance().isValid(camera.shakeTask)) << "the task is kept for the next shake";

    camera.shake(1.0f, 0.5f);
    advanceTo(0.8);
    camera.shake(3.0f, 0.5f);  // now ends at 1.3
    // Past 1.0, where the first of these two shakes would have ended. The strength of 3 shows that
    // the end was moved, not doubled.
    advanceTo(1.1);
    EXPECT_FLOAT_EQ(camera.shakeStrength, 3.0f);
    advanceTo(1.3);
    EXPECT_FLOAT_EQ(camera.shakeStrength, 0.0f);

    // A scene unload deletes every task; the next shake still ends.
    TaskManager::instance().clear();
    advanceTo(1.4);
    // The handle kept from before is stale after the clear, so the shake needs a new task. It ends
    // at 1.9, before the check at 2.0.
    camera.shake(1.0f, 0.5f);
    advanceTo(2.0);
    EXPECT_FLOAT_EQ(camera.shakeStrength, 0.0f);
}

TEST_F(Camera2DTest, ADeletedCameraIsCalledByNothing) {
    Camera2D& camera = make("camera1");
    // Whatever event the camera joined (its tracking joins "levelLoaded").
    static int calls;
    calls = 0;
    Event* event = EventManager::instance().getEvent(Symbol("levelLoaded"));
    event->connect(&camera, [](void*, void*) { ++calls; });
    EventManager::instance().addListener(&camera, event);
    event->send(nullptr);
    // Shows that the connection works while the camera lives; otherwise the unchanged count after
    // its deletion would prove nothing.
    ASSERT_EQ(calls, 1);
    camera.setSize(V2f(320.0f, 0.0f));
    camera.shake(1.0f, 0.5f);
    SoundManager& sound = SoundManager::instance();
    ASSERT_TRUE(sound.isListener(&camera));
    // Both are copied now because the reference dangles once the cameras are cleared. The pointer
    // serves only as an address to look up and is never followed.
    const PoolHandle shakeTask = camera.shakeTask;
    const Camera2D* gone = &camera;

    cameras.clear();
    event->send(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sound.isListener(gone));
    sound.update();
    // The shake was due to end at 0.5, so this pass would run its task if it were still there.
    advanceTo(1.0);  // the shake's end would call the camera
    EXPECT_FALSE(TaskManager::instance().isValid(shakeTask));

    // The settings keep the camera's last values for the next camera of
    // that name, and no longer point at the deleted one.
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* size = config.findValue("size", "camera1");
    ASSERT_NE(size, nullptr);
    // A binding left in place would point into freed memory, and the next read of the text would
    // go through it.
    EXPECT_EQ(size->binding, nullptr);
    EXPECT_EQ(config.getValueText(size), "320.0 180.0");
    Camera2D& next = make("camera1");
    // The new camera starts from the kept text, 320 by 180, and not from the default width of 240.
    EXPECT_EQ(next.size, V2f(320.0f, 180.0f));
}
