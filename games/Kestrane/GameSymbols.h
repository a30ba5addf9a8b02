#pragma once
// The names the game compares by identity: animation and brain states,
// level kinds, events. Each is a read-only constant in TulvarGames::GameSym
// named after its text. They are empty symbols until registerGameSymbols
// runs (the game object's registerSymbols hook at engine start) and fixed
// symbols from then on; engine shutdown empties them again before it frees
// the fixed table, so none outlives its text.
#include <cstddef>
#include "core/Symbol.h"

#define KESTRANE_GAME_SYMBOLS(X)                                                                        \
    X(activeFlight) X(bath) X(bigFishGrabbing) X(biting) X(buildupDash) X(buildupFlap) X(buildupJump)  \
    X(burn) X(burning) X(Campaign) X(Challenge) X(Chase) X(Credits) X(dash) X(dashFinished)            \
    X(doTheFlap) X(duck) X(eating) X(fall) X(finishFlap) X(flee) X(flutter) X(fly) X(grab)             \
    X(grabAnchor) X(grabbed) X(grabbedAnchor) X(Grabber) X(headButt) X(hunting) X(Hunt) X(idleAir)     \
    X(idleGround) X(inAir) X(intensity) X(jump) X(King) X(land) X(lie) X(liedown) X(magnet) X(Micro)   \
    X(nosedive) X(Petrify) X(TrailChallenge) X(Race) X(run) X(runjump) X(player) X(Singleplayer)       \
    X(singlescreen) X(sit) X(skydive) X(skygrab) X(springLocked) X(standup) X(swim) X(swimDragging)    \
    X(tease) X(Tutorial) X(underWater) X(walk) X(watergrab) X(waterDamage) X(windFlight) X(alive)

namespace TulvarGames {

namespace GameSym {
#define KESTRANE_DECLARE_GAME_SYMBOL(name) extern const TUL::FixedSymbol& name;
KESTRANE_GAME_SYMBOLS(KESTRANE_DECLARE_GAME_SYMBOL)
#undef KESTRANE_DECLARE_GAME_SYMBOL
// How many there are, and their texts in interning order.
extern const std::size_t count;
extern const char* const names[];
} // namespace GameSym

// Interns every name as a fixed symbol, in the listed order, and fills the
// constants.
void registerGameSymbols();
// Turns the constants back into empty symbols.
void forgetGameSymbols();

} // namespace TulvarGames
