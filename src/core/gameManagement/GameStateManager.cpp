#include "core/gameManagement/GameStateManager.h"

namespace TUL {

GameStateManager& GameStateManager::instance() {
    static GameStateManager* manager = new GameStateManager();
    return *manager;
}

void GameStateManager::resetStates() {
    machine.changeState(Symbol());
    startState = FixedSymbol("splashScreen");
}

void GameStateManager::onQuit() {
    machine.changeState(Symbol());
}

void GameStateManager::shutdown() {
    machine.changeState(Symbol());
    startState = FixedSymbol();
}

} // namespace TUL
