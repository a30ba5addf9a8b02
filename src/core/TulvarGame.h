#pragma once
// The base of the game object that `main` hands to the engine. The engine
// knows nothing about the game: it calls these hooks at fixed points of its
// start-up and shutdown, and the game state manager asks the same object to
// build one level state per registered level.
//
// Start-up calls setupNames (before the component types register), then,
// once the window exists and the engine's settings are bound, registerTypes
// and registerSymbols. Shutdown calls onShutdown after the managers are torn
// down.
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class LevelState;

class TulvarGame {
public:
    virtual ~TulvarGame();
    virtual void onShutdown() {}
    // Gives the system the game's name and title (its data folder follows).
    virtual void setupNames() = 0;
    // Interns the game's predefined symbols.
    virtual void registerSymbols() = 0;
    // Registers the game's enumerations.
    virtual void registerTypes() = 0;
    // A new level state for a level of that kind (owned by the caller), or
    // null for a kind the game has no state for.
    virtual LevelState* createLevelState(FixedSymbol name, FixedSymbol kind, u64 levelKey) = 0;
    // Reserved; the engine never calls it.
    virtual void reserved() {}
};

} // namespace TUL
