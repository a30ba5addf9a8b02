#pragma once
// A user's pointer and keyboard for the end-to-end tests, through the X
// server's test extension: the events come from the server's own input
// devices, so the program sees them exactly as a hand's (focus, pointer
// grabs, key repeat state and modifiers included), unlike events sent to a
// window with XSendEvent.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

namespace KestraneTest {

class XTestHand {
public:
    // `left`/`top`: where the window's first pixel lies on the root window;
    // every position below is in window pixels.
    XTestHand(Display* display, int left, int top) : display(display), left(left), top(top) {}

    static bool available(Display* display) {
        int event = 0, error = 0, major = 0, minor = 0;
        return display && XTestQueryExtension(display, &event, &error, &major, &minor);
    }

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display, -1, left + x, top + y, CurrentTime);
        settle();
    }
    void press(unsigned button = Button1) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        settle();
    }
    void release(unsigned button = Button1) {
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        settle();
    }
    void click(int x, int y, unsigned button = Button1) {
        moveTo(x, y);
        press(button);
        release(button);
    }
    // A drag as a hand makes it: down, moved in steps (the program sees
    // each as a pointer move of its own), up at the end.
    void drag(int x0, int y0, int x1, int y1, int steps = 12, unsigned button = Button1) {
        moveTo(x0, y0);
        press(button);
        for (int i = 1; i <= steps; ++i) moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        release(button);
    }
    // One notch of the wheel: up (button 4) or down (button 5).
    void wheel(bool up) {
        press(up ? Button4 : Button5);
        release(up ? Button4 : Button5);
    }

    void keyDown(KeySym key) { fakeKey(key, true); }
    void keyUp(KeySym key) { fakeKey(key, false); }
    void tap(KeySym key) {
        keyDown(key);
        keyUp(key);
    }
    // `key` tapped with the modifiers held, as ctrl + shift + 'z' is typed.
    void chord(std::initializer_list<KeySym> held, KeySym key) {
        for (KeySym k : held) keyDown(k);
        tap(key);
        for (auto k = held.end(); k != held.begin();) keyUp(*--k);
    }
    // The text typed key by key; a character that the keyboard map gives on
    // the shifted level of its key is typed with shift held.
    void type(const std::string& text) {
        for (unsigned char c : text) {
            const KeySym key = c == ' ' ? XK_space : static_cast<KeySym>(c);
            const KeyCode code = XKeysymToKeycode(display, key);
            if (!code) continue;
            const bool shifted = XkbKeycodeToKeysymOrLowest(code, 0) != key;
            if (shifted) keyDown(XK_Shift_L);
            tap(key);
            if (shifted) keyUp(XK_Shift_L);
        }
    }

private:
    KeySym XkbKeycodeToKeysymOrLowest(KeyCode code, int level) const {
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display, code, 1, &perCode);
        const KeySym sym = map && perCode > level ? map[level] : NoSymbol;
        if (map) XFree(map);
        return sym;
    }
    void fakeKey(KeySym key, bool down) {
        const KeyCode code = XKeysymToKeycode(display, key);
        if (!code) return;
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        settle();
    }
    // The program reads its events once a frame: a short pause between two
    // of them keeps a press and its release in separate frames, as a hand's
    // are. It paces the input; it is no wait for a result.
    void settle() {
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    Display* display;
    int left, top;
};

} // namespace KestraneTest
