#pragma once
// Stand-in for the scene manager's load state and the save-game manager's
// current user and level sync flag, which nodes read. Replaced when scene
// loading and save games land; until then tests set the values directly.
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL::SceneState {

// 0 while a scene's files load, 1 after the objects are loaded, 2 while the
// level starts, 3 while the scene runs, 4 while it is unloaded.
enum LoadState : i32 { Loading = 0, Loaded = 1, Starting = 2, Running = 3, Unloading = 4 };

i32 loadState();
void setLoadState(i32 state);

// The current save-game user; the empty symbol when none is set.
Symbol savegameUser();
void setSavegameUser(Symbol user);
// Saving is disabled while no user is set (the editor without a player).
bool isSavingDisabled();

// True while the current user's sync file of the current level was loaded.
bool levelSyncLoaded();
void setLevelSyncLoaded(bool loaded);

} // namespace TUL::SceneState
