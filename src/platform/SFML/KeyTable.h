#pragma once
// The table from the window library's key codes to the engine's key codes
// (platform/Keys.h). Keys without an engine code translate to 0.
#include <SFML/Window/Keyboard.hpp>
#include "core/Types.h"

namespace TUL {

// The engine code of a window-library key; 0 for keys the engine doesn't
// know and for codes outside the window library's range (Unknown included).
u32 translateKey(sf::Keyboard::Key key);

} // namespace TUL
