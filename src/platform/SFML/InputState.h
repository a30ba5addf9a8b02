#pragma once
// What the window's event pump reads and writes besides the signals: the
// held keys, the held mouse buttons and the pointer. The input manager
// (platform/InputManager.h) is this target in the program.
#include "core/MathTypes.h"
#include "core/Types.h"
#include "platform/Keys.h"

namespace TUL {

class InputStateTarget {
public:
    virtual ~InputStateTarget() = default;

    // Codes outside 0 .. 304 read as not held and are never written.
    virtual bool isKeyDown(u32 key) const = 0;
    virtual void setKeyState(u32 key, bool down) = 0;
    // Sets every code up and fires onKeyUp and onKeyReleased for each, held
    // or not, so that every listener drops whatever it thinks is held.
    virtual void releaseAllKeys() = 0;
    // Buttons 0 .. 4; others are ignored.
    virtual void setMouseButton(u32 button, bool down) = 0;
    // Stores the pointer; with accumulate the move is added to the frame's
    // motion.
    virtual void trackMouse(V2i position, bool accumulate) = 0;
};

} // namespace TUL
