#pragma once
// The keyboard standing in for the game pad of controller 0: mapped keys
// send pad button presses and releases through the input manager, so menus
// and other listeners of the pad-button signals work without a pad. It only
// makes pad-button events: what isButtonDown reports stays the real pad's.
// Keys are ignored while the editor is on. Main thread only.
#include <map>
#include "core/Types.h"
#include "platform/Keys.h"

namespace TUL {

class GamePadEmulator {
public:
    static GamePadEmulator& instance();

    // Writes the default layout (sixteen keys) and listens to key presses
    // and releases.
    void setDefaultMapping();
    // Stops listening.
    void detach();
    void handleKeyPress(u32 key, bool alt, bool control, bool shift);
    void handleKeyRelease(u32 key, bool alt, bool control, bool shift);

    const std::map<u32, u32>& layout() const { return keyToButton; }

    // The key whose press or release is being passed on as a pad button
    // right now, Key::NONE otherwise: a listener of the pad-button signals
    // that must not take a key (a menu that leaves Space to the bird) asks
    // it, since Space and Return both come out as Cross.
    u32 keyBeingPassed() const { return passing; }

private:
    GamePadEmulator() = default;
    void pass(u32 key, bool down);
    std::map<u32, u32> keyToButton;
    u32 passing = Key::NONE;
};

} // namespace TUL
