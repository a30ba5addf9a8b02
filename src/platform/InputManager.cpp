/*
 * Turns window events and pad button reports into state that can be polled and signals that can be
 * listened to. init chooses the window, builds the event pump that writes back into this object
 * and opens the pad slots; shutdown takes the links down again. In between, update sets the
 * frame's order: pads, mappings, window events, then the capture warp. Pad button changes come in
 * through onPadButton, which filters and times them, while button and axis queries go straight to
 * GamePadHandler.
 */
#include "platform/InputManager.h"

#include <algorithm>
#include <cmath>
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/Tulvar.h"
#include "platform/GamePadEmulator.h"
#include "platform/GamePadHandler.h"
#include "platform/MappingManager.h"
#include "platform/SFML/RenderContext.h"

namespace TUL {

namespace {

// The render context's window as the input manager sees it.
class RenderContextWindow : public InputWindow {
public:
    bool pollEvent(sf::Event& event) override { return RenderContext::instance().pollEvent(event); }
    u32 clientHeight() const override { return RenderContext::instance().clientHeight(); }
    void setHasFocus(bool focused) override { RenderContext::instance().setHasFocus(focused); }
    V2u size() const override { return RenderContext::instance().windowSize(); }
    bool hasFocus() const override { return RenderContext::instance().hasFocus(); }
    bool isFullscreen() const override { return RenderContext::instance().fullscreen(); }
    void setCursorVisible(bool visible) override { RenderContext::instance().setCursorVisible(visible); }
    void setPointerPosition(V2i position) override { RenderContext::instance().setPointerPosition(position); }
};

// Built on first use and kept for the whole run, so the pointer that init stores in activeWindow
// stays valid.
RenderContextWindow& renderContextWindow() {
    static RenderContextWindow window;
    return window;
}

// Each component: nothing up to 0.2, then a ramp to 1 at 0.85, flat beyond.
f32 curveComponent(f32 v) {
    const f32 magnitude = std::fabs(v);
    if (magnitude <= 0.2f) return 0.0f;
    // 1.5384614 is 1 / 0.65, the inverse width of the ramp: 0.5 gives 0.3 * 1.5384614, about 0.46,
    // while -0.9 is capped at 0.85 and gives about -1.
    const f32 ramped = (std::min(magnitude, 0.85f) - 0.2f) * 1.5384614f;
    return v < 0.0f ? -ramped : ramped;
}

bool inputManagerEditorOn() { return EditorView::current().editorEnabled(); }

} // namespace

bool InputManager::keyTable[Key::codeCount] = {};

InputManager& InputManager::instance() {
    // Never deleted, so code that runs during static destruction at exit can still reach it.
    static InputManager* manager = new InputManager();
    return *manager;
}

// ---- Life cycle ----------------------------------------------------------------

void InputManager::init() {
    // A run starts with no key held, whatever the last run's window left.
    forgetHeldKeys();
    repeatDelay = 0.2f;
    controllers = 0;
    inputDelayOn = false;
    std::fill(std::begin(delayTimers), std::end(delayTimers), 0.0f);
    lastMouseX = lastMouseY = 0;
    mouseMotionX = mouseMotionY = 0;
    std::fill(std::begin(mouseButtonDown), std::end(mouseButtonDown), false);
    // -1 marks a button not pressed yet in this run; the click test and timeSincePressExceeds
    // accept only stamps above 0.
    for (auto& times : padPressTime) std::fill(std::begin(times), std::end(times), -1.0f);
    cursorShown = true;
    mouseInWindow = true;
    cursorHideRequested = false;
    mouseCaptured = false;

    GamePadHandler::instance().init();
    activeWindow = windowOverride ? windowOverride : &renderContextWindow();
    windowEvents = std::make_unique<WindowEventPump>(*activeWindow, *this);
    // The lambdas look the queries up at each call, so those that setEngineQueries installs after
    // init still take effect.
    windowEvents->setRunningQuery([this] { return engineRunning(); });
    windowEvents->setFrozenQuery([this] { return engineFrozen(); });
    GamePadEmulator::instance().setDefaultMapping();
    // Must follow both the reset of controllers and GamePadHandler::init, as addController counts
    // up from 0 and opens one handler slot per step.
    addControllers(maxControllers);
    // connect refuses a listener it already has, so a repeated init still leaves one handler per
    // signal.
    InputSignals::onMouseLeft.connect(this, [this] { onMouseLeft(); });
    InputSignals::onMouseEntered.connect(this, [this] { onMouseEntered(); });
    InputSignals::onFocusGained.connect(this, [this] { refreshCursor(); });
}

void InputManager::hookUpGamePads() { GamePadHandler::instance().hookUp(); }

void InputManager::hookUpEditor() {
    EventManager& events = EventManager::instance();
    Event* event = events.getEvent(Symbol("onEditorToggled"));
    // The check lets this run again after a level change without connecting twice; when no event
    // is found, only the cursor is refreshed.
    if (event && !event->isConnected(this)) {
        event->connect(this, &InputManager::onEditorToggled);
        events.addListener(this, event);
    }
    refreshCursor();
}

void InputManager::onEditorToggled(void* listener, void*) { static_cast<InputManager*>(listener)->refreshCursor(); }

void InputManager::update(f64 frameTime) {
    if (inputDelayOn) {
        for (f32& timer : delayTimers) timer += static_cast<f32>(frameTime);
    }
    GamePadHandler::instance().update();
    // Before the pump: the mappings see the keys as the previous frame left them.
    MappingManager::instance().update();
    // Cleared right before the pump, so the sum covers this frame's move events alone; until here
    // it still holds the previous frame's motion.
    mouseMotionX = mouseMotionY = 0;
    if (windowEvents) windowEvents->pump();
    // Comes after the pump, when the frame's motion is already summed; warpMouse leaves that sum
    // alone. In a 1280 by 720 window the pointer returns to (640, 360), so it can keep moving
    // instead of stopping at an edge.
    if (isCaptureActive()) {
        const V2u size = window().size();
        warpMouse(V2i(static_cast<i32>(size.x / 2), static_cast<i32>(size.y / 2)));
    }
}

void InputManager::shutdown() {
    GamePadHandler::instance().releaseMotionHistory();
    GamePadEmulator::instance().detach();
    // Goes before activeWindow is cleared, since the pump was built on that window; update skips
    // pumping until the next init.
    windowEvents.reset();
    // The window may go with whoever set it; a later cursor refresh (a level
    // change) must not reach it.
    activeWindow = nullptr;
    // The keys held go with the window: the engine's next run in this
    // process must not find Left held. No signal is fired: their listeners
    // are being torn down.
    forgetHeldKeys();
    InputSignals::onMouseLeft.disconnect(this);
    InputSignals::onMouseEntered.disconnect(this);
    InputSignals::onFocusGained.disconnect(this);
}

// ---- Engine and window links ------------------------------------------------------

void InputManager::setEngineQueries(std::function<bool()> isRunning, std::function<bool()> isFrozen) {
    runningQuery = std::move(isRunning);
    frozenQuery = std::move(isFrozen);
}

bool InputManager::engineRunning() const { return runningQuery ? runningQuery() : Tulvar::running; }
bool InputManager::engineFrozen() const { return frozenQuery ? frozenQuery() : Tulvar::instance().isFrozen(); }
bool InputManager::enginePaused() const { return pausedQuery ? pausedQuery() : Tulvar::instance().isPaused(); }
f64 InputManager::engineTime() const { return clockQuery ? clockQuery() : Tulvar::instance().gameTime(); }

InputWindow& InputManager::window() const {
    if (activeWindow) return *activeWindow;
    return windowOverride ? *windowOverride : renderContextWindow();
}

// ---- Keyboard ----------------------------------------------------------------------

bool InputManager::isKeyDown(u32 key) const { return key < Key::codeCount && keyTable[key]; }

void InputManager::setKeyState(u32 key, bool down) {
    // Codes outside the table are dropped, and isKeyDown reports them as not held.
    if (key < Key::codeCount) keyTable[key] = down;
}

void InputManager::forgetHeldKeys() { std::fill(std::begin(keyTable), std::end(keyTable), false); }

void InputManager::releaseAllKeys() {
    // Every code, held or not, so that every listener drops what it holds.
    for (u32 key = 0; key < Key::codeCount; ++key) {
        // Cleared before the signals, so a handler that asks isKeyDown about this key already
        // reads false; keys with higher codes may still read as held.
        keyTable[key] = false;
        InputSignals::onKeyUp.fire(key, false, false, false);
        InputSignals::onKeyReleased.fire(key, false, false, false);
    }
}

// ---- Mouse -----------------------------------------------------------------------------

void InputManager::setMouseButton(u32 button, bool down) {
    if (button < mouseButtonCount) mouseButtonDown[button] = down;
}

bool InputManager::isMouseButtonDown(u32 button) const { return button < mouseButtonCount && mouseButtonDown[button]; }

void InputManager::trackMouse(V2i position, bool accumulate) {
    // Without accumulate only the reference point moves. With it, going from (100, 50) to (110,
    // 45) adds (10, -5) to the frame's motion.
    if (accumulate) {
        mouseMotionX += position.x - lastMouseX;
        mouseMotionY += position.y - lastMouseY;
    }
    lastMouseX = position.x;
    lastMouseY = position.y;
}

void InputManager::warpMouse(V2i position) {
    window().setPointerPosition(position);
    // The target becomes the reference point, so a later trackMouse at the same spot adds nothing
    // to the motion.
    lastMouseX = position.x;
    lastMouseY = position.y;
    if (SceneState::loadState() <= SceneState::Running) InputSignals::onMouseMoved.fire(position.x, position.y);
}

void InputManager::setMouseCaptured(bool captured) {
    mouseCaptured = captured;
    if (captured) {
        const V2u size = window().size();
        warpMouse(V2i(static_cast<i32>(size.x / 2), static_cast<i32>(size.y / 2)));
    }
}

// Losing focus or opening the editor only suspends the capture: mouseCaptured stays set, and the
// centring resumes by itself afterwards.
bool InputManager::isCaptureActive() const { return mouseCaptured && window().hasFocus() && !inputManagerEditorOn(); }

void InputManager::setCursorHidden(bool hidden) {
    cursorHideRequested = hidden;
    refreshCursor();
}

// The order of the tests matters: in a paused full-screen window the second test lets go, and a
// requested hide still hides the cursor through the last line.
bool InputManager::cursorRule(bool inWindow, bool editor, bool fullscreen, bool paused, bool hideRequested) {
    if (!inWindow || editor) return true;
    if (fullscreen && !paused) return false;
    return !hideRequested;
}

void InputManager::refreshCursor() {
    const bool shown =
        cursorRule(mouseInWindow, inputManagerEditorOn(), window().isFullscreen(), enginePaused(), cursorHideRequested);
    // Refreshes come from several places; the window is called only when the answer changes.
    if (shown != cursorShown) {
        cursorShown = shown;
        window().setCursorVisible(shown);
    }
}

void InputManager::onMouseLeft() {
    mouseInWindow = false;
    refreshCursor();
}

void InputManager::onMouseEntered() {
    mouseInWindow = true;
    refreshCursor();
}

// ---- Game pads --------------------------------------------------------------------------

u32 InputManager::addController() {
    // The count and the handler's open slots grow together; at the limit the call changes nothing
    // and returns 8.
    if (controllers < maxControllers) {
        ++controllers;
        GamePadHandler::instance().addSlot();
    }
    return controllers;
}

void InputManager::addControllers(u32 count) {
    for (u32 i = 0; i < count; ++i) addController();
}

u32 InputManager::gamePadCount() const { return GamePadHandler::instance().deviceCount(); }

bool InputManager::isControllerConnected(u32 controller) const {
    return GamePadHandler::instance().isSlotConnected(controller);
}

bool InputManager::isButtonDown(u32 controller, u32 button) const {
    return GamePadHandler::instance().slotButtonDown(controller, button);
}

f32 InputManager::getAxis(u32 controller, u32 axis) const {
    return GamePadHandler::instance().slotAxisValue(controller, axis);
}

V2f InputManager::stickCurve(V2f value) {
    V2f result(curveComponent(value.x), curveComponent(value.y));
    const f32 squared = result.x * result.x + result.y * result.y;
    // Scales back to length 1 and keeps the direction, so a diagonal is no stronger than a
    // straight push: (1, 1) becomes about (0.71, 0.71).
    if (squared > 1.0f) {
        const f32 length = std::sqrt(squared);
        result.x /= length;
        result.y /= length;
    }
    return result;
}

V2f InputManager::getLeftStick(u32 controller) const {
    V2f stick(getAxis(controller, 0), -getAxis(controller, 1));
    // 0.04 is 0.2 squared, which spares the square root: a stick pushed less than 0.2 from its
    // centre counts as at rest.
    if (stick.x * stick.x + stick.y * stick.y < 0.04f) return V2f(0.0f, 0.0f);
    return stickCurve(stick);
}

V2f InputManager::getRightStick(u32 controller) const {
    return stickCurve(V2f(getAxis(controller, 2), -getAxis(controller, 3)));
}

V2f InputManager::getDirection(u32 controller) const {
    // Pressure axes of the directional buttons first ("DpadUp" 10, "DpadRight"
    // 11, "DpadDown" 12, "DpadLeft" 13), else the buttons (4, 5, 6, 7).
    f32 x = getAxis(controller, 11) > -getAxis(controller, 13) ? 1.0f : 0.0f;
    f32 y = getAxis(controller, 10) > -getAxis(controller, 12) ? 1.0f : 0.0f;
    if (x * x + y < 0.04f) {
        // Opposite buttons cancel: 5 and 7 held together give x = 0, while 6 alone gives y = -1.
        x = (isButtonDown(controller, 5) ? 1.0f : 0.0f) - (isButtonDown(controller, 7) ? 1.0f : 0.0f);
        y = (isButtonDown(controller, 4) ? 1.0f : 0.0f) - (isButtonDown(controller, 6) ? 1.0f : 0.0f);
    }
    return stickCurve(V2f(x, y));
}

bool InputManager::timeSincePressExceeds(u32 controller, u32 button, f32 seconds) const {
    if (controller >= maxControllers || button >= padButtonCount) return false;
    const f32 pressed = padPressTime[controller][button];
    // No press recorded means false. The stamp outlives the release, so the time runs from the
    // last press even when the button is up again.
    if (pressed <= 0.0f) return false;
    return static_cast<f32>(engineTime()) - pressed > seconds;
}

u32 InputManager::getProductId(u32 controller) const { return GamePadHandler::instance().slotProductId(controller); }

u32 InputManager::getControllerType(u32) const { return 0; }

void InputManager::calibrate(u32) { GamePadHandler::instance().calibrate(); }

void InputManager::setInputDelay(bool on) {
    inputDelayOn = on;
    // Zeroed on every call, so switching the delay on starts a full wait for all controllers.
    std::fill(std::begin(delayTimers), std::end(delayTimers), 0.0f);
}

void InputManager::onPadButton(u32 controller, u32 button, bool down) {
    if (engineFrozen() || controller >= maxControllers) return;
    // Drops presses and releases alike: with repeatDelay at 0.2, a timer at 0.15 blocks and one at
    // 0.2 passes. Nothing here resets the timer, so events then pass until setInputDelay is called
    // again.
    if (inputDelayOn && repeatDelay > delayTimers[controller]) return;
    // "None" (17) and anything beyond signals but is never timed.
    const bool timed = button < padButtonCount;
    const f32 now = static_cast<f32>(engineTime());
    if (down) {
        // Stamped before the signal, so a handler that calls timeSincePressExceeds already
        // measures from this press.
        if (timed) padPressTime[controller][button] = now;
        InputSignals::onPadButtonPressed.fire(controller, button);
        return;
    }
    InputSignals::onPadButtonReleased.fire(controller, button);
    if (!timed) return;
    const f32 pressed = padPressTime[controller][button];
    const f32 held = now - pressed;
    // A press at 5.0 s clicks when released at 5.5 s, but not at 5.05 s or 8.0 s. The test of
    // pressed matters for a release whose press was never stamped: at 1.0 s, the -1 would pass for
    // a hold of 2 s.
    if (pressed > 0.0f && held > clickMinimum && held < clickMaximum)
        InputSignals::onPadButtonClicked.fire(controller, button);
}

void InputManager::gamepadUnplugged(u32 controller) {
    // Announced before the release, while the slot is still assigned; releaseSlot then frees it
    // for another pad.
    EventManager::instance().sendKey(Symbol("gamepadUnplugged"), this);
    GamePadHandler::instance().releaseSlot(controller);
}

} // namespace TUL
