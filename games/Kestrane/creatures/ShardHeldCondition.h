#pragma once
// Whether the current player's bird holds a shard, as a condition of the
// follow transitions of a creature's brain. The transitions are bound to
// the player found when the players were loaded, and that player may leave
// the level while the creature lives (or a reload may bring another). So
// the player's Grabber is held by its handle, and a Grabber that has gone
// reads as holding no shard: a creature that was following goes back to
// its routine instead of waiting for a player who is no more.
#include "core/stateMachine/Condition.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Grabber;

class ShardHeldCondition : public TUL::Condition {
public:
    // Holds when the Grabber's "hasShard" equals `expected`.
    ShardHeldCondition(const Grabber& grabber, bool expected);

    bool evaluate() override;

private:
    TUL::PoolHandle m_grabber;
    TUL::u32 m_grabberType;
};

// The Grabber (derived types count) of the current player's node; null
// without a player or without a Grabber on it.
Grabber* currentPlayerGrabber();

} // namespace TulvarGames
