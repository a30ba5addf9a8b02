#pragma once
// What the window's event pump reads and writes besides the signals: the
// held keys, the held mouse buttons and the pointer. The input manager takes
// this role over; until it exists, BasicInputState stands in for it with
// just the state the pump needs.
#include <array>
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

// Stand-in for the input manager's state (see above).
class BasicInputState : public InputStateTarget {
public:
    static constexpr u32 mouseButtonCount = 5;

    bool isKeyDown(u32 key) const override;
    void setKeyState(u32 key, bool down) override;
    void releaseAllKeys() override;
    void setMouseButton(u32 button, bool down) override;
    void trackMouse(V2i position, bool accumulate) override;

    bool isMouseButtonDown(u32 button) const;
    V2i mousePosition() const { return lastMouse; }
    V2i mouseMotion() const { return motion; }
    void clearMouseMotion() { motion = V2i(0, 0); }

private:
    std::array<bool, Key::codeCount> keys{};
    std::array<bool, mouseButtonCount> buttons{};
    V2i lastMouse{0, 0};
    V2i motion{0, 0};
};

} // namespace TUL
