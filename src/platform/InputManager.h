#pragma once
// The engine's one place for keyboard, mouse and game-pad state. Once per
// frame (update) it advances the game pads, evaluates the input mappings and
// pumps the window's events, which write its key table and mouse state and
// fire the input signals (platform/InputSignal.h). It turns pad button
// changes into the pad-button signals with press timing, answers
// per-controller queries with stick dead zones, runs the menu input delay,
// keeps the pointer at the window centre while the mouse is captured and
// decides whether the system cursor shows. Main thread only.
//
//   InputManager& input = InputManager::instance();
//   input.init();                 // engine start-up
//   input.hookUpGamePads();       // after the resource managers
//   input.update(frameTime);      // every frame
//   V2f stick = input.getLeftStick(0);
//   input.shutdown();
#include <functional>
#include <memory>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"
#include "platform/SFML/InputState.h"
#include "platform/SFML/WindowEventPump.h"

namespace TUL {

// The window as the input manager sees it. By default the render context's
// window; tests put a fake one in its place.
class InputWindow : public WindowEventSource {
public:
    virtual V2u size() const = 0;
    virtual bool hasFocus() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual void setCursorVisible(bool visible) = 0;
    // Window pixels, y counted up from the bottom edge.
    virtual void setPointerPosition(V2i position) = 0;
};

class InputManager : public InputStateTarget {
public:
    static constexpr u32 maxControllers = 8;
    static constexpr u32 padButtonCount = 17;
    static constexpr u32 mouseButtonCount = 5;
    // Pad presses that end within this window (seconds, exclusive) click.
    static constexpr f32 clickMinimum = 0.1f;
    static constexpr f32 clickMaximum = 3.0f;

    static InputManager& instance();

    // ---- Life cycle ----------------------------------------------------------
    void init();
    // Starts the game pads (the pads plugged in attach at once).
    void hookUpGamePads();
    // Refreshes the cursor when the editor is switched (named event
    // "onEditorToggled"; connected again after every level change).
    void hookUpEditor();
    // Delay timers, game pads, mappings (on the previous frame's keys), the
    // frame's mouse motion reset, the window's events, the capture warp.
    void update(f64 frameTime);
    void shutdown();

    // ---- Engine and window links ---------------------------------------------
    // The engine's running, frozen and paused states and its clock (game
    // time in seconds). Unset queries read the engine object.
    void setEngineQueries(std::function<bool()> isRunning, std::function<bool()> isFrozen);
    void setPausedQuery(std::function<bool()> isPaused) { pausedQuery = std::move(isPaused); }
    void setClock(std::function<f64()> clock) { clockQuery = std::move(clock); }
    bool engineRunning() const;
    bool engineFrozen() const;
    bool enginePaused() const;
    f64 engineTime() const;
    // The window (not owned; null: the render context's). Takes effect at init.
    void setWindow(InputWindow* window) { windowOverride = window; }
    // The window asks to close; the engine connects its quit.
    InputSignal<>& windowClosed() { return InputSignals::onWindowClosed; }

    // ---- Keyboard --------------------------------------------------------------
    bool isKeyDown(u32 key) const override;
    void setKeyState(u32 key, bool down) override;
    void releaseAllKeys() override;

    // ---- Mouse -----------------------------------------------------------------
    void setMouseButton(u32 button, bool down) override;
    void trackMouse(V2i position, bool accumulate) override;
    bool isMouseButtonDown(u32 button) const;
    V2i mousePosition() const { return V2i(lastMouseX, lastMouseY); }
    V2i mouseMotion() const { return V2i(mouseMotionX, mouseMotionY); }
    // Moves the pointer without motion, then fires onMouseMoved unless the
    // scene is being unloaded.
    void warpMouse(V2i position);
    void setMouseCaptured(bool captured);
    bool isMouseCaptured() const { return mouseCaptured; }
    // False from the window's report that the pointer left it until it enters again.
    bool isMouseInWindow() const { return mouseInWindow; }
    bool isCaptureActive() const;
    void setCursorHidden(bool hidden);
    void refreshCursor();
    bool isCursorShown() const { return cursorShown; }
    // The cursor rule: shown outside the window and while the editor is on;
    // else hidden in an unpaused full-screen window; else shown unless hiding
    // was asked for.
    static bool cursorRule(bool mouseInWindow, bool editorOn, bool fullscreen, bool paused, bool hideRequested);

    // ---- Game pads ------------------------------------------------------------------
    u32 addController();
    void addControllers(u32 count);
    u32 controllerCount() const { return controllers; }
    u32 gamePadCount() const;
    bool isControllerConnected(u32 controller) const;
    bool isButtonDown(u32 controller, u32 button) const;
    f32 getAxis(u32 controller, u32 axis) const;
    V2f getLeftStick(u32 controller) const;
    V2f getRightStick(u32 controller) const;
    V2f getDirection(u32 controller) const;
    bool timeSincePressExceeds(u32 controller, u32 button, f32 seconds) const;
    u32 getProductId(u32 controller) const;
    // Always a game pad (0) on this platform.
    u32 getControllerType(u32 playerInput) const;
    void calibrate(u32 controller);
    void setInputDelay(bool on);
    bool isInputDelayOn() const { return inputDelayOn; }
    f32 delayTimer(u32 controller) const { return controller < maxControllers ? delayTimers[controller] : 0.0f; }
    // A pad button changed (game pads and the keyboard emulation).
    void onPadButton(u32 controller, u32 button, bool down);
    // Sends "gamepadUnplugged" (payload: the manager) and frees the slot.
    void gamepadUnplugged(u32 controller);

    // The dead-zone curve of the sticks and the directional input.
    static V2f stickCurve(V2f value);

    f32 repeatDelay = 0.2f;

private:
    InputManager() = default;
    InputWindow& window() const;
    void onMouseLeft();
    void onMouseEntered();
    static void onEditorToggled(void* listener, void* payload);
    // Clears the table without a signal.
    static void forgetHeldKeys();

    static bool keyTable[Key::codeCount];

    std::unique_ptr<WindowEventPump> windowEvents;
    u32 controllers = 0;
    bool inputDelayOn = false;
    f32 delayTimers[maxControllers] = {};
    i32 lastMouseX = 0;
    i32 lastMouseY = 0;
    i32 mouseMotionX = 0;
    i32 mouseMotionY = 0;
    bool mouseButtonDown[mouseButtonCount] = {};
    f32 padPressTime[maxControllers][padButtonCount] = {};
    bool cursorShown = true;
    bool mouseInWindow = true;
    bool cursorHideRequested = false;
    bool mouseCaptured = false;

    InputWindow* windowOverride = nullptr;
    InputWindow* activeWindow = nullptr;
    std::function<bool()> runningQuery;
    std::function<bool()> frozenQuery;
    std::function<bool()> pausedQuery;
    std::function<f64()> clockQuery;
};

} // namespace TUL
