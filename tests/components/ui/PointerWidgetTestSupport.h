#pragma once
// What the tests of the pointer widgets and the hint panel share: the
// engine on a fake clock (component phases, tasks, recorded node events),
// the input manager on a fake window of 1920 x 1080 whose events the test
// queues, and cameras made as the render manager makes them. With the
// fallback design resolution of the window's size and the default camera
// size of 240 x 135 world units, one world unit is 8 window pixels and the
// window's centre (960, 540) shows the world origin.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../logic/LogicEngineSupport.h"
#include "components/motion/MotionSupport.h"
#include "core/ConfigurationManager.h"
#include "core/Layer.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/GamePadTestSupport.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {

class PointerWidgetFixture : public LogicEngineFixture {
protected:
    static constexpr i32 windowWidth = 1920;
    static constexpr i32 windowHeight = 1080;

    void SetUp() override {
        LogicEngineFixture::SetUp();
        MotionClock::setEngine(&engine);
        ConfigurationManager::instance().shutdown();
        Camera2D::setWindowSizeSource([] { return V2u(windowWidth, windowHeight); });
        RenderManager::instance().clearCameras();
        GUIManager::instance().editorEnabled = false;
        window.windowSize = V2u(windowWidth, windowHeight);
        input.setWindow(&window);
        input.setEngineQueries([] { return true; }, [] { return false; });
        input.setPausedQuery([this] { return engine.isPaused(); });
        input.setClock([this] { return engine.gameTime(); });
        input.init();
    }
    void TearDown() override {
        // Components first: they let go of the signals and the cameras.
        Node::destroyAll();
        input.setCursorHidden(false);
        input.shutdown();
        padShutdown();
        input.setWindow(nullptr);
        input.setEngineQueries(nullptr, nullptr);
        input.setPausedQuery(nullptr);
        input.setClock(nullptr);
        for (u32 key = 0; key < Key::codeCount; ++key) input.setKeyState(key, false);
        ::testing::internal::CaptureStdout();
        RenderManager::instance().clearCameras();
        ::testing::internal::GetCapturedStdout();
        Camera2D::setWindowSizeSource(nullptr);
        GUIManager::instance().editorEnabled = false;
        engine.setPaused(false);
        LogicEngineFixture::TearDown();
        MotionClock::setEngine(nullptr);
        ConfigurationManager::instance().shutdown();
    }

    // A camera owned by the render manager and listed for drawing, that
    // draws only the layers first to last.
    static Camera2D* addCamera(const char* name, Layer::Value first, Layer::Value last) {
        auto* camera = new Camera2D(name);
        ::testing::internal::CaptureStdout();
        camera->init();
        ::testing::internal::GetCapturedStdout();
        camera->hiddenLayers = 0;
        for (Layer::Value layer = 0; layer < Layer::count; ++layer)
            if (layer < first || layer > last) camera->hiddenLayers |= u64(1) << layer;
        RenderManager& manager = RenderManager::instance();
        manager.registerCamera(camera);
        manager.cameraList().push_back(camera);
        return camera;
    }
    // The world camera "camera1" (layers 0 to 38) and the UI camera "hud"
    // (the design and UI layers 46 to 51).
    void addCameras() {
        world = addCamera("camera1", 0, 38);
        hud = addCamera("hud", 46, 51);
    }

    // Queues the window events and lets the input manager pump them. The
    // pointer is given in window pixels, y up from the bottom edge.
    void pump(std::vector<sf::Event> events) {
        for (const sf::Event& event : events) window.events.push_back(event);
        input.update(0.0);
    }
    static sf::Event button(sf::Event::EventType type, i32 x, i32 y, u32 which) {
        sf::Event event{};
        event.type = type;
        event.mouseButton.button = static_cast<sf::Mouse::Button>(which);
        event.mouseButton.x = x;
        event.mouseButton.y = windowHeight - y;
        return event;
    }
    // Every press takes the next mouse button, so two presses in a row are
    // never a double click unless the test asks for one.
    sf::Event pressAt(i32 x, i32 y) { return button(sf::Event::MouseButtonPressed, x, y, nextButton()); }
    sf::Event releaseAt(i32 x, i32 y) { return button(sf::Event::MouseButtonReleased, x, y, lastButton); }
    static sf::Event moveTo(i32 x, i32 y) {
        sf::Event event{};
        event.type = sf::Event::MouseMoved;
        event.mouseMove.x = x;
        event.mouseMove.y = windowHeight - y;
        return event;
    }
    static sf::Event key(sf::Event::EventType type, sf::Keyboard::Key code) {
        sf::Event event{};
        event.type = type;
        event.key.code = code;
        return event;
    }
    static sf::Event plain(sf::Event::EventType type) {
        sf::Event event{};
        event.type = type;
        return event;
    }
    void press(i32 x, i32 y) { pump({pressAt(x, y)}); }
    void releaseAtPoint(i32 x, i32 y) { pump({releaseAt(x, y)}); }
    void click(i32 x, i32 y) { pump({pressAt(x, y), releaseAt(x, y)}); }

    // The window pixel that shows the world point (one unit is 8 pixels).
    static i32 pixelX(f32 worldX) { return static_cast<i32>(960.0f + 8.0f * worldX); }
    static i32 pixelY(f32 worldY) { return static_cast<i32>(540.0f + 8.0f * worldY); }

    u32 nextButton() {
        lastButton = (lastButton + 1) % 3;
        return lastButton;
    }

    FakeGamePads pads;
    FakeInputWindow window;
    InputManager& input = InputManager::instance();
    Camera2D* world = nullptr;
    Camera2D* hud = nullptr;
    u32 lastButton = 2;
};

} // namespace KestraneTest
