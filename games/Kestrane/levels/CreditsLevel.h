#pragma once
// The credits level: one player bird, chosen at random, flies through it,
// and the global event "roundOver" at its end returns the game to the
// active package's start level at the end of that frame (never inside the
// event, which the level's own components send), paused on its main menu
// as the program opens it.
#include "Kestrane/levels/CirrelanLevel.h"

namespace TulvarGames {

class CreditsLevel : public CirrelanLevel {
public:
    explicit CreditsLevel(const std::vector<TUL::FixedSymbol>& environments);
    // Disconnects "roundOver", which stays connected after exit.
    ~CreditsLevel() override;

    void onEnter() override;
    void onExit() override { CirrelanLevel::onExit(); }
    void update() override { CirrelanLevel::update(); }

    // The game state manager's request of the active package's start level.
    static void goToStartLevel();
};

} // namespace TulvarGames
