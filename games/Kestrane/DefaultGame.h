#pragma once
// The game object that `main` hands to the engine: it names the game,
// registers the game's enumerations and predefined symbols, builds one level
// state per registered level by the level's kind, and closes the statistics
// at shutdown. It holds no state of its own.
#include "core/TulvarGame.h"

namespace TulvarGames {

class DefaultGame : public TUL::TulvarGame {
public:
    // Hands the game object to the game state manager.
    DefaultGame();
    ~DefaultGame() override;

    void onShutdown() override;
    void setupNames() override;
    void registerSymbols() override;
    void registerTypes() override;
    // A new level state for the kind (compared by identity), named `name`,
    // with the environments the level collection keeps under `levelKey`;
    // null for a kind the game has no state for. The caller owns it.
    TUL::LevelState* createLevelState(TUL::FixedSymbol name, TUL::FixedSymbol kind, TUL::u64 levelKey) override;
};

} // namespace TulvarGames
