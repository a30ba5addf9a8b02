#pragma once
// The settings file every drawn run of the game starts with.
//
// No window manager runs under Xvfb, so the window loses the input focus as
// it maps, which would pause the level: the player's setting for that keeps
// the game running.
//
// The game opens in a 960 x 540 window rather than full screen on the test
// server's 1280 x 1024: the software GL driver's time goes into the pixels
// it shades, and the emulated 32-bit program spends two to three seconds of
// processor time on every full-screen frame. At 960 x 540 a frame takes
// about a quarter of that, and a test waits for as many frames either way
// (game time moves at most a twentieth of a second a frame). The tests read
// the window's place and size from the server: the world scales with the
// camera's width (1280 units across the window), while the menus and the
// HUD stand in window pixels around the window's centre.
#include <string>

namespace KestraneTest {

// The window the drawn runs ask for.
inline const char* const demoWindowSize = "960 540";

// The settings' parts: the editor's section, and the lines of the
// rendering section that ask for a window of `size` ("960 540").
inline const char* const demoEditorSettings = "\t<editor>\n\t\t<ignoreLostFocus value=\"true\" />\n\t</editor>\n";
inline std::string demoWindowSettings(const char* size = demoWindowSize) {
    return std::string("\t\t<windowSize value=\"") + size + "\" />\n\t\t<fullscreen value=\"false\" />\n";
}

// The settings file of a drawn run in a window of `size`.
inline std::string demoOptionsFor(const char* size) {
    return std::string("<root>\n") + demoEditorSettings + "\t<rendering>\n" + demoWindowSettings(size) +
           "\t</rendering>\n</root>\n";
}

inline const std::string demoRunOptionsText = demoOptionsFor(demoWindowSize);
inline const char* const demoRunOptions = demoRunOptionsText.c_str();

} // namespace KestraneTest
