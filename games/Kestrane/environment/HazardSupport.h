#pragma once
// What the hazards share: whether a hit's victim is a creature whose hurt
// the player is credited with, what the player's grabber holds or held
// last, and the announcement that the player dealt a damage.
#include "Kestrane/GameTags.h"
#include "core/Types.h"

namespace TUL {
class Node;
} // namespace TUL

namespace TulvarGames {

class Grabber;
struct Damage;

namespace Hazards {

// The game's tag "player".
constexpr TUL::u64 playerTag = GameTag::player;

// The node carries a Health of exactly that type that is not invincible,
// and not the tag "player".
bool isVulnerableCreature(TUL::Node* node);
// The node of the Grabable the grabber holds or held last; null without a
// grabber or when that object is gone.
TUL::Node* heldNodeOf(Grabber* grabber);
// "playerDealtDamage" on the node, then the global "playerDealtDamage",
// both with the record.
void announcePlayerDealtDamage(TUL::Node* node, Damage& record);

} // namespace Hazards
} // namespace TulvarGames
