#pragma once
// STAND-IN for the game's state machine until game flow lands: it only keeps
// the name of the current state. The engine enters the default state at the
// end of start-up and updates the machine once per normal frame.
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class StateMachine {
public:
    // Leaves the current state and enters the named one.
    void changeState(Symbol state) { current = state; }
    void update() { ++updates; }
    Symbol currentState() const { return current; }
    u32 updateCount() const { return updates; }

private:
    Symbol current;
    u32 updates = 0;
};

} // namespace TUL
