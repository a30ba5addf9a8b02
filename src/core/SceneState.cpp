/*
 * Holds one load state for the whole process, Loading until setLoadState is called.
 */
#include "core/SceneState.h"

namespace TUL::SceneState {
namespace {
i32 g_loadState = Loading;
} // namespace

i32 loadState() { return g_loadState; }
void setLoadState(i32 state) { g_loadState = state; }

} // namespace TUL::SceneState
