#pragma once
// Enumerations that belong to other parts of the engine and to the game
// (sound kinds, speakers, force kinds, the
// game's damage kinds, collision categories and tag bits).
//
// Until those parts exist and register them at their own set-up, these
// stand-ins register the same names and values, so level files and settings
// that use them read and write correctly. When a part lands, its set-up
// calls its function here (or takes the table over and deletes it here).
// Every function is safe to call more than once and adds to a descriptor
// that already exists under the code.
namespace TUL::SubsystemEnums {

void registerSoundType();      // "SoundType" 66, sound events
void registerSpeakerType();    // "SpeakerType" 68, sound events
// The game's enumerations: "DamageKind" 82, "CollisionCategory" 71 and its
// bits of "Tags" 77 (creating "Tags" when the engine has not yet).
void registerGameEnums();

// All of the above except the game's, which the game object registers
// itself (engine init runs this from its init list).
void registerAll();

} // namespace TUL::SubsystemEnums
