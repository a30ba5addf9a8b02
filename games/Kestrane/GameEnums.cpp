#include "Kestrane/GameEnums.h"

#include <initializer_list>
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"

namespace TulvarGames {

using namespace TUL;

void registerGameEnums() {
    EnumDescriptor::define("DamageKind", ValueType::DamageKind,
         {{"None", 0}, {"Ballistic", 1}, {"Electric", 2}, {"Fire", 3}, {"Kinetic", 4}, {"Scratch", 5}, {"Stun", 7},
          {"Suffocation", 6}});
    EnumDescriptor::define("CollisionCategory", ValueType::CollisionCategory,
         {{"none", 0}, {"player", 1}, {"environment", 2}, {"grabber", 4}, {"creature", 8}, {"shard", 16},
          {"dynamic", 32}, {"altar", 64}, {"sliver", 128}, {"canopy", 256}, {"destructor", 512}, {"water", 1024}});
    // Tag bits by bit number; 20, 33 and 39 carry no game tag.
    struct Bit {
        const char* name;
        int bit;
    };
    EnumDescriptor* tags = EnumDescriptor::obtain("Tags", ValueType::Tags);
    for (const Bit& b :
         {Bit{"player", 0}, {"robin", 1}, {"buzzard", 2}, {"daw", 3}, {"lynx", 4}, {"stag", 5}, {"rabbit", 6},
          {"fox", 7}, {"bat", 8}, {"insects", 9}, {"squirrel", 10}, {"magpie", 11}, {"fish", 12}, {"creature", 13},
          {"mammal", 14}, {"baby", 15}, {"male", 16}, {"female", 17}, {"bird", 18}, {"spawned", 19},
          {"ripable", 21}, {"rooted", 22}, {"uprooted", 23}, {"canopy", 24}, {"weapon", 25}, {"rock", 26},
          {"heavyRock", 27}, {"egg", 28}, {"statue", 29}, {"shard", 30}, {"hasShard", 31}, {"orb", 32},
          {"alive", 34}, {"underwater", 35}, {"stunned", 36}, {"grabbed", 37}, {"unreachable", 38},
          {"grabbedAnchor", 40}})
        tags->addValue(u64(1) << b.bit, FixedSymbol(b.name));
}

} // namespace TulvarGames
