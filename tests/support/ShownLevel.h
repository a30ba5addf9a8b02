#pragma once
// Waits for a started program's window and for its first level's first
// frames, as the drawn end-to-end tests begin.
#include <X11/Xlib.h>
#include <sys/types.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "support/ProgramRun.h"
#include "support/WindowClose.h"

namespace KestraneTest {

// Where the program's window lies on the screen, and its size.
struct ShownWindow {
    Window window = 0;
    int left = 0, top = 0, width = 0, height = 0;
};

// Waits for the program's new window (titled `title`, not among `before`)
// and for its log to announce, after `loadedLine`, the level's first
// frames. As long as the program keeps logging its start-up it is waited
// for: 150 seconds without a new line end the wait, as do a quarter of an
// hour in all and the program's end. "" with `shown` filled in; else what
// went wrong (`notShown` when the window came but not the level), then the
// log.
inline std::string waitForShownLevel(Display* display, const char* title, const std::vector<Window>& before,
                                     pid_t pid, const std::function<std::string()>& log,
                                     const std::string& loadedLine, const char* notShown, ShownWindow& shown) {
    using ShownClock = std::chrono::steady_clock;
    const auto cap = ShownClock::now() + std::chrono::minutes(15);
    auto deadline = ShownClock::now() + std::chrono::seconds(150);
    std::size_t logged = 0;
    bool presented = false;
    while ((!shown.window || !presented) && ShownClock::now() < deadline && ShownClock::now() < cap &&
           isAlive(pid)) {
        if (!shown.window) shown.window = findNewWindow(display, title, before);
        const std::string text = log();
        if (text.size() != logged) {
            logged = text.size();
            deadline = ShownClock::now() + std::chrono::seconds(150);
        }
        const std::size_t loaded = text.find(loadedLine);
        presented = loaded != std::string::npos && text.find(levelShownLine, loaded) != std::string::npos;
        if (!shown.window || !presented) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!shown.window || !presented) return std::string(shown.window ? notShown : "no window") + "\n" + log();
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, shown.window, &attributes);
    Window child = 0;
    XTranslateCoordinates(display, shown.window, DefaultRootWindow(display), 0, 0, &shown.left, &shown.top, &child);
    shown.width = attributes.width;
    shown.height = attributes.height;
    return shown.width > 100 ? "" : "the window is too small";
}

} // namespace KestraneTest
