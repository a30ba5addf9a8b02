#pragma once
// The game object: names the game, registers the game's enumerations and
// predefined symbols, and closes the statistics at shutdown. Level states
// come with the game's levels; until then it builds none.
//
// Kept in this header until the game's own sources join the build.
#include "core/TulvarGame.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/properties/SubsystemEnums.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"

namespace TulvarGames {

class DefaultGame : public TUL::TulvarGame {
public:
    // Hands the game object to the game state manager.
    DefaultGame() { TUL::GameStateManager::instance().setGame(this); }
    ~DefaultGame() override {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        if (states.game() == this) states.setGame(nullptr);
    }

    void onShutdown() override { TUL::StatisticsManager::instance().shutdown(); }

    void setupNames() override { TUL::System::setGameName("Kestrane", "Wings of Kestrane"); }

    // The names the game compares by identity (states, level kinds, events).
    void registerSymbols() override {
        static const char* const names[] = {
            "activeFlight", "bath", "bigFishGrabbing", "biting", "buildupDash", "buildupFlap", "buildupJump",
            "burn", "burning", "Campaign", "Challenge", "Chase", "Credits", "dash", "dashFinished", "doTheFlap",
            "duck", "eating", "fall", "finishFlap", "flee", "flutter", "fly", "grab", "grabAnchor", "grabbed",
            "grabbedAnchor", "Grabber", "headButt", "hunting", "Hunt", "idleAir", "idleGround", "inAir",
            "intensity", "jump", "King", "land", "lie", "liedown", "magnet", "Micro", "nosedive", "Petrify",
            "TrailChallenge", "Race", "run", "runjump", "player", "Singleplayer", "singlescreen", "sit",
            "skydive", "skygrab", "springLocked", "standup", "swim", "swimDragging", "tease", "Tutorial",
            "underWater", "walk", "watergrab", "waterDamage", "windFlight", "alive",
        };
        for (const char* name : names) {
            const TUL::FixedSymbol interned(name);
            (void)interned;
        }
    }

    // "DamageKind", "CollisionCategory" and the game's bits of "Tags".
    void registerTypes() override { TUL::SubsystemEnums::registerGameEnums(); }

    // A plain level state for the kind "Level"; the game has no state class
    // for the other kinds yet, so they get none.
    TUL::LevelState* createLevelState(TUL::FixedSymbol name, TUL::FixedSymbol kind, TUL::u64) override {
        if (kind != TUL::FixedSymbol("Level")) return nullptr;
        return new TUL::LevelState(TUL::Symbol(name.c_str()), TUL::Symbol(kind.c_str()), {});
    }
};

} // namespace TulvarGames
