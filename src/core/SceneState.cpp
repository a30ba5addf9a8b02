#include "core/SceneState.h"

namespace TUL::SceneState {
namespace {
i32 g_loadState = Loading;
Symbol g_user;
bool g_levelSyncLoaded = false;
} // namespace

i32 loadState() { return g_loadState; }
void setLoadState(i32 state) { g_loadState = state; }
Symbol savegameUser() { return g_user; }
void setSavegameUser(Symbol user) { g_user = user; }
bool isSavingDisabled() { return g_user.empty(); }
bool levelSyncLoaded() { return g_levelSyncLoaded; }
void setLevelSyncLoaded(bool loaded) { g_levelSyncLoaded = loaded; }

} // namespace TUL::SceneState
