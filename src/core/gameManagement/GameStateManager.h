#pragma once
// STAND-IN for the game state manager until game flow lands: it keeps the
// game object (the level-state factory) and a state machine with the
// start-up state only. Engine start-up initialises it, resets its states and
// enters the default state; shutdown runs its quit handling first and its
// shutdown later.
#include "core/Symbol.h"
#include "core/stateMachine/StateMachine.h"

namespace TUL {

class TulvarGame;

class GameStateManager {
public:
    static GameStateManager& instance();

    void init() {}
    // Leaves the current state and registers the start-up state
    // "splashScreen" (there are no levels yet).
    void resetStates();
    // Leaves the current state (there is no save game or package list yet).
    void onQuit();
    void shutdown();

    void setGame(TulvarGame* game) { gameObject = game; }
    TulvarGame* game() const { return gameObject; }
    StateMachine& stateMachine() { return machine; }
    // The state entered at the end of engine start-up.
    FixedSymbol defaultState() const { return startState; }

private:
    GameStateManager() = default;
    TulvarGame* gameObject = nullptr;
    StateMachine machine;
    FixedSymbol startState;
};

} // namespace TUL
