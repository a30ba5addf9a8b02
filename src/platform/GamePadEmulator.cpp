#include "platform/GamePadEmulator.h"

#include <utility>
#include "core/EditorView.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"

namespace TUL {

namespace {

// Key → pad button ("Start" 3, "Select" 0, "Cross" 14, "Square" 15,
// "Triangle" 12, the directions 4 .. 7, "R1" 11, "L1" 10, "R2" 9, "L2" 8).
const std::pair<u32, u32> defaultLayout[] = {
    {Key::ESCAPE, 3}, {Key::BACKSPACE, 0}, {Key::RETURN, 14}, {Key::SPACE, 14}, {Key::W, 15}, {Key::E, 12},
    {Key::DOWN, 6},   {Key::UP, 4},        {Key::LEFT, 7},    {Key::RIGHT, 5},  {Key::RALT, 11}, {Key::D, 11},
    {Key::LALT, 10},  {Key::A, 10},        {Key::RSHFT, 9},   {Key::LSHFT, 8},
};

} // namespace

GamePadEmulator& GamePadEmulator::instance() {
    static GamePadEmulator* emulator = new GamePadEmulator();
    return *emulator;
}

void GamePadEmulator::setDefaultMapping() {
    for (const auto& [key, button] : defaultLayout) keyToButton[key] = button;
    InputSignals::onKeyReleased.connect(this, &GamePadEmulator::handleKeyRelease);
    InputSignals::onKeyPressed.connect(this, &GamePadEmulator::handleKeyPress);
}

void GamePadEmulator::detach() {
    InputSignals::onKeyPressed.disconnect(this);
    InputSignals::onKeyReleased.disconnect(this);
}

void GamePadEmulator::handleKeyPress(u32 key, bool, bool, bool) { pass(key, true); }

void GamePadEmulator::handleKeyRelease(u32 key, bool, bool, bool) { pass(key, false); }

void GamePadEmulator::pass(u32 key, bool down) {
    if (EditorView::current().editorEnabled()) return;
    auto found = keyToButton.find(key);
    if (found == keyToButton.end()) return;
    // A listener may press another key of its own: the outer key is
    // passed on again once the inner one is done.
    const u32 outer = passing;
    passing = key;
    InputManager::instance().onPadButton(0, found->second, down);
    passing = outer;
}

} // namespace TUL
