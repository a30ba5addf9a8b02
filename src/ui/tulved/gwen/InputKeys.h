#pragma once
// The kit's key codes, the values the input bridge hands the canvas. 0 is no
// key, which the canvas ignores. Mouse buttons are 0 left, 1 right, 2 middle.

namespace Gwen {

namespace Key {
enum {
    Invalid = 0,
    Return = 1,
    Backspace = 2,
    Delete = 3,
    Left = 4,
    Right = 5,
    Shift = 6,
    Tab = 7,
    Space = 8,
    Home = 9,
    End = 10,
    Control = 11,
    Up = 12,
    Down = 13,
    Escape = 14,
    Alt = 15,
    Count = 16,
};
} // namespace Key

namespace MouseButton {
enum { Left = 0, Right = 1, Middle = 2 };
} // namespace MouseButton

} // namespace Gwen
