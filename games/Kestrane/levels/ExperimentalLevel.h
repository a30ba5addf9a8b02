#pragma once
// A game level for experiments: a GameLevel that hides the loading screen
// once its level is loaded.
#include "Kestrane/levels/GameLevel.h"

namespace TulvarGames {

class ExperimentalLevel : public GameLevel {
public:
    explicit ExperimentalLevel(const std::vector<TUL::FixedSymbol>& environments);

    void onEnter() override;
    void onExit() override { GameLevel::onExit(); }
    void update() override { GameLevel::update(); }
};

// The plain level state of the brightness set-up screen.
class BrightnessConfigurationLevel : public TUL::LevelState {
public:
    explicit BrightnessConfigurationLevel(const std::vector<TUL::FixedSymbol>& environments);

    void onEnter() override { LevelState::onEnter(); }
    void onExit() override { LevelState::onExit(); }
    void update() override { LevelState::update(); }
};

} // namespace TulvarGames
