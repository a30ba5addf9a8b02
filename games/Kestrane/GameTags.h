#pragma once
// The game's bits of a node's "Tags", by name and bit number: the one table
// that registerGameEnums names them from and that game code tests them by
// (GameTag::player, GameTag::alive, ...). Bits 20, 33 and 39 carry no game
// tag; the engine keeps the top bits (60 and up) for its own.
#include "core/Types.h"

#define KESTRANE_GAME_TAGS(X)                                                                                   \
    X(player, 0) X(robin, 1) X(buzzard, 2) X(daw, 3) X(lynx, 4) X(stag, 5) X(rabbit, 6) X(fox, 7) X(bat, 8)   \
    X(insects, 9) X(squirrel, 10) X(magpie, 11) X(fish, 12) X(creature, 13) X(mammal, 14) X(baby, 15)          \
    X(male, 16) X(female, 17) X(bird, 18) X(spawned, 19) X(ripable, 21) X(rooted, 22) X(uprooted, 23)         \
    X(canopy, 24) X(weapon, 25) X(rock, 26) X(heavyRock, 27) X(egg, 28) X(statue, 29) X(shard, 30)            \
    X(hasShard, 31) X(orb, 32) X(alive, 34) X(underwater, 35) X(stunned, 36) X(grabbed, 37) X(unreachable, 38) \
    X(grabbedAnchor, 40)

namespace TulvarGames::GameTag {

#define KESTRANE_DECLARE_GAME_TAG(name, bit) inline constexpr TUL::u64 name = TUL::u64(1) << (bit);
KESTRANE_GAME_TAGS(KESTRANE_DECLARE_GAME_TAG)
#undef KESTRANE_DECLARE_GAME_TAG

} // namespace TulvarGames::GameTag
