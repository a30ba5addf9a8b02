#pragma once
// The two kinds of states of the game state manager. The start-up state
// ("splashScreen") starts the game when it is entered; a level state stands
// for one playable level: entering it loads the level's scene, leaving it
// unloads it. The game derives its own level states from LevelState.
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "core/stateMachine/State.h"
#include "memory/PoolHandle.h"

namespace TUL {

class LevelState : public State {
public:
    // No name (the manager's registration gives "<kind>.<level>"), no events.
    LevelState(Symbol levelName, Symbol kind, const std::vector<FixedSymbol>& environments);

    // Loads the level, sends "onStartLevel<kind>" with this state as payload
    // and logs the load with the run's load counter.
    void onEnter() override;
    // Unloads the level.
    void onExit() override;
    // Without a save-game user, writes the frame rate, time scale, package
    // and level into the label of "editModeStatsLabel"; with one, hides it.
    void update() override;
    // Called when the program quits while this level is current.
    virtual void onQuit() {}

    // Level loads of the whole run, counted from 0.
    static u32 loadCounter();
    // Back to 0 (tests).
    static void resetLoadCounter();

    std::vector<FixedSymbol> environments;
    FixedSymbol levelName;
    u32 levelIndex = 0;
    FixedSymbol kind;
    FixedSymbol forceGridFileSuffix;
    // The bitmap-font label of the node "editModeStatsLabel", found on entry;
    // a handle, since the label dies with its level.
    PoolHandle statsLabel;
};

class StartupState : public State {
public:
    StartupState() : State(nullptr, false, nullptr) {}
    // Starts the game: the start level is requested and loaded in this call.
    void onEnter() override;
    void onExit() override {}
};

} // namespace TUL
