#pragma once
// The game's answer to the editor being switched on or off: the game hides
// what it draws over the level (its HUD) while the editor is on. One hook,
// kept for the whole run and set before main; the editor calls it after its
// own switch, with the new state.

namespace TUL {

using EditorToggleHook = void (*)(bool on);
void setEditorToggleHook(EditorToggleHook hook);

} // namespace TUL
