#pragma once
// STAND-IN for the game state manager until game flow lands: it keeps the
// game object (the level-state factory) and a state machine with the
// start-up state only. Engine start-up initialises it, resets its states and
// enters the default state; shutdown runs its quit handling first and its
// shutdown later. The package manager rebuilds the states and starts the
// package after activating one with restart.
#include "core/Symbol.h"
#include "core/Types.h"
#include "core/stateMachine/StateMachine.h"

namespace TUL {

class TulvarGame;

class GameStateManager {
public:
    static GameStateManager& instance();

    void init() {}
    // Leaves the current state, deletes every state and registers a plain
    // start-up state "splashScreen" as the default state (there are no
    // level states yet).
    void resetStates();
    // Nothing to start yet: counts the requests.
    void startGame() { ++startGameRequests; }
    // Nothing to save yet (no save game or package list of its own).
    void onQuit() {}
    // Leaves the current state and deletes every state.
    void shutdown();

    void setGame(TulvarGame* game) { gameObject = game; }
    TulvarGame* game() const { return gameObject; }
    StateMachine& stateMachine() { return machine; }
    // The state entered at the end of engine start-up.
    FixedSymbol defaultState() const { return startState; }

    u32 resetCount() const { return resets; }
    u32 startGameCount() const { return startGameRequests; }
    // Back to a new manager's state (tests).
    void reset();

private:
    GameStateManager() = default;
    TulvarGame* gameObject = nullptr;
    StateMachine machine;
    FixedSymbol startState;
    u32 resets = 0;
    u32 startGameRequests = 0;
};

} // namespace TUL
