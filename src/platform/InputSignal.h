#pragma once
// Broadcast lists for what happens at the keyboard, the mouse, the window and
// the game pads. Any object connects a handler to the signals it cares about
// and disconnects when it goes away; the window's event pump, the input
// manager and the game-pad handler fire them. They are separate from the
// engine's named events, which carry game-level notifications.
//
//   TUL::InputSignals::onKeyPressed.connect(this, &Menu::onKeyPressed);
//   TUL::InputSignals::onWindowClosed.connect(this, [this] { quit(); });
//   ...
//   TUL::InputSignals::onKeyPressed.disconnect(this);
//
// Rules: at most one connection per listener (a second connect keeps the
// first handler); a fire calls the newest connection first; a handler may
// disconnect itself or any other listener while the signal fires, and a
// connection made during a fire is first called by the next one. Main thread
// only.
#include <cstddef>
#include <functional>
#include <map>
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

// One link of a signal's connection list. A link without a handler is a
// place marker that a running fire leaves behind the connection it calls.
template <typename... Args>
struct InputConnection {
    InputConnection* previous = nullptr;
    InputConnection* next = nullptr;
    const void* listener = nullptr;
    std::function<void(Args...)> handler;
};

template <typename... Args>
class InputSignal {
public:
    using Connection = InputConnection<Args...>;
    using Handler = std::function<void(Args...)>;

    InputSignal() { sentinel.previous = sentinel.next = &sentinel; }
    ~InputSignal() {
        Connection* node = sentinel.next;
        while (node != &sentinel) {
            Connection* next = node->next;
            delete node;
            node = next;
        }
        sentinel.previous = sentinel.next = &sentinel;
        listeners.clear();
        releaseGraveyard();
    }
    InputSignal(const InputSignal&) = delete;
    InputSignal& operator=(const InputSignal&) = delete;

    // Links a new connection at the front. False (and nothing changes) when
    // the listener is already connected or the handler is empty.
    bool connect(const void* listener, Handler handler) {
        if (!handler || listeners.count(listener) != 0) {
            return false;
        }
        Connection* node = new Connection;
        node->listener = listener;
        node->handler = std::move(handler);
        linkAfter(&sentinel, node);
        listeners.emplace(listener, node);
        return true;
    }

    template <typename T>
    bool connect(T* listener, void (T::*method)(Args...)) {
        if (method == nullptr) {
            return false;
        }
        return connect(static_cast<const void*>(listener),
                       [listener, method](Args... args) { (listener->*method)(args...); });
    }

    // Removes the listener's connection; false when it had none.
    bool disconnect(const void* listener) {
        auto found = listeners.find(listener);
        if (found == listeners.end()) {
            return false;
        }
        Connection* node = found->second;
        listeners.erase(found);
        unlink(node);
        // A running fire may be inside this very handler: keep the
        // connection alive until the outermost fire has returned.
        if (firingDepth > 0) {
            graveyard.push_back(node);
        } else {
            delete node;
        }
        return true;
    }

    bool isConnected(const void* listener) const { return listeners.count(listener) != 0; }
    std::size_t connectionCount() const { return listeners.size(); }

    // Calls every connection's handler, newest first. Before each call a
    // marker is linked right behind the connection, and the walk goes on
    // from the marker, so the handler may change the list freely.
    void fire(Args... args) {
        ++firingDepth;
        Connection* node = sentinel.next;
        while (node != &sentinel) {
            if (!node->handler) {
                node = node->next;
                continue;
            }
            Connection marker;
            linkAfter(node, &marker);
            node->handler(args...);
            node = marker.next;
            unlink(&marker);
        }
        if (--firingDepth == 0) {
            releaseGraveyard();
        }
    }

private:
    static void linkAfter(Connection* position, Connection* node) {
        node->previous = position;
        node->next = position->next;
        position->next->previous = node;
        position->next = node;
    }
    static void unlink(Connection* node) {
        node->previous->next = node->next;
        node->next->previous = node->previous;
        node->previous = node->next = nullptr;
    }
    void releaseGraveyard() {
        for (Connection* node : graveyard) {
            delete node;
        }
        graveyard.clear();
    }

    Connection sentinel;
    std::map<const void*, Connection*> listeners;
    std::vector<Connection*> graveyard;
    int firingDepth = 0;
};

// The signals. Coordinates are window pixels with y counted up from the
// bottom edge of the window; key codes are those of platform/Keys.h.
namespace InputSignals {
// The window asks to close.
extern InputSignal<> onWindowClosed;
// The window's client size changed (width, height).
extern InputSignal<u32, u32> onWindowResized;
// After every key was released and the window's focus flag cleared.
extern InputSignal<> onFocusLost;
extern InputSignal<> onFocusGained;
// One typed character (Unicode code point).
extern InputSignal<u32> onTextEntered;
// (key, alt, control, shift). Down and up follow the held state: one down
// per press, however long the key repeats; pressed and released come for
// every press and release event, repeats included.
extern InputSignal<u32, bool, bool, bool> onKeyDown;
extern InputSignal<u32, bool, bool, bool> onKeyPressed;
extern InputSignal<u32, bool, bool, bool> onKeyUp;
extern InputSignal<u32, bool, bool, bool> onKeyReleased;
// (x, y, button): 0 left, 1 right, 2 middle, 3 and 4 the extra buttons. A
// quick second press at the same place comes as a double click instead.
extern InputSignal<i32, i32, u32> onMousePressed;
extern InputSignal<i32, i32, u32> onMouseDoubleClicked;
extern InputSignal<i32, i32, u32> onMouseReleased;
extern InputSignal<i32, i32> onMouseMoved;
// Wheel steps times 16000, for steps other than 0.
extern InputSignal<i32> onMouseWheel;
// (0, wheel steps) for every wheel event.
extern InputSignal<i32, i32> onMouseWheelRaw;
extern InputSignal<> onMouseEntered;
extern InputSignal<> onMouseLeft;
// (controller, engine button).
extern InputSignal<u32, u32> onPadButtonPressed;
extern InputSignal<u32, u32> onPadButtonReleased;
// A release after a press that lasted more than 0.1 s and less than 3 s.
extern InputSignal<u32, u32> onPadButtonClicked;
// (device position, smoothed motion of the pad).
extern InputSignal<u32, const V3f*> onPadMotion;
// Touch input does not exist on this platform: nothing fires these, but
// widgets connect to them like to the mouse signals.
extern InputSignal<i32, i32> onTouchBegan;
extern InputSignal<i32, i32> onTouchMoved;
extern InputSignal<i32, i32> onTouchEnded;
// Nothing fires it on this platform; listeners may connect.
extern InputSignal<> onReservedNotice;
} // namespace InputSignals

// The window's share of the signals under the names the rendering code uses.
namespace WindowSignals {
inline InputSignal<>& closed = InputSignals::onWindowClosed;
inline InputSignal<u32, u32>& resized = InputSignals::onWindowResized;
inline InputSignal<>& focusLost = InputSignals::onFocusLost;
inline InputSignal<>& focusGained = InputSignals::onFocusGained;
inline InputSignal<u32>& textEntered = InputSignals::onTextEntered;
inline InputSignal<u32, bool, bool, bool>& keyDown = InputSignals::onKeyDown;
inline InputSignal<u32, bool, bool, bool>& keyPressed = InputSignals::onKeyPressed;
inline InputSignal<u32, bool, bool, bool>& keyUp = InputSignals::onKeyUp;
inline InputSignal<u32, bool, bool, bool>& keyReleased = InputSignals::onKeyReleased;
inline InputSignal<i32>& wheelTurned = InputSignals::onMouseWheel;
inline InputSignal<i32, i32>& wheelScrolled = InputSignals::onMouseWheelRaw;
inline InputSignal<i32, i32, u32>& mouseDown = InputSignals::onMousePressed;
inline InputSignal<i32, i32, u32>& mouseDoubleClick = InputSignals::onMouseDoubleClicked;
inline InputSignal<i32, i32, u32>& mouseUp = InputSignals::onMouseReleased;
inline InputSignal<i32, i32>& mouseMoved = InputSignals::onMouseMoved;
inline InputSignal<>& mouseEntered = InputSignals::onMouseEntered;
inline InputSignal<>& mouseLeft = InputSignals::onMouseLeft;
} // namespace WindowSignals

} // namespace TUL
