#pragma once
// The scene's load state, which nodes, joints and input read. The scene
// manager and the game state manager set it as a level loads, starts and
// is unloaded.
#include "core/Types.h"

namespace TUL::SceneState {

// 0 while a scene's files load, 1 after the objects are loaded, 2 while the
// level starts, 3 while the scene runs, 4 while it is unloaded.
enum LoadState : i32 { Loading = 0, Loaded = 1, Starting = 2, Running = 3, Unloading = 4 };

i32 loadState();
void setLoadState(i32 state);

} // namespace TUL::SceneState
