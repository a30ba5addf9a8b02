#pragma once
// STAND-IN for the save-game manager until save games land: engine start-up
// initialises it, and the engine asks it for the current save-game user
// (saving is disabled while there is none). The user lives in the scene
// state stand-in, which nodes read as well.
#include "core/SceneState.h"
#include "core/Symbol.h"

namespace TUL {

class SavegameManager {
public:
    static SavegameManager& instance() {
        static SavegameManager manager;
        return manager;
    }
    void init() {}
    // The empty symbol while no user is set.
    Symbol currentUser() const { return SceneState::savegameUser(); }

private:
    SavegameManager() = default;
};

} // namespace TUL
