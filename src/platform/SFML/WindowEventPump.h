#pragma once
// The window's event pump: once per frame it takes the window's pending
// events, updates the input state and fires the input signals
// (platform/InputSignal.h). Main thread only.
#include <functional>
#include <SFML/Window/Event.hpp>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class InputStateTarget;

// The window as the pump sees it: its events, its height (pointer positions
// are flipped to count y up from the bottom edge) and its focus flag.
class WindowEventSource {
public:
    virtual ~WindowEventSource() = default;
    virtual bool pollEvent(sf::Event& event) = 0;
    virtual u32 clientHeight() const = 0;
    virtual void setHasFocus(bool focused) = 0;
};

class WindowEventPump {
public:
    // Two presses of the same button count as a double click when the
    // second comes less than this many seconds after the first ...
    static constexpr f64 doubleClickTime = 0.5;
    // ... and no more than this many pixels away in x and in y.
    static constexpr i32 doubleClickDistance = 3;

    WindowEventPump(WindowEventSource& window, InputStateTarget& input);

    // Dispatches pending events until there are none. Stops at once while
    // the engine isn't running; while the engine is frozen the event taken
    // is dropped and the rest stays queued.
    void pump();

    // The engine's running and frozen flags and its clock (seconds). By
    // default the engine runs, isn't frozen, and the clock is the platform's.
    void setRunningQuery(std::function<bool()> query) { isRunning = std::move(query); }
    void setFrozenQuery(std::function<bool()> query) { isFrozen = std::move(query); }
    void setClock(std::function<f64()> clock) { now = std::move(clock); }

private:
    void dispatch(const sf::Event& event);
    void onKey(const sf::Event::KeyEvent& key, bool pressed);
    void onButton(const sf::Event::MouseButtonEvent& button, bool pressed);
    V2i flip(i32 x, i32 y) const;

    WindowEventSource& window;
    InputStateTarget& input;
    std::function<bool()> isRunning;
    std::function<bool()> isFrozen;
    std::function<f64()> now;

    // The previous press, for the double-click test; none before the first.
    i32 lastButton = -1;
    f64 lastPressTime = -1.0;
    V2i lastPressPosition{-1, -1};
};

} // namespace TUL
