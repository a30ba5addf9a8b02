#pragma once
// The program's one window and its OpenGL context. The render context
// carries the player's window settings (reflected properties
// "RenderContext.windowSize", "RenderContext.fullscreen" and
// "RenderContext.verticalSync", which the configuration binds in section
// "rendering"), opens the window at start-up, re-creates it when the size or
// the full-screen setting changes, presents each frame and closes the window
// at shutdown. It is also the window that the event pump
// (WindowEventPump.h) takes its events from. Main thread only.
#include <functional>
#include <memory>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "platform/SFML/WindowEventPump.h"

namespace sf {
class Window;
}

namespace TUL {

// Where the window goes and how it looks, worked out from the desktop and
// the settings. In windowed mode the window is placed as if it were
// width x 9 / 16 high (its placement height); it goes without decoration
// when that leaves less than 40 pixels of the desktop's height, and a
// decorated window sits 30 pixels higher to leave room for its title bar.
// The position never goes below 0, however large the size.
struct WindowPlacement {
    enum class Style { Fullscreen, Borderless, Decorated };
    V2u size{0, 0};
    Style style = Style::Decorated;
    V2i position{0, 0};
};
WindowPlacement computeWindowPlacement(V2u desktopSize, V2u savedSize, bool fullscreen);

namespace Internal {

// Holds the window library's window and the state that goes with it.
class RenderWindow {
public:
    RenderWindow();
    virtual ~RenderWindow();

    std::unique_ptr<sf::Window> window;
    bool fullscreen = true;
    bool verticalSync = true;
    // The requested windowed size; (0, 0) until the setting is first applied.
    V2u savedWindowSize{0, 0};
    V2u desktopSize{0, 0};
    bool desktopKnown = false;
    // Set at creation and when the window gains the keyboard focus.
    bool focused = false;
};

} // namespace Internal

class RenderContext : public WindowEventSource {
public:
    static constexpr const char* title = "WINGS OF KESTRANE";
    // Defaults of the settings.
    static constexpr u32 defaultWidth = 1920;
    static constexpr u32 defaultHeight = 1080;

    // The engine's render context, created on first use.
    static RenderContext& instance();
    // Deletes it (engine shutdown); the next instance() makes a new one.
    static void destroyInstance();

    // Registers the three settings (once per process). The desktop size is
    // read from the display when it is first needed.
    RenderContext();
    // With a given desktop size, never asking the display (tests).
    explicit RenderContext(V2u desktopSize);
    ~RenderContext() override;
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Opens the window with the current settings, makes its GL context
    // current, starts GLEW and hands the context's description to the
    // system information. False, with a log line, when there is no display
    // or the window can't be created.
    bool createWindow();
    void closeWindow();
    bool isWindowOpen() const { return windowOpen; }

    // The settings. While the window is open, a new size or full-screen
    // value re-creates it and vertical sync applies at once; before that
    // the setters only store.
    void setWindowSize(const V2u& size);
    void setFullscreen(bool fullscreen);
    void useVerticalSync(bool enable);
    V2u savedWindowSize() const { return holder->savedWindowSize; }
    bool fullscreen() const { return holder->fullscreen; }
    bool verticalSync() const { return holder->verticalSync; }

    // The live client size of the window; (0, 0) without one.
    V2u windowSize() const;
    V2u desktopSize();
    bool hasFocus() const { return holder->focused; }

    // Whether the "windowSize" setting came from the player's settings file;
    // such a size is taken as it is, a default one is fitted to the desktop.
    // The configuration installs the query; until then nothing counts as
    // read from the file.
    void setWindowSizeFromFileQuery(std::function<bool()> query) { windowSizeFromFile = std::move(query); }

    // The per-frame hook before the cameras draw; nothing to do.
    void update() {}
    // Presents the frame.
    void display();

    // The pointer, as the input manager uses it: visibility, and a move to a
    // position in window pixels counted from the bottom-left corner.
    void setCursorVisible(bool visible);
    void setPointerPosition(V2i position);

    // The window library's window (null without one).
    sf::Window* window() const { return holder->window.get(); }
    Internal::RenderWindow& renderWindow() { return *holder; }

    // WindowEventSource.
    bool pollEvent(sf::Event& event) override;
    u32 clientHeight() const override { return windowSize().y; }
    void setHasFocus(bool focused) override { holder->focused = focused; }

private:
    static void registerProperties();
    bool create();
    void readDesktop();
    V2u fitToDesktop(V2u size);

    std::unique_ptr<Internal::RenderWindow> holder;
    bool windowOpen = false;
    std::function<bool()> windowSizeFromFile;
};

} // namespace TUL
