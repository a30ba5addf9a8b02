/*
 * Keeps the held keys, held mouse buttons and pointer motion in plain members, ignoring codes out
 * of range.
 */
#include "platform/SFML/InputState.h"

#include "platform/InputSignal.h"

namespace TUL {

bool BasicInputState::isKeyDown(u32 key) const {
    return key < Key::codeCount && keys[key];
}

void BasicInputState::setKeyState(u32 key, bool down) {
    if (key < Key::codeCount) {
        keys[key] = down;
    }
}

void BasicInputState::releaseAllKeys() {
    for (u32 key = 0; key < Key::codeCount; ++key) {
        // Cleared before the signals, so a listener that asks about this key already finds it up.
        keys[key] = false;
        InputSignals::onKeyUp.fire(key, false, false, false);
        InputSignals::onKeyReleased.fire(key, false, false, false);
    }
}

void BasicInputState::setMouseButton(u32 button, bool down) {
    if (button < mouseButtonCount) {
        buttons[button] = down;
    }
}

bool BasicInputState::isMouseButtonDown(u32 button) const {
    return button < mouseButtonCount && buttons[button];
}

void BasicInputState::trackMouse(V2i position, bool accumulate) {
    if (accumulate) {
        // Needs the old position, so it precedes the store: moving from x 10 to 14 adds 4.
        motion += position - lastMouse;
    }
    lastMouse = position;
}

} // namespace TUL
