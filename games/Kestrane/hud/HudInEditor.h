#pragma once
// The HUD ("modeHUD": the flap prompt, the counters, the health bar) is the
// player's view of the game, drawn in screen space over everything. While
// the editor is on it would cover the level being edited, so its drawing
// components are hidden then and shown again when the editor goes off.
// Only those this hid come back: a part the game itself keeps hidden stays
// hidden. Hiding uses the components' run-time visibility, never their
// definitions, so nothing of it reaches a saved file.

namespace TulvarGames {

// Hides the HUD when the editor goes on, shows what it hid when it goes off.
void hudFollowsEditor(bool editorOn);
// Handler for the editor's "onEditorToggled" (the payload points at the
// editor's new on state); the level joins it while it runs.
void hudOnEditorToggled(void* listener, void* payload);

} // namespace TulvarGames
