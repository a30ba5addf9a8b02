// A game continued from the player's files, in the dusk level loaded from
// the game's own data/ and stepped by the engine's frame loop: the main
// menu it opens on shows the bird as the save left it.
#include <gtest/gtest.h>

#include <string>

#include "Kestrane/GameState.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/levels/GameLevel.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
namespace Game = TulvarGames;
using KestraneTest::componentOf;

class DemoContinueTest : public KestraneTest::DemoLevelFixture {
protected:
    DemoContinueTest() { clearsUniqueObjects = true; }
    // The main menu's state of the running level's menus; "" when none.
    static std::string openMenu() {
        auto* running = dynamic_cast<Game::GameLevel*>(TUL::GameStateManager::instance().currentLevelState());
        return running ? running->menus.getCurrentStateName().c_str() : "";
    }
};

// Hurt, the player closes the program (which saves); started again, the
// main menu shows the health bar at the saved health from its first frame
// on, not full.
TEST_F(DemoContinueTest, TheMainMenuOfAContinuedGameShowsTheSavedHealth) {
    auto* health = componentOf<Game::Health>(player());
    ASSERT_NE(nullptr, health);
    Game::Damage hurt;
    hurt.amount = 60.0f;
    hurt.type = Game::Damage::Scratch;
    health->damage(hurt);
    const float share = health->health / health->healthMax;
    ASSERT_LT(share, 0.6f) << "the hurt took no health";
    run(1.5);

    TUL::GameStateManager& states = TUL::GameStateManager::instance();
    quietly([&] {
        states.onQuit();
        states.shutdown();
    });
    TUL::Tulvar::instance().setPaused(false);
    Game::resetProgress();
    TUL::UniqueObjectManager::instance().clear();
    quietly([] { TUL::SavegameManager::instance().load(); });
    ASSERT_NEAR(share * 100.0f, Game::progress.health, 1.0f) << "the save kept another health";
    // The program's start: the start-up state chooses the level the save
    // names; each frame from the first on is checked.
    quietly([&] {
        states.init();
        states.resetStates();
        states.stateMachine().changeState(states.defaultState());
    });
    int shown = 0;
    for (int i = 0; i < 120; ++i) {
        quietly([&] { frame(); });
        Node* front = node("modeHUD.HUD.healthBar.foreground");
        Node* middle = node("modeHUD.HUD.healthBar.middleground");
        if (openMenu() != "mainMenu" || !front || !middle) continue;
        ++shown;
        ASSERT_NEAR(share, front->scale().x, 0.01f) << "frame " << i << " of the menu";
        ASSERT_NEAR(share, middle->scale().x, 0.01f) << "frame " << i << " of the menu";
    }
    EXPECT_GT(shown, 30) << "the main menu never showed";
}

} // namespace
