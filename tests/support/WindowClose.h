#pragma once
// Asks a window to close the way a window manager does: a WM_PROTOCOLS
// client message carrying WM_DELETE_WINDOW.
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace KestraneTest {

inline void sendCloseRequest(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// One key event of the kind (KeyPress or KeyRelease) sent to the window,
// as the X server sends a key of the keyboard, with the modifiers held
// (`state`, ControlMask and the like) as the event's state.
inline void sendKeyEvent(Display* display, Window window, KeySym key, int type, unsigned state = 0) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.time = CurrentTime;
    event.xkey.state = state;
    event.xkey.keycode = XKeysymToKeycode(display, key);
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display);
}

// One press or release (ButtonPress or ButtonRelease) of a mouse button
// at a point of the window (pixels from its top left corner), as the X
// server sends a click.
inline void sendButtonEvent(Display* display, Window window, int x, int y, unsigned button, int type) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.same_screen = True;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = button;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    XFlush(display);
}

// A click of the left button as a hand gives it: down, a moment, up.
inline void clickAt(Display* display, Window window, int x, int y) {
    sendButtonEvent(display, window, x, y, Button1, ButtonPress);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    sendButtonEvent(display, window, x, y, Button1, ButtonRelease);
}

// A key tapped as a hand does: down, held for a moment, up.
inline void tapKey(Display* display, Window window, KeySym key) {
    sendKeyEvent(display, window, key, KeyPress);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    sendKeyEvent(display, window, key, KeyRelease);
}

// Every window of that title among the root window's children (and theirs,
// should a window manager have reparented them).
inline void windowsTitled(Display* display, Window parent, const char* title, std::vector<Window>& out,
                          int depth = 0) {
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0) out.push_back(children[i]);
            XFree(name);
        }
        if (depth < 2) windowsTitled(display, children[i], title, out, depth + 1);
    }
    if (children) XFree(children);
}

inline std::vector<Window> windowsTitled(Display* display, const char* title) {
    std::vector<Window> out;
    windowsTitled(display, DefaultRootWindow(display), title, out);
    return out;
}

// The started program's window: one of that title that was not there before
// it started. A test process may hold a window of the same title itself
// (the drawing tests open the engine's window), which must never be taken
// for the program's.
inline Window findNewWindow(Display* display, const char* title, const std::vector<Window>& before) {
    for (Window window : windowsTitled(display, title))
        if (std::find(before.begin(), before.end(), window) == before.end()) return window;
    return 0;
}

} // namespace KestraneTest
