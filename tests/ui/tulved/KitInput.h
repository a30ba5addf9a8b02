#pragma once
// Key and text helpers over the kit canvas fixture: a key pressed and
// released, held keys, and text typed character by character.
#include <string>
#include "ui/tulved/KitCanvasFixture.h"

namespace TulvedKitTest {

inline void kitTap(KitCanvasFixture& f, int key) {
    f.canvas->InputKey(key, true);
    f.canvas->InputKey(key, false);
}

inline void kitType(KitCanvasFixture& f, const std::string& text) {
    for (unsigned char c : text) f.canvas->InputCharacter(c);
}

// Control held while the character is typed: a shortcut such as "Ctrl + c".
inline void kitShortcut(KitCanvasFixture& f, char c) {
    f.canvas->InputKey(Gwen::Key::Control, true);
    f.canvas->InputCharacter(static_cast<unsigned char>(c));
    f.canvas->InputKey(Gwen::Key::Control, false);
}

} // namespace TulvedKitTest
