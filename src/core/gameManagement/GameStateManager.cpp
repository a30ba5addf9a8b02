#include "core/gameManagement/GameStateManager.h"

#include "core/stateMachine/State.h"

namespace TUL {

GameStateManager& GameStateManager::instance() {
    static GameStateManager* manager = new GameStateManager();
    return *manager;
}

void GameStateManager::resetStates() {
    ++resets;
    if (machine.current)
        machine.current->onExit();
    machine.clear();
    startState = FixedSymbol("splashScreen");
    State* startup = new State(startState.c_str(), false, nullptr);
    machine.registerState(startup);
    machine.defaultState = startup;
}

void GameStateManager::shutdown() {
    if (machine.current)
        machine.current->onExit();
    machine.clear();
    startState = FixedSymbol();
}

void GameStateManager::reset() {
    machine.clear();
    startState = FixedSymbol();
    resets = 0;
    startGameRequests = 0;
}

} // namespace TUL
