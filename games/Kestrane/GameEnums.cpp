/*
 * Registers the game's enumerations under their value type codes, two as whole tables and the tags
 * one by one onto a descriptor that may already exist.
 */
#include "Kestrane/GameEnums.h"

#include "Kestrane/GameTags.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"

namespace TulvarGames {

using namespace TUL;

void registerGameEnums() {
    EnumDescriptor::define("DamageKind", ValueType::DamageKind,
         {{"None", 0}, {"Ballistic", 1}, {"Electric", 2}, {"Fire", 3}, {"Kinetic", 4}, {"Scratch", 5}, {"Stun", 7},
          {"Suffocation", 6}});
    // Each category but none is a power of two, so several fit in one mask: player with creature
    // is 1 + 8 = 9.
    EnumDescriptor::define("CollisionCategory", ValueType::CollisionCategory,
         {{"none", 0}, {"player", 1}, {"environment", 2}, {"grabber", 4}, {"creature", 8}, {"shard", 16},
          {"dynamic", 32}, {"altar", 64}, {"sliver", 128}, {"canopy", 256}, {"destructor", 512}, {"water", 1024}});
    EnumDescriptor* tags = EnumDescriptor::obtain("Tags", ValueType::Tags);
// The registered text is the identifier itself, so renaming a tag renames it there too.
#define KESTRANE_ADD_GAME_TAG(name, bit) tags->addValue(GameTag::name, FixedSymbol(#name));
    KESTRANE_GAME_TAGS(KESTRANE_ADD_GAME_TAG)
#undef KESTRANE_ADD_GAME_TAG
}

} // namespace TulvarGames
