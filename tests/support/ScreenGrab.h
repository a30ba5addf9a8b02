#pragma once
// The X screen read back as 8-bit RGB, rows top to bottom, for the tests
// that start the real program and look at what it drew.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <vector>

namespace KestraneTest {

// A rectangle of the screen: `left`/`top` is where its first pixel lies on
// the root window.
struct ScreenPixels {
    int left = 0, top = 0;
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// The root window's pixels in the given rectangle (clipped to the screen;
// the whole screen when the width is 0) into `shot`; false when the server
// gave none. A test that looks at a small part of the screen reads only that
// part: a whole screen read pixel by pixel takes seconds under the 32-bit
// emulator on a busy machine, longer than what the test waits for.
bool grabScreen(Display* display, ScreenPixels& shot, int x = 0, int y = 0, int width = 0, int height = 0);

} // namespace KestraneTest
