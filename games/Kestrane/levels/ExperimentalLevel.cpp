/*
 * Two level states that add little to their bases: one switches the node "loadingScreen" off after
 * the base class's enter, the other only hands LevelState its fixed name and environments.
 */
#include "Kestrane/levels/ExperimentalLevel.h"

#include "core/Node.h"

namespace TulvarGames {

using namespace TUL;

ExperimentalLevel::ExperimentalLevel(const std::vector<FixedSymbol>& environments) : GameLevel(environments) {
    kind = FixedSymbol("Experiment");
}

void ExperimentalLevel::onEnter() {
    GameLevel::onEnter();
    if (Node* screen = Node::find(Symbol::find("loadingScreen"))) screen->setActive(false);
}

BrightnessConfigurationLevel::BrightnessConfigurationLevel(const std::vector<FixedSymbol>& environments)
    : LevelState(Symbol(), Symbol(FixedSymbol("BrightnessConfiguration")), environments) {}

} // namespace TulvarGames
