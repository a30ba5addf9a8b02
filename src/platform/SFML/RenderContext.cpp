/*
 * Owns the program's window and its GL context, and applies the window settings to them. Size,
 * fullscreen and vertical sync are registered as properties whose setters store the value and,
 * when a window is open, apply it: vertical sync directly, the other two by closing and reopening
 * the window. Opening runs from the desktop size through the placement to the window, and then to
 * GLEW, which needs the context made current before it.
 */
#include "platform/SFML/RenderContext.h"

#include <algorithm>
#include <GL/glew.h>
#include <SFML/Window.hpp>
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/InputSignal.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "platform/SFML/DisplayCheck.h"
#include "platform/System.h"

namespace TUL {

namespace {

// Vertical room a windowed window leaves for the desktop's panels.
constexpr i64 desktopMargin = 40;
// Height of a title bar.
constexpr i64 titleBarHeight = 30;

// Returns the pointer by reference, so that instance() can fill it and destroyInstance() can null
// it.
RenderContext*& instancePointer() {
    static RenderContext* context = nullptr;
    return context;
}

} // namespace

// Works on plain numbers, without a window or display. Fullscreen takes the desktop's size and
// ignores the saved one.
WindowPlacement computeWindowPlacement(V2u desktop, V2u saved, bool fullscreen) {
    WindowPlacement placement;
    if (fullscreen) {
        placement.size = desktop;
        placement.style = WindowPlacement::Style::Fullscreen;
        placement.position = V2i(0, 0);
        return placement;
    }
    placement.size = saved;
    // Signed arithmetic throughout: a size larger than the desktop gives a
    // negative room, which must neither wrap into a huge position nor count
    // as room for decoration.
    const i64 placementHeight = static_cast<i64>(saved.x) * 9 / 16;
    const i64 room = static_cast<i64>(desktop.y) - placementHeight;
    // On a 1920 x 1080 desktop a saved 1280 x 720 leaves a room of 360, so the window is decorated
    // and placed at x = 320, y = 180 - 30 = 150. A saved 1920 x 1080 leaves 0 and becomes
    // borderless at 0/0.
    const bool decorated = room >= desktopMargin;
    placement.style = decorated ? WindowPlacement::Style::Decorated : WindowPlacement::Style::Borderless;
    const i64 x = (static_cast<i64>(desktop.x) - static_cast<i64>(saved.x)) / 2;
    const i64 y = room / 2 - (decorated ? titleBarHeight : 0);
    // Keeps the top left corner on the desktop. With a room of exactly 40, y would be 20 - 30 =
    // -10 and becomes 0.
    placement.position = V2i(static_cast<i32>(std::clamp<i64>(x, 0, INT32_MAX)),
                             static_cast<i32>(std::clamp<i64>(y, 0, INT32_MAX)));
    return placement;
}

namespace Internal {

RenderWindow::RenderWindow() = default;

RenderWindow::~RenderWindow() = default;

} // namespace Internal

// Built on first use. This opens no window; createWindow() does.
RenderContext& RenderContext::instance() {
    RenderContext*& context = instancePointer();
    if (context == nullptr) {
        context = new RenderContext();
    }
    return *context;
}

// Deleting the context also closes its window. A later instance() builds a fresh one.
void RenderContext::destroyInstance() {
    RenderContext*& context = instancePointer();
    delete context;
    context = nullptr;
}

RenderContext::RenderContext() : holder(std::make_unique<Internal::RenderWindow>()) {
    registerProperties();
}

// With the desktop given and marked as known, readDesktop() returns at once and no display is
// touched.
RenderContext::RenderContext(V2u desktop) : RenderContext() {
    holder->desktopSize = desktop;
    holder->desktopKnown = true;
}

RenderContext::~RenderContext() {
    closeWindow();
}

void RenderContext::registerProperties() {
    // The flag belongs to the process, not to the context, so a context built after
    // destroyInstance() doesn't register the properties a second time.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    PropertyManager& properties = PropertyManager::instance();
    properties.registerProperty(
        new RwProperty<RenderContext, V2u, &RenderContext::savedWindowSize, &RenderContext::setWindowSize>(
            ValueType::Vec2u, "RenderContext", "windowSize", " ", true, V2u(defaultWidth, defaultHeight)));
    properties.registerProperty(new RwProperty<RenderContext, bool, &RenderContext::fullscreen,
                                               &RenderContext::setFullscreen>(
        ValueType::Bool, "RenderContext", "fullscreen", " ", true, true));
    properties.registerProperty(new RwProperty<RenderContext, bool, &RenderContext::verticalSync,
                                               &RenderContext::useVerticalSync>(
        ValueType::Bool, "RenderContext", "verticalSync", " ", true, true));
}

void RenderContext::readDesktop() {
    if (holder->desktopKnown) {
        return;
    }
    // Set before the probe, so a failure is remembered too: the display is tried, and the error
    // logged, only once per context.
    holder->desktopKnown = true;
    if (!Internal::canOpenDisplay()) {
        TUL_LOG_ERROR("Cannot open the X display (is DISPLAY set?): no window can be opened");
        return;
    }
    const sf::VideoMode mode = sf::VideoMode::getDesktopMode();
    holder->desktopSize = V2u(mode.width, mode.height);
}

V2u RenderContext::desktopSize() {
    readDesktop();
    return holder->desktopSize;
}

bool RenderContext::createWindow() {
    holder->focused = true;
    // Already true while create() runs, so code reached from its resize signal finds the window
    // marked as open. A failure takes back both the flag and the window object.
    windowOpen = true;
    if (!create()) {
        windowOpen = false;
        holder->window.reset();
        return false;
    }
    return true;
}

// Harmless without a window, so the setters and the destructor can call it in any state.
void RenderContext::closeWindow() {
    if (holder->window) {
        holder->window->close();
        holder->window.reset();
    }
    windowOpen = false;
}

bool RenderContext::create() {
    const V2u desktop = desktopSize();
    // A zero size means that the desktop couldn't be read. Stopping here keeps the window library
    // from trying the display itself.
    if (desktop.x == 0 || desktop.y == 0) {
        TUL_LOG_ERROR("* Creating Renderwindow failed: no desktop to open it on");
        return false;
    }
    // Fullscreen doesn't use the saved size, so it is left unset there until a windowed start
    // needs it.
    if (!holder->fullscreen && (holder->savedWindowSize.x == 0 || holder->savedWindowSize.y == 0)) {
        // The setting was never applied: start from its default, fitted to
        // the desktop like any default size.
        holder->savedWindowSize = fitToDesktop(V2u(defaultWidth, defaultHeight));
    }
    const WindowPlacement placement = computeWindowPlacement(desktop, holder->savedWindowSize, holder->fullscreen);

    TUL_LOG_PART("* Creating Renderwindow (%u x %u - %s) .... ", placement.size.x, placement.size.y,
                 holder->fullscreen ? "fullscreen" : "windowed");
    // No resize style is asked for, so the player can't drag the window to another size; sizes
    // come from the settings.
    sf::Uint32 style = sf::Style::Titlebar | sf::Style::Close;
    if (placement.style == WindowPlacement::Style::Fullscreen) {
        style = sf::Style::Fullscreen;
    } else if (placement.style == WindowPlacement::Style::Borderless) {
        style = sf::Style::None;
    }
    // What the renderer asks of the context: an OpenGL 2 compatibility
    // context with depth and stencil buffers.
    sf::ContextSettings settings(24, 8, 0, 2, 1);
    if (!holder->window) {
        holder->window = std::make_unique<sf::Window>();
    }
    holder->window->create(sf::VideoMode(placement.size.x, placement.size.y, 32), title, style, settings);
    // setActive makes the new context current on this thread, which glewInit and the reading of
    // the graphics info below depend on.
    if (!holder->window->isOpen() || !holder->window->setActive(true)) {
        TUL_LOG("failed");
        TUL_LOG_ERROR("The window or its GL context could not be created");
        return false;
    }
    TUL_LOG("success");

    TUL_LOG_PART("* Positioning Renderwindow to %d/%d.... ", placement.position.x, placement.position.y);
    holder->window->setPosition(sf::Vector2i(placement.position.x, placement.position.y));
    // Listeners get the client size the window really has.
    const sf::Vector2u client = holder->window->getSize();
    InputSignals::onWindowResized.fire(client.x, client.y);
    TUL_LOG("success");

    TUL_LOG_PART("* Setting vsync to %i.... ", holder->verticalSync ? 1 : 0);
    // Vertical sync is state of the window, so the stored setting has to be applied again to each
    // new one.
    holder->window->setVerticalSyncEnabled(holder->verticalSync);
    TUL_LOG("success");

    TUL_LOG_PART("* Initialising glew.... ");
    // Loads the GL entry points through the current context, hence after setActive and before the
    // graphics info is read.
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK) {
        TUL_LOG("failed");
        TUL_LOG_ERROR("GLEW could not be started: %s", reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
    } else {
        TUL_LOG("success");
    }
    System::setGraphicsInfo(GL::readGraphicsInfo());
    return true;
}

// Width and height are capped separately, so the proportions can change: 1920 x 1080 on a 1366 x
// 768 desktop becomes 1366 x 728. With an unknown desktop the size is returned as it came.
V2u RenderContext::fitToDesktop(V2u size) {
    const V2u desktop = desktopSize();
    if (desktop.x == 0 || desktop.y == 0) {
        return size;
    }
    // At least 1, so that a desktop no taller than the margin can't give a zero or negative
    // height.
    const i64 maxHeight = std::max<i64>(static_cast<i64>(desktop.y) - desktopMargin, 1);
    return V2u(std::min(size.x, desktop.x), static_cast<u32>(std::min<i64>(size.y, maxHeight)));
}

void RenderContext::setWindowSize(const V2u& requested) {
    // A size the player wrote into the settings file is taken as it is; a
    // default one is fitted to the desktop, leaving room for panels.
    const bool fromFile = windowSizeFromFile && windowSizeFromFile();
    const V2u size = fromFile ? requested : fitToDesktop(requested);
    // Compares the fitted size, so a different request that ends up at the same size doesn't
    // reopen the window.
    if (size == holder->savedWindowSize) {
        return;
    }
    // Stored before reopening, because create() reads the size from here.
    holder->savedWindowSize = size;
    if (windowOpen) {
        closeWindow();
        createWindow();
    }
}

// The saved window size isn't touched, so leaving fullscreen brings the earlier size back.
void RenderContext::setFullscreen(bool fullscreen) {
    if (fullscreen == holder->fullscreen) {
        return;
    }
    holder->fullscreen = fullscreen;
    if (windowOpen) {
        closeWindow();
        createWindow();
    }
}

void RenderContext::useVerticalSync(bool enable) {
    holder->verticalSync = enable;
    // While the window is closed the value is only stored, and create() applies it later. The
    // second test covers the time when windowOpen is set but the window object doesn't exist yet.
    if (windowOpen && holder->window) {
        holder->window->setVerticalSyncEnabled(enable);
    }
}

// The size the window really has, which can differ from the saved one, as in fullscreen; 0 x 0
// without an open window.
V2u RenderContext::windowSize() const {
    if (!holder->window || !holder->window->isOpen()) {
        return V2u(0, 0);
    }
    const sf::Vector2u size = holder->window->getSize();
    return V2u(size.x, size.y);
}

void RenderContext::display() {
    if (holder->window && holder->window->isOpen()) {
        holder->window->display();
    }
}

void RenderContext::setCursorVisible(bool visible) {
    if (holder->window) {
        holder->window->setMouseCursorVisible(visible);
    }
}

void RenderContext::setPointerPosition(V2i position) {
    if (!holder->window) {
        return;
    }
    const i32 height = static_cast<i32>(windowSize().y);
    // Positions here count y upwards from the bottom edge, the window library's downwards from the
    // top: in a window 720 high, y = 100 becomes 620.
    sf::Mouse::setPosition(sf::Vector2i(position.x, height - position.y), *holder->window);
}

// Without a window this is false and leaves event unwritten, so a polling loop simply ends.
bool RenderContext::pollEvent(sf::Event& event) {
    return holder->window && holder->window->pollEvent(event);
}

} // namespace TUL
