#pragma once
// STAND-IN for the input manager until input lands: it takes the window's
// events once per frame through the event pump (which fires the input
// signals, the window-closed signal among them) and keeps the state the
// pump writes. Game pads, key mapping and per-controller timers come with
// the real manager.
#include <functional>
#include <memory>
#include "core/Types.h"
#include "platform/InputSignal.h"
#include "platform/SFML/InputState.h"

namespace TUL {

class WindowEventPump;

class InputManager {
public:
    static InputManager& instance();

    // Resets the input state.
    void init();
    // Takes the window's pending events (none while the window is closed).
    void update(f64 frameTime);
    // No game pads yet.
    void connectGamePads() {}
    // Drops the window-side state.
    void shutdown();

    // The window asks to close; the engine connects its quit.
    InputSignal<>& windowClosed() { return InputSignals::onWindowClosed; }
    const BasicInputState& state() const { return *inputState; }

    // The engine's running and frozen flags, which the pump respects.
    void setEngineQueries(std::function<bool()> isRunning, std::function<bool()> isFrozen);

private:
    InputManager();
    std::unique_ptr<BasicInputState> inputState;
    std::unique_ptr<WindowEventPump> pump;
    std::function<bool()> runningQuery;
    std::function<bool()> frozenQuery;
};

} // namespace TUL
