/*
 * Turns the window's queued events into input-state changes and fired signals. pump takes one
 * event at a time and dispatch sorts it by type, handing keys and mouse buttons to onKey and
 * onButton. Pointer positions pass through flip first, so the input state and the listeners get
 * the same coordinates. What the pump itself remembers between events is the previous button
 * press, which onButton compares with the next one.
 */
#include "platform/SFML/WindowEventPump.h"

#include <cmath>
#include <cstdlib>
#include "platform/InputSignal.h"
#include "platform/Keys.h"
#include "platform/SFML/InputState.h"
#include "platform/SFML/KeyTable.h"
#include "platform/System.h"

namespace TUL {

// Both are kept as references and must outlive the pump.
WindowEventPump::WindowEventPump(WindowEventSource& window_, InputStateTarget& input_)
    : window(window_), input(input_) {}

void WindowEventPump::pump() {
    sf::Event event;
    // Asked again before each event, so a handler that stops the engine leaves the later events
    // queued.
    while (!isRunning || isRunning()) {
        if (!window.pollEvent(event)) {
            return;
        }
        if (isFrozen && isFrozen()) {
            return;
        }
        dispatch(event);
    }
}

V2i WindowEventPump::flip(i32 x, i32 y) const {
    // With a height of 1080, y = 100 becomes 980. The height is made signed first, so a pointer
    // below the window gives a negative y instead of wrapping.
    return V2i(x, static_cast<i32>(window.clientHeight()) - y);
}

void WindowEventPump::dispatch(const sf::Event& event) {
    switch (event.type) {
    case sf::Event::Closed:
        InputSignals::onWindowClosed.fire();
        break;
    case sf::Event::Resized:
        InputSignals::onWindowResized.fire(event.size.width, event.size.height);
        break;
    case sf::Event::LostFocus:
        // A key let go while another window has the focus sends no release here, so without this
        // it would stay down in the input state.
        input.releaseAllKeys();
        window.setHasFocus(false);
        InputSignals::onFocusLost.fire();
        break;
    case sf::Event::GainedFocus:
        window.setHasFocus(true);
        InputSignals::onFocusGained.fire();
        break;
    case sf::Event::TextEntered:
        InputSignals::onTextEntered.fire(event.text.unicode);
        break;
    case sf::Event::KeyPressed:
        onKey(event.key, true);
        break;
    case sf::Event::KeyReleased:
        onKey(event.key, false);
        break;
    case sf::Event::MouseWheelScrolled: {
        // The window library reports the vertical wheel twice (an older
        // event and this one); only this one is taken. Horizontal scrolling
        // has no signal.
        if (event.mouseWheelScroll.wheel != sf::Mouse::VerticalWheel) {
            break;
        }
        // Halves round away from zero: 0.4 gives 0, and 1.5 gives 2, which fires 32000 below. A
        // zero step still reaches onMouseWheelRaw.
        const i32 steps = static_cast<i32>(std::lround(event.mouseWheelScroll.delta));
        if (steps != 0) {
            InputSignals::onMouseWheel.fire(steps * 16000);
        }
        InputSignals::onMouseWheelRaw.fire(0, steps);
        break;
    }
    case sf::Event::MouseButtonPressed:
        onButton(event.mouseButton, true);
        break;
    case sf::Event::MouseButtonReleased:
        onButton(event.mouseButton, false);
        break;
    case sf::Event::MouseMoved: {
        const V2i position = flip(event.mouseMove.x, event.mouseMove.y);
        input.trackMouse(position, true);
        InputSignals::onMouseMoved.fire(position.x, position.y);
        break;
    }
    case sf::Event::MouseEntered:
        InputSignals::onMouseEntered.fire();
        break;
    case sf::Event::MouseLeft:
        InputSignals::onMouseLeft.fire();
        break;
    default:
        // Game pads come from the platform's own game-pad module.
        break;
    }
}

void WindowEventPump::onKey(const sf::Event::KeyEvent& event, bool pressed) {
    // A press the window library can't name is dropped; its release still
    // arrives, as key 0.
    if (pressed && event.code == sf::Keyboard::Unknown) {
        return;
    }
    const u32 key = translateKey(event.code);
    // A modifier key reports its own flag even when the window doesn't.
    const bool alt = event.alt || key == Key::LALT || key == Key::RALT;
    const bool control = event.control || key == Key::LCTRL || key == Key::RCTRL;
    const bool shift = event.shift || key == Key::LSHFT || key == Key::RSHFT;
    if (pressed) {
        // Repeated presses of a held key skip this block, so onKeyDown fires once per hold. Its
        // handlers run before the state changes.
        if (!input.isKeyDown(key)) {
            InputSignals::onKeyDown.fire(key, alt, control, shift);
            input.setKeyState(key, true);
        }
        InputSignals::onKeyPressed.fire(key, alt, control, shift);
    } else {
        // Skipped when the input state already has the key up; onKeyReleased still fires.
        if (input.isKeyDown(key)) {
            InputSignals::onKeyUp.fire(key, alt, control, shift);
            input.setKeyState(key, false);
        }
        InputSignals::onKeyReleased.fire(key, alt, control, shift);
    }
}

void WindowEventPump::onButton(const sf::Event::MouseButtonEvent& event, bool pressed) {
    const V2i position = flip(event.x, event.y);
    const u32 button = static_cast<u32>(event.button);
    // Unlike keys, buttons update the input state before their signal fires.
    input.setMouseButton(button, pressed);
    input.trackMouse(position, true);
    if (!pressed) {
        InputSignals::onMouseReleased.fire(position.x, position.y, button);
        return;
    }
    const f64 time = now ? now() : System::getTime();
    // After a press at time 10.0 and (100, 200), one at 10.3 and (103, 198) is a double click; at
    // 10.5 it isn't, since the limit itself is excluded. The 64-bit differences can't overflow.
    const bool doubleClick =
        static_cast<i32>(button) == lastButton && time - lastPressTime < doubleClickTime &&
        std::llabs(static_cast<i64>(position.x) - lastPressPosition.x) <= doubleClickDistance &&
        std::llabs(static_cast<i64>(position.y) - lastPressPosition.y) <= doubleClickDistance;
    // Every press becomes the previous press, so a third quick press is a
    // double click again.
    lastButton = static_cast<i32>(button);
    lastPressTime = time;
    lastPressPosition = position;
    if (doubleClick) {
        InputSignals::onMouseDoubleClicked.fire(position.x, position.y, button);
    } else {
        InputSignals::onMousePressed.fire(position.x, position.y, button);
    }
}

} // namespace TUL
