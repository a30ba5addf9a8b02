#pragma once
// Carries the game window's pointer, keys, text, wheel, resize and focus
// to the editor's GUI canvas: window y (counted from the bottom edge)
// becomes canvas y (from the top), engine key codes become the kit's. The
// editor window connects it while the editor GUI is shown and disconnects
// it when the GUI is hidden, so the canvas gets no input while it is off.
#include "core/Types.h"

namespace Gwen::Controls {
class Canvas;
}

namespace TUL {

class GwenInput {
public:
    explicit GwenInput(Gwen::Controls::Canvas* canvas) : canvas(canvas) {}
    ~GwenInput();
    GwenInput(const GwenInput&) = delete;
    GwenInput& operator=(const GwenInput&) = delete;

    // Joins each of the ten window signals once; a second connect changes
    // nothing.
    void connect();
    void disconnect();

    void onMouseMoved(i32 x, i32 y);
    void onMouseDown(i32 x, i32 y, u32 button);
    void onDoubleClick(i32 x, i32 y, u32 button);
    void onMouseUp(i32 x, i32 y, u32 button);
    void onMouseWheel(i32 value);
    void onTextEntered(u32 character);
    void onResized(u32 width, u32 height);
    void onFocusLost();
    // Every press and release, repeats included.
    void onKeyDown(u32 key, bool alt, bool control, bool shift);
    void onKeyUp(u32 key, bool alt, bool control, bool shift);

    // The kit key of an engine key code; 0 for a key without one.
    static int kitKey(u32 key);

    i32 lastX = 0;
    i32 lastY = 0;

private:
    void key(u32 key, bool alt, bool control, bool shift, bool pressed);

    Gwen::Controls::Canvas* canvas;
};

} // namespace TUL
