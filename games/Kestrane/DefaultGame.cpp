/*
 * Ties the game to the engine's game state manager: the constructor registers the object there,
 * the destructor takes it back, and the overrides supply names, symbols, enumerations and level
 * states on request. Building a level state is the one step with a choice in it: the level's
 * environments are looked up by key, then the kind decides the class. Nothing is kept here between
 * calls.
 */
#include "Kestrane/DefaultGame.h"

#include <vector>

#include "Kestrane/GameSymbols.h"
#include "Kestrane/levels/CreditsLevel.h"
#include "Kestrane/levels/ExperimentalLevel.h"
#include "Kestrane/levels/GameLevel.h"
#include "Kestrane/levels/SinglePlayerLevel.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "Kestrane/GameEnums.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"

namespace TulvarGames {

DefaultGame::DefaultGame() { TUL::GameStateManager::instance().setGame(this); }

DefaultGame::~DefaultGame() {
    TUL::GameStateManager& states = TUL::GameStateManager::instance();
    // Another game object may have registered since; clearing its entry would leave the manager
    // without its current game.
    if (states.game() == this) states.setGame(nullptr);
}

void DefaultGame::onShutdown() { TUL::StatisticsManager::instance().shutdown(); }

void DefaultGame::setupNames() { TUL::System::setGameName("Kestrane", "Wings of Kestrane"); }

void DefaultGame::registerSymbols() { registerGameSymbols(); }

// "DamageKind", "CollisionCategory" and the game's bits of "Tags".
void DefaultGame::registerTypes() { TulvarGames::registerGameEnums(); }

TUL::LevelState* DefaultGame::createLevelState(TUL::FixedSymbol name, TUL::FixedSymbol kind, TUL::u64 levelKey) {
    const std::vector<TUL::FixedSymbol> environments =
        TUL::GameStateManager::instance().getEnvironmentsOfKey(levelKey);
    // The kinds are compared by identity. "Experiment" and "GameLevel" are
    // no predefined names: they are interned here, on each call.
    TUL::LevelState* state = nullptr;
    if (kind.empty()) {
        state = nullptr;
    } else if (kind == GameSym::Credits) {
        state = new CreditsLevel(environments);
    } else if (kind == TUL::Sym::Level) {
        state = new TUL::LevelState(TUL::Symbol(), TUL::Sym::Level, environments);
    } else if (kind == GameSym::Singleplayer) {
        state = new SinglePlayerLevel(environments);
    } else if (kind == TUL::FixedSymbol("Experiment")) {
        state = new ExperimentalLevel(environments);
    } else if (kind == TUL::FixedSymbol("GameLevel")) {
        state = new GameLevel(environments);
    }
    // No constructor above is given the level's name, so it is set here once for whichever class
    // was chosen.
    if (state) state->levelName = name;
    return state;
}

} // namespace TulvarGames
