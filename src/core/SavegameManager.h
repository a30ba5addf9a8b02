#pragma once
// STAND-IN for the save-game manager until save games land: engine start-up
// initialises it, and the engine asks it for the current save-game user
// (saving is disabled while there is none). The user lives in the scene
// state stand-in, which nodes read as well. The package manager has it load
// the progress of a newly activated package and erase a package's progress.
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class PackageInfo;

class SavegameManager {
public:
    static SavegameManager& instance() {
        static SavegameManager manager;
        return manager;
    }
    void init() {}
    // The empty symbol while no user is set.
    Symbol currentUser() const { return SceneState::savegameUser(); }

    // False in editor mode (no user); there is no progress to read yet, so
    // it only counts the loads.
    bool load() {
        if (currentUser().empty()) return false;
        ++loads;
        return true;
    }
    // Erases the package's progress (the active package's when none is
    // given): its sync folder is emptied. For the active package the reset
    // listeners would run; there are none yet, so they are counted.
    bool resetProgress(PackageInfo* package);

    u32 loadCount() const { return loads; }
    u32 activeResetCount() const { return activeResets; }
    // Back to a new manager's state (tests).
    void reset() {
        loads = 0;
        activeResets = 0;
    }

private:
    SavegameManager() = default;
    u32 loads = 0;
    u32 activeResets = 0;
};

} // namespace TUL
