#pragma once
// A fixture for tests of the input manager and what sits on it: fake game
// pads (FakeGamePads.h), an initialised input manager with a fake window
// and engine clock, and a recorder of the pad-button signals. Everything is
// shut down again after the test.
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>
#include "core/EventManager.h"
#include "core/SceneState.h"
#include "platform/FakeGamePads.h"
#include "platform/GamePadHandler.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/MappingManager.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {

using namespace TUL;

// A window made of a queue of events; it records what the input manager
// does to it.
class FakeInputWindow : public InputWindow {
public:
    std::deque<sf::Event> events;
    std::vector<std::string>* trace = nullptr;
    V2u windowSize{800, 600};
    bool focused = true;
    bool fullscreen = false;
    bool cursorVisible = true;
    V2i pointer{0, 0};

    bool pollEvent(sf::Event& event) override {
        if (trace) trace->push_back("pump");
        if (events.empty()) return false;
        event = events.front();
        events.pop_front();
        return true;
    }
    u32 clientHeight() const override { return windowSize.y; }
    void setHasFocus(bool hasFocus) override { focused = hasFocus; }
    V2u size() const override { return windowSize; }
    bool hasFocus() const override { return focused; }
    bool isFullscreen() const override { return fullscreen; }
    void setCursorVisible(bool visible) override { cursorVisible = visible; }
    void setPointerPosition(V2i position) override {
        pointer = position;
        if (trace) trace->push_back("warp " + std::to_string(position.x) + "," + std::to_string(position.y));
    }
};

class InputFixture : public ::testing::Test {
protected:
    FakeGamePads pads;
    FakeInputWindow window;
    InputManager& input = InputManager::instance();
    f64 clock = 10.0;
    bool frozen = false;
    bool paused = false;
    // "pressed c b", "released c b", "clicked c b".
    std::vector<std::string> padSignals;

    void SetUp() override {
        // init() below resets these; a test that changes them must not hand
        // its values to the next test (a list option reads the repeat delay).
        savedRepeatDelay = input.repeatDelay;
        savedInputDelay = input.isInputDelayOn();
        SceneState::setLoadState(SceneState::Running);
        GUIManager::instance().editorEnabled = false;
        input.setWindow(&window);
        input.setEngineQueries([] { return true; }, [this] { return frozen; });
        input.setPausedQuery([this] { return paused; });
        input.setClock([this] { return clock; });
        input.init();
        releaseKeys();
        MappingManager::instance().clear();
        using namespace InputSignals;
        onPadButtonPressed.connect(this, [this](u32 c, u32 b) { padSignals.push_back(text("pressed", c, b)); });
        onPadButtonReleased.connect(this, [this](u32 c, u32 b) { padSignals.push_back(text("released", c, b)); });
        onPadButtonClicked.connect(this, [this](u32 c, u32 b) { padSignals.push_back(text("clicked", c, b)); });
    }
    void TearDown() override {
        using namespace InputSignals;
        onPadButtonPressed.disconnect(this);
        onPadButtonReleased.disconnect(this);
        onPadButtonClicked.disconnect(this);
        MappingManager::instance().clear();
        releaseKeys();
        input.shutdown();
        padShutdown();
        input.setWindow(nullptr);
        input.setEngineQueries(nullptr, nullptr);
        input.setPausedQuery(nullptr);
        input.setClock(nullptr);
        input.repeatDelay = savedRepeatDelay;
        input.setInputDelay(savedInputDelay);
        GUIManager::instance().editorEnabled = false;
        SceneState::setLoadState(SceneState::Loading);
        EventManager::instance().clear();
    }
    f32 savedRepeatDelay = 0.2f;
    bool savedInputDelay = false;

    // The key table is the process's: leave no key held for the next test.
    void releaseKeys() {
        for (u32 key = 0; key < Key::codeCount; ++key) input.setKeyState(key, false);
    }

    static std::string text(const char* what, u32 controller, u32 button) {
        return std::string(what) + " " + std::to_string(controller) + " " + std::to_string(button);
    }

    // Runs handler updates until the test holds (with the generous limit of
    // FakeGamePads::waitFor).
    static bool updateUntil(const std::function<bool()>& test) {
        return FakeGamePads::waitFor(test, [] { GamePadHandler::instance().update(); });
    }
};

} // namespace KestraneTest
