#pragma once
// The game's own enumerations, which the game object's registerTypes hook
// registers at start-up: "DamageKind" (code 82), "CollisionCategory" (71)
// and the game's bits of "Tags" (77, created when the engine has not yet).
// Safe to call more than once (tests set up fresh tables with it): each
// call adds to a descriptor that already exists under the code.
namespace TulvarGames {

void registerGameEnums();

} // namespace TulvarGames
