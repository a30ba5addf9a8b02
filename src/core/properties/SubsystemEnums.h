#pragma once
// Enumerations that belong to the game (the game's damage kinds, collision
// categories and tag bits).
//
// Until those parts exist and register them at their own set-up, these
// stand-ins register the same names and values, so level files and settings
// that use them read and write correctly. When a part lands, its set-up
// calls its function here (or takes the table over and deletes it here).
// Every function is safe to call more than once and adds to a descriptor
// that already exists under the code.
namespace TUL::SubsystemEnums {

// The game's enumerations: "DamageKind" 82, "CollisionCategory" 71 and its
// bits of "Tags" 77 (creating "Tags" when the engine has not yet).
void registerGameEnums();

} // namespace TUL::SubsystemEnums
